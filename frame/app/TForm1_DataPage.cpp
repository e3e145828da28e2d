// The Data page: the active and shown data folders, the exchange archives and the list
// of files imported into folder F.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"

#include "frame/app/MouseButtonHints.h"
#include "frame/app/PageControls.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DateTexts.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/ObjectFilterControls.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

// When set, answers in place of the file dialogs in AskDataFileName. It gets the save flag, the
// start folder and the filter; an empty answer means cancelled.
std::function<QString(bool, const QString&, const QString&)> TForm1::DataFileDialogHook;

namespace {

// Items of cklDataCopy, in list order.
enum DataCopyItem : int { kCopyRoutes = 0, kCopyTracks, kCopySymbols, kCopyLines, kCopyDepths, kCopyItemCount };
// DataCopyMode.
enum DataCopyModeCode : std::int32_t { kCopyOut = 0, kCopyIn = 1, kCopyDelete = 3 };
// Bits of DataSelectionBits.
constexpr std::int32_t kSelectAll = 1;
constexpr std::int32_t kSelectShown = 2;
// The bits are added up: "Display selection" with a limited area is 2 + 4 = 6. All and Shown
// belong to two radio buttons that exclude each other.
constexpr std::int32_t kSelectArea = 4;
// Seconds until the chart display settings are applied after a shown folder changed.
constexpr int kShownFolderDelaySeconds = 3;

// The question before an area pick: what the pick takes, then whether it starts.
constexpr std::string_view kAreaQuestionEnglish =
    "Drag the area of the data copy on the chart, or click two opposite corners of it.\nPick the area now?";
// Text number of the question before the area pick.

// The files of the store in a data folder (the older keyed files and the SQLite file with
// its journal files), deleted by "Del ALL".
constexpr std::array<std::string_view, 9> kStoreFileNames = {"Id.dat",     "Id.idx",         "Point.dat",
                                                             "Point.idx",  "Info.dat",       "Info.idx",
                                                             "mariner.db", "mariner.db-wal", "mariner.db-shm"};

// Marks an import-list line that lies in a data folder: "->" + "F/x.zip".
constexpr std::string_view kDataFolderMark = "->";

// The lengths are compared first because std::equal reads as many characters from b as a has. The
// cast matters: tolower() is undefined for negative values, which a plain char above 127 may have.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "<program folder>/Data_": the prefix of the data folders as the import list writes it.
std::string DataFolderPrefix() { return (platform::ProgramFolder().lexically_normal() / "Data_").string(); }

// The import-list line of an imported file: a file in a data folder is listed by folder
// letter and name after "->"; any other file by its full path.
QString ImportListLine(const QString& chosen) {
    // Normalising gives the name the same separators as the prefix, so the two can be compared
    // character by character. "<program folder>/Data_F/x.zip" becomes "->F/x.zip".
    const std::string name = fs::path(chosen.toStdString()).lexically_normal().string();
    const std::string prefix = DataFolderPrefix();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        return QString::fromStdString(std::string(kDataFolderMark) + name.substr(prefix.size()));
    }
    return QString::fromStdString(name);
}

// The file of an import-list line; empty when a "->" line would lead out of the data
// folders (the list is read back from a file).
fs::path ImportListFile(const std::string& line) {
    // The reverse of ImportListLine: "->F/x.zip" becomes the prefix followed by "F/x.zip", and a
    // line without the mark is taken as a full path. A ".." in any position, as in "->F/../x.zip",
    // gives an empty path, which the caller skips.
    if (line.rfind(kDataFolderMark, 0) != 0) return fs::path(line);
    const fs::path rest(line.substr(kDataFolderMark.size()));
    if (rest.is_absolute()) return {};
    for (const fs::path& part : rest) {
        if (part == "..") return {};
    }
    return fs::path(DataFolderPrefix() + rest.string());
}

// Deletes the store's six files in a folder, matched without regard to case. A link is
// removed as a link: its target is never touched.
void DeleteStoreFiles(const fs::path& folder) {
    // A folder that cannot be opened sets ec and the loop does not start. A file that cannot be
    // deleted is traced and the others are still tried, so the caller gets no word of a partial
    // result.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool storeFile = std::any_of(kStoreFileNames.begin(), kStoreFileNames.end(),
                                           [&](std::string_view n) { return EqualsNoCase(name, n); });
        if (!storeFile) continue;
        std::error_code statusError;
        // symlink_status() looks at the link itself, where status() would follow it. Folders and
        // other special entries with a matching name are left alone.
        const fs::file_status status = fs::symlink_status(it->path(), statusError);
        if (statusError || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
        std::error_code removeError;
        if (!fs::remove(it->path(), removeError)) {
            platform::Trace("<TForm1::btnFilesAllDelClick> Cannot delete " + it->path().string() + ": " +
                            removeError.message());
        }
    }
}

// Radio buttons with the same parent exclude one another in Qt, so the parent passed in decides
// which buttons form a set.
QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* b = new QRadioButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, y, w, 18);
    return b;
}

}  // namespace

// Creates the controls and connects them; the stored values are put in later by
// ApplyDataPageStartValues. Buttons are connected to clicked(), which comes from the user and not
// from setChecked(), so code may set them without starting a handler.
void TForm1::BuildDataPage() {
    QWidget* page = TabData;
    UseSmallPageFont(page);

    cklDataCopy = new QListWidget(page);
    cklDataCopy->setObjectName(QStringLiteral("cklDataCopy"));
    cklDataCopy->setGeometry(2, 2, 110, 92);
    // The captions must stay in the order of DataCopyItem, whose values are used as row numbers.
    for (const char* text : {"Routes", "Tracks", "Symbols", "Line/areas", "3D depths"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), cklDataCopy);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the rows are filled, so the filling triggers nothing. The flag holds off the
    // changes that UpdateDataCopyPanel itself makes to the rows, which would otherwise call it
    // again from within.
    connect(cklDataCopy, &QListWidget::itemChanged, this, [this] {
        if (!updatingDataCopy_) cklDataCopyClick();
    });

    gbDataSelection = PageGroup(page, "gbDataSelection", "Selection", 116, 0, 134, 94);
    ckDataArea = new QCheckBox(QStringLiteral("Limited area"), gbDataSelection);
    ckDataArea->setObjectName(QStringLiteral("ckDataArea"));
    ckDataArea->setGeometry(4, 14, 126, 18);
    rbDataAll = MakeRadio(gbDataSelection, "rbDataAll", "All", 4, 32, 126);
    rbDataShown = MakeRadio(gbDataSelection, "rbDataShown", "Display selection", 4, 50, 126);
    dtCopyFrom = new QDateEdit(gbDataSelection);
    dtCopyFrom->setObjectName(QStringLiteral("dtCopyFrom"));
    dtCopyFrom->setGeometry(4, 70, 126, 20);
    dtCopyFrom->setCalendarPopup(true);
    dtCopyFrom->setDisplayFormat(QString::fromLatin1(kDateFormat));
    ShowNoLimitDate(dtCopyFrom);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ckDataArea, rbDataAll, rbDataShown}) {
        connect(b, &QAbstractButton::clicked, this, [this] { rbDataAllClick(); });
    }
    // Stored as days since 30 December 1899, so 1 January 1900 is 2. The start date is shown
    // before this connection is made and therefore does not overwrite the stored one.
    connect(dtCopyFrom, &QDateEdit::dateChanged, this,
            [](QDate date) { SettingsRecord.copy_after = static_cast<double>(QDate(1899, 12, 30).daysTo(date)); });

    gbDataBase = PageGroup(page, "gbDataBase", "Select databases", 2, 96, 122, 58);
    gbDisplayData = PageGroup(page, "gbDisplayData", "", 128, 96, 122, 58);
    for (int i = 0; i < kDataFolderCount; ++i) {
        const std::string letter(1, static_cast<char>('A' + i));
        // Three to a row, 38 pixels apart, with rows 20 pixels apart. Letter F has i = 5 and lands
        // at x = 4 + 2 * 38 = 80, y = 14 + 20 = 34. Both groups use the same places, each within
        // its own frame.
        const int x = 4 + (i % 3) * 38;
        const int y = 14 + (i / 3) * 20;
        ckDb[i] = MakeRadio(gbDataBase, ("ckDb" + letter).c_str(), letter.c_str(), x, y, 36);
        // The handlers count folders from 1, so A is 1. The index is captured by value because the
        // loop variable is gone when the click comes.
        connect(ckDb[i], &QAbstractButton::clicked, this, [this, i] { ckDbAClick(i + 1); });
        ckDbx[i] = new QCheckBox(QString::fromStdString(letter), gbDisplayData);
        ckDbx[i]->setObjectName(QString::fromStdString("ckDbx" + letter));
        ckDbx[i]->setGeometry(x, y, 36, 18);
        connect(ckDbx[i], &QAbstractButton::clicked, this, [this, i] { ckDbxAClick(i + 1); });
    }

    gbFunction = PageGroup(page, "gbFunction", "Function", 2, 156, 248, 36);
    rbDataIn = MakeRadio(gbFunction, "rbDataIn", "In", 4, 14, 70);
    rbDataOut = MakeRadio(gbFunction, "rbDataOut", "Out", 80, 14, 70);
    rbDelete = MakeRadio(gbFunction, "rbDelete", "Delete", 156, 14, 86);
    for (QRadioButton* b : {rbDataIn, rbDataOut, rbDelete}) {
        connect(b, &QAbstractButton::clicked, this, [this] { rbDataInClick(); });
    }

    btnDataExecute = PagePushButton(page, "btnDataExecute", "Execute", 2, 196, 80);
    btnDataInfo = PagePushButton(page, "btnDataInfo", "Info", 86, 196, 80);
    btnFiles = PagePushButton(page, "btnFiles", "Files", 170, 196, 80);
    connect(btnDataExecute, &QPushButton::clicked, this, [this] { btnDataExecuteClick(true); });
    connect(btnDataInfo, &QPushButton::clicked, this, [this] { btnDataInfoClick(); });
    connect(btnFiles, &QPushButton::clicked, this, [this] { btnFilesClick(); });

    // The import list of folder F, over the page while shown.
    pnFiles = new QWidget(page);
    pnFiles->setObjectName(QStringLiteral("pnFiles"));
    pnFiles->setGeometry(0, 0, 252, 222);
    pnFiles->setAutoFillBackground(true);
    // The list already exists and is only moved into this panel. setParent() hides a widget, hence
    // the show() below.
    lbFiles->setParent(pnFiles);
    lbFiles->setGeometry(2, 2, 248, 190);
    lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbFiles->show();
    btnFilesSelDel = PagePushButton(pnFiles, "btnFilesSelDel", "Del SEL", 2, 196, 80);
    btnFilesAllDel = PagePushButton(pnFiles, "btnFilesAllDel", "Del ALL", 86, 196, 80);
    btnFilesOk = PagePushButton(pnFiles, "btnFilesOk", "OK", 170, 196, 80);
    connect(btnFilesSelDel, &QPushButton::clicked, this, [this] { btnFilesSelDelClick(); });
    connect(btnFilesAllDel, &QPushButton::clicked, this, [this] { btnFilesAllDelClick(); });
    connect(btnFilesOk, &QPushButton::clicked, this, [this] { btnFilesOkClick(); });
    pnFiles->hide();
}

// Puts the stored settings into the controls and opens the store of the active folder. It needs
// the controls from BuildDataPage.
void TForm1::ApplyDataPageStartValues() {
    const std::int32_t selection = SettingsRecord.DataSelectionBits;
    rbDataIn->setChecked(true);
    // All is the default; the stored bit may replace it on the next line. One of the two is
    // checked even if no bit was stored.
    rbDataAll->setChecked(true);
    if ((selection & kSelectShown) != 0) rbDataShown->setChecked(true);
    ckDataArea->setChecked((selection & kSelectArea) != 0);

    const std::int32_t shown = DisplayStateRecord.ShownDataFolderBits;
    int active = 0;
    // Exactly one folder can be active. If several bits are stored the lowest folder wins; if none
    // is valid, folder A is taken and written back to the record.
    for (int n = 1; n <= kDataFolderCount; ++n) {
        if (active == 0 && (DisplayStateRecord.ActiveDataFolderBit & DataFolderBit(n)) != 0) active = n;
    }
    if (active == 0) {
        active = 1;
        DisplayStateRecord.ActiveDataFolderBit = DataFolderBit(active);
    }
    for (int n = 1; n <= kDataFolderCount; ++n) {
        ckDb[n - 1]->setChecked(n == active);
        ckDbx[n - 1]->setChecked((shown & DataFolderBit(n)) != 0);
        // The active folder is always drawn.
        ckDbx[n - 1]->setEnabled(n != active);
    }
    {
        // Without the blocker setDate() would run the dateChanged handler and write the value
        // back, cut to whole days.
        const QSignalBlocker block(dtCopyFrom);
        dtCopyFrom->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(SettingsRecord.copy_after)));
    }
    // The store opens in the stored folder; no folder handler runs (it would write a
    // depth tile and redraw for nothing).
    SelectDataFolder(active);
    // Set here too, because UpdateDataCopyPanel returns at once until FormsReady is set.
    btnFiles->setEnabled(ckDb[kDataFolderF - 1]->isChecked());
    UpdateDataCopyPanel();
}

// Brings the page into line with the function, the selection and the ticked kinds. It is called
// after each change of these. The order matters: first what may be chosen is worked out, then
// ticks on disabled rows are removed, and last the selection bits are stored from the settled
// controls.
void TForm1::UpdateDataCopyPanel() {
    if (!FormsReady || cklDataCopy == nullptr) return;
    // From here to the reset at the end the row handler is muted. A return in between would leave
    // it muted, and later ticks would no longer update the page.
    updatingDataCopy_ = true;
    const std::int32_t mode = SettingsRecord.DataCopyMode;
    // An import or the choice All offers each kind. With "Display selection" a kind is offered
    // only if its display or tool button is down or, for routes, if a route is chosen.
    const bool wide = mode == kCopyIn || rbDataAll->isChecked();
    auto item = [this](int row) { return cklDataCopy->item(row); };
    auto ticked = [&](int row) { return item(row)->checkState() == Qt::Checked; };
    auto setEnabled = [&](int row, bool on) {
        QListWidgetItem* it = item(row);
        it->setFlags(on ? (it->flags() | Qt::ItemIsEnabled) : (it->flags() & ~Qt::ItemIsEnabled));
    };
    auto down = [this](const char* name) {
        // The button may be in either bar; one found in neither counts as up.
        const QToolButton* b = BarButton(QString::fromUtf8(name));
        if (b == nullptr) b = ToolButton(QString::fromUtf8(name));
        return b != nullptr && b->isChecked();
    };

    // Depths exclude the other kinds, and the other kinds exclude depths: a tick on one side
    // disables the other until it is removed.
    if (!ticked(kCopyDepths)) {
        const bool routeChosen = CurrentRoute != nullptr && CurrentRoute->id != 0;
        setEnabled(kCopyRoutes, wide || routeChosen || down("btnPickRt"));
        setEnabled(kCopyTracks, wide || down("TrackBtn"));
        const bool symbols = wide || down("SymbolBtn");
        setEnabled(kCopySymbols, symbols);
        setEnabled(kCopyLines, symbols);
    } else {
        for (int row : {kCopyRoutes, kCopyTracks, kCopySymbols, kCopyLines}) setEnabled(row, false);
    }
    // Depths are copied alone.
    const bool anyKind = ticked(kCopyRoutes) || ticked(kCopyTracks) || ticked(kCopySymbols) || ticked(kCopyLines);
    setEnabled(kCopyDepths, (wide || down("Show2DBtn")) && !anyKind);

    rbDataShown->setEnabled(mode != kCopyIn);
    btnFiles->setEnabled(ckDb[kDataFolderF - 1]->isChecked());
    dtCopyFrom->setVisible(mode != kCopyIn);
    // A radio button that has just been disabled must not stay the chosen one, so the choice moves
    // to the other.
    if (rbDataAll->isEnabled() && !rbDataShown->isEnabled()) rbDataAll->setChecked(true);
    if (!rbDataAll->isEnabled()) rbDataShown->setChecked(true);
    // Deleting is always limited to an area.
    if (mode == kCopyDelete) ckDataArea->setChecked(true);
    ckDataArea->setEnabled(mode != kCopyDelete);
    for (int row = 0; row < kCopyItemCount; ++row) {
        // Execute looks at the tick and not at the enabled flag, so a disabled row left ticked
        // would still be copied.
        if (!(item(row)->flags() & Qt::ItemIsEnabled)) item(row)->setCheckState(Qt::Unchecked);
    }
    StoreDataSelectionBits();
    cklDataCopy->viewport()->update();
    updatingDataCopy_ = false;
}

// Rebuilds the whole value from the three controls, so nothing of the earlier bits survives.
// btnDataExecuteClick later reads the area and the display selection from here.
void TForm1::StoreDataSelectionBits() {
    SettingsRecord.DataSelectionBits = (ckDataArea->isChecked() ? kSelectArea : 0) |
                                       (rbDataShown->isChecked() ? kSelectShown : 0) |
                                       (rbDataAll->isChecked() ? kSelectAll : 0);
}

// Switches the open store to folder n: close, set the paths, open. The store is closed first so
// that it never works with the old files while the paths already name the new ones. If the opening
// fails, that is traced and the new paths stay in force.
void TForm1::SelectDataFolder(int n) {
    IVoyageRecords& records = VoyageRecords();
    records.CloseStore();
    // Depth soundings live in folder A except while folder F is active.
    StoreFiles.depthTiles = DataFolderPath(n == kDataFolderF ? kDataFolderF : 1) / "seadpt";
    // A number out of range leaves the base folder as it was.
    if (n >= 1 && n <= kDataFolderCount) StoreFiles.base = DataFolderPath(n);
    StoreFiles.pointFiles = StoreFiles.base / "point";
    StoreFiles.infoFiles = StoreFiles.base / "info";
    StoreFiles.idFiles = StoreFiles.base / "id";
    if (!records.OpenStore(StoreFiles)) {
        platform::Trace("<TForm1::SelectDataFolder> The store in " + StoreFiles.base.string() + " did not open");
    }
}

void TForm1::cklDataCopyClick() { UpdateDataCopyPanel(); }

// Makes folder n the active one. The boxes of the folders shown beside it are cleared, and the box
// of n is disabled while the others can be chosen again.
void TForm1::ckDbAClick(int n) {
    if (n < 1 || n > kDataFolderCount) return;
    bool shownCleared = false;
    for (int i = 1; i <= kDataFolderCount; ++i) {
        // Collected before the box is cleared. The display settings are applied again only if some
        // folder was really shown.
        shownCleared = shownCleared || ckDbx[i - 1]->isChecked();
        ckDbx[i - 1]->setChecked(false);
        ckDbx[i - 1]->setEnabled(i != n);
    }
    DisplayStateRecord.ShownDataFolderBits = 0;
    if (shownCleared) DisplaySettingsDelay = kShownFolderDelaySeconds;
    // The tile's soundings belong to the folder being left.
    if (n == kDataFolderF && DepthTileDirty) {
        if (!VoyageRecords().SwapDepthTile()) platform::Trace("<TForm1::ckDbAClick> The depth tile was not written");
        DepthTileDirty = false;
    }
    // An assignment, not an OR: the record holds one active folder.
    DisplayStateRecord.ActiveDataFolderBit = DataFolderBit(n);
    SelectDataFolder(n);
    OverlayRedrawPending = true;
    UpdateDataCopyPanel();
}

void TForm1::ckDbxAClick(int n) {
    if (n < 1 || n > kDataFolderCount) return;
    std::int32_t bits = DisplayStateRecord.ShownDataFolderBits;
    // clicked() comes after the box has changed, so this is already the new state.
    if (ckDbx[n - 1]->isChecked()) {
        bits |= DataFolderBit(n);
    } else {
        bits &= ~DataFolderBit(n);
    }
    DisplayStateRecord.ShownDataFolderBits = bits;
    // Each click sets the delay afresh, so several folders ticked in quick succession are applied
    // together.
    DisplaySettingsDelay = kShownFolderDelaySeconds;
}

// Takes over the chosen function: stores its mode, sets the area and selection boxes that suit it,
// and then updates the page. Execute calls it as well to cancel an area pick.
void TForm1::rbDataInClick() {
    // A function chosen while an area pick is armed ends the pick; the function clicked
    // holds.
    if (AreaPickArmed) {
        AreaPickArmed = false;
        // The corner clicked before the cancel is forgotten: the next pick starts afresh.
        EditPointCount = 0;
        pnBrgHint->hide();
        OverlayRedrawPending = true;
    }
    // Delete is what remains when neither of the other two is checked.
    std::int32_t mode = kCopyDelete;
    if (rbDataOut->isChecked()) {
        mode = kCopyOut;
    } else if (rbDataIn->isChecked()) {
        mode = kCopyIn;
    }
    SettingsRecord.DataCopyMode = mode;
    // Out and Delete start with a limited area, In without one. For Out the box can be cleared
    // again; UpdateDataCopyPanel holds it for Delete.
    ckDataArea->setChecked(mode != kCopyIn);
    if (mode == kCopyIn) rbDataAll->setChecked(true);
    StoreDataSelectionBits();
    UpdateDataCopyPanel();
}

void TForm1::rbDataAllClick() {
    // Stored here as well, because the update below does nothing until FormsReady is set.
    StoreDataSelectionBits();
    UpdateDataCopyPanel();
}

// Asks for a file name, starting in the program's Data folder. An empty string means that the user
// cancelled, and callers must stop on it.
QString TForm1::AskDataFileName(bool save, const QString& filter) {
    const QString folder = QString::fromStdString((platform::ProgramFolder() / "Data").string());
    if (DataFileDialogHook) return DataFileDialogHook(save, folder, filter);
    // The copy itself asks before an archive is replaced (it also adds ".zip" to a name
    // without it): the dialog asking too would ask the navigator twice.
    return save ? QFileDialog::getSaveFileName(this, QString(), folder, filter, nullptr,
                                               QFileDialog::DontConfirmOverwrite)
                : QFileDialog::getOpenFileName(this, QString(), folder, filter);
}

// Carries out the chosen function, in two calls when the area is limited. The first asks the
// question, arms the pick and returns. The copy itself needs a second call with the pick still
// armed and withSender false, since a press of the button at that time cancels.
void TForm1::btnDataExecuteClick(bool withSender) {
    auto selectIn = [this] {
        rbDataIn->setChecked(true);
        rbDataInClick();
    };
    // Pressed again while the area is being picked: the pick is cancelled.
    if (AreaPickArmed && withSender) {
        // rbDataInClick disarms the pick, forgets its first corner and sets the mode to In, so a
        // cancelled delete does not stay selected.
        selectIn();
        pnBrgHint->hide();
        return;
    }
    const std::int32_t mode = SettingsRecord.DataCopyMode;
    if (ckDataArea->isChecked() && !AreaPickArmed) {
        // The mouse button hint belongs to the delete and appears only if hints are switched on in
        // the settings.
        if (mode == kCopyDelete && SettingsRecord.hints != 0) {
            txBrgHintC->setText(MouseButtonHint("m1", "Pan"));
            txBrgHintR->setText(MouseButtonHint("m3", "Cancel"));
            pnBrgHint->setAutoFillBackground(true);
            QPalette palette = pnBrgHint->palette();
            palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
            pnBrgHint->setPalette(palette);
            pnBrgHint->show();
            pnBrgHint->raise();
        }
        const BoxAnswer answer = ShowMessageBox(LanguageTextOr(langtext::kAreaQuestion, kAreaQuestionEnglish), "Area",
                                                BoxIcon::Warning, BoxButtons::YesNo);
        if (answer == BoxAnswer::Yes) {
            AreaPickArmed = true;
            // The pick takes two clicks of its own, whatever was counted before it.
            EditPointCount = 0;
        } else {
            // No pick follows: the hint of its mouse buttons would stay for nothing.
            pnBrgHint->hide();
        }
        return;
    }

    // After a delete the pick stays armed and its hint visible; the other functions end it here.
    if (mode != kCopyDelete) {
        AreaPickArmed = false;
        pnBrgHint->hide();
    }
    const bool depths = cklDataCopy->item(kCopyDepths)->checkState() == Qt::Checked;
    // Soundings not yet written would be missing from the copy, so the current tile is written out
    // before the depth grid is processed.
    if (depths && DepthTileDirty) {
        VoyageRecords().SwapDepthTile();
        DepthTileDirty = false;
    }
    fs::path file;
    if (depths && mode == kCopyDelete) {
        // The picked depths are exported before they are removed; in the reverse order there would
        // be nothing left to export.
        VoyageRecords().ProcessDepthGrid(PickedDataArea, kDepthGridExport);
        VoyageRecords().ProcessDepthGrid(PickedDataArea, kDepthGridDelete);
    } else if (depths && mode == kCopyOut) {
        VoyageRecords().ProcessDepthGrid(PickedDataArea, kDepthGridExport);
    }
    const bool folderF = ckDb[kDataFolderF - 1]->isChecked();
    if (mode == kCopyOut) {
        QString name = AskDataFileName(true, QStringLiteral("Zavivu data (*.zip)"));
        if (name.isEmpty()) return;
        // The name "trip" becomes "trip.zip".
        if (!name.contains(QStringLiteral(".zip"))) name += QStringLiteral(".zip");
        file = fs::path(name.toStdString());
    } else if (mode == kCopyIn) {
        const QString name = AskDataFileName(false, QStringLiteral("Zavivu data (*.zip);;Import data (*.lst)"));
        if (name.isEmpty()) return;
        file = fs::path(name.toStdString());
        // Only imports into folder F are listed. The line is added before the restore starts; the
        // list is written to disk after it has succeeded.
        if (folderF) lbFiles->addItem(ImportListLine(name));
    }

    // A delete works without a file, so its path is empty here.
    if (mode == kCopyDelete || !file.empty()) {
        const auto ticked = [this](int row) { return cklDataCopy->item(row)->checkState() == Qt::Checked; };
        const std::int32_t selection = SettingsRecord.DataSelectionBits;
        MarinerDataTransfer transfer;
        transfer.file = file;
        transfer.deleteData = mode == kCopyDelete;
        transfer.exportData = mode == kCopyOut;
        transfer.displaySelection = (selection & kSelectShown) != 0;
        transfer.fourth = 0;
        transfer.askOverwrite = mode == kCopyOut;
        transfer.limitedArea = (selection & kSelectArea) != 0;
        transfer.tracks = ticked(kCopyTracks);
        transfer.routes = ticked(kCopyRoutes);
        transfer.symbols = ticked(kCopySymbols);
        transfer.lines = ticked(kCopyLines);
        transfer.depths = ticked(kCopyDepths);
        DataTransferBusy = true;
        if (mode == kCopyIn) {
            // The restore runs between display ticks; the Execute button shows how far it
            // is and takes no second copy meanwhile.
            QPointer<QPushButton> execute(btnDataExecute);
            // Kept before the progress text replaces it, so the end of the restore can put it
            // back. The QPointer becomes null if the button is destroyed, which both callbacks
            // check.
            const QString caption = btnDataExecute->text();
            btnDataExecute->setEnabled(false);
            // Worded as the page's own "In" in the language in use.
            const QString in = rbDataIn != nullptr ? rbDataIn->text() : QStringLiteral("In");
            transfer.progress = [execute, in](double done) {
                // The fraction is shown as a whole percentage, cut and not rounded: 0.425 gives
                // "In 42 %".
                if (execute) execute->setText(QStringLiteral("%1 %2 %").arg(in).arg(static_cast<int>(done * 100.0)));
            };
            // Returns while the restore is still to run, so what depends on its result belongs in
            // this callback. The button is released whether or not the copy succeeded; the import
            // list is saved only on success.
            VoyageRecords().StartBackupRestore(transfer, [this, execute, caption, folderF](bool copied) {
                if (execute) {
                    execute->setText(caption);
                    execute->setEnabled(true);
                }
                OverlayRedrawPending = true;
                if (copied && folderF) SaveImportList();
            });
        } else {
            VoyageRecords().BackupRestoreMarinerData(transfer);
            // An export changes nothing on the chart and needs no redraw.
            if (mode != kCopyOut) OverlayRedrawPending = true;
        }
    }
    if (mode == kCopyDelete) OverlayRedrawPending = true;
}

void TForm1::btnDataInfoClick() {
    const QString name = AskDataFileName(false, QStringLiteral("Data info files (*.txt)"));
    // The dialog was cancelled.
    if (name.isEmpty()) return;
    TextWindowRequest request;
    request.width = 735;
    request.height = 250;
    request.readOnly = false;
    request.headingLines = 0;
    request.file = fs::path(name.toStdString());
    VoyageRecords().ShowTextWindow(request);
}

// The panel lies over the whole page, so it is raised above the controls it covers.
void TForm1::btnFilesClick() {
    pnFiles->show();
    pnFiles->raise();
}

void TForm1::btnFilesAllDelClick() {
    // Everything imported into folder F goes: never without the navigator's yes.
    if (ShowMessageBox(LanguageFileText("MenuData", "q1", "Delete all data imported into data folder F?"),
                       LanguageFileText("MenuData", "8", "Del ALL"), BoxIcon::Warning,
                       BoxButtons::YesNo) != BoxAnswer::Yes) {
        return;
    }
    IVoyageRecords& records = VoyageRecords();
    // The store is closed before its files are deleted and opened again afterwards. StoreFiles
    // still names folder F, because the button to this panel is enabled only while F is active.
    records.CloseStore();
    DeleteStoreFiles(DataFolderPath(kDataFolderF));
    if (!records.OpenStore(StoreFiles)) platform::Trace("<TForm1::btnFilesAllDelClick> The store did not reopen");
    // This clears the list on the page; the file behind it is rewritten by SaveImportList, for
    // instance on OK.
    lbFiles->clear();
    OverlayRedrawPending = true;
}

void TForm1::btnFilesSelDelClick() {
    // Override cursors are stacked, so this one needs the restore at the end. Skipped lines stay
    // inside the loop and do not bypass it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QListWidgetItem* item : lbFiles->selectedItems()) {
        const fs::path file = ImportListFile(item->text().toStdString());
        // ImportListFile refused the line; it is traced and the remaining ones are still handled.
        if (file.empty()) {
            platform::Trace("<TForm1::btnFilesSelDelClick> Line skipped: " + item->text().toStdString());
            continue;
        }
        MarinerDataTransfer transfer;
        transfer.file = file;
        transfer.tracks = transfer.routes = transfer.symbols = transfer.lines = true;
        VoyageRecords().BackupRestoreMarinerData(transfer);
    }
    lbFiles->clearSelection();
    btnFilesSelDel->setDown(false);
    QApplication::restoreOverrideCursor();
    OverlayRedrawPending = true;
}

void TForm1::btnFilesOkClick() {
    pnFiles->hide();
    SaveImportList();
}

// Writes the list as one line per file, each closed by a line feed; an empty list gives an empty
// file. A failure is traced and returned, and the list on the page stays as it is.
bool TForm1::SaveImportList() {
    std::string text;
    for (int i = 0; i < lbFiles->count(); ++i) text += lbFiles->item(i)->text().toStdString() + "\n";
    // Written whole or not at all: the list is read back at the next start.
    const fs::path file = platform::ProgramFolder() / "Temp" / "paths.txt";
    if (!platform::WriteFileAtomically(file, text)) {
        platform::Trace("<TForm1::SaveImportList> Cannot write " + file.string());
        return false;
    }
    return true;
}

// Decides which folders can be made active. While a track is being recorded none can, so the store
// is not changed under it.
void TForm1::ApplyDataFolderLocks() {
    const bool trackRecorded = SettingsRecord.RecordingTrackId != 0;
    const bool folderF = ckDb[kDataFolderF - 1]->isChecked();
    for (int n = 1; n <= kDataFolderCount; ++n) {
        bool enabled = !trackRecorded;
        // Own depths go to the folder they were recorded in.
        if (enabled && DepthRecordingOn) enabled = folderF ? n == kDataFolderF : n != kDataFolderF;
        ckDb[n - 1]->setEnabled(enabled);
    }
}
