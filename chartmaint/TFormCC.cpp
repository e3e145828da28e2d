/*
 * Lists the datasets of one chart database in a tree and draws their boundaries on the chart by
 * scale band. StartLoading locks the controls and hands the database to the model's thread; when
 * the model emits Finished, OnLoadFinished joins the thread, fills items_ and unlocks the
 * controls. The nodes carry index, key and code as item data, and finding, describing and showing
 * a dataset work from that data. model_->loadingBusy turns the handlers away during a load, while
 * bulkChange_ and firstPaintPending_ hold back redraws caused by the check boxes. A load needs a
 * host that is ready, and a running import keeps the window open.
 */
#include "chartmaint/TFormCC.h"

#include "chartmaint/S57Importer.h"
#include "chartmaint/TFormCCErrorReport.h"
#include "chartmaint/TFormCCNewDBName.h"

#include "chartdata/windows/ChartWindowHost.h"
#include "frame/core/LanguageTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

using namespace chartmaint;

namespace {

struct BandBox {
    const char* name;
    const char* key;  // of section FormCC
    const char* text;
    const char* scales;
};
// The position in this table is also the index into boxes_, the grid row and the bit in
// CheckedBandMask: CheckCCBOverview at 0 gives 1, CheckCCBHarbor at 6 gives 64. Reordering the
// entries would therefore change which band a box asks for.
constexpr BandBox kBandBoxes[8] = {
    {"CheckCCBOverview", "b1", "Overview", "40 000 000 - 5 000 000"},
    {"CheckCCBWorld", "b2", "World", "5 000 000 - 1 500 000"},
    {"CheckCCBGeneral", "b3", "General", "1 500 000 - 500 000"},
    {"CheckCCBCoastal", "b4", "Coastal", "500 000 - 150 000"},
    {"CheckCCBCoastAppr", "b5", "Coastal / Approach", "150 000 - 50 000"},
    {"CheckCCBApproach", "b6", "Approach", "50 000 - 15 000"},
    {"CheckCCBHarbor", "b7", "Harbor", "15 000 - 5 000"},
    {"CheckCCBPlan", "b8", "Plan", "5000"},
};

// The captions of the dataset memo: each field's name as the directory gives it and the
// key of its caption in section FormCC.
struct MemoCaption {
    const char* name;
    const char* key;
};
// The names must equal the directory's field names exactly; ShowDatasetInfo shows a field without
// a match here under its own name.
constexpr MemoCaption kMemoCaptions[] = {
    {"Dataset", "d1"},     {"Edition", "d2"},          {"Update", "d3"},         {"Issue date", "d4"},
    {"Update date", "d5"}, {"Producing agency", "d6"}, {"Intended usage", "d7"}, {"Compilation scale", "d8"},
    {"Objects", "d9"},     {"Imported", "d10"},        {"Comment", "d11"},
};

// The array constructor copies the bytes, so the item data stays valid when the record it came
// from is gone.
QByteArray KeyBytes(const chartengine::Guid& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()));
}

// The size is compared before copying, since a longer array would be written past the end of the
// key. A node with no key, or one of another size, gives the value-initialised key.
chartengine::Guid KeyOf(const QModelIndex& node) {
    chartengine::Guid key{};
    const QByteArray bytes = node.data(TFormCC::kKeyRole).toByteArray();
    if (bytes.size() == static_cast<int>(key.size())) std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Group nodes hold -1 as their index, datasets 0 or more. The isValid test is needed because an
// invalid node has no data, and toInt would turn that into 0, which looks like the first dataset.
bool IsDatasetNode(const QModelIndex& node) { return node.isValid() && node.data(TFormCC::kIndexRole).toInt() >= 0; }

// The window's height as it opens (pixels, without the window system's frame).
constexpr int kWindowHeight = 440;

// Over the lower part of the chart: left edge and bottom on the main window's, as wide as
// its chart panel, so that the side panel beside it (with the Setup list) stays free.
void PlaceOverChart(QWidget* window) {
    QWidget* main = window->parentWidget();
    if (!main) return;
    // For a top-level parent this is its area without the window frame, in screen coordinates, the
    // same coordinates that move() takes for a window.
    const QRect client = main->geometry();
    const int panel = ChartWindowHost().ChartPanelWidth();
    const int outerWidth = panel > 0 ? std::min(panel, client.width()) : client.width();
    // The window system's frame (title bar, borders) is known once the window is on
    // screen; before that there is none.
    const QSize frame = window->frameGeometry().size() - window->size();
    // The frame is subtracted because resize() sets the size without it: a panel of 900 and a
    // frame 16 wide give 884. The minimum size hint wins where the panel is narrower than the
    // controls need.
    const int width = std::max(outerWidth - frame.width(), window->minimumSizeHint().width());
    // Up to half the main window: the chart above stays in sight.
    const int lowest = window->minimumHeight();
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined. With a minimum of 290 and a frame of 30, a main window 1000 high allows 470,
    // so 440 is used; one 600 high allows 270, which is raised to 290.
    const int height = std::clamp(kWindowHeight, lowest, std::max(lowest, client.height() / 2 - frame.height()));
    window->resize(width, height);
    // The bottom edges meet: 1000 high with a window of 440 and a frame of 30 puts the top 530
    // down. The max keeps the window from starting above a main window lower than itself.
    window->move(client.left(), client.top() + std::max(0, client.height() - height - frame.height()));
}

}  // namespace

TFormCC::TFormCC(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint),
      model_(std::make_unique<ChartCatalog>()) {
    setObjectName(QStringLiteral("TFormCC"));
    setWindowTitle(QStringLiteral("Chart Library"));
    setMinimumHeight(290);
    BuildControls();
    // Enter belongs to the Find box (the dataset on the chart); it never presses a
    // button of the window by itself.
    for (QWidget* area :
         {static_cast<QWidget*>(VirtualTreeDatasets->parentWidget()), static_cast<QWidget*>(PagesCCRight)})
        for (QPushButton* button : area->findChildren<QPushButton*>()) button->setAutoDefault(false);
    // The connection type is automatic, so a Finished emitted on the loading thread is queued and
    // OnLoadFinished still runs on the GUI thread, where widgets may be touched.
    connect(model_.get(), &ChartCatalog::Finished, this, &TFormCC::OnLoadFinished);
}

// Members go in reverse order of declaration, items_ before model_, and the child widgets go later
// still, with the base class. The threads are therefore ended in the body, while the whole window
// still exists.
TFormCC::~TFormCC() {
    // A running import ends before the importer and the host go.
    StopImport();
    importer_.reset();
    // The loading thread ends before the tree data and the model go.
    if (model_) {
        model_->closing = true;
        model_->Join();
    }
}

// The object names set here are the keys by which WordTexts finds labels and buttons. A control
// renamed here but not in its table there would keep its English text.
void TFormCC::BuildControls() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("PanelCCLeft"));
    left->setFixedWidth(369);
    auto* leftLayout = new QVBoxLayout(left);
    ComboCCDatabase = new QComboBox(left);
    ComboCCDatabase->setObjectName(QStringLiteral("ComboCCDatabase"));
    ComboCCDatabase->setEnabled(false);
    leftLayout->addWidget(ComboCCDatabase);
    VirtualTreeDatasets = new QTreeView(left);
    VirtualTreeDatasets->setObjectName(QStringLiteral("VirtualTreeDatasets"));
    // The view does not own items_. The model has to be set before the selection model is
    // connected further down, because setModel gives the view a new selection model.
    VirtualTreeDatasets->setModel(&items_);
    VirtualTreeDatasets->setHeaderHidden(true);
    VirtualTreeDatasets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VirtualTreeDatasets->setSelectionBehavior(QAbstractItemView::SelectRows);
    VirtualTreeDatasets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VirtualTreeDatasets->setExpandsOnDoubleClick(true);
    leftLayout->addWidget(VirtualTreeDatasets, 1);
    LblCCInit = new QLabel(QStringLiteral("Loading list of charts"), left);
    LblCCInit->setObjectName(QStringLiteral("LblCCInit"));
    LblCCInit->setTextFormat(Qt::PlainText);
    LblCCInit->hide();
    leftLayout->addWidget(LblCCInit);
    ProgressCCInit = new QProgressBar(left);
    ProgressCCInit->setObjectName(QStringLiteral("ProgressCCInit"));
    ProgressCCInit->hide();
    leftLayout->addWidget(ProgressCCInit);
    auto* findRow = new QHBoxLayout();
    auto* findLabel = new QLabel(QStringLiteral("Find"), left);
    findLabel->setObjectName(QStringLiteral("LblCCFind"));
    findRow->addWidget(findLabel);
    EditCCFind = new QLineEdit(left);
    EditCCFind->setObjectName(QStringLiteral("EditCCFind"));
    findRow->addWidget(EditCCFind, 1);
    leftLayout->addLayout(findRow);
    auto* buttons = new QHBoxLayout();
    BtnCCImportS57 = new QPushButton(QStringLiteral("Import S57"), left);
    BtnCCImportS57->setObjectName(QStringLiteral("BtnCCImportS57"));
    // Both buttons start disabled; OnLoadFinished and SelectionChanged decide from the model's
    // flags whether they may be used.
    BtnCCImportS57->setEnabled(false);
    BtnCCRemoveDataset = new QPushButton(QStringLiteral("Remove Dataset"), left);
    BtnCCRemoveDataset->setObjectName(QStringLiteral("BtnCCRemoveDataset"));
    BtnCCRemoveDataset->setEnabled(false);
    buttons->addWidget(BtnCCImportS57);
    buttons->addWidget(BtnCCRemoveDataset);
    leftLayout->addLayout(buttons);
    layout->addWidget(left);

    PagesCCRight = new QStackedWidget(this);
    PagesCCRight->setObjectName(QStringLiteral("PagesCCRight"));
    TabCCCat = new QWidget(PagesCCRight);
    TabCCCat->setObjectName(QStringLiteral("TabCCCat"));
    auto* catLayout = new QHBoxLayout(TabCCCat);
    MemoCCDatasetInfo = new QPlainTextEdit(TabCCCat);
    MemoCCDatasetInfo->setObjectName(QStringLiteral("MemoCCDatasetInfo"));
    MemoCCDatasetInfo->setReadOnly(true);
    catLayout->addWidget(MemoCCDatasetInfo, 1);
    auto* group = new QGroupBox(QStringLiteral("Chart Boundaries"), TabCCCat);
    group->setObjectName(QStringLiteral("GroupCCBoundaries"));
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(kBandBoxes[i].text), group);
        boxes_[i]->setObjectName(QString::fromLatin1(kBandBoxes[i].name));
        auto* scale = new QLabel(QString::fromLatin1(kBandBoxes[i].scales), group);
        scale->setTextFormat(Qt::PlainText);
        grid->addWidget(boxes_[i], i, 0);
        grid->addWidget(scale, i, 1);
        // toggled also fires when code changes the box, not just on a click, so every bulk change
        // has to hold bulkChange_ to keep the handler quiet.
        connect(boxes_[i], &QCheckBox::toggled, this, &TFormCC::OnCheckBoxClicked);
    }
    BtnCCBMarkAll = new QPushButton(QStringLiteral("Mark All"), group);
    BtnCCBMarkAll->setObjectName(QStringLiteral("BtnCCBMarkAll"));
    BtnCCBClearAll = new QPushButton(QStringLiteral("Clear All"), group);
    BtnCCBClearAll->setObjectName(QStringLiteral("BtnCCBClearAll"));
    grid->addWidget(BtnCCBMarkAll, 8, 0);
    grid->addWidget(BtnCCBClearAll, 8, 1);
    catLayout->addWidget(group);
    PagesCCRight->addWidget(TabCCCat);
    TabCCS57 = new QWidget(PagesCCRight);
    TabCCS57->setObjectName(QStringLiteral("TabCCS57"));
    PagesCCRight->addWidget(TabCCS57);
    BuildS57Page();
    layout->addWidget(PagesCCRight, 1);

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    // The bar is polled from the GUI thread ten times a second, so the loading thread needs no
    // access to the widget; it just leaves a number in progress.
    connect(progressTimer_, &QTimer::timeout, this, [this] { ProgressCCInit->setValue(model_->progress.load()); });

    // activated comes from a choice by the user and not from setCurrentIndex. With
    // currentIndexChanged, the refilling of the list inside StartLoading would itself ask for
    // another load.
    connect(ComboCCDatabase, &QComboBox::activated, this, [this](int) { StartLoading(); });
    connect(VirtualTreeDatasets->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { SelectionChanged(); });
    connect(VirtualTreeDatasets, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
        if (!host_ || model_->loadingBusy) return;
        // Following the own ship would move the chart straight away from the dataset.
        host_->ReleaseAutoFollow();
        ShowDatasetOnChart(node);
    });
    // textEdited reports typing and not setText. An emptied box starts no search, so the selection
    // stays where it was.
    connect(EditCCFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) FindDataset(text);
    });
    // Typing has already made the match the current node through FindDataset, so Enter just shows
    // that node. With no match it shows whichever dataset was current before.
    connect(EditCCFind, &QLineEdit::returnPressed, this,
            [this] { ShowDatasetOnChart(VirtualTreeDatasets->currentIndex()); });
    connect(BtnCCBMarkAll, &QPushButton::clicked, this, [this] { SetAllBoxes(true); });
    connect(BtnCCBClearAll, &QPushButton::clicked, this, [this] { SetAllBoxes(false); });
    connect(BtnCCRemoveDataset, &QPushButton::clicked, this, [this] {
        const QModelIndex node = VirtualTreeDatasets->currentIndex();
        if (!IsDatasetNode(node) || !model_->removalAllowed) return;
        RemoveDataset(node.data(kCodeRole).toString().toStdString());
    });
    connect(BtnCCImportS57, &QPushButton::clicked, this, [this] { BtnCCImportS57Click(); });
}

QString TFormCC::CurrentDatabase() const { return ComboCCDatabase->currentText(); }

// Any mode other than 0 shows the S-57 page, and the value is stored as given. Other methods
// compare pageMode_ with 1, so 0 and 1 are the values to pass.
void TFormCC::SetPageMode(int mode) {
    if (mode == 0) {
        EnableDatasetControls(true);
        PagesCCRight->setCurrentWidget(TabCCCat);
    } else {
        EnableDatasetControls(false);
        PagesCCRight->setCurrentWidget(TabCCS57);
    }
    pageMode_ = mode;
}

void TFormCC::EnableDatasetControls(bool on) {
    EditCCFind->setEnabled(on);
    // Disabling the panel blocks all controls in it, but enabling it again does not wake those
    // disabled individually. The buttons and the list are therefore also set one by one, from the
    // model's flags.
    VirtualTreeDatasets->parentWidget()->setEnabled(on);
    VirtualTreeDatasets->setEnabled(on);
    BtnCCImportS57->setEnabled(on && model_ && model_->importAllowed);
    BtnCCRemoveDataset->setEnabled(on && model_ && model_->removalAllowed);
    // The list stays locked while a load runs, even when the page is switched back in the
    // meantime.
    ComboCCDatabase->setEnabled(on && model_ && !model_->loadingBusy);
}

QString TFormCC::Word(const char* key, const char* english) {
    return QString::fromStdString(LanguageFileText("FormCC", key, english));
}

QString TFormCC::GroupCaption(const DatasetNodeRecord& group) {
    // The navigator's own updates: the group keeps its name, the tree shows it worded.
    if (group.group == kManualUpdatesGroup) return Word("g1", kManualUpdatesGroupName);
    return QString::fromStdString(group.text);
}

// May be called repeatedly: each text is looked up afresh by its key and not derived from the text
// on screen, so switching languages back and forth loses nothing. errorReport_, newDbName_ and the
// S-57 page's controls must exist by then, as they are used without a test.
void TFormCC::WordTexts() {
    setWindowTitle(Word("1", "Chart Library"));
    const struct {
        const char* name;
        const char* key;
        const char* english;
    } texts[] = {{"LblCCInit", "2", "Loading list of charts"},
                 {"LblCCFind", "3", "Find"},
                 {"BtnCCImportS57", "4", "Import S57"},
                 {"BtnCCRemoveDataset", "5", "Remove Dataset"},
                 {"BtnCCBMarkAll", "7", "Mark All"},
                 {"BtnCCBClearAll", "8", "Clear All"},
                 {"LblCCS57From", "9", "Import S57 Data From..."},
                 {"BtnCCS57NewDatabase", "12", "Create new Database"},
                 {"BtnCCS57Close", "13", "Close"},
                 {"CheckCCS57ErrorReport", "15", "Disable error report"},
                 {"LblCCErrorTitle", "e2", "S57 Import Errors Report"},
                 {"BtnCCErrorContinue", "e3", "Continue"},
                 {"BtnCCErrorSkip", "e4", "Skip"},
                 {"BtnCCErrorStop", "11", "Stop"},
                 {"LblNewDBName", "n2", "Enter a name for the new Database:"},
                 {"BtnNewDBOk", "n3", "Ok"},
                 {"BtnNewDBCancel", "n4", "Cancel"}};
    for (const auto& t : texts) {
        // Each name is tried both as a label and as a button; the search by type returns null for
        // the kind it is not, and for a control that does not exist.
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(t.name))) label->setText(Word(t.key, t.english));
        if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(t.name)))
            button->setText(Word(t.key, t.english));
    }
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("GroupCCBoundaries")))
        group->setTitle(Word("6", "Chart Boundaries"));
    errorReport_->setWindowTitle(Word("e1", "Error Report"));
    newDbName_->setWindowTitle(Word("n1", "New Database name"));
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setText(Word(kBandBoxes[i].key, kBandBoxes[i].text));
    // This caption depends on whether an import runs, so it cannot stand in the fixed table above.
    BtnCCS57Execute->setText(ImportRunning() ? Word("11", "Stop") : Word("10", "Start"));
    LblCCS57Progress->setText(Word("14", "Progress Messages:"));
    if (importer_ && pageMode_ == 1) LabelCCS57ToDatabase->setText(QString::fromStdString(importer_->TargetLabel()));
    const struct {
        const char* name;
        const char* key;
        const char* english;
    } logs[] = {{"ShowImportLog", "16", "Show S57 Import Log"},
                {"ShowVerifierLog", "17", "Show S57 Verifier Log"},
                {"ShowCompilerLog", "18", "Show S57 Compiler Log"}};
    for (const auto& l : logs)
        if (auto* action = findChild<QAction*>(QString::fromLatin1(l.name))) action->setText(Word(l.key, l.english));
    // The tree's manual updates group and the memo of the dataset shown.
    for (int g = 0; g < items_.rowCount(); ++g) {
        QStandardItem* group = items_.item(g);
        if (group->data(kGroupRole).toInt() == kManualUpdatesGroup) group->setText(Word("g1", kManualUpdatesGroupName));
    }
    // The captions in the memo are translated when it is built, so it has to be built again.
    // During a load this is left out.
    if (model_ && !model_->loadingBusy && IsDatasetNode(VirtualTreeDatasets->currentIndex()))
        ShowDatasetInfo(VirtualTreeDatasets->currentIndex());
}

void TFormCC::showEvent(QShowEvent* event) {
    // The words go in before the window is placed, since PlaceOverChart takes the minimum size
    // hint into account and that depends on the length of the captions.
    WordTexts();
    QDialog::showEvent(event);
    PlaceOverChart(this);
    importSourceFolder_.clear();
    // Until paintEvent clears this, OnCheckBoxClicked and SetAllBoxes change the boxes without
    // loading boundaries.
    firstPaintPending_ = true;
    // During an import the S-57 page comes back and no load is started; otherwise each show reads
    // the dataset list again.
    if (ImportRunning()) {
        SetPageMode(1);
    } else {
        SetPageMode(0);
        StartLoading();
    }
}

void TFormCC::paintEvent(QPaintEvent* event) {
    firstPaintPending_ = false;
    QDialog::paintEvent(event);
}

// Every way out comes here (Esc; the close button and close() through QDialog's close,
// which keeps the window when this did not hide it): the window stays while an import
// runs; otherwise the boundaries leave the chart with it.
void TFormCC::reject() {
    if (ImportRunning()) return;
    // Unchecking all boxes makes the mask 0, which ShowBoundaries passes to the overlay before
    // redrawing the chart. This is skipped while the application object is being destroyed.
    if (!QCoreApplication::closingDown()) SetAllBoxes(false);
    QDialog::reject();
}

// Does nothing without a ready host or while a load is running, so callers need not test first.
// The work is split: this part prepares the widgets and starts the thread, and OnLoadFinished
// undoes the locking.
void TFormCC::StartLoading() {
    if (!host_ || !host_->Ready() || model_->loadingBusy) return;
    model_->loaded = false;
    ComboCCDatabase->setEnabled(false);
    EditCCFind->setEnabled(false);
    BtnCCImportS57->setEnabled(false);
    BtnCCRemoveDataset->setEnabled(false);
    BtnCCBMarkAll->setEnabled(false);
    BtnCCBClearAll->setEnabled(false);
    for (QCheckBox* box : boxes_) box->setEnabled(false);
    VirtualTreeDatasets->hide();
    LblCCInit->show();
    ProgressCCInit->show();
    ProgressCCInit->setRange(0, 1000);
    ProgressCCInit->setValue(0);
    // Must come before the name is read below, because filling the list can change which database
    // is current.
    FillDatabaseList();
    MemoCCDatasetInfo->clear();
    ClearBoundaries();
    const std::string name = CurrentDatabase().toStdString();
    // The names are compared exactly; other databases keep the range of 0 to 1000. The range
    // affects just the display: QProgressBar ignores a value beyond its maximum, so the bar would
    // stand still while the load goes on.
    if (name == "World" || name == "Professional+" || name == "KovireRENC")
        ProgressCCInit->setRange(0, 18000);
    else if (name == "ENC")
        ProgressCCInit->setRange(0, 5000);
    // The database object is taken here, on the GUI thread; the thread only reads it.
    std::shared_ptr<IDatasetDirectory> directory = name.empty() ? nullptr : DirectoryOf(host_->Catalogue(name));
    // Set before the thread starts and cleared in OnLoadFinished once the tree is filled.
    model_->buildingTree = true;
    progressTimer_->start();
    // With an empty database list the directory is null and is still passed on. The model has to
    // emit Finished in that case too, since OnLoadFinished is what unlocks the controls locked
    // above.
    model_->StartLoading(std::move(directory));
}

void TFormCC::FillDatabaseList() {
    // Taken before clear(), which empties the current text. The choice then falls to the import's
    // target on the S-57 page, else to the remembered name, else to the first entry: if the
    // remembered database is gone, findText gives -1 and entry 0 is chosen.
    const QString remembered = ComboCCDatabase->currentText();
    ComboCCDatabase->clear();
    if (!host_) return;
    for (const std::string& name : host_->DatabaseNames()) ComboCCDatabase->addItem(QString::fromStdString(name));
    int at = -1;
    // On the S-57 page the import's target is chosen when it is listed.
    if (importer_ && pageMode_ == 1 && !importer_->TargetName().empty())
        at = ComboCCDatabase->findText(QString::fromStdString(importer_->TargetName()));
    if (at < 0) at = ComboCCDatabase->findText(remembered);
    if (at < 0) at = 0;
    if (ComboCCDatabase->count() > 0) ComboCCDatabase->setCurrentIndex(at);
}

void TFormCC::OnLoadFinished() {
    progressTimer_->stop();
    // After Join the thread has ended, so the tree can be read here without a lock.
    model_->Join();
    const DatasetTree& tree = model_->Tree();
    // The model is filled on the GUI thread from the finished data.
    VirtualTreeDatasets->setUpdatesEnabled(false);
    // Deletes the items of the previous load; items_ owns whatever is appended to it below.
    items_.clear();
    for (const DatasetTreeGroup& group : tree.groups) {
        auto* groupItem = new QStandardItem(GroupCaption(group.node));
        groupItem->setData(group.node.group, kGroupRole);
        groupItem->setData(KeyBytes(chartengine::Guid{}), kKeyRole);
        // The -1 marks a group for IsDatasetNode, which keeps it from being described, removed or
        // shown on the chart.
        groupItem->setData(-1, kIndexRole);
        for (const DatasetNodeRecord& d : group.datasets) {
            auto* item = new QStandardItem(QString::fromStdString(d.text));
            item->setData(0, kGroupRole);
            item->setData(KeyBytes(d.key), kKeyRole);
            // This index is the link to the search: FindDataset looks for the item whose index
            // equals the position found in tree.texts.
            item->setData(d.index, kIndexRole);
            item->setData(QString::fromStdString(d.code), kCodeRole);
            groupItem->appendRow(item);
        }
        items_.appendRow(groupItem);
    }
    VirtualTreeDatasets->setUpdatesEnabled(true);
    model_->buildingTree = false;
    ProgressCCInit->setRange(0, static_cast<int>(tree.texts.size()));
    ProgressCCInit->setValue(0);
    LblCCInit->hide();
    ProgressCCInit->hide();
    VirtualTreeDatasets->show();
    // Starts as true and is cleared by the first S-57 name, so it also stays true when there is no
    // host or no database at all.
    model_->noS57Database = true;
    if (host_)
        for (const std::string& name : host_->DatabaseNames())
            if (IsS57DatabaseName(name)) model_->noS57Database = false;
    importNeedsNewDatabase_ = model_->noS57Database;
    model_->importAllowed = host_ && host_->ImportAvailable() && importer_;
    // Removal waits for a selection; SelectionChanged grants it for the dataset chosen.
    model_->removalAllowed = false;
    ComboCCDatabase->setEnabled(true);
    // A load can end while the S-57 page is shown, so Find and Import stay disabled there.
    // SetPageMode(0) enables them later from the flags set above.
    EditCCFind->setEnabled(pageMode_ != 1);
    BtnCCImportS57->setEnabled(model_->importAllowed && pageMode_ != 1);
    BtnCCRemoveDataset->setEnabled(false);
    BtnCCBMarkAll->setEnabled(true);
    BtnCCBClearAll->setEnabled(true);
    for (QCheckBox* box : boxes_) box->setEnabled(true);
    ComboCCDatabase->setFocus();
    // Emitted last, so that a listener finds the tree filled and the controls and flags settled.
    emit LoadFinished();
}

// Bit i stands for box i: Overview and Harbor checked give 1 + 64 = 65, and no box gives 0.
std::uint32_t TFormCC::CheckedBandMask() const {
    std::uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
        if (boxes_[i]->isChecked()) mask |= 1u << i;
    return mask;
}

void TFormCC::ClearBoundaries() {
    if (!host_) return;
    // A null catalogue with mask 0 is passed, so this works without looking up the current
    // database, unlike ShowBoundaries.
    if (const std::shared_ptr<CXChartCatalogue> overlay = host_->Overlay()) overlay->LoadByBand(nullptr, 0, -1);
    // Without the flag, each box that was checked would call ShowBoundaries through its toggled
    // signal.
    bulkChange_ = true;
    for (QCheckBox* box : boxes_) box->setChecked(false);
    bulkChange_ = false;
    host_->RedrawChart();
}

void TFormCC::ShowBoundaries() {
    if (!host_ || !host_->Ready()) return;
    // The catalogue is fetched anew by the name now chosen, so the boundaries follow the database
    // list. With no such catalogue or no overlay, the chart is left as it is.
    const chartengine::EngineObjectPtr catalogue = host_->Catalogue(CurrentDatabase().toStdString());
    const std::shared_ptr<CXChartCatalogue> overlay = host_->Overlay();
    if (!catalogue || !overlay) return;
    // A failed load leaves the overlay empty; there is nothing more to tell.
    overlay->LoadByBand(catalogue, CheckedBandMask(), -1);
    host_->RedrawChart();
}

void TFormCC::OnCheckBoxClicked() {
    // Covers three cases: the window has not been painted yet, a load is running, or code is
    // changing the boxes in bulk and redraws once by itself.
    if (firstPaintPending_ || model_->loadingBusy || bulkChange_) return;
    ShowBoundaries();
}

void TFormCC::SetAllBoxes(bool checked) {
    // The signals are held back so that the boundaries are loaded once after the loop, not up to
    // eight times within it. The boxes change even if the test below then skips the loading.
    bulkChange_ = true;
    for (QCheckBox* box : boxes_) box->setChecked(checked);
    bulkChange_ = false;
    if (firstPaintPending_ || model_->loadingBusy) return;
    ShowBoundaries();
}

void TFormCC::SelectionChanged() {
    if (model_->loadingBusy) return;
    const QModelIndex node = VirtualTreeDatasets->currentIndex();
    // With no current node the memo and the button keep their state; only a group clears them.
    if (!node.isValid()) return;
    if (!IsDatasetNode(node)) {
        MemoCCDatasetInfo->clear();
        model_->removalAllowed = false;
    } else {
        ShowDatasetInfo(node);
        const std::string name = CurrentDatabase().toStdString();
        // Removal needs an S-57 database, a host that offers the import, and more than one
        // dataset: with two the button is enabled, with one it is not, so the last dataset stays.
        model_->removalAllowed =
            model_->datasetCount > 1 && host_ && host_->ImportAvailable() && IsS57DatabaseName(name);
    }
    BtnCCRemoveDataset->setEnabled(model_->removalAllowed);
}

void TFormCC::ShowDatasetInfo(const QModelIndex& node) {
    MemoCCDatasetInfo->clear();
    const std::shared_ptr<IDatasetDirectory>& directory = model_->Directory();
    if (!directory || !IsDatasetNode(node)) return;
    // The code comes from the node's data, not from its display text.
    const std::string code = node.data(kCodeRole).toString().toStdString();
    QStringList lines;
    for (const auto& [name, value] : directory->Describe(code)) {
        QString caption = QString::fromStdString(name);
        for (const MemoCaption& c : kMemoCaptions)
            if (name == c.name) caption = Word(c.key, c.name);
        lines << caption + QStringLiteral(" : ") + QString::fromStdString(value);
    }
    if (host_) {
        // The log is named after the first eight characters of the code: ABCDEFGH.000 gives
        // ABCDEFGH.LLL in the database's folder. A shorter code is used whole.
        const std::filesystem::path log =
            host_->ChartsFolder() / CurrentDatabase().toStdString() / (code.substr(0, 8) + ".LLL");
        QFile file(QString::fromStdString(log.string()));
        // A dataset without a readable log is normal here: the memo then ends with the directory's
        // fields.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            lines << QString() << Word("d12", "S57 Import log:");
            QTextStream in(&file);
            while (!in.atEnd()) lines << in.readLine();
        }
    }
    // Set as plain text, so markup in a description or a log is shown literally and not
    // interpreted.
    MemoCCDatasetInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormCC::ShowDatasetOnChart(const QModelIndex& node) {
    // Enter in the Find box passes the current node whatever it is; a group or an invalid node is
    // turned away here.
    if (!host_ || !host_->Ready() || model_->loadingBusy || !IsDatasetNode(node)) return;
    host_->ShowDataset(CurrentDatabase().toStdString(), chartengine::GuidToString(KeyOf(node)));
}

void TFormCC::FindDataset(const QString& text) {
    if (!host_ || model_->loadingBusy) return;
    const DatasetTree& tree = model_->Tree();
    const int at = FindPrefix(tree.texts, text.toStdString());
    if (at < 0) return;
    for (int g = 0; g < items_.rowCount(); ++g) {
        QStandardItem* group = items_.item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            QStandardItem* item = group->child(r);
            // The rows count within a group, while the index belongs to the whole list, so the
            // item has to be searched for. If the first group holds indexes 0 to 3 and the second
            // goes on from 4, index 5 is row 1 of the second.
            if (item->data(kIndexRole).toInt() != at) continue;
            const QModelIndex current = VirtualTreeDatasets->currentIndex();
            // Closes the group left behind, so that repeated searches do not leave a trail of open
            // groups.
            if (current.parent().isValid()) VirtualTreeDatasets->collapse(current.parent());
            // Changing the current node runs SelectionChanged, which fills the memo and sets the
            // remove button.
            VirtualTreeDatasets->setCurrentIndex(item->index());
            // scrollTo also expands the parent, so the match is visible even when its group was
            // closed, including by the collapse just above.
            VirtualTreeDatasets->scrollTo(item->index());
            return;
        }
    }
}

chartmaint::RemovalResult TFormCC::RemoveDataset(const std::string& code) {
    if (!host_ || model_->loadingBusy) return RemovalResult::Refused;
    // Every BeginUpdateViews needs its EndUpdateViews, so no return may be put between the two.
    // Without an importer the result is Refused, but the pair is still completed.
    host_->BeginUpdateViews();
    const RemovalResult result =
        importer_ ? importer_->RemoveDataset(CurrentDatabase().toStdString(), code) : RemovalResult::Refused;
    host_->EndUpdateViews();
    // The list is read again so that the removed dataset leaves the tree.
    if (result == RemovalResult::Removed) StartLoading();
    // StartLoading has merely begun the load at this point, so the caller gets the result before
    // the tree is renewed; LoadFinished tells when it is.
    return result;
}
