// ManualUpdateManager: services, the window's messages, the update history and review.
#include "chartmaint/ManualUpdateManager.h"

#include <QDateTime>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cfloat>
#include <functional>
#include <optional>

#include "chartdata/MapManager.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/MUPictures.h"
#include "frame/core/DateTexts.h"
#include "platform/chartengine/S57Agencies.h"
#include "platform/win/Trace.h"

namespace manupdate {

using chartengine::ManualUpdateRow;

// Set by the constructor and cleared by the destructor, so it is null while no manager exists.
ManualUpdateManager* g_ManualUpdateManager = nullptr;

// Puts up to eight characters of the cell name into bytes 8 to 15 and leaves bytes 0 to 7 zero:
// "AB12" fills bytes 8 to 11. RejectUpdates relies on those zero bytes to tell a dataset from an
// object. Longer names are cut, and an empty name gives the null Guid.
Guid DatasetReference(const std::string& cell) {
    Guid g{};
    for (std::size_t i = 0; i < 8 && i < cell.size(); ++i) g[8 + i] = static_cast<std::uint8_t>(cell[i]);
    return g;
}

namespace {

bool IsNull(const Guid& g) { return g == Guid{}; }

QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QString DateText(double variantDate) {
    // Zero, negative and DBL_MAX values stand for no date and give an empty text; FillHistoryTree
    // stores DBL_MAX for records without one.
    if (variantDate <= 0 || variantDate >= DBL_MAX) return {};
    // A variant date counts days from 30 December 1899, and 25569 is the day number of 1 January
    // 1970. So 25569.5 gives 43200000 ms, noon UTC on that day, which is then shown in local time.
    // The 0.5 rounds to the nearest millisecond.
    const qint64 ms = static_cast<qint64>((variantDate - 25569.0) * 86400000.0 + 0.5);
    return DateTimeText(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

// The flags combine, and each one set adds its word in this fixed order: added and moved give
// "Added   Moved   " before the date. The user part is left out when the name is empty.
QString UpdateNodeText(std::uint32_t flags, const QString& dateText, const QString& user) {
    QString text;
    if (flags & chartengine::kUpdateFlagAdded) text += "Added   ";
    if (flags & chartengine::kUpdateFlagModified) text += "Modified   ";
    if (flags & chartengine::kUpdateFlagMoved) text += "Moved   ";
    if (flags & chartengine::kUpdateFlagDeleted) text += "Deleted   ";
    text += dateText;
    if (!user.isEmpty()) text += "   Updated by : " + user;
    return text;
}

// Later tests overwrite earlier ones, so deleted wins over moved, moved over modified, and
// modified over added. An object both added and modified shows the modified picture.
int UpdateNodeImage(std::uint32_t flags) {
    int image = 0;
    if (flags & chartengine::kUpdateFlagAdded) image = kImageAdded;
    if (flags & chartengine::kUpdateFlagModified) image = kImageModified;
    if (flags & chartengine::kUpdateFlagMoved) image = kImageMoved;
    if (flags & chartengine::kUpdateFlagDeleted) image = kImageDeleted;
    return image;
}

QString MetadataLabel(int code) {
    switch (code) {
        case 45001:
            return MUText("h13", "Date");
        case 45002:
            return MUText("h14", "Information");
        case 45003:
            return MUText("h15", "Source (updates source)");
        case 45004:
            return MUText("h16", "User code");
        case 45005:
            return MUText("h17", "Type of update(0 - local, 1 - official)");
        case 45006:
            return MUText("h18", "Date of review");
        default:
            return QString::number(code);
    }
}

void ClearFeature(IntGeoObject::CGeoFeature& feature) {
    feature.children.clear();
    feature.id = Guid{};
    // -1 means no class; FillHistoryTree likewise passes over rows with a negative class code.
    feature.classCode = -1;
    feature.attributes.Clear();
    feature.metrics.Reset(0);
}

// Class 71 is protected unless it is a point; the other listed codes are protected whatever their
// primitive.
bool IsProtectedClass(int classCode, chartengine::Primitive primitive) {
    switch (classCode) {
        case 42:
        case 46:
        case 57:
        case 65:
        case 95:
        case 154:
            return true;
        case 71:
            return primitive != chartengine::Primitive::Point;
        default:
            return false;
    }
}

// The window is kept as a plain pointer and used without a null check, so it has to outlive every
// call made on the manager.
ManualUpdateManager::ManualUpdateManager(TFormMU* window) : w_(window) {
    ClearFeature(edited_);
    g_ManualUpdateManager = this;
}

ManualUpdateManager::~ManualUpdateManager() {
    history_.clear();
    // The global pointer is cleared only if it still names this manager; one constructed later has
    // already replaced it and stays reachable.
    if (g_ManualUpdateManager == this) g_ManualUpdateManager = nullptr;
}

// The manager's own chart manager goes before the global one. Both may be null, which is why
// callers ask ChartManagerReady first.
MapManager* ManualUpdateManager::Charts() const { return mapManager_ ? mapManager_ : g_MapManager; }

bool ManualUpdateManager::ChartManagerReady() const { return Charts() && Charts()->IsReady(); }

std::shared_ptr<chartengine::ManualUpdate> ManualUpdateManager::GetManualUpdate(const std::string& database) const {
    // A lookup function, when set, replaces the chart manager altogether, so the store can be
    // reached without one.
    if (storeLookup_) return storeLookup_(database);
    if (!ChartManagerReady()) return nullptr;
    chartengine::GeoDatabasePtr db;
    if (FAILED(Charts()->GetCatalogue(database, &db)) || !db) return nullptr;
    // A catalogue that does not support manual updates fails this cast and gives null, just as a
    // missing one does. Callers have to test the result.
    return std::dynamic_pointer_cast<chartengine::ManualUpdate>(db);
}

std::string ManualUpdateManager::DatabaseName() const { return w_->ComboMUDatabase->currentText().toStdString(); }

std::shared_ptr<chartengine::GeoDictionary> ManualUpdateManager::Dictionary() const {
    auto store = GetManualUpdate(DatabaseName());
    return store ? store->Dictionary() : nullptr;
}

// ---------------------------------------------------------------- window

void ManualUpdateManager::BindControls() {
    std::string failed;
    if (!catalogue_.ParseCatalogue(&failed)) ShowMessage(MUText("m1", "Error: Couldn't read %1", {FromUtf8(failed)}));
}

void ManualUpdateManager::LoadDatabases() {
    // The combo comes first, because RefreshHistory takes the database name from its current text.
    FillDatabaseCombo();
    RefreshHistory();
}

int ManualUpdateManager::FillDatabaseCombo() {
    QComboBox* combo = w_->ComboMUDatabase;
    if (!ChartManagerReady()) return 1;
    const QString before = combo->currentText();
    combo->clear();
    // The number of catalogues is not asked for: the first index that fails or gives null ends the
    // list, so the indexes must run from 0 without gaps.
    for (int i = 0;; ++i) {
        chartengine::GeoDatabasePtr db;
        if (FAILED(Charts()->GetCatalogueByIndex(i, &db)) || !db) break;
        combo->addItem(FromUtf8(db->Name()));
    }
    // The earlier choice is found again by its text, as its index may have changed. If it is gone
    // the first entry is taken, and -1 for an empty combo.
    const int keep = combo->findText(before);
    combo->setCurrentIndex(keep >= 0 ? keep : (combo->count() ? 0 : -1));
    return 0;
}

void ManualUpdateManager::RefreshHistory() {
    if (DatabaseName().empty()) return;
    // With a lookup function set, the history can be filled although no chart manager is ready.
    // When this returns early, the old tree stays as it was.
    if (!storeLookup_ && !ChartManagerReady()) return;
    w_->TreeUpdateHistory->setUpdatesEnabled(false);
    FillHistoryTree();
    w_->TreeUpdateHistory->setUpdatesEnabled(true);
}

void ManualUpdateManager::ShowMessage(const QString& text) {
    TFormMUMessage* box = w_->MessageWindow();
    if (box && w_->isVisible()) {
        // isEnabledTo ignores the lock on the window itself. Plain isEnabled would report false in
        // a locked window, and restoring that value would leave the panel disabled after the
        // window is unlocked.
        const bool wasEnabled = w_->PanelMUHistory->isEnabledTo(w_);  // the window may be locked
        w_->PanelMUHistory->setEnabled(false);
        box->AskOver(text, TFormMUMessage::kKindOk, w_->PagesMURight);
        w_->PanelMUHistory->setEnabled(wasEnabled);
        return;
    }
    QMessageBox m(QMessageBox::NoIcon, MUText("1", "Manual Update"), text, QMessageBox::Ok, w_);
    // Plain text keeps characters such as "<" in names from being read as markup.
    m.setTextFormat(Qt::PlainText);
    m.exec();
}

bool ManualUpdateManager::Confirm(const QString& text) {
    TFormMUMessage* box = w_->MessageWindow();
    if (box && w_->isVisible()) {
        const bool wasEnabled = w_->PanelMUHistory->isEnabledTo(w_);  // the window may be locked
        w_->PanelMUHistory->setEnabled(false);
        const int result = box->AskOver(text, TFormMUMessage::kKindYesNo, w_->PagesMURight);
        w_->PanelMUHistory->setEnabled(wasEnabled);
        // Only an explicit Yes counts; any other way of ending the box is a refusal.
        return result == TFormMUMessage::kYes;
    }
    QMessageBox m(QMessageBox::NoIcon, MUText("1", "Manual Update"), text, QMessageBox::Yes | QMessageBox::No, w_);
    m.setTextFormat(Qt::PlainText);
    return m.exec() == QMessageBox::Yes;
}

// A null pointer empties the memo, whereas an empty string adds a blank line.
void ManualUpdateManager::AddInfoLine(const QString* text) {
    if (!text)
        w_->MemoMUHistory->clear();
    else
        w_->MemoMUHistory->appendPlainText(*text);
}

void ManualUpdateManager::ClearSelectionInViews() {
    if (ChartManagerReady()) Charts()->SelectObjectInViews(0, std::string(), false);
}

void ManualUpdateManager::RedrawViews() {
    if (!ChartManagerReady()) return;
    Charts()->BeginUpdateViews(0);
    Charts()->EndUpdateViews(0);
}

// ---------------------------------------------------------------- history

TMUHistoryItem* ManualUpdateManager::ItemOf(QTreeWidgetItem* node) const {
    // The node holds only the address of its item. history_ owns the items, so the pointer is good
    // until history_ is cleared.
    return node ? reinterpret_cast<TMUHistoryItem*>(node->data(0, kItemRole).value<quintptr>()) : nullptr;
}

namespace {
// Links node and item both ways. Without a parent the node becomes a top-level one of the tree.
// The image index is also stored under its own role, because ShowNodeInfo decides by it whether
// the item can be rejected, and a set item->node tells FillHistoryTree that the item has been
// placed.
QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& text, int image,
                          TMUHistoryItem* item) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    node->setData(0, kImageRole, image);
    node->setIcon(0, HistoryPicture(image, (tree ? tree : node->treeWidget())->palette()));
    node->setData(0, kItemRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item)));
    item->node = node;
    return node;
}
}  // namespace

// Rebuilds tree and items in passes for each dataset: collect the objects and their masters, place
// the object nodes, then hang the records below them. Returns 1 with an empty tree when there is
// no store or its dataset list fails; a dataset whose rows can't be read is only skipped.
int ManualUpdateManager::FillHistoryTree() {
    QTreeWidget* tree = w_->TreeUpdateHistory;
    {
        // The nodes go before the items they point to, with signals blocked, so that no handler
        // can follow a node to a freed item.
        const QSignalBlocker quiet(tree);
        tree->clear();
    }
    history_.clear();
    AddInfoLine(nullptr);
    auto store = GetManualUpdate(DatabaseName());
    std::vector<Guid> datasets;
    if (!store || FAILED(store->UpdatedDatasets(&datasets))) return 1;
    auto dictionary = store->Dictionary();
    const QSignalBlocker quiet(tree);
    for (const Guid& datasetGuid : datasets) {
        std::vector<ManualUpdateRow> rows;
        if (FAILED(store->DatasetUpdates(datasetGuid, &rows))) continue;
        const std::string cell = chartengine::CellCodeFromGuid(datasetGuid);
        auto dataset = std::make_unique<TMUHistoryItem>();
        dataset->kind = TMUHistoryItem::Dataset;
        dataset->reference = DatasetReference(cell);
        // The name is cut at the first dot, "AB123456.000" to "AB123456"; without a dot it is kept
        // whole.
        MakeNode(nullptr, tree, FromUtf8(cell.substr(0, cell.find('.'))), kImageDataset, dataset.get());

        // One item per object, in the order the records name them.
        std::vector<TMUHistoryItem*> objects;
        // Runs parallel to objects: masters[k] is the object that objects[k] is to be placed
        // below, or empty.
        std::vector<std::optional<Guid>> masters;
        auto objectItem = [&](const Guid& g) -> TMUHistoryItem* {
            for (TMUHistoryItem* o : objects)
                if (o->reference == g) return o;
            return nullptr;
        };
        for (const ManualUpdateRow& row : rows) {
            if (row.classCode < 0) continue;
            TMUHistoryItem* o = objectItem(row.object);
            if (!o) {
                auto item = std::make_unique<TMUHistoryItem>();
                item->kind = TMUHistoryItem::Object;
                item->reference = row.object;
                o = item.get();
                // Every object item belongs directly to the dataset, even if its node later sits
                // below another object. The items are therefore only three levels deep, while the
                // nodes can be deeper.
                dataset->children.push_back(std::move(item));
                objects.push_back(o);
                masters.emplace_back();
                std::string name;
                o->information = dictionary && dictionary->Description(row.classCode, 256, &name)
                                     ? FromUtf8(name)
                                     : QString::number(row.classCode);
                // The flags field carries the primitive, and the information field the class name,
                // only until place() has made the node; place() then resets both.
                o->flags = static_cast<int>(row.primitive);
            }
            const std::size_t index =
                static_cast<std::size_t>(std::find(objects.begin(), objects.end(), o) - objects.begin());
            // The last row with a relation decides. A relation to the object itself is ignored,
            // since it can't be placed below itself.
            if (row.related && *row.related != row.object) masters[index] = row.related;
        }
        // Nodes: an object related to another one of the dataset goes below it, once.
        std::function<void(TMUHistoryItem*, QTreeWidgetItem*)> place = [&](TMUHistoryItem* o, QTreeWidgetItem* parent) {
            int image = kImageObjectPoint;
            switch (static_cast<chartengine::Primitive>(o->flags)) {
                case chartengine::Primitive::Area:
                    image = kImageObjectArea;
                    break;
                case chartengine::Primitive::Line:
                    image = kImageObjectLine;
                    break;
                case chartengine::Primitive::None:
                    image = kImageUnknown;
                    break;
                default:
                    break;
            }
            MakeNode(parent, tree, o->information, image, o);
            o->information.clear();
            o->flags = 0;
            // o->node is already set here, so a relation that leads back to o finds it placed and
            // the recursion ends.
            for (std::size_t k = 0; k < objects.size(); ++k)
                if (masters[k] && *masters[k] == o->reference && !objects[k]->node) place(objects[k], o->node);
        };
        // Starts with the objects that have no master, or one outside this dataset. With B related
        // to A, and C to an object not listed, A is placed with B below it, then C beside A.
        for (std::size_t k = 0; k < objects.size(); ++k)
            if (!objects[k]->node && (!masters[k] || !objectItem(*masters[k]))) place(objects[k], dataset->node);
        for (TMUHistoryItem* o : objects)
            if (!o->node) place(o, dataset->node);  // a cycle of relations: no master wins

        // Records are added once all object nodes stand, so below an object its related objects
        // come before its own records. They are kept in row order, which ShowNodeInfo relies on to
        // find the latest.
        for (const ManualUpdateRow& row : rows) {
            TMUHistoryItem* o = objectItem(row.object);
            if (!o) continue;
            auto record = std::make_unique<TMUHistoryItem>();
            record->kind = TMUHistoryItem::Record;
            record->reference = row.reference;
            record->flags = static_cast<std::int32_t>(row.Flags());
            record->date = row.date > 0 ? row.date : DBL_MAX;
            record->information =
                FromUtf8(chartengine::AttributeText(row.Attribute(chartengine::kAttrUpdateInformation)));
            record->source = FromUtf8(chartengine::AttributeText(row.Attribute(chartengine::kAttrUpdateSource)));
            record->user = FromUtf8(chartengine::AttributeText(row.Attribute(chartengine::kAttrUpdateUser)));
            record->orphan = row.orphan;
            QString text = UpdateNodeText(row.Flags(), DateText(row.date), record->user);
            // Its object is gone from the chart data (a newer edition): kept, not drawn.
            if (row.orphan) text += "   (not in the chart data)";
            MakeNode(o->node, tree, text, UpdateNodeImage(row.Flags()), record.get());
            o->children.push_back(std::move(record));
        }
        history_.push_back(std::move(dataset));
    }
    tree->expandAll();
    // Goes back to the item selected before the rebuild, by reference, as the old nodes and items
    // are gone.
    SelectHistoryObject(&selected_);
    return 0;
}

// Searches the items depth first rather than the widgets, and gives null when the reference is not
// in the current history.
QTreeWidgetItem* ManualUpdateManager::FindHistoryNode(const Guid& reference) const {
    std::function<QTreeWidgetItem*(const std::vector<std::unique_ptr<TMUHistoryItem>>&)> find =
        [&](const std::vector<std::unique_ptr<TMUHistoryItem>>& items) -> QTreeWidgetItem* {
        for (const auto& item : items) {
            if (item->reference == reference) return item->node;
            if (QTreeWidgetItem* n = find(item->children)) return n;
        }
        return nullptr;
    };
    return find(history_);
}

void ManualUpdateManager::SelectHistoryObject(const Guid* reference) {
    QTreeWidget* tree = w_->TreeUpdateHistory;
    QTreeWidgetItem* node = FindHistoryNode(reference ? *reference : selected_);
    // A reference no longer in the tree falls back to the first dataset; in an empty tree the node
    // stays null and the selection is cleared.
    if (!node && tree->topLevelItemCount() > 0) node = tree->topLevelItem(0);
    {
        // Signals are blocked while the current item changes, and ShowSelectionInfo is called
        // directly below, so the details are filled once even if the node was already current.
        const QSignalBlocker quiet(tree);
        tree->setCurrentItem(node);
        if (node) tree->scrollToItem(node);
    }
    ShowSelectionInfo();
}

namespace {
// The changed object of a history item: the item's own reference for datasets and
// objects, the object of the record's owner for records.
const TMUHistoryItem* OwnerOf(const std::vector<std::unique_ptr<TMUHistoryItem>>& items, const Guid& record) {
    // Looks for the item that has the record as a direct child. The reference of an object or
    // dataset therefore gives null, and callers then use that reference itself.
    for (const auto& item : items) {
        for (const auto& child : item->children)
            if (child->kind == TMUHistoryItem::Record && child->reference == record) return item.get();
        if (const TMUHistoryItem* found = OwnerOf(item->children, record)) return found;
    }
    return nullptr;
}
}  // namespace

Guid ManualUpdateManager::CurrentObjectRef() const {
    // A highlighted object goes first, then the owner of the latest update. If neither is there,
    // latestUpdate_ is returned as it stands and may be null.
    if (!IsNull(highlighted_)) return highlighted_;
    if (const TMUHistoryItem* owner = OwnerOf(history_, latestUpdate_)) return owner->reference;
    return latestUpdate_;
}

void ManualUpdateManager::ShowSelectionInfo() {
    w_->MemoMUHistory->setUpdatesEnabled(false);
    ShowNodeInfo();
    w_->MemoMUHistory->setUpdatesEnabled(true);
    if (ChartManagerReady()) Charts()->SelectObjectInViews(kMainViewId, std::string(), false);
    // A new selection drops the highlight, so CurrentObjectRef follows the selection again.
    highlighted_ = Guid{};
}

void ManualUpdateManager::ShowNodeInfo() {
    AddInfoLine(nullptr);
    latestUpdate_ = Guid{};
    // The history is usable on the first page only (the window itself may be locked now).
    const bool historyOn = w_->ActivePage() == TFormMU::kInitial;
    QTreeWidgetItem* node = w_->TreeUpdateHistory->currentItem();
    TMUHistoryItem* item = ItemOf(node);
    if (!item) {
        w_->BtnMUHighlight->setEnabled(false);
        w_->BtnMUReject->setEnabled(false);
        return;
    }
    const int image = node->data(0, kImageRole).toInt();
    auto line = [this](const QString& text) { AddInfoLine(&text); };
    if (item->kind == TMUHistoryItem::Dataset) {
        w_->BtnMUHighlight->setEnabled(false);
        w_->BtnMUReject->setEnabled(historyOn && w_->reviewFlag);
        selected_ = item->reference;
        const std::string cell = chartengine::CellCodeFromGuid(item->reference);
        if (cell == chartengine::kExtraScaleCell) {
            line(MUText("h1", "Scale independent DataSet"));
            return;
        }
        auto store = GetManualUpdate(DatabaseName());
        auto chartStore = store ? store->Store() : nullptr;
        auto info = chartStore ? chartStore->FindDataset(cell) : std::nullopt;
        if (!info) return;
        const chartengine::DatasetHeader& h = info->header;
        auto agency = [](int code) {
            const std::string name = chartengine::AgencyName(code);
            return name.empty() ? QString::number(code) : FromUtf8(name);
        };
        auto date = [](const std::string& yyyymmdd) {
            const QDate d = QDate::fromString(FromUtf8(yyyymmdd), QStringLiteral("yyyyMMdd"));
            // The leading :: is needed because the DateText of this namespace, which takes a
            // double, hides the global one for a QDate.
            return ::DateText(d);
        };
        line(MUText("h2", "DataSet filename : %1", {FromUtf8(h.fileName)}));
        line(MUText("h3", "Source identification code : %1", {FromUtf8(h.cellName)}));
        line(MUText("h4", "Source producing agency : %1", {agency(h.producingAgency)}));
        line(MUText("h5", "Producing agency : %1", {agency(h.producingAgency)}));
        line(MUText("h6", "Scale : %1", {QString::number(h.compilationScale)}));
        line(MUText("h7", "Level : %1", {QString::number(info->scaleBand)}));
        line(MUText("h8", "Intended usage : %1", {QString::number(h.intendedUsage)}));
        line(MUText("h9", "Update application date : %1", {date(h.updateDate)}));
        line(MUText("h10", "Issue date : %1", {date(h.issueDate)}));
        line(MUText("h11", "Edition number : %1", {QString::number(h.edition)}));
        line(MUText("h12", "Update number : %1", {QString::number(h.update)}));
        return;
    }
    w_->BtnMUHighlight->setEnabled(historyOn);
    // Only whole objects are rejected; an object whose primitive is unknown is not.
    w_->BtnMUReject->setEnabled(historyOn && w_->reviewFlag && image < kImageAdded);
    latestFlag_ = false;
    const TMUHistoryItem* record = nullptr;
    if (item->kind == TMUHistoryItem::Object) {
        // The loop runs to the end on purpose: the last record found is the latest one and stands
        // for the object.
        for (const auto& child : item->children)
            if (child->kind == TMUHistoryItem::Record) record = child.get();
        if (record) {
            latestFlag_ = true;
            latestUpdate_ = record->reference;
        }
    } else {
        record = item;
        // The memo shows the chosen record, but latestUpdate_ takes the last one of the same
        // object: with records r1, r2 and r3, choosing r1 shows r1 and keeps r3.
        if (const TMUHistoryItem* owner = OwnerOf(history_, item->reference)) {
            for (const auto& child : owner->children)
                if (child->kind == TMUHistoryItem::Record) latestUpdate_ = child->reference;
        }
    }
    selected_ = item->reference;
    if (!record) return;
    line(MetadataLabel(45001) + " : " + DateText(record->date));
    line(MetadataLabel(45002) + " : " + record->information);
    line(MetadataLabel(45003) + " : " + record->source);
    line(MetadataLabel(45004) + " : " + record->user);
    // The type is always written as 0, which the label explains as local.
    line(MetadataLabel(45005) + " : 0");
    if (record->orphan) line(MUText("h19", "The object of this update is not in the chart data any more."));
}

void ManualUpdateManager::HighlightSelection() {
    // For an object this is its latest record, for a record the record itself. OwnerOf leads both
    // back to the object, which is what the chart view is asked to mark.
    const Guid reference = latestFlag_ ? latestUpdate_ : selected_;
    const TMUHistoryItem* owner = OwnerOf(history_, reference);
    const Guid object = owner ? owner->reference : reference;
    if (ChartManagerReady()) Charts()->SelectObjectInViews(kMainViewId, chartengine::GuidToString(object), true);
    highlighted_ = object;
}

void ManualUpdateManager::HighlightObject(const Guid& reference) {
    if (ChartManagerReady()) Charts()->SelectObjectInViews(kMainViewId, chartengine::GuidToString(reference), true);
    highlighted_ = reference;
}

bool ManualUpdateManager::HighlightPickedObject(const Guid& dataset, std::uint32_t objectId) {
    // The view is kept while the dataset and the object are read: they live in it.
    chartengine::ChartDatabasePtr view;
    const chartengine::Dataset* ds = nullptr;
    // Each call replaces view and ds, so an object pointer from an earlier call must not be used
    // after the next one.
    auto objectIn = [&](const std::string& database) -> const chartengine::ChartObject* {
        auto store = GetManualUpdate(database);
        view = store ? store->View() : nullptr;
        ds = view ? view->FindDataset(dataset) : nullptr;
        return ds ? ds->FindObject(objectId) : nullptr;
    };
    const chartengine::ChartObject* object = objectIn(DatabaseName());
    // The chart shows every database at once: a pick from another one than the database
    // chosen in the window chooses that database, or Modify and Delete would act on none.
    QComboBox* combo = w_->ComboMUDatabase;
    for (int i = 0; object == nullptr && i < combo->count(); ++i) {
        if (i == combo->currentIndex() || objectIn(combo->itemText(i).toStdString()) == nullptr) continue;
        combo->setCurrentIndex(i);
        RefreshHistory();
        // The object is read again after the refresh, so that view, ds and object belong together.
        // The highlight has to follow the refresh as well, because ShowSelectionInfo clears
        // highlighted_.
        object = objectIn(DatabaseName());
    }
    if (!object) return false;
    HighlightObject(
        chartengine::ObjectGuid(ds->header.cellName, object->agency, object->featureId, object->subdivision));
    return true;
}

void ManualUpdateManager::RejectSelection() {
    RejectUpdates(selected_);
    RefreshHistory();
    RedrawViews();
}

bool ManualUpdateManager::RejectUpdates(const Guid& reference) {
    if (IsNull(reference)) {
        ShowMessage(MUText("m2", kNoSelectionEnglish));
        return false;
    }
    auto store = GetManualUpdate(DatabaseName());
    if (!store) return false;
    bool objectPart = false;
    // A non-zero byte among the first eight means an object; a reference made by DatasetReference
    // has only zeros there and means the whole dataset.
    for (int i = 0; i < 8; ++i) objectPart = objectPart || reference[i] != 0;
    if (objectPart) {
        if (!Confirm(MUText("m3", "Reject update ?"))) return false;
        // For an object only S_OK counts as done, so a success code such as S_FALSE also brings
        // the message. The dataset branch accepts every success code.
        if (store->Reject(reference, 8) != S_OK) {
            ShowMessage(MUText("m4", "Couldn't reject update."));
            return false;
        }
    } else {
        if (!Confirm(MUText("m5", "Reject all updates from the DataSet?"))) return false;
        if (FAILED(store->Reject(reference, 0))) {
            ShowMessage(MUText("m4", "Couldn't reject update."));
            return false;
        }
    }
    return true;
}

// Works without a question or a message, on the database named by the caller rather than the one
// in the combo. Only a pure dataset reference reaches Reject; one with an object part rejects
// nothing and still gives true.
bool ManualUpdateManager::RejectAllUpdates(const std::string& database, const Guid& dataset) {
    if (IsNull(dataset)) return false;
    auto store = GetManualUpdate(database);
    if (!store) return false;
    bool objectPart = false;
    for (int i = 0; i < 8; ++i) objectPart = objectPart || dataset[i] != 0;
    if (!objectPart && FAILED(store->Reject(dataset, 0))) return false;
    return true;
}

}  // namespace manupdate
