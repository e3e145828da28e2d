// ManualUpdateManager: adding objects, editing attributes, modifying, moving and
// deleting chart objects, and saving the edited object through the store.
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>
#include <functional>

#include "chartdata/MapManager.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/MUPictures.h"
#include "chartmaint/ManualUpdateManager.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/S57Agencies.h"
#include "platform/chartengine/S57Dictionary.h"

namespace manupdate {

using chartengine::TypedValue;
using IntGeoObject::CGeoFeature;

namespace {

Guid DatasetRefOf(const Guid& object) {
    Guid g{};
    for (int i = 8; i < 16; ++i) g[i] = object[i];
    return g;
}

bool IsNull(const Guid& g) { return g == Guid{}; }

QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

bool IsNumericType(std::uint16_t vt) {
    using namespace chartengine;
    return vt == VT_I2 || vt == VT_I4 || vt == VT_I1 || vt == VT_UI4 || vt == VT_R4 || vt == VT_R8;
}

// A value list of the catalogue written into a combo box or a list widget, each item
// keeping its value.
class ValueListControl : public IValueListControl {
public:
    explicit ValueListControl(QComboBox* combo) : combo_(combo) {}
    explicit ValueListControl(QListWidget* list) : list_(list) {}
    void ResetContent() override {
        if (combo_) combo_->clear();
        if (list_) list_->clear();
    }
    int AddString(const std::string& text, std::intptr_t data) override {
        if (combo_) {
            combo_->addItem(FromUtf8(text), static_cast<qlonglong>(data));
            return combo_->count() - 1;
        }
        auto* item = new QListWidgetItem(FromUtf8(text), list_);
        item->setData(Qt::UserRole, static_cast<qlonglong>(data));
        return list_->count() - 1;
    }
    void SetCurSel(int index) override {
        if (combo_) combo_->setCurrentIndex(index);
        if (list_) list_->setCurrentRow(index);
    }
    int AddNotDefined(std::intptr_t data) override {
        const int at = AddString(NotDefinedText(), data);
        if (combo_) combo_->setItemData(at, true, kNotDefinedRole);
        if (list_) list_->item(at)->setData(kNotDefinedRole, true);
        return at;
    }
    int Count() const override { return combo_ ? combo_->count() : list_->count(); }

private:
    QComboBox* combo_ = nullptr;
    QListWidget* list_ = nullptr;
};

// The catalogue row of an attribute of a class (and child kind), found by acronym.
bool FindAttributeRow(cHtmlParser& catalogue, const std::string& className, const std::string& childName,
                      const std::string& acronym, cRow* rows) {
    if (!catalogue.LocateClassTable(*rows, className.c_str(), childName.empty() ? nullptr : childName.c_str()) ||
        rows->CurrentRow() < 0)
        return false;
    const int value1 = rows->ColumnByName("Value1");
    if (value1 < 0) return false;
    while (rows->MoveNext())
        if (rows->TextAt(value1).Equals(acronym.c_str())) return true;
    return false;
}

// The catalogue names the object type tree's groups and types in English; the language
// file words those this catalogue is known to hold. A name of another catalogue stays.
struct ObjectTypeKey {
    const char* key;
    const char* english;
};
constexpr ObjectTypeKey kObjectTypeKeys[] = {
    {"o1", "Buoys"},
    {"o2", "Port hand lateral buoy"},
    {"o3", "light"},
    {"o4", "topmark"},
    {"o5", "Starboard hand lateral buoy"},
    {"o6", "Preferred channel to starboard buoy"},
    {"o7", "Preferred channel to port buoy"},
    {"o8", "North cardinal buoy"},
    {"o9", "East cardinal buoy"},
    {"o10", "South cardinal buoy"},
    {"o11", "West cardinal buoy"},
    {"o12", "Isolated danger buoy"},
    {"o13", "Safe water buoy"},
    {"o14", "Special purpose buoy"},
    {"o15", "Installation buoy"},
    {"o16", "Beacons"},
    {"o17", "Port hand lateral beacon"},
    {"o18", "Starboard hand lateral beacon"},
    {"o19", "North cardinal beacon"},
    {"o20", "East cardinal beacon"},
    {"o21", "South cardinal beacon"},
    {"o22", "West cardinal beacon"},
    {"o23", "Isolated danger beacon"},
    {"o24", "Safe water beacon"},
    {"o25", "Special purpose beacon"},
    {"o26", "Lights"},
    {"o27", "Light"},
    {"o28", "Light float"},
    {"o29", "Light vessel"},
    {"o30", "Fog signal"},
    {"o31", "Radar transponder beacon"},
    {"o32", "Radar reflector"},
    {"o33", "Daymark"},
    {"o34", "Dangers"},
    {"o35", "Wreck"},
    {"o36", "Obstruction"},
    {"o37", "Underwater rock"},
    {"o38", "Fishing facility"},
    {"o39", "Marine farm"},
    {"o40", "Landmarks"},
    {"o41", "Landmark"},
    {"o42", "Silo or tank"},
    {"o43", "Harbour"},
    {"o44", "Mooring facility"},
    {"o45", "Pile"},
    {"o46", "Berth"},
    {"o47", "Shoreline construction"},
    {"o48", "Crane"},
    {"o49", "Bridge"},
    {"o50", "Areas and limits"},
    {"o51", "Restricted area"},
    {"o52", "Caution area"},
    {"o53", "Anchorage area"},
    {"o54", "Anchor berth"},
    {"o55", "Fairway"},
    {"o56", "Recommended track"},
    {"o57", "Navigation line"},
    {"o58", "Cables and pipelines"},
    {"o59", "Submarine cable"},
    {"o60", "Overhead cable"},
    {"o61", "Submarine pipeline"},
    {"o62", "Overhead pipeline"},
    {"o63", "Depths and seabed"},
    {"o64", "Depth contour"},
    {"o65", "Seabed area"},
    {"o66", "Services"},
    {"o67", "Pilot boarding place"},
    {"o68", "Rescue station"},
    {"o69", "Traffic signal station"},
    {"o70", "Coastguard station"},
};

}  // namespace

// ---------------------------------------------------------------- lookups

const chartengine::ChartObject* ManualUpdateManager::FindChartObject(const Guid& reference,
                                                                     chartengine::DatasetPtr* dataset) const {
    auto store = GetManualUpdate(DatabaseName());
    return store ? store->FindObject(reference, dataset) : nullptr;
}

bool ManualUpdateManager::LoadEditedObject(const Guid& reference) {
    chartengine::DatasetPtr dataset;
    const chartengine::ChartObject* object = FindChartObject(reference, &dataset);
    ClearFeature(edited_);
    if (!object || !dataset) return false;
    return SUCCEEDED(edited_.LoadWithRelations(*dataset, *object, chartengine::S57Dictionary::Instance()));
}

bool ManualUpdateManager::CatalogueEntryOf(IntGeoObject::CFeatureEntry& feature, std::string* name) {
    auto dictionary = Dictionary();
    if (!dictionary) return false;
    cText text;
    if (!catalogue_.MatchClass(&text, feature, *dictionary)) return false;
    *name = text.c_str();
    return !name->empty();
}

int ManualUpdateManager::GetEditPermission(const Guid& reference) {
    auto store = GetManualUpdate(DatabaseName());
    if (!store) return 0;
    const std::uint32_t state = store->ObjectState(reference);
    if (state & chartengine::kObjectDeleted) return 3;
    if (IsDeletedByUpdate(reference)) return 3;
    const chartengine::ChartObject* object = FindChartObject(reference, nullptr);
    auto dictionary = Dictionary();
    if (!object || !dictionary) return 0;
    if (IsProtectedClass(object->classCode, object->primitive)) return 0;
    std::string acronym;
    if (!dictionary->Acronym(object->classCode, 64, &acronym)) return 0;
    int row = 0;
    return catalogue_.FindClass(acronym.c_str(), &row) ? 1 : 0;
}

bool ManualUpdateManager::IsDeletedByUpdate(const Guid& reference) {
    auto store = GetManualUpdate(DatabaseName());
    std::vector<chartengine::ManualUpdateRow> rows;
    if (!store || FAILED(store->DatasetUpdates(DatasetRefOf(reference), &rows))) return false;
    for (const auto& row : rows)
        if (row.object == reference && (row.Flags() & chartengine::kUpdateFlagDeleted)) return true;
    return false;
}

// ---------------------------------------------------------------- adding

QString ObjectTypeWord(const QString& catalogueName) {
    const std::string name = catalogueName.toStdString();
    for (const ObjectTypeKey& k : kObjectTypeKeys)
        if (name == k.english) return QString::fromStdString(LanguageFileText("FormMU", k.key, k.english));
    return catalogueName;
}

void WordObjectTypes(QTreeWidget* tree) {
    if (tree == nullptr) return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const QVariant name = (*it)->data(0, kNameRole); name.isValid())
            (*it)->setText(0, ObjectTypeWord(name.toString()));
}

QString AttributeWord(int code, const std::string& catalogueName) {
    return FromUtf8(LanguageFileText("ObjectAttribute", std::to_string(code), catalogueName));
}

void WordAttributes(QListWidget* list) {
    if (list == nullptr) return;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const QVariant name = item->data(kNameRole);
        if (name.isValid())
            item->setText(AttributeWord(item->data(Qt::UserRole).toInt(), name.toString().toStdString()));
    }
}

void WordValueLists(QComboBox* choice, QListWidget* available, QListWidget* selected) {
    const QString word = FromUtf8(NotDefinedText());
    if (choice != nullptr)
        for (int i = 0; i < choice->count(); ++i)
            if (choice->itemData(i, kNotDefinedRole).toBool()) choice->setItemText(i, word);
    for (QListWidget* list : {available, selected}) {
        if (list == nullptr) continue;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->data(kNotDefinedRole).toBool()) list->item(row)->setText(word);
    }
}

bool ManualUpdateManager::FillObjectTypeTree() {
    if (!Dictionary()) return false;
    std::vector<std::unique_ptr<TMUTreeItem>> items;
    catalogue_.BuildClassTree(&items);
    QTreeWidget* tree = w_->TreeObjectTypes;
    if (!items.empty()) {
        const QSignalBlocker quiet(tree);
        tree->clear();
        std::function<void(QTreeWidgetItem*, const std::vector<std::unique_ptr<TMUTreeItem>>&)> add =
            [&](QTreeWidgetItem* parent, const std::vector<std::unique_ptr<TMUTreeItem>>& list) {
                for (const auto& item : list) {
                    const QString text = FromUtf8(item->c_str());
                    if (text.compare(QStringLiteral("Mariner's Objects"), Qt::CaseInsensitive) == 0) continue;
                    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
                    node->setData(0, kNameRole, text);
                    node->setText(0, ObjectTypeWord(text));
                    node->setData(0, kImageRole, static_cast<int>(item->kind));
                    node->setIcon(0, ClassTreePicture(static_cast<int>(item->kind), tree->palette()));
                    node->setData(0, kItemRole,
                                  QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item->classTable)));
                    add(node, item->children);
                }
            };
        add(nullptr, items);
    }
    for (QWidget* b :
         std::initializer_list<QWidget*>{w_->RadioMUAddPoint, w_->RadioMUAddLine, w_->RadioMUAddArea, w_->BtnMUAddOk})
        b->setEnabled(false);
    geometryKind_ = 0;
    className_.clear();
    classCode_ = 0;
    fromNotice_ = false;
    return true;
}

void ManualUpdateManager::SelectObjectType(QTreeWidgetItem* node) {
    className_.clear();
    for (QWidget* b :
         std::initializer_list<QWidget*>{w_->RadioMUAddPoint, w_->RadioMUAddLine, w_->RadioMUAddArea, w_->BtnMUAddOk})
        b->setEnabled(false);
    if (!node || node->data(0, kImageRole).toInt() != 2) return;
    auto* table = reinterpret_cast<cTable*>(node->data(0, kItemRole).value<quintptr>());
    if (!table) return;
    cRow row(table);
    if (!row.MoveFirst()) return;
    className_ = node->data(0, kNameRole).toString().toStdString();
    auto dictionary = Dictionary();
    const int value1 = row.ColumnByName("Value1");
    int code = 0;
    if (!dictionary || value1 < 0 || dictionary->ClassCode(row.TextAt(value1).c_str(), &code) != S_OK) {
        ShowMessage(MUText("m6", "Couldn't find Acronym in Database Dictionary"));
        className_.clear();
        return;
    }
    classCode_ = code;
    // The geometries: "Value3", or the cell after the acronym where the catalogue has
    // no third value on its first row.
    const int value3 = row.ColumnByName("Value3");
    const int value2 = row.ColumnByName("Value2");
    QString kinds = value3 >= 0 ? FromUtf8(row.TextAt(value3).c_str()).left(3) : QString();
    if (kinds.isEmpty() && value2 >= 0) kinds = FromUtf8(row.TextAt(value2).c_str()).left(3);
    for (QChar c : kinds) {
        QRadioButton* b = c.toUpper() == u'A'   ? w_->RadioMUAddArea
                          : c.toUpper() == u'L' ? w_->RadioMUAddLine
                          : c.toUpper() == u'P' ? w_->RadioMUAddPoint
                                                : nullptr;
        if (!b) continue;
        b->setEnabled(true);
        b->setChecked(true);
    }
    w_->BtnMUAddOk->setEnabled(true);
}

QTreeWidgetItem* ManualUpdateManager::FindObjectTypeNode(const QString& text, QTreeWidgetItem* start) const {
    QTreeWidget* tree = w_->TreeObjectTypes;
    if (text.isEmpty() || tree->topLevelItemCount() == 0) return nullptr;
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
    auto matches = [&](QTreeWidgetItem* n) { return n->text(0).toLower().contains(text); };
    auto at = std::find(nodes.begin(), nodes.end(), start);
    if (at == nodes.end()) {
        for (QTreeWidgetItem* n : nodes)
            if (matches(n)) return n;
        return nullptr;
    }
    for (auto it = at + 1; it != nodes.end(); ++it)
        if (matches(*it)) return *it;
    for (auto it = nodes.begin(); it != at; ++it)
        if (matches(*it)) return *it;
    return matches(start) ? start : nullptr;
}

void ManualUpdateManager::FindItem() {
    QTreeWidget* tree = w_->TreeObjectTypes;
    if (tree->topLevelItemCount() == 0) return;
    const QString text = w_->EditMUAddFind->text().toLower();
    QTreeWidgetItem* node = FindObjectTypeNode(text, tree->currentItem());
    if (node) {
        tree->setCurrentItem(node);
        tree->scrollToItem(node, QAbstractItemView::PositionAtTop);
        tree->setFocus();
    } else {
        tree->setFocus();
        ShowMessage(MUText("m7", "Cannot find the item '%1' you're searching for", {text}));
    }
}

void ManualUpdateManager::BuildNoticeAgencies() {
    agencies_.clear();
    chartengine::GeoDatabasePtr db;
    const std::string name = w_->ComboMUMarinerDatabase->currentText().toStdString();
    if (!ChartManagerReady() || FAILED(Charts()->GetCatalogue(name, &db)) || !db || !db->Store()) return;
    for (const chartengine::DatasetInfo& d : db->Store()->Datasets()) {
        const chartengine::S57Agency* agency = chartengine::FindAgencyByCode(d.header.producingAgency);
        if (!agency) continue;  // an agency without a name is not offered
        auto it =
            std::find_if(agencies_.begin(), agencies_.end(), [&](const auto& a) { return a.code == agency->code; });
        if (it == agencies_.end()) {
            agencies_.push_back({agency->code, FromUtf8(agency->token), FromUtf8(agency->name), {}});
            it = agencies_.end() - 1;
        }
        Guid ref{};
        for (std::size_t i = 0; i < 8 && i < d.header.cellName.size(); ++i)
            ref[8 + i] = static_cast<std::uint8_t>(d.header.cellName[i]);
        it->datasets.emplace_back(ref, FromUtf8(d.header.cellName));
    }
}

void ManualUpdateManager::FillAgencyCombo() {
    QComboBox* box = w_->ComboMUMarinerAgency;
    box->clear();
    for (const auto& a : agencies_) box->addItem(a.token, a.code);
    box->model()->sort(0);
    box->setCurrentIndex(box->count() ? 0 : -1);
}

void ManualUpdateManager::SelectAgency(const QString& token) {
    w_->ComboMUMarinerSource->clear();
    w_->EditMUMarinerAgency->clear();
    if (token.isEmpty()) return;
    w_->ComboMUMarinerAgency->setCurrentIndex(w_->ComboMUMarinerAgency->findText(token, Qt::MatchExactly));
    for (const auto& a : agencies_) {
        if (a.token != token) continue;
        QStringList charts;
        for (const auto& d : a.datasets) charts << d.second;
        charts.sort();
        w_->ComboMUMarinerSource->addItems(charts);
        w_->ComboMUMarinerSource->setCurrentIndex(charts.isEmpty() ? -1 : 0);
        w_->EditMUMarinerAgency->setText(a.name);
        return;
    }
}

void ManualUpdateManager::SelectCurrentAgency() { SelectAgency(w_->ComboMUMarinerAgency->currentText()); }

void ManualUpdateManager::RefreshAgencies() {
    BuildNoticeAgencies();
    FillAgencyCombo();
    SelectCurrentAgency();
}

bool ManualUpdateManager::InitNoticePanel() {
    if (!ChartManagerReady()) return false;
    agencies_.clear();
    noticeText_.clear();
    noticeSource_.clear();
    chosenDataset_ = Guid{};
    w_->ComboMUMarinerDatabase->clear();
    for (int i = 0; i < Charts()->GetDatabaseCount(); ++i) {
        chartengine::GeoDatabasePtr db;
        if (FAILED(Charts()->GetCatalogueByIndex(i, &db)) || !db) break;
        w_->ComboMUMarinerDatabase->addItem(FromUtf8(db->Name()));
    }
    w_->ComboMUMarinerDatabase->setCurrentIndex(
        w_->ComboMUMarinerDatabase->findText(w_->ComboMUDatabase->currentText()));
    if (w_->ComboMUMarinerDatabase->currentIndex() < 0 && w_->ComboMUMarinerDatabase->count())
        w_->ComboMUMarinerDatabase->setCurrentIndex(0);
    RefreshAgencies();
    return true;
}

bool ManualUpdateManager::FindNoticeChart(int agency, const QString& chart, Guid* dataset) const {
    for (const auto& a : agencies_) {
        if (a.code != agency) continue;
        for (const auto& d : a.datasets)
            if (d.second == chart) {
                *dataset = d.first;
                return true;
            }
    }
    return false;
}

bool ManualUpdateManager::ShowNoticeChart(const Guid& dataset) {
    if (!IsNull(dataset) && ChartManagerReady()) {
        const std::string database = w_->ComboMUMarinerDatabase->currentText().toStdString();
        const Guid drawn = chartengine::DatasetGuid(chartengine::CellCodeFromGuid(dataset));
        if (SUCCEEDED(Charts()->ShowDatasetInViews(kMainViewId, database, chartengine::GuidToString(drawn))))
            return true;
    }
    ShowMessage(MUText("m8", "Couldn't find the Chart"));
    return false;
}

void ManualUpdateManager::ShowSelectedChart() {
    Guid dataset{};
    const int agency =
        w_->ComboMUMarinerAgency->currentData().isValid() ? w_->ComboMUMarinerAgency->currentData().toInt() : -1;
    if (!FindNoticeChart(agency, w_->ComboMUMarinerSource->currentText(), &dataset)) {
        ShowMessage(MUText("m8", "Couldn't find the Chart"));
        return;
    }
    ShowNoticeChart(dataset);
}

void ManualUpdateManager::CheckNoticeSource() {
    if (!ChartManagerReady()) return;
    chosenDataset_ = Guid{};
    const QString notice = w_->EditMUMarinerNotice->text();
    const QString agencyToken = w_->ComboMUMarinerAgency->currentText();
    const QString chart = w_->ComboMUMarinerSource->currentText();
    if (notice.isEmpty() || agencyToken.isEmpty() || chart.isEmpty()) {
        // The file's texts lose their blanks at the ends: the words are spaced here.
        QString text = MUText("m9", "Please provide valid values for") + QLatin1Char(' ');
        if (notice.isEmpty()) text += MUText("m10", "Descriptor") + QLatin1Char(' ');
        if (agencyToken.isEmpty()) text += MUText("m11", "Agency") + QLatin1Char(' ');
        if (chart.isEmpty()) text += MUText("m12", "Chart") + QLatin1Char(' ');
        ShowMessage(text);
        return;
    }
    const int agency =
        w_->ComboMUMarinerAgency->currentIndex() >= 0 ? w_->ComboMUMarinerAgency->currentData().toInt() : -1;
    const QString database = w_->ComboMUMarinerDatabase->currentText();
    if (database.isEmpty()) return;
    const int index = w_->ComboMUDatabase->findText(database, Qt::MatchExactly);
    if (index >= 0 && index != w_->ComboMUDatabase->currentIndex()) {
        w_->ComboMUDatabase->setCurrentIndex(index);
        RefreshHistory();
    }
    Guid dataset{};
    if (!FindNoticeChart(agency, chart, &dataset)) {
        ShowMessage(MUText("m8", "Couldn't find the Chart"));
        return;
    }
    if (!Confirm(MUText("m13", "Do you want to add an object to the Chart '%1'?", {chart}))) return;
    if (!ShowNoticeChart(dataset)) return;
    chosenDataset_ = dataset;
    noticeText_ = notice;
    noticeSource_ = agencyToken + "\\" + chart;
    if (BeginAddObject(&w_->points)) {
        w_->SetMetricsSaveContinues(true);
        w_->LoadGrid(&w_->points);
        w_->ShowPage(TFormMU::kMetrics);
    }
}

bool ManualUpdateManager::BeginAddObject(std::vector<GeoPoint>* points) {
    noDataset_ = true;
    targetDataset_ = Guid{};
    if (fromNotice_) {
        noDataset_ = false;
        targetDataset_ = chosenDataset_;
    }
    ClearFeature(edited_);
    edited_.classCode = classCode_;
    edited_.metrics.Reset(geometryKind_);
    int row = 0;
    cTable* list = catalogue_.FindName(className_.c_str(), &row);
    if (!list) {
        ShowMessage(MUText("m14", "Error: Couldn't find the object!"));
        return false;
    }
    cRow cursor(list);
    cursor.MoveTo(row);
    if (cursor.TableAt(cHtmlParser::kChild)) {
        w_->ShowComplexPanel(true);
        FillComplexTree(className_);
    } else if (cursor.TableAt(cHtmlParser::kTable)) {
        w_->ShowComplexPanel(false);
        FillAttributeList(className_, std::string(), &edited_);
    } else {
        return false;
    }
    edited_.attributes.Append(chartengine::kAttrUpdateInformation,
                              TypedValue::Text(FromUtf8(className_).toStdU16String()));
    if (fromNotice_ && !noticeText_.isEmpty())
        edited_.attributes.Append(chartengine::kAttrUpdateSource,
                                  TypedValue::Text((noticeText_ + "  " + noticeSource_).toStdU16String()));
    if (points) *points = {GeoPoint{0, 0}};
    operation_ = kAdding;
    return true;
}

// ---------------------------------------------------------------- attributes

bool ManualUpdateManager::FillAttributeList(const std::string& className, const std::string& childName,
                                            CGeoFeature* part) {
    auto dictionary = Dictionary();
    attributeCodes_.clear();
    listClass_ = className;
    listChild_ = childName;
    part_ = part;
    currentAttribute_ = -1;
    QListWidget* list = w_->ListMUAttributes;
    {
        const QSignalBlocker quiet(list);
        list->clear();
    }
    if (!dictionary || !part) return false;
    const char* child = childName.empty() ? nullptr : childName.c_str();
    bool hasChartAttribute = false;
    for (const auto& a : part->attributes.items)
        hasChartAttribute = hasChartAttribute || !chartengine::IsUpdateMetadataCode(a.code);
    if (!hasChartAttribute) catalogue_.AddDefaultAttributes(className.c_str(), child, part, *dictionary);
    IntGeoObject::CFeatureEntry listed;
    if (!catalogue_.PrepareFeature(className.c_str(), child, &listed, *dictionary)) return false;
    {
        const QSignalBlocker quiet(list);
        for (const auto& a : listed.attributes.items) {
            std::string name;
            if (!dictionary->AttributeName(a.code, 256, &name)) continue;
            auto* item = new QListWidgetItem(AttributeWord(a.code, name), list);
            item->setData(Qt::UserRole, a.code);
            item->setData(kNameRole, FromUtf8(name));
            attributeCodes_.push_back(a.code);
        }
        if (list->count()) list->setCurrentRow(0);
    }
    currentAttribute_ = -1;
    ShowAttributeValue();
    return true;
}

void ManualUpdateManager::ShowAttributeValue() {
    CommitAttributeValue();
    {
        const QSignalBlocker quiet(w_->ComboMUAttrValue);
        w_->ComboMUAttrValue->clear();
    }
    w_->EditMUAttrValue->clear();
    currentAttribute_ = w_->ListMUAttributes->currentRow();
    if (currentAttribute_ < 0 || currentAttribute_ >= static_cast<int>(attributeCodes_.size()) || !part_) return;
    const int code = attributeCodes_[static_cast<std::size_t>(currentAttribute_)];
    IntGeoObject::CAttributeEntry* a = part_->attributes.Find(code);
    if (!a) {
        part_->attributes.Append(code, TypedValue());
        a = part_->attributes.Find(code);
    }
    auto dictionary = Dictionary();
    std::uint16_t vt = 0;
    std::string acronym;
    if (!dictionary || dictionary->AttributeType(code, &vt) != S_OK ||
        !dictionary->AttributeAcronym(code, 64, &acronym))
        return;
    using namespace chartengine;
    const TypedValue& v = a->value;
    if (vt == VT_I2 || vt == VT_I4 || vt == VT_I1 || vt == VT_UI4) {
        w_->SetValueEditorMode(TFormMU::kNumberValue);
        if (v.AsText())
            w_->EditMUAttrValue->setText(QString::fromStdU16String(*v.AsText()));
        else if (!v.IsEmpty())
            w_->EditMUAttrValue->setText(QString::number(v.AsInteger()));
    } else if (vt == VT_R4 || vt == VT_R8) {
        w_->SetValueEditorMode(TFormMU::kNumberValue);
        if (v.AsText())
            w_->EditMUAttrValue->setText(QString::fromStdU16String(*v.AsText()));
        else if (!v.IsEmpty())
            w_->EditMUAttrValue->setText(QString::asprintf("%.2f", v.AsReal()));
    } else if (vt == VT_DATE) {
        // Dates are not edited here.
    } else if (vt == VT_UI1 || vt == VT_UI2) {
        w_->SetValueEditorMode(TFormMU::kChoiceValue);
        const int selected = (v.Type() == VT_UI1 || v.Type() == VT_UI2) ? static_cast<int>(v.AsInteger()) : -1;
        ValueListControl control(w_->ComboMUAttrValue);
        const QSignalBlocker quiet(w_->ComboMUAttrValue);
        catalogue_.FillValueList(listClass_.c_str(), listChild_.empty() ? nullptr : listChild_.c_str(), acronym.c_str(),
                                 &control, true, selected, *dictionary);
    } else if (vt == (VT_ARRAY | VT_UI1) || vt == (VT_ARRAY | VT_UI2)) {
        w_->SetValueEditorMode(TFormMU::kListValues);
        listAttribute_ = code;
        w_->EditMUAttrValue->setText(FormatMultiValues(v, code));
    } else {
        w_->SetValueEditorMode(TFormMU::kTextValue);
        if (v.AsText()) w_->EditMUAttrValue->setText(QString::fromStdU16String(*v.AsText()));
    }
}

bool ManualUpdateManager::CommitAttributeValue() {
    if (currentAttribute_ < 0 || currentAttribute_ >= static_cast<int>(attributeCodes_.size()) || !part_) return false;
    const int code = attributeCodes_[static_cast<std::size_t>(currentAttribute_)];
    IntGeoObject::CAttributeEntry* a = part_->attributes.Find(code);
    if (!a) return false;
    auto dictionary = Dictionary();
    std::uint16_t vt = 0;
    if (!dictionary || dictionary->AttributeType(code, &vt) != S_OK) return false;
    using namespace chartengine;
    if (w_->ComboMUAttrValue->isVisibleTo(w_)) {
        if (w_->ComboMUAttrValue->currentIndex() < 0) return false;
        const int value = w_->ComboMUAttrValue->currentData().toInt();
        a->value = value == -1                      ? TypedValue()
                   : (vt == VT_UI1 || vt == VT_UI2) ? TypedValue::Integer(vt, value)
                                                    : TypedValue();
        return true;
    }
    if (w_->BtnMUAttrValueEdit->isVisibleTo(w_)) return false;
    const QString text = w_->EditMUAttrValue->text().trimmed();
    if (w_->numericValue) {
        if (text.isEmpty()) {
            a->value = TypedValue();
            return true;
        }
        bool ok = false;
        if (vt == VT_R4 || vt == VT_R8) {
            const double d = text.toDouble(&ok);
            if (ok) a->value = TypedValue::Real(vt, d);
        } else {
            const qlonglong n = text.toLongLong(&ok);
            if (ok) a->value = TypedValue::Integer(vt, n);
        }
        // Not a number: kept as typed, so that the save refuses it by name instead of
        // storing 0 in a chart correction.
        if (!ok) a->value = TypedValue::Text(text.toStdU16String());
        return true;
    }
    a->value = text.isEmpty() ? TypedValue() : TypedValue::Text(text.toStdU16String());
    return false;
}

QString ManualUpdateManager::CheckAttributeValues() {
    auto dictionary = Dictionary();
    if (!dictionary) return {};
    struct PartOf {
        CGeoFeature* part;
        std::string className, childName;
    };
    std::vector<PartOf> parts;
    if (complexParts_.empty()) {
        parts.push_back({&edited_, listClass_.empty() ? className_ : listClass_, {}});
    } else {
        for (const ComplexPart& p : complexParts_) parts.push_back({p.part, p.className, p.childName});
    }
    for (const PartOf& p : parts) {
        if (!p.part) continue;
        for (const auto& a : p.part->attributes.items) {
            if (a.value.IsEmpty() || chartengine::IsUpdateMetadataCode(a.code)) continue;
            std::uint16_t vt = 0;
            std::string name, acronym;
            if (dictionary->AttributeType(a.code, &vt) != S_OK) continue;
            dictionary->AttributeName(a.code, 256, &name);
            dictionary->AttributeAcronym(a.code, 64, &acronym);
            if (IsNumericType(vt) && a.value.AsText()) return "The value of '" + FromUtf8(name) + "' is not a number";
            cRow rows(nullptr);
            if (FindAttributeRow(catalogue_, p.className, p.childName, acronym, &rows) &&
                !cHtmlParser::ValueMatches(a.value, rows))
                return "The value of '" + FromUtf8(name) + "' is not allowed";
        }
    }
    return {};
}

bool ManualUpdateManager::FillComplexTree(const std::string& className) {
    QTreeWidget* tree = w_->TreeComplexAttributes;
    const QSignalBlocker quiet(tree);
    tree->clear();
    complexParts_.clear();
    auto dictionary = Dictionary();
    int row = 0;
    cTable* list = catalogue_.FindName(className.c_str(), &row);
    if (!list || !dictionary) {
        ShowMessage(MUText("m15", "Couldn't find object"));
        return false;
    }
    cRow cursor(list);
    cursor.MoveTo(row);
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, FromUtf8(className));
    root->setData(0, kImageRole, 2);
    root->setIcon(0, ClassTreePicture(2, tree->palette()));
    root->setData(0, kItemRole, 0);
    complexParts_.push_back({className, {}, &edited_});
    catalogue_.AddDefaultAttributes(className.c_str(), nullptr, &edited_, *dictionary);
    for (auto& child : edited_.children) {
        std::string name;
        if (!dictionary->Description(child->classCode, 256, &name)) break;
        cRow entry(nullptr);
        if (!catalogue_.LocateClassTable(entry, className.c_str(), name.c_str())) continue;
        auto* node = new QTreeWidgetItem(root);
        node->setText(0, FromUtf8(name));
        node->setData(0, kImageRole, 3);
        node->setIcon(0, ClassTreePicture(3, node->treeWidget()->palette()));
        node->setData(0, kItemRole, static_cast<int>(complexParts_.size()));
        complexParts_.push_back({className, name, child.get()});
    }
    QComboBox* kinds = w_->ComboMUAttrComplex;
    kinds->clear();
    if (cTable* children = cursor.TableAt(cHtmlParser::kChild)) {
        cRow c(children);
        for (bool ok = c.MoveFirst(); ok; ok = c.MoveNext())
            kinds->addItem(FromUtf8(c.TextAt(cHtmlParser::kName).c_str()).trimmed());
    }
    kinds->setCurrentIndex(kinds->count() ? 0 : -1);
    tree->setCurrentItem(root);
    root->setExpanded(true);
    SelectComplexNode();
    return true;
}

void ManualUpdateManager::SelectComplexNode() {
    QTreeWidgetItem* node = w_->TreeComplexAttributes->currentItem();
    w_->BtnMUAttrComplexDel->setEnabled(node && node->data(0, kImageRole).toInt() == 3);
    if (!node) return;
    CommitAttributeValue();
    const int index = node->data(0, kItemRole).toInt();
    if (index < 0 || index >= static_cast<int>(complexParts_.size())) return;
    const ComplexPart& p = complexParts_[static_cast<std::size_t>(index)];
    currentAttribute_ = -1;
    FillAttributeList(p.className, p.childName, p.part);
}

void ManualUpdateManager::AddComplexPart() {
    QTreeWidget* tree = w_->TreeComplexAttributes;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root || w_->ComboMUAttrComplex->count() == 0) return;
    const QString kind = w_->ComboMUAttrComplex->currentText().trimmed();
    // Only lights may occur more than once.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0).trimmed().compare(kind, Qt::CaseInsensitive) == 0 &&
            kind.compare(QStringLiteral("light"), Qt::CaseInsensitive) != 0)
            return;
    auto dictionary = Dictionary();
    if (!dictionary) return;
    auto part = std::make_unique<CGeoFeature>();
    const std::string className = complexParts_.empty() ? className_ : complexParts_.front().className;
    catalogue_.AddDefaultAttributes(className.c_str(), kind.toStdString().c_str(), part.get(), *dictionary);
    auto* node = new QTreeWidgetItem(root);
    node->setText(0, kind);
    node->setData(0, kImageRole, 3);
    node->setIcon(0, ClassTreePicture(3, node->treeWidget()->palette()));
    node->setData(0, kItemRole, static_cast<int>(complexParts_.size()));
    complexParts_.push_back({className, kind.toStdString(), part.get()});
    edited_.children.push_back(std::move(part));
    CommitAttributeValue();
    tree->setCurrentItem(node);
    SelectComplexNode();
}

void ManualUpdateManager::DeleteLight() {
    QTreeWidgetItem* node = w_->TreeComplexAttributes->currentItem();
    if (!node || node->data(0, kImageRole).toInt() != 3) return;
    if (!Confirm(MUText("m16", "Do you really want to delete the Light ?"))) return;
    const int index = node->data(0, kItemRole).toInt();
    if (index <= 0 || index >= static_cast<int>(complexParts_.size())) return;
    CGeoFeature* part = complexParts_[static_cast<std::size_t>(index)].part;
    complexParts_[static_cast<std::size_t>(index)].part = nullptr;
    if (part_ == part) {
        part_ = nullptr;
        currentAttribute_ = -1;
    }
    std::erase_if(edited_.children, [part](const auto& c) { return c.get() == part; });
    delete node;
    w_->TreeComplexAttributes->setCurrentItem(w_->TreeComplexAttributes->topLevelItem(0));
    SelectComplexNode();
}

QString ManualUpdateManager::FormatMultiValues(const TypedValue& value, int attributeCode) const {
    auto dictionary = Dictionary();
    if (!dictionary || !value.IsArray()) return {};
    QStringList names;
    const chartengine::TypedArray* array = value.AsArray();
    for (std::uint32_t i = 0; array && i < array->Count(); ++i) {
        std::string name;
        if (dictionary->ValueText(attributeCode, static_cast<int>(value.ArrayElement(i)), 256, &name))
            names << FromUtf8(name);
    }
    return names.join(QStringLiteral(", "));
}

bool ManualUpdateManager::FillMultiValueLists() {
    w_->ListMultiAttrAvailable->clear();
    w_->ListMultiAttrSelected->clear();
    auto dictionary = Dictionary();
    std::string acronym;
    if (!dictionary || !part_ || listAttribute_ < 0 || !dictionary->AttributeAcronym(listAttribute_, 64, &acronym))
        return false;
    ValueListControl control(w_->ListMultiAttrAvailable);
    catalogue_.FillValueList(listClass_.c_str(), listChild_.empty() ? nullptr : listChild_.c_str(), acronym.c_str(),
                             &control, false, 0, *dictionary);
    const IntGeoObject::CAttributeEntry* a = part_->attributes.Find(listAttribute_);
    if (a && a->value.IsArray()) {
        const chartengine::TypedArray* array = a->value.AsArray();
        for (std::uint32_t i = 0; array && i < array->Count(); ++i) {
            const int v = static_cast<int>(a->value.ArrayElement(i)) & 0xFFFF;
            for (int k = 0; k < w_->ListMultiAttrAvailable->count(); ++k)
                if ((w_->ListMultiAttrAvailable->item(k)->data(Qt::UserRole).toInt() & 0xFFFF) == v) {
                    MoveToSelected(k);
                    break;
                }
        }
    }
    return true;
}

void ManualUpdateManager::MoveToSelected(int index) {
    QListWidget* available = w_->ListMultiAttrAvailable;
    QListWidget* selected = w_->ListMultiAttrSelected;
    if (index < 0 || index >= available->count()) return;
    const int value = available->item(index)->data(Qt::UserRole).toInt();
    for (int k = 0; k < selected->count(); ++k)
        if (selected->item(k)->data(Qt::UserRole).toInt() == value) return;
    const int current = available->currentRow();
    selected->addItem(available->takeItem(index));
    if (current >= 0) available->setCurrentRow(current >= index ? std::max(0, current - 1) : current);
}

void ManualUpdateManager::StoreMultiValues() {
    if (!part_ || listAttribute_ < 0) return;
    IntGeoObject::CAttributeEntry* a = part_->attributes.Find(listAttribute_);
    if (!a) {
        part_->attributes.Append(listAttribute_, TypedValue());
        a = part_->attributes.Find(listAttribute_);
    }
    a->value = TypedValue();
    auto dictionary = Dictionary();
    std::uint16_t vt = 0;
    QListWidget* selected = w_->ListMultiAttrSelected;
    if (!dictionary || dictionary->AttributeType(listAttribute_, &vt) != S_OK || selected->count() == 0) return;
    using namespace chartengine;
    // 0 is the list's "not defined" entry, never a value of the list.
    if (vt == (VT_ARRAY | VT_UI1)) {
        std::vector<std::uint8_t> values;
        for (int k = 0; k < selected->count(); ++k) {
            const int v = selected->item(k)->data(Qt::UserRole).toInt();
            if (v != 0 && v != 255) values.push_back(static_cast<std::uint8_t>(v));
        }
        if (!values.empty()) a->value = TypedValue::ArrayOf<std::uint8_t>(VT_UI1, values);
    } else if (vt == (VT_ARRAY | VT_UI2)) {
        std::vector<std::uint16_t> values;
        for (int k = 0; k < selected->count(); ++k) {
            const int v = selected->item(k)->data(Qt::UserRole).toInt();
            if (v != 0 && v != 0xFFFF) values.push_back(static_cast<std::uint16_t>(v));
        }
        if (!values.empty()) a->value = TypedValue::ArrayOf<std::uint16_t>(VT_UI2, values);
    }
}

void ManualUpdateManager::EditAttribute() {
    FillMultiValueLists();
    if (QListWidgetItem* item = w_->ListMUAttributes->currentItem())
        w_->LblMultiAttrCaption->setText(QString::fromStdString(LanguageFileText("FormMU", "30", "Edit Attribute")) +
                                         ": " + item->text());
    w_->ShowPage(TFormMU::kMultiAttribute);
}

void ManualUpdateManager::OnMultiValueOk() {
    StoreMultiValues();
    w_->ShowPage(TFormMU::kAttributes);
    currentAttribute_ = -1;  // the list value was stored already
    ShowAttributeValue();
}

void ManualUpdateManager::OnMultiValueCancel() { w_->ShowPage(TFormMU::kAttributes); }

void ManualUpdateManager::OnAddValue() {
    const int row = w_->ListMultiAttrAvailable->currentRow();
    if (row >= 0) MoveToSelected(row);
}

void ManualUpdateManager::OnRemoveValue() {
    QListWidget* selected = w_->ListMultiAttrSelected;
    const int row = selected->currentRow();
    if (row >= 0) w_->ListMultiAttrAvailable->addItem(selected->takeItem(row));
}

// ---------------------------------------------------------------- modify, move, delete

bool ManualUpdateManager::BeginObjectEdit(const Guid& reference) {
    if (IsNull(reference)) {
        ShowMessage(MUText("m2", kNoSelectionEnglish));
        return false;
    }
    const int permission = GetEditPermission(reference);
    if (permission == 3) {
        ShowMessage(MUText("m17", "Object is deleted"));
        return false;
    }
    if (!LoadEditedObject(reference)) {
        ShowMessage(MUText("m18", "Couldn't modify the object"));
        return false;
    }
    if (permission != 1) {
        ShowMessage(MUText("m19", "Editing of Object is forbidden"));
        return false;
    }
    std::string name;
    if (!CatalogueEntryOf(edited_, &name)) {
        ShowMessage(MUText("m20", "Couldn't edit this object"));
        return false;
    }
    className_ = name;
    complexParts_.clear();
    if (!edited_.children.empty()) {
        w_->ShowComplexPanel(true);
        FillComplexTree(name);
    } else {
        w_->ShowComplexPanel(false);
        FillAttributeList(name, std::string(), &edited_);
    }
    operation_ = kModifying;
    return true;
}

bool ManualUpdateManager::EditMetrics(const Guid& reference, std::vector<GeoPoint>* points) {
    if (!points) {
        ShowMessage(MUText("m21", "Could not find geo info for the object."));
        return false;
    }
    if (IsNull(reference)) {
        ShowMessage(MUText("m2", kNoSelectionEnglish));
        return false;
    }
    const int permission = GetEditPermission(reference);
    if (permission == 3) {
        ShowMessage(MUText("m17", "Object is deleted"));
        return false;
    }
    if (permission != 1) {
        ShowMessage(MUText("m19", "Editing of Object is forbidden"));
        return false;
    }
    chartengine::DatasetPtr dataset;
    const chartengine::ChartObject* object = FindChartObject(reference, &dataset);
    if (!object || !LoadEditedObject(reference)) return false;
    std::string name;
    if (!CatalogueEntryOf(edited_, &name)) {
        ShowMessage(MUText("m22", "Couldn't edit the object"));
        return false;
    }
    className_ = name;
    points->clear();
    switch (object->primitive) {
        case chartengine::Primitive::Area: {
            w_->geometryKind = 2;
            // The outer ring without its closing point.
            const auto [first, end] = object->PartRange(0);
            for (std::size_t i = first; i + 1 < end; ++i) points->push_back(object->vertices[i]);
            break;
        }
        case chartengine::Primitive::Line:
            w_->geometryKind = 1;
            points->assign(object->vertices.begin(), object->vertices.end());
            break;
        default:
            w_->geometryKind = 0;
            if (!object->vertices.empty()) points->push_back(object->vertices.front());
            break;
    }
    operation_ = kMoving;
    return true;
}

bool ManualUpdateManager::DeleteObject(const Guid& reference, Guid* written) {
    if (IsNull(reference)) {
        ShowMessage(MUText("m2", kNoSelectionEnglish));
        return false;
    }
    if (!Confirm(MUText("m23", "Do you really want to Delete of object?"))) return false;
    ClearFeature(edited_);
    const int permission = GetEditPermission(reference);
    if (permission == 3) {
        ShowMessage(MUText("m17", "Object is deleted"));
        return false;
    }
    if (!FindChartObject(reference, nullptr)) return false;
    if (permission != 1) {
        ShowMessage(MUText("m24", "Deletion of Object is forbidden"));
        return false;
    }
    if (!LoadEditedObject(reference)) return false;
    complexParts_.clear();
    return UpdateObject(kDeleting, nullptr, written);
}

void ManualUpdateManager::CancelEdit() {
    targetDataset_ = Guid{};
    ClearFeature(edited_);
    complexParts_.clear();
    part_ = nullptr;
    attributeCodes_.clear();
    currentAttribute_ = -1;
    operation_ = kNone;
    w_->points.clear();
}

// ---------------------------------------------------------------- saving

bool ManualUpdateManager::SaveObject(std::vector<GeoPoint>* points, Guid* written) {
    if (w_->ActivePage() == TFormMU::kAttributes) CommitAttributeValue();
    return UpdateObject(operation_, points, written);
}

bool ManualUpdateManager::UpdateObject(int operation, std::vector<GeoPoint>* points, Guid* written) {
    // Values the catalogue refuses, and text in a numeric attribute, never reach the store.
    if (operation == kAdding || operation == kModifying) {
        const QString refused = CheckAttributeValues();
        if (!refused.isEmpty()) {
            ShowMessage(refused);
            return false;
        }
    }
    BuiltMetrics built;
    if (operation == kAdding || operation == kMoving) {
        built = BuildMetrics(points ? *points : std::vector<GeoPoint>{}, w_->geometryKind);
        if (!built.ok) {
            ShowMessage(built.message);
            return false;
        }
    }
    TFormMUModifiedBy* picker = w_->ModifiedByWindow();
    if (!picker) return false;
    PlaceOver(picker, w_->PagesMURight);
    if (picker->exec() != 1 || picker->Respondent().isEmpty()) return false;
    IntGeoObject::CAttributeEntry* user = edited_.attributes.Find(chartengine::kAttrUpdateUser);
    const TypedValue name = TypedValue::Text(picker->Respondent().toStdU16String());
    if (user)
        user->value = name;
    else
        edited_.attributes.Append(chartengine::kAttrUpdateUser, name);
    if (written) *written = Guid{};

    // A refused update keeps the edited object and leaves nothing of its set stored.
    auto store = GetManualUpdate(DatabaseName());
    if (!store) {
        ShowMessage(MUText("m25", "Couldn't update the object"));
        return false;
    }
    Guid datasetRef{};
    const Guid* dataset = nullptr;
    if (operation == kAdding) {
        if (!noDataset_) dataset = &targetDataset_;
    } else {
        datasetRef = DatasetRefOf(edited_.id);
        dataset = &datasetRef;
    }
    std::int32_t kind = 0;
    std::vector<std::uint8_t> metrics;
    if (operation == kAdding || operation == kMoving) {
        kind = built.kind;
        metrics = built.blob;
    } else if (operation == kModifying) {
        kind = edited_.metrics.kind;
        edited_.GetMetricsArray(&metrics);
    }
    Guid parent{};
    if (FAILED(store->Write(dataset, edited_.id, operation, edited_.classCode, edited_.attributes.ToBlob(), kind,
                            metrics, &parent))) {
        store->Abandon();
        ShowMessage(MUText("m25", "Couldn't update the object"));
        return false;
    }
    for (const auto& child : edited_.children) {
        const bool isNew = IsNull(child->id);
        const int childOperation = operation == kAdding || isNew ? kAdding : operation;
        Guid childWritten{};
        if (FAILED(store->Write(dataset, child->id, childOperation, child->classCode, child->attributes.ToBlob(), kind,
                                metrics, &childWritten))) {
            store->Abandon();
            ShowMessage(MUText("m25", "Couldn't update the object"));
            return false;
        }
        if (FAILED(store->Relate(parent, childWritten))) {
            store->Abandon();
            ShowMessage(MUText("m26", "Couldn't add relation to the updated object"));
            return false;
        }
    }
    if (FAILED(store->Commit())) {
        store->Abandon();
        ShowMessage(MUText("m25", "Couldn't update the object"));
        return false;
    }
    ClearFeature(edited_);
    complexParts_.clear();
    part_ = nullptr;
    attributeCodes_.clear();
    currentAttribute_ = -1;
    operation_ = kNone;
    if (written) *written = parent;
    return true;
}

// ---------------------------------------------------------------- commands

void ManualUpdateManager::OnAddNew() {
    if (!FillObjectTypeTree()) return;
    ClearSelectionInViews();
    w_->ShowPage(TFormMU::kAdd);
}

void ManualUpdateManager::OnModifyAttributes() {
    if (!BeginObjectEdit(CurrentObjectRef())) return;
    ClearSelectionInViews();
    w_->ShowPage(TFormMU::kAttributes);
}

void ManualUpdateManager::OnModifyMetrics() {
    if (!EditMetrics(CurrentObjectRef(), &w_->points)) return;
    w_->SetMetricsSaveContinues(false);
    ClearSelectionInViews();
    w_->LoadGrid(&w_->points);
    w_->ShowPage(TFormMU::kMetrics);
}

void ManualUpdateManager::OnDeleteObject() {
    const Guid current = CurrentObjectRef();
    Guid written{};
    if (!DeleteObject(current, &written)) return;
    ClearSelectionInViews();
    highlighted_ = Guid{};
    RedrawViews();
    RefreshHistory();
    const Guid select = IsNull(written) ? current : written;
    SelectHistoryObject(&select);
}

void ManualUpdateManager::OnObjectTypeChange() {
    if (QTreeWidgetItem* node = w_->TreeObjectTypes->currentItem()) SelectObjectType(node);
}

void ManualUpdateManager::OnAddContinue() {
    geometryKind_ = w_->RadioMUAddArea->isChecked() ? 3 : w_->RadioMUAddLine->isChecked() ? 2 : 1;
    w_->geometryKind = geometryKind_ - 1;
    fromNotice_ = w_->CheckMUAddFromNotice->isChecked();
    if (fromNotice_ && InitNoticePanel()) {
        w_->ShowPage(TFormMU::kFromMariner);
        return;
    }
    if (BeginAddObject(&w_->points)) {
        w_->SetMetricsSaveContinues(true);
        w_->LoadGrid(&w_->points);
        w_->ShowPage(TFormMU::kMetrics);
    }
}

void ManualUpdateManager::OnAddCancel() { w_->ShowPage(TFormMU::kInitial); }

void ManualUpdateManager::OnAttributesSave() {
    Guid written{};
    if (!SaveObject(&w_->points, &written)) return;
    complexParts_.clear();
    RefreshHistory();
    w_->ShowPage(TFormMU::kInitial);
    ClearSelectionInViews();
    SelectHistoryObject(&written);
    RedrawViews();
}

void ManualUpdateManager::OnAttributesCancel() {
    complexParts_.clear();
    CancelEdit();
    RefreshHistory();
    w_->ShowPage(TFormMU::kInitial);
}

void ManualUpdateManager::OnMetricsSave() {
    if (operation_ == kAdding) {
        w_->ShowPage(TFormMU::kAttributes);
        return;
    }
    Guid written{};
    if (!SaveObject(&w_->points, &written)) return;
    RefreshHistory();
    w_->ShowPage(TFormMU::kInitial);
    ClearSelectionInViews();
    SelectHistoryObject(&written);
    RedrawViews();
}

void ManualUpdateManager::OnMetricsCancel() {
    w_->points.clear();
    CancelEdit();
    RefreshHistory();
    w_->ShowPage(TFormMU::kInitial);
}

}  // namespace manupdate
