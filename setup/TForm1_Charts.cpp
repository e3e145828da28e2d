// The "Chart Installation / Misc" page: the chart database pages over SetupManager (its
// long operations on a worker while the wait window shows the progress), the monitor
// calibration status and install, and the outside tools.
#include <algorithm>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/libs/MessageBox.h"
#include "platform/win/ProgramFolder.h"
#include "setup/CalibrationTools.h"
#include "setup/ChartSourceDrives.h"
#include "setup/PortView.h"
#include "setup/SetupManager.h"
#include "setup/SetupPictures.h"
#include "setup/SetupSettings.h"
#include "setup/TForm1.h"
#include "setup/TWaitWin.h"

namespace setup {

namespace {

// Qt guesses a label's format by default, so text holding something like "<b>" would be drawn as
// markup. Plain text shows database names and status lines as they are written. The label belongs
// to its parent, which deletes it.
QLabel* Plain(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    return label;
}

// Serves as both the entry's caption and its marker: DriveSelectChange compares the box's current
// text with it to tell the folder chooser from a volume path.
const char* const kChooseFolder = "Choose folder\u2026";

// The four tables below share one numbering, so ShowOutcome can index whichever it is given. An
// entry added or dropped in one table shifts the meaning of those after it, and a table with fewer
// than eight texts would end in null pointers.
struct OutcomeTexts {
    const char* texts[8];
};
// Index 0: success; 1..7 the outcomes.
const OutcomeTexts kInstallTexts = {{
    "The chart database has been successfully installed.",
    "An unknown error occurred during the installation of the chart database.",
    "There is not enough free disk space on the harddisk to install this chart Database.",
    "The directory name the chart database was to be installed from is invalid (Path error).",
    "An error in the registry information for the chart database prevented the database from being installed "
    "(Registry error).",
    "An error in the chart database on cd-rom prevented the database from being installed (DB file missing or "
    "corrupted).",
    "A windows file system error occurred during the chart database installation process (Filesystem error).",
    "An unknown Windows error occurred during the chart database installation process (Windows error).",
}};
const OutcomeTexts kUpdateTexts = {{
    "The chart database has been successfully updated.",
    "An unknown error occurred while updating the chart database.",
    "There is not enough free disk space on the harddisk to update this chart database.",
    "The directory name the chart database was to be updated from is invalid (Path error).",
    "An error in the registry information for the chart database prevented the database from being updated "
    "(Registry error).",
    "An error in the chart database on cd-rom prevented the database from being updated (DB file missing or "
    "corrupted).",
    "A windows file system error occurred during the chart database update process (Filesystem error).",
    "An unknown Windows error occurred during the chart database update process (Windows error).",
}};
// Setting the default has its own wording just for codes 4 and 7. The other failures repeat the
// general text to keep their places in the numbering.
const OutcomeTexts kDefaultTexts = {{
    "The chart database has been set as default.",
    "An unknown error occurred while attempting to set the default database.",
    "An unknown error occurred while attempting to set the default database.",
    "An unknown error occurred while attempting to set the default database.",
    "An error in the registry information for the chart database prevented the database from being set as default "
    "(Registry error).",
    "An unknown error occurred while attempting to set the default database.",
    "An unknown error occurred while attempting to set the default database.",
    "An unknown Windows error occurred during the operation (Windows error).",
}};
// Here codes 4, 6 and 7 have their own wording; 1, 2, 3 and 5 repeat the general text so that the
// positions still match the outcome codes.
const OutcomeTexts kRemoveTexts = {{
    "The chart database has been successfully removed.",
    "An unknown error occurred while attempting to remove the chart database.",
    "An unknown error occurred while attempting to remove the chart database.",
    "An unknown error occurred while attempting to remove the chart database.",
    "An error in the registry information for the chart database prevented the database from being removed "
    "(Registry error).",
    "An unknown error occurred while attempting to remove the chart database.",
    "A windows file system error occurred during the chart database removal process (Filesystem error).",
    "An unknown Windows error occurred during the chart database removal process (Windows error).",
}};

// The range test keeps the index inside the eight entries. Outcome 4 with kInstallTexts, for
// example, shows the registry error in an error box, while 0 takes the success text and the
// information icon.
void ShowOutcome(const OutcomeTexts& texts, int outcome) {
    if (outcome >= 1 && outcome <= 7) {
        ShowMessageBox(texts.texts[outcome], "Error Encountered", BoxIcon::Error);
    } else {
        ShowMessageBox(texts.texts[0], "Completed", BoxIcon::Information);
    }
}

// Runs `work` on a worker thread; the GUI thread keeps painting (the wait window's
// progress arrives queued) until it ends.
int RunOnWorker(const std::function<int()>& work) {
    // Written by the worker and read here after join(), which orders the two accesses, so no lock
    // or atomic is needed.
    int result = 0;
    QEventLoop loop;
    std::thread worker([&] {
        result = work();
        // The quit is posted to the GUI thread instead of being called from the worker. If the
        // work ends before exec() has started, the posted call waits in the queue and still ends
        // the loop; a direct quit() at that moment would be lost and exec() would not return.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Paint events, timers and queued calls are handled while the work runs, but mouse and key
    // input is held back, so a click cannot start a second operation on the same manager. Timer
    // slots do run in the meantime and must cope with an operation in progress.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker may still be leaving its lambda when the loop ends. Joining keeps `loop` and
    // `result`, which it holds by reference, alive until it has finished.
    worker.join();
    return result;
}

}  // namespace

// Creates the controls and their connections but puts no state into them: TabDBMainShow,
// TabDBDBShow and ShowCalibrationStatus do that later. The widgets end up as children of TabSheet3
// through their parents or layouts, so the member pointers do not own them.
void TForm1::BuildChartPage() {
    auto* grid = new QGridLayout(TabSheet3);
    dbPages = new QTabWidget(TabSheet3);
    dbPages->setObjectName("dbPages");
    // The tab widget is used as a stack of two pages. The buttons that switch pages also call the
    // new page's Show method, which a click on a visible tab would leave out.
    dbPages->tabBar()->hide();
    TabDBMain = new QWidget;
    TabDBMain->setObjectName("TabDBMain");
    TabDBDB = new QWidget;
    TabDBDB->setObjectName("TabDBDB");
    dbPages->addTab(TabDBMain, "main");
    dbPages->addTab(TabDBDB, "db");
    grid->addWidget(dbPages, 0, 0);

    auto* main = new QVBoxLayout(TabDBMain);
    imgMapsInstalled = Plain("", TabDBMain, "imgMapsInstalled");
    imgMapsInstalled->setPixmap(ChartsInstalledPicture());
    statusText = Plain("", TabDBMain, "statusText");
    statusText->setWordWrap(true);
    btnInstallMaps = new QPushButton("Install or update charts\u2026", TabDBMain);
    btnInstallMaps->setObjectName("btnInstallMaps");
    main->addWidget(imgMapsInstalled);
    main->addWidget(statusText);
    main->addWidget(btnInstallMaps);
    main->addStretch();
    connect(btnInstallMaps, &QPushButton::clicked, this, [this] {
        dbPages->setCurrentWidget(TabDBDB);
        TabDBDBShow();
    });

    auto* db = new QVBoxLayout(TabDBDB);
    Label38 = Plain("Read Chart Database CD", TabDBDB, "Label38");
    Label37 = Plain("Select the CD-ROM drive.", TabDBDB, "Label37");
    DriveSelect = new QComboBox(TabDBDB);
    DriveSelect->setObjectName("DriveSelect");
    InstalledMaps = Plain("", TabDBDB, "InstalledMaps");
    ListInstalledDBs = new QListWidget(TabDBDB);
    ListInstalledDBs->setObjectName("ListInstalledDBs");
    // The rows are sorted by their text, so a row number is no index into manager_->databases.
    // Code that needs the database behind a row goes by its name.
    ListInstalledDBs->setSortingEnabled(true);
    btnDBOverride = new QPushButton("Select an installed DB", TabDBDB);
    btnDBOverride->setObjectName("btnDBOverride");
    imgCDReadValid = Plain("", TabDBDB, "imgCDReadValid");
    imgCDReadValid->setPixmap(ChartDiscPicture(true));
    imgCDReadError = Plain("", TabDBDB, "imgCDReadError");
    imgCDReadError->setPixmap(ChartDiscPicture(false));
    FoundHeader = Plain("", TabDBDB, "FoundHeader");
    FoundText = Plain("", TabDBDB, "FoundText");
    bvlDivider = new QFrame(TabDBDB);
    bvlDivider->setObjectName("bvlDivider");
    bvlDivider->setFrameShape(QFrame::HLine);
    lblAlternativer = Plain("Alternatives:", TabDBDB, "lblAlternativer");
    // The four option buttons share the parent TabDBDB, which makes them mutually exclusive in Qt.
    // UpdateDatabasePage relies on this: checking one clears the others.
    radInstall = new QRadioButton(TabDBDB);
    radInstall->setObjectName("radInstall");
    lblInstall = Plain("Copy this Database to the harddrive.", TabDBDB, "lblInstall");
    radUpdate = new QRadioButton(TabDBDB);
    radUpdate->setObjectName("radUpdate");
    lblUpdate = Plain("Update existing Database with new CD.", TabDBDB, "lblUpdate");
    radRemove = new QRadioButton(TabDBDB);
    radRemove->setObjectName("radRemove");
    lblRemove = Plain("Delete this Database from the harddrive.", TabDBDB, "lblRemove");
    radSetStandard = new QRadioButton(TabDBDB);
    radSetStandard->setObjectName("radSetStandard");
    lblSetStandard = Plain("Set this Database as default.", TabDBDB, "lblSetStandard");
    lblSetStandard->setWordWrap(true);
    btnDBExecute = new QPushButton("Start", TabDBDB);
    btnDBExecute->setObjectName("btnDBExecute");
    btnReturn = new QPushButton("Back", TabDBDB);
    btnReturn->setObjectName("btnReturn");
    // This list sets the order from top to bottom. Hidden widgets take no room in a box layout, so
    // UpdateDatabasePage can show a different subset for each mode without leaving gaps.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Label38,        Label37,        DriveSelect,  InstalledMaps, ListInstalledDBs, btnDBOverride,
             imgCDReadValid, imgCDReadError, FoundHeader,  FoundText,     bvlDivider,       lblAlternativer,
             radInstall,     lblInstall,     radUpdate,    lblUpdate,     radRemove,        lblRemove,
             radSetStandard, lblSetStandard, btnDBExecute, btnReturn}) {
        db->addWidget(w);
    }
    connect(btnReturn, &QPushButton::clicked, this, [this] {
        dbPages->setCurrentWidget(TabDBMain);
        TabDBMainShow();
    });
    // activated is sent for a choice by the user and not for setCurrentIndex, so the resets in
    // TabDBDBShow and btnDBExecuteClick do not start a read. It is also sent when the same entry
    // is chosen again, which lets the user read a newly inserted disc.
    connect(DriveSelect, &QComboBox::activated, this, &TForm1::DriveSelectChange);
    connect(btnDBOverride, &QPushButton::clicked, this, &TForm1::btnDBOverrideClick);
    connect(ListInstalledDBs, &QListWidget::itemClicked, this, &TForm1::ListInstalledDBsClick);
    // Ticking and picking are separate: a change of the check box edits chartSelection_ in either
    // mode of the page, while a click on a row selects a database to work on just in list mode.
    connect(ListInstalledDBs, &QListWidget::itemChanged, this, &TForm1::ListInstalledDBsTicked);
    connect(btnDBExecute, &QPushButton::clicked, this, &TForm1::btnDBExecuteClick);

    auto* calibration = new QGroupBox(" Monitor Calibration and Test ", TabSheet3);
    auto* cg = new QGridLayout(calibration);
    PanelMonitorStatus = new QFrame(calibration);
    PanelMonitorStatus->setObjectName("PanelMonitorStatus");
    PanelMonitorStatus->setAutoFillBackground(true);
    auto* pl = new QVBoxLayout(PanelMonitorStatus);
    lblMonitorStatus = Plain("", PanelMonitorStatus, "lblMonitorStatus");
    pl->addWidget(lblMonitorStatus);
    cg->addWidget(PanelMonitorStatus, 0, 0, 1, 2);
    cg->addWidget(Plain("Calibration Name:", calibration, "lblCalibrationName"), 1, 0);
    txMonitor = Plain("", calibration, "txMonitor");
    cg->addWidget(txMonitor, 1, 1);
    cg->addWidget(Plain("Monitor Type:", calibration, "lblMonitorType"), 2, 0);
    txMonitorType = Plain("", calibration, "txMonitorType");
    cg->addWidget(txMonitorType, 2, 1);
    btnMonitorDump = new QPushButton("Identify Monitor and Load Automatic Calibration", calibration);
    btnMonitorDump->setObjectName("btnMonitorDump");
    btnNewColorFiles = new QPushButton("Manual Calibration: Load Calibration File...", calibration);
    btnNewColorFiles->setObjectName("btnNewColorFiles");
    btnMonitorMenu = new QPushButton("Monitor Connection Tests...", calibration);
    btnMonitorMenu->setObjectName("btnMonitorMenu");
    cg->addWidget(btnMonitorDump, 3, 0, 1, 2);
    cg->addWidget(btnNewColorFiles, 4, 0, 1, 2);
    cg->addWidget(btnMonitorMenu, 5, 0, 1, 2);
    grid->addWidget(calibration, 0, 1);
    auto* misc = new QGroupBox(" Miscellaneous ", TabSheet3);
    auto* ml = new QVBoxLayout(misc);
    btnStartGeoDBAdmin = new QPushButton("Start Kovire GeoDatabase Administrator", misc);
    btnStartGeoDBAdmin->setObjectName("btnStartGeoDBAdmin");
    ml->addWidget(btnStartGeoDBAdmin);
    grid->addWidget(misc, 1, 1);
    connect(btnMonitorMenu, &QPushButton::clicked, this, &TForm1::btnMonitorMenuClick);
    connect(btnMonitorDump, &QPushButton::clicked, this, &TForm1::btnMonitorDumpClick);
    connect(btnNewColorFiles, &QPushButton::clicked, this, &TForm1::btnNewColorFilesClick);
    connect(btnStartGeoDBAdmin, &QPushButton::clicked, this, &TForm1::btnStartGeoDBAdminClick);
}

void TForm1::TabDBMainShow() {
    if (!manager_) {
        // Without a manager, a temporary one built on nullptr supplies the status text, so the
        // wording for that case stays in SetupManager. The picture and the install button are
        // hidden, as there is nothing to act on.
        statusText->setText(QString::fromStdString(SetupManager(nullptr).StatusText().text));
        imgMapsInstalled->setVisible(false);
        btnInstallMaps->setVisible(false);
        return;
    }
    imgMapsInstalled->setVisible(manager_->anyDatabaseInstalled);
    const auto status = manager_->StatusText();
    statusText->setText(QString::fromStdString(status.text));
    btnInstallMaps->setVisible(status.copyOffered);
}

// Returns a copy, in the manager's order, and an empty list without a manager. btnDBExecuteClick
// depends on the copy: it compares the names from before an operation with those after it.
std::vector<std::string> TForm1::InstalledDatabaseNames() const {
    std::vector<std::string> names;
    if (manager_) {
        for (const TSetupDatabase& d : manager_->databases) names.push_back(d.name);
    }
    return names;
}

// Refills the list from the manager and the ticks from chartSelection_. With keepSelection the
// highlighted row is found again afterwards; without it, or when that database is gone, no row is
// current.
void TForm1::RebuildDatabaseList(bool keepSelection) {
    // Kept by the database's name: its entry's text changes when it becomes the default.
    const QString selected = keepSelection && ListInstalledDBs->currentItem()
                                 ? ListInstalledDBs->currentItem()->data(Qt::UserRole).toString()
                                 : QString();
    // Filling the list is not ticking by the user, so itemChanged must not reach
    // ListInstalledDBsTicked and edit chartSelection_ while it is being read here. The block ends
    // with the scope, on the early return too.
    const QSignalBlocker filling(ListInstalledDBs);
    ListInstalledDBs->clear();
    if (!manager_) return;
    // A database installed here on a folder that had none selected is ticked at once.
    const std::vector<std::string> installed = InstalledDatabaseNames();
    // Names that are selected but not installed do not count. With a selection of {A} and just B
    // installed, nothing is ticked, so the whole selection is replaced by what
    // InstalledChartSelection gives for {B}. One installed name in the selection is enough to
    // leave it alone.
    const bool anyTicked = std::any_of(chartSelection_.begin(), chartSelection_.end(), [&](const std::string& n) {
        return std::find(installed.begin(), installed.end(), n) != installed.end();
    });
    if (!anyTicked) chartSelection_ = InstalledChartSelection(installed);
    for (const TSetupDatabase& d : manager_->databases) {
        // A database "North" of edition 12 is listed as "North (12)", or "North (12,Default)" when
        // it is the default. ListInstalledDBsClick takes the name back out of this text, so the
        // two must change together.
        auto* item = new QListWidgetItem(
            QString::fromStdString(d.name + " (" + std::to_string(d.edition) + (d.isDefault ? ",Default" : "") + ")"));
        item->setData(Qt::UserRole, QString::fromStdString(d.name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool ticked = std::find(chartSelection_.begin(), chartSelection_.end(), d.name) != chartSelection_.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        ListInstalledDBs->addItem(item);
    }
    ListInstalledDBs->setCurrentRow(-1);
    // The highlighted row is searched for by name because its position can move: gaining or losing
    // ",Default" changes the text by which the rows are sorted.
    if (!selected.isEmpty()) {
        for (int row = 0; row < ListInstalledDBs->count(); ++row) {
            if (ListInstalledDBs->item(row)->data(Qt::UserRole).toString() == selected) {
                ListInstalledDBs->setCurrentRow(row);
                break;
            }
        }
    }
}

// Puts the page back to its starting state on each visit: drives listed afresh, no source read,
// list mode off. UpdateDatabasePage comes last because it draws from the mode and listMode_ set
// here.
void TForm1::TabDBDBShow() {
    // The drive box: a folder chooser and the discs and removable media mounted. The home
    // folder is no chart disc: offered first, it was read as one on every visit.
    DriveSelect->clear();
    DriveSelect->addItem(kChooseFolder);
    for (const std::string& root : ChartSourceDrives(MountedVolumesNow()))
        DriveSelect->addItem(QString::fromStdString(root));
    InstalledMaps->setVisible(true);
    // Entry 0 is the folder chooser, so the first volume, if there is one, is at 1. This just
    // preselects it; reading starts when the user chooses an entry.
    DriveSelect->setCurrentIndex(DriveSelect->count() > 1 ? 1 : 0);
    if (manager_) manager_->mode = 0;
    listMode_ = false;
    // Outside list mode the list is there to show and tick databases, so it stays out of the
    // keyboard focus order. btnDBOverrideClick gives the focus back.
    ListInstalledDBs->setFocusPolicy(Qt::NoFocus);
    if (manager_ && manager_->anyDatabaseInstalled) {
        InstalledMaps->setText("Installed Databases");
        ListInstalledDBs->setVisible(true);
        RebuildDatabaseList(false);
    } else {
        ListInstalledDBs->setVisible(false);
        InstalledMaps->setText("No chart databases installed.");
    }
    UpdateDatabasePage();
}

// Points the manager at the chosen source, lets it read, and redraws from the resulting mode. Mode
// -1 means that no database was found there.
void TForm1::DriveSelectChange() {
    if (!manager_) return;
    QString folder = DriveSelect->currentText();
    if (folder == kChooseFolder) {
        folder = QFileDialog::getExistingDirectory(this, "Select the chart source folder");
        // A cancelled dialog leaves the manager and the page with the result of the previous read.
        if (folder.isEmpty()) return;
    }
    manager_->sourcePath = folder.toStdString();
    manager_->ReadSourceDatabase();
    if (manager_->mode == -1) {
        // A database in a first-level folder of the volume is found too.
        QDir root(folder);
        // The folders are tried in name order and the first one with a database wins, leaving
        // sourcePath on it. If the volume holds "A" and "B" and the database is in "B", the reads
        // are the volume, A, then B. Deeper folders are not searched.
        for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            manager_->sourcePath = root.filePath(entry).toStdString();
            manager_->ReadSourceDatabase();
            if (manager_->mode != -1) break;
        }
    }
    UpdateDatabasePage();
}

// Switches from reading a source to picking among the installed databases. The controls are set
// here directly because the mode is still -1 from the failed read, and UpdateDatabasePage would
// bring the "not found" notice back. The next redraw comes when a row is clicked; TabDBDBShow
// leaves list mode again.
void TForm1::btnDBOverrideClick() {
    DriveSelect->setVisible(false);
    btnDBOverride->setVisible(false);
    listMode_ = true;
    ListInstalledDBs->setFocusPolicy(Qt::StrongFocus);
    Label38->setText("Select a Database");
    Label37->setText("Select an installed chart database.");
    for (QWidget* w : {imgCDReadError, FoundHeader, FoundText, InstalledMaps}) w->setVisible(false);
    ListInstalledDBs->setVisible(true);
    ListInstalledDBs->setCurrentRow(-1);
}

// Keeps chartSelection_ in step with the check box. itemChanged is also sent for changes other
// than a tick, so both branches first look whether the name is present; this prevents duplicates
// and erasing at end().
void TForm1::ListInstalledDBsTicked(QListWidgetItem* item) {
    const std::string name = item->data(Qt::UserRole).toString().toStdString();
    const auto at = std::find(chartSelection_.begin(), chartSelection_.end(), name);
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked && at == chartSelection_.end()) chartSelection_.push_back(name);
    if (!ticked && at != chartSelection_.end()) chartSelection_.erase(at);
}

void TForm1::ListInstalledDBsClick() {
    // Outside list mode a click must not replace the database read from the source, so it has no
    // effect here beyond a possible tick.
    if (!listMode_ || !manager_ || ListInstalledDBs->currentItem() == nullptr) return;
    const QString text = ListInstalledDBs->currentItem()->text();
    // The last bracket is the one that opens the edition, so a name with brackets of its own
    // survives: "Coast (West) (12,Default)" is cut to "Coast (West) " and trimmed to "Coast
    // (West)".
    const int open = text.lastIndexOf('(');
    const QString name = (open >= 0 ? text.left(open) : text).trimmed();
    if (!name.isEmpty()) manager_->SelectInstalledDatabase(name.toStdString());
    UpdateDatabasePage();
}

// Redraws the page from the manager's mode and listMode_, and is to be called after either
// changes. It hides the optional controls first and then shows those the mode needs, so nothing is
// left over from the previous state.
void TForm1::UpdateDatabasePage() {
    DriveSelect->setVisible(!listMode_);
    Label38->setText(listMode_ ? "Select a Database" : "Read Chart Database CD");
    Label37->setText(listMode_ ? "Select an installed chart database." : "Select the CD-ROM drive.");
    for (QWidget* w :
         std::initializer_list<QWidget*>{imgCDReadError, imgCDReadValid, FoundHeader, FoundText, bvlDivider,
                                         lblAlternativer, btnDBExecute, radInstall, lblInstall, radUpdate, lblUpdate,
                                         radRemove, lblRemove, radSetStandard, lblSetStandard, btnDBOverride}) {
        w->setVisible(false);
    }
    // The protected-database case below puts a notice in this label, so the normal caption has to
    // be restored on each redraw.
    lblSetStandard->setText("Set this Database as default.");
    if (!manager_) return;
    const int mode = manager_->mode;
    // Without the first test, two negative indexes would compare equal and a missing selection
    // would pass for the default database.
    const bool isDefault = manager_->selectedIndex >= 0 && manager_->selectedIndex == manager_->defaultIndex;
    // In mode 3 with a database that is not the default, update, remove and set-default are
    // offered in turn, and set-default ends up checked. Changing the order of the calls below
    // therefore changes the preselected option.
    auto offer = [](QRadioButton* radio, QLabel* label) {
        radio->setVisible(true);
        label->setVisible(true);
        radio->setChecked(true);  // the option offered last is the one selected
    };
    switch (mode) {
        case 0:
            // Nothing has been read or picked yet, so the page keeps just its headings and lists,
            // with no options and no Start button.
            return;
        case -1:
            FoundHeader->setText("No Chart Database Found");
            FoundText->setText("The specified drive does not contain any Databases.");
            FoundHeader->setVisible(true);
            FoundText->setVisible(true);
            imgCDReadError->setVisible(true);
            // This is the one mode that shows the button leading to list mode, and it does so when
            // there is an installed database to pick.
            btnDBOverride->setVisible(manager_->anyDatabaseInstalled);
            return;
        case 1:
            offer(radInstall, lblInstall);
            FoundText->setText("This Database has not been installed yet.");
            break;
        case 2:
            // Picked from the list, a protected database cannot be removed: it can be made the
            // default, or, if it already is, the label carries a notice without its radio button.
            // Found on a source instead, the same database takes the other branch and removal is
            // offered.
            if (listMode_ && IsProtectedDatabase(manager_->selectionName)) {
                if (isDefault) {
                    lblSetStandard->setText(
                        "This database is protected. In order to remove this database, you must insert the chart CD.");
                    lblSetStandard->setVisible(true);
                } else {
                    offer(radSetStandard, lblSetStandard);
                }
            } else {
                offer(radRemove, lblRemove);
                if (!isDefault) offer(radSetStandard, lblSetStandard);
            }
            FoundText->setText("This Database has already been installed.");
            break;
        case 3:
            offer(radUpdate, lblUpdate);
            offer(radRemove, lblRemove);
            if (!isDefault) offer(radSetStandard, lblSetStandard);
            FoundText->setText("This Database is a newer edition of an installed DB.");
            break;
        case 4:
            offer(radRemove, lblRemove);
            if (!isDefault) offer(radSetStandard, lblSetStandard);
            FoundText->setText("This Database is an older edition of an installed DB.");
            break;
        default:
            return;
    }
    // Reached for modes 1 to 4; the others have returned above. These controls are common to the
    // four, and the header reads, for example, "Found: North(12)" or, in list mode, "Selected:
    // North(12)".
    imgCDReadValid->setVisible(true);
    lblAlternativer->setVisible(true);
    btnDBExecute->setVisible(true);
    bvlDivider->setVisible(true);
    FoundHeader->setText(QString::fromStdString((listMode_ ? "Selected: " : "Found: ") + manager_->selectionName + "(" +
                                                std::to_string(manager_->selectionEdition) + ")"));
    FoundHeader->setVisible(true);
    FoundText->setVisible(true);
}

void TForm1::FollowInstalledDatabases(const std::vector<std::string>& before) {
    // A database installed here is ticked, so that the workstation loads it; one removed
    // leaves the selection, so that it is no longer stored as one to load.
    const std::vector<std::string> after = InstalledDatabaseNames();
    const auto in = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // With {A, B} before, {B, C} after and a selection of {A, X}, C is added here and A is dropped
    // below, giving {X, C}. B was there both times, so its missing tick is respected, and X stays
    // because it was not installed before the operation either.
    for (const std::string& name : after)
        if (!in(before, name) && !in(chartSelection_, name)) chartSelection_.push_back(name);
    std::erase_if(chartSelection_, [&](const std::string& name) { return in(before, name) && !in(after, name); });
}

// Runs the option that is both on offer and checked, brings the selection up to date, reports the
// outcome and returns the page to mode 0. Install and update go to a worker behind the wait
// window; set-default and remove run directly on the GUI thread.
void TForm1::btnDBExecuteClick() {
    if (!manager_) return;
    SetupManager& m = *manager_;
    const std::string edition = std::to_string(m.selectionEdition);
    // The QPointer turns null when the wait window is destroyed, so a progress call after that is
    // dropped instead of reaching a deleted object.
    QPointer<TWaitWin> wait(waitWin_.get());
    const ProgressCallback progress = [wait](int percent) {
        if (wait) wait->SetWaitProgressQueued(percent);
    };
    // The wait window takes the place of the main window, so each showWait needs its hideWait, or
    // the program is left with its main window hidden. It is called after the confirmation, so a
    // refusal leaves the window as it was.
    auto showWait = [this](const std::string& header, const char* text) {
        hide();
        waitWin_->ShowWith(QString::fromStdString(header), text);
    };
    auto hideWait = [this] {
        waitWin_->hide();
        show();
    };
    // Must be taken before the operation runs, since the manager's list is what the operation
    // changes and FollowInstalledDatabases needs both states.
    const std::vector<std::string> before = InstalledDatabaseNames();
    const OutcomeTexts* outcomeTexts = nullptr;
    int outcome = 0;
    // A radio button stays checked when UpdateDatabasePage hides it, so isChecked alone could run
    // an option that is no longer on offer. For a protected default database in list mode no
    // option is shown: none of the branches runs and outcomeTexts stays null.
    if (!radInstall->isHidden() && radInstall->isChecked()) {
        showWait(
            "Installing " + m.selectionName + "(" + edition + ")",
            "The chart Database is being copied to harddisk and registered. This operation may take a few minutes, "
            "please wait.");
        outcome = RunOnWorker([&m, progress] { return m.InstallDatabase(progress); });
        hideWait();
        outcomeTexts = &kInstallTexts;
    } else if (!radUpdate->isHidden() && radUpdate->isChecked()) {
        // Saying no returns before anything has changed, so the page, the mode and the ticks stay
        // and the user can choose another option.
        if (ShowMessageBox("The chart database " + m.selectionName +
                               " is about to be updated to the new edition. Do you want to continue?",
                           "WARNING", BoxIcon::Warning, BoxButtons::YesNo) != BoxAnswer::Yes) {
            return;
        }
        showWait("Updating " + m.selectionName + " to " + edition,
                 "The chart database is being updated to the new edition. This operation may take a few minutes, "
                 "please wait.");
        outcome = RunOnWorker([&m, progress] { return m.UpdateDatabase(progress); });
        hideWait();
        outcomeTexts = &kUpdateTexts;
    } else if (!radSetStandard->isHidden() && radSetStandard->isChecked()) {
        outcome = m.SetDefaultDatabase();
        outcomeTexts = &kDefaultTexts;
    } else if (!radRemove->isHidden() && radRemove->isChecked()) {
        if (ShowMessageBox("The chart database " + m.selectionName +
                               " is about to be erased from the hard disk. Do you want to continue?",
                           "WARNING", BoxIcon::Warning, BoxButtons::YesNo) != BoxAnswer::Yes) {
            return;
        }
        outcome = m.RemoveDatabase();
        outcomeTexts = &kRemoveTexts;
    }
    // The box tells what is already done on the disk; the stored selection says it too
    // while the box is up, should the program be closed before its OK.
    FollowInstalledDatabases(before);
    // Null means that no option was run, so there is no outcome to report.
    if (outcomeTexts != nullptr) ShowOutcome(*outcomeTexts, outcome);
    DriveSelect->setCurrentIndex(DriveSelect->count() > 1 ? 1 : 0);
    // The finished operation has made the displayed options out of date. Mode 0 takes them away,
    // and the user has to read a source or click a row again before Start reappears.
    m.mode = 0;
    if (m.anyDatabaseInstalled) {
        InstalledMaps->setText("Installed Databases");
        ListInstalledDBs->setVisible(true);
        // In list mode the worked-on database stays highlighted, even if it has just become the
        // default. After a removal its name is not found and no row is current.
        RebuildDatabaseList(listMode_);
        if (listMode_) ListInstalledDBs->setFocus();
    } else {
        ListInstalledDBs->setVisible(false);
        InstalledMaps->setText("No chart databases installed.");
    }
    UpdateDatabasePage();
}

void TForm1::ShowCalibrationStatus() {
    // The second argument says whether a port is assigned to the monitor; port number 0 means
    // none.
    const CalibrationStatus s =
        ReadCalibrationStatus(platform::ProgramFolder() / kColorFolder, SettingsRecord.sensor_port[kMonitorSlot] != 0);
    txMonitor->setText(QString::fromStdString(s.name));
    txMonitorType->setText(QString::fromStdString(s.monitorType));
    // A null colour stands for a plain notice and clears the style sheet, so the colour of an
    // earlier status does not linger. The sheet names PanelMonitorStatus, which keeps the
    // background rule from applying to other frames inside it.
    const char* panel = s.panel == CalibrationStatus::Panel::Lime     ? "#00ff00"
                        : s.panel == CalibrationStatus::Panel::Yellow ? "#ffff00"
                        : s.panel == CalibrationStatus::Panel::Red    ? "#ff0000"
                                                                      : nullptr;
    // A plain notice keeps the window's own colours.
    PanelMonitorStatus->setStyleSheet(panel ? QString("QFrame#PanelMonitorStatus{background:%1}").arg(panel)
                                            : QString());
    lblMonitorStatus->setStyleSheet(s.warningText ? "color:#ffff00" : "color:palette(window-text)");
    lblMonitorStatus->setText(QString::fromStdString(s.text));
}

bool TForm1::RunMonitorTool(const char* program) {
    const int port = SettingsRecord.sensor_port[kMonitorSlot];
    // Port numbers in the settings count from 1 and the monitor's from 0, so port 12 is closed as
    // index 11. Port 0, meaning none, fails the range test and closes nothing. Setup lets go of
    // the port before the tool is given its number.
    if (port >= 1 && port <= 12 && monitor_.IsOpen(port - 1)) monitor_.ClosePort(port - 1);
    // Disabled, not frozen: the window keeps painting while the tool runs.
    setEnabled(false);
    RunAndWait(program, {std::to_string(port)});
    setEnabled(true);
    return true;
}

void TForm1::btnMonitorMenuClick() { RunMonitorTool("SComRuruza"); }

// The tool may have changed the calibration, so the status is read again as soon as it has ended.
void TForm1::btnMonitorDumpClick() {
    RunMonitorTool("CSComRuruza");
    ShowCalibrationStatus();
}

void TForm1::btnNewColorFilesClick() {
    const std::filesystem::path color = platform::ProgramFolder() / kColorFolder;
    std::error_code ec;
    // The error_code form does not throw. Its result is left aside because the is_directory test
    // below settles the question for a folder that already existed, one just created and one that
    // could not be made.
    std::filesystem::create_directories(color, ec);
    if (!std::filesystem::is_directory(color, ec)) {
        ShowMessageBox("Color Calibration directory does not exist, and setup was unable to create it.",
                       "Error Encountered", BoxIcon::Error);
        return;
    }
    const QString file = QFileDialog::getOpenFileName(this, "Locate the new Color Calibration File and click OPEN.",
                                                      QString(), "Color Calibration File (*.czp)");
    // An empty name means that the file dialog was cancelled; nothing is installed, but the status
    // is still refreshed below.
    if (!file.isEmpty()) {
        if (ShowMessageBox("This will overwrite the current color calibration files. Are you sure?", "Attention",
                           BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes) {
            return;
        }
        std::string why;
        if (InstallColorCalibration(file.toStdString(), color, &why)) {
            ShowMessageBox("The color calibration files have been updated.", "Completed", BoxIcon::Information);
        } else {
            ShowMessageBox(
                "Setup was unable to install the color calibration file. Send it to Vezevo AS for diagnosis.",
                "Error Encountered", BoxIcon::Error);
        }
    }
    // Reached after a successful install, a failed one and a cancelled file dialog, so the panel
    // shows what is in the folder now. Refusing the overwrite returns earlier, with the files
    // untouched.
    ShowCalibrationStatus();
}

void TForm1::btnStartGeoDBAdminClick() {
    // Without a manager the folder is empty. The tests for emptiness below matter because an empty
    // path joined with "System" is a relative one and would be looked up in the current directory.
    const std::filesystem::path engine = manager_ ? manager_->chartEngineFolder : std::filesystem::path();
    std::error_code ec;
    // ChartManager is preferred when it exists; otherwise the tool is GDBAdmin. The name in the
    // question and in the error message follows the same choice.
    const bool chartManager = !engine.empty() && std::filesystem::exists(engine / "System" / "ChartManager", ec);
    const std::filesystem::path tool = engine / "System" / (chartManager ? "ChartManager" : "GDBAdmin");
    const std::string toolName = chartManager ? "Kovire Chart Manager" : "Kovire GeoDatabase Administrator";
    if (ShowMessageBox("We recommend that you use the Ruruza Setup program to install chart Databases. \n\nContinue "
                       "starting " +
                           toolName + "?",
                       "Attention", BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes) {
        return;
    }
    bool started = false;
    // Checked here as well because GDBAdmin was chosen just for want of ChartManager and may be
    // missing too.
    if (!engine.empty() && std::filesystem::exists(tool, ec)) {
        // Started detached, so the tool goes on running when setup is closed. Its working
        // directory is the engine folder.
        started =
            QProcess::startDetached(QString::fromStdString(tool.string()), {}, QString::fromStdString(engine.string()));
    }
    // One message covers an unknown engine folder, a missing tool and a failed start.
    if (!started) ShowMessageBox("Could not start " + toolName + ".", "Error Encountered", BoxIcon::Error);
}

}  // namespace setup
