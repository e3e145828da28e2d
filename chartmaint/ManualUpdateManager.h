#pragma once
// The engine behind the Manual Update window (TFormMU): lists the chart databases,
// builds the update history of the chosen one, and turns every button, list and tree
// event of the window into one step of adding, modifying, moving, deleting or
// rejecting chart objects on the database's manual-update store.
//
// One instance per process, made and deleted by the window, reached through
// g_ManualUpdateManager. GUI thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chartmaint/GeoObjectEntries.h"
#include "chartmaint/HtmlParser.h"
#include "chartmaint/MUGeometry.h"
#include "platform/chartengine/EngineObjects.h"

class MapManager;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFormMU;

namespace manupdate {

using chartengine::Guid;

// The view id of the main chart view.
constexpr int kMainViewId = 27;

// One node of the update history: a dataset, an updated object or an update record.
struct TMUHistoryItem {
    enum Kind { Dataset, Object, Record };
    Kind kind = Dataset;
    Guid reference{};
    std::vector<std::unique_ptr<TMUHistoryItem>> children;
    QTreeWidgetItem* node = nullptr;
    std::int32_t flags = 0;
    double date = 0;
    QString information;
    QString source;
    QString user;
    bool orphan = false;
};

// History node images.
constexpr int kImageDataset = 0, kImageObjectPoint = 2, kImageObjectLine = 3, kImageObjectArea = 4, kImageAdded = 8,
              kImageDeleted = 9, kImageModified = 10, kImageMoved = 11, kImageUnknown = 10;
// Item data roles of the window's trees: the image index and the owning record.
constexpr int kImageRole = 0x0100 + 1;  // Qt::UserRole + 1
constexpr int kItemRole = 0x0100 + 2;
// The catalogue's own name of an object type tree node; the node shows it in the
// language in use.
constexpr int kNameRole = 0x0100 + 3;

// A group or object type of the catalogue in the language in use (its own name where
// the language file has no word for it).
QString ObjectTypeWord(const QString& catalogueName);
// The object type tree's nodes worded again in the language in use.
void WordObjectTypes(QTreeWidget* tree);
// An attribute's name in the language in use (the catalogue's own where the language
// file has no word for it).
QString AttributeWord(int code, const std::string& catalogueName);
// The attribute list's rows worded again in the language in use.
void WordAttributes(QListWidget* list);
// Marks the entry for no value of an attribute's value lists (combo items and list rows).
constexpr int kNotDefinedRole = 0x0100 + 4;
// The entries for no value of the attribute's value choice and of the two lists of its
// list values worded again in the language in use.
void WordValueLists(QComboBox* choice, QListWidget* available, QListWidget* selected);

// The text of an update record's node: the kind texts, the date and the author.
QString UpdateNodeText(std::uint32_t flags, const QString& dateText, const QString& user);
// The image of an update record's node: the last kind set (added, modified, moved,
// deleted in that order), 0 for none.
int UpdateNodeImage(std::uint32_t flags);
// A VT_DATE value as the history shows it (local time, "dd.MM.yyyy HH:mm"); empty for none.
QString DateText(double variantDate);

// The label of an update metadata code (45001 .. 45006) in the information memo.
QString MetadataLabel(int code);

// Empties a feature: no identifier, class -1, no attributes, geometry or children.
void ClearFeature(IntGeoObject::CGeoFeature& feature);

// A dataset's reference as the update history keeps it: no object part, then the cell
// name.
Guid DatasetReference(const std::string& cell);

// Classes that are never edited (depth area, dredged area, floating dock, hulk,
// pontoon, unsurveyed area; land area unless it is a point).
bool IsProtectedClass(int classCode, chartengine::Primitive primitive);

class ManualUpdateManager {
public:
    // Operations under way.
    static constexpr int kNone = 0, kAdding = 1, kDeleting = 2, kModifying = 3, kMoving = 4;

    explicit ManualUpdateManager(TFormMU* window);
    ~ManualUpdateManager();
    ManualUpdateManager(const ManualUpdateManager&) = delete;
    ManualUpdateManager& operator=(const ManualUpdateManager&) = delete;

    // Services
    // The chart manager (g_MapManager when not set).
    void SetMapManager(MapManager* manager) { mapManager_ = manager; }
    MapManager* Charts() const;
    bool ChartManagerReady() const;
    // The store of a database by name: the chart manager's manual-update object unless a
    // lookup is installed (tests install a recording store).
    using StoreLookup = std::function<std::shared_ptr<chartengine::ManualUpdate>(const std::string& database)>;
    void SetStoreLookup(StoreLookup lookup) { storeLookup_ = std::move(lookup); }
    std::shared_ptr<chartengine::ManualUpdate> GetManualUpdate(const std::string& database) const;
    std::string DatabaseName() const;  // the window's database box
    cHtmlParser& Catalogue() { return catalogue_; }

    // Lifecycle and window
    void BindControls();
    void LoadDatabases();
    int FillDatabaseCombo();
    void RefreshHistory();
    void ShowMessage(const QString& text);
    bool Confirm(const QString& text);
    void AddInfoLine(const QString* text);

    // History and review
    int FillHistoryTree();
    void ShowSelectionInfo();
    void ShowNodeInfo();
    void HighlightSelection();
    // Makes a chart object (picked on the chart) the object the commands act on, and
    // shows it selected in the main view.
    void HighlightObject(const Guid& reference);
    // The same for an object picked on the chart (its dataset's reference and its id
    // there); the database holding it becomes the chosen one. False when no database of
    // the window holds it.
    bool HighlightPickedObject(const Guid& dataset, std::uint32_t objectId);
    void RejectSelection();
    QTreeWidgetItem* FindHistoryNode(const Guid& reference) const;
    void SelectHistoryObject(const Guid* reference = nullptr);
    Guid CurrentObjectRef() const;
    const std::vector<std::unique_ptr<TMUHistoryItem>>& History() const { return history_; }

    // Commands of the window
    void OnAddNew();
    void OnModifyAttributes();
    void OnModifyMetrics();
    void OnDeleteObject();
    void OnObjectTypeChange();
    void OnAddContinue();
    void OnAddCancel();
    void FindItem();
    void OnAttributesSave();
    void OnAttributesCancel();
    void OnAttributeClick() { ShowAttributeValue(); }
    void EditAttribute();
    void OnMultiValueOk();
    void OnMultiValueCancel();
    void OnAddValue();
    void OnRemoveValue();
    void OnComplexAttributeChange() { SelectComplexNode(); }
    void OnComplexAdd() { AddComplexPart(); }
    void OnComplexDelete() { DeleteLight(); }
    void OnMetricsSave();
    void OnMetricsCancel();
    void OnNoticeContinue() { CheckNoticeSource(); }
    void OnNoticeCancel() { OnMetricsCancel(); }
    void OnNoticeDatabaseSelect() { RefreshAgencies(); }
    void OnNoticeAgencySelect() { SelectCurrentAgency(); }
    void OnNoticeShow() { ShowSelectedChart(); }

    // Adding
    bool FillObjectTypeTree();
    void SelectObjectType(QTreeWidgetItem* node);
    QTreeWidgetItem* FindObjectTypeNode(const QString& lowerText, QTreeWidgetItem* start) const;
    bool InitNoticePanel();
    void RefreshAgencies();
    void SelectCurrentAgency();
    void ShowSelectedChart();
    void CheckNoticeSource();
    bool BeginAddObject(std::vector<GeoPoint>* points);

    // Attributes
    bool FillAttributeList(const std::string& className, const std::string& childName, IntGeoObject::CGeoFeature* part);
    void ShowAttributeValue();
    bool CommitAttributeValue();
    bool FillComplexTree(const std::string& className);
    void SelectComplexNode();
    void AddComplexPart();
    void DeleteLight();
    bool FillMultiValueLists();
    void MoveToSelected(int index);
    void StoreMultiValues();
    QString FormatMultiValues(const chartengine::TypedValue& value, int attributeCode) const;
    // The first attribute of the edited object (or a child) whose value the catalogue
    // refuses or that is not a number where one is wanted; empty when all pass.
    QString CheckAttributeValues();

    // Modifying, moving, deleting, rejecting
    int GetEditPermission(const Guid& reference);
    bool IsDeletedByUpdate(const Guid& reference);
    bool BeginObjectEdit(const Guid& reference);
    bool EditMetrics(const Guid& reference, std::vector<GeoPoint>* points);
    bool DeleteObject(const Guid& reference, Guid* written);
    bool RejectUpdates(const Guid& reference);
    bool RejectAllUpdates(const std::string& database, const Guid& dataset);
    void CancelEdit();

    // Saving
    bool SaveObject(std::vector<GeoPoint>* points, Guid* written);
    // False when the respondent was not given, the geometry or an attribute was
    // refused, or the store refused the update set (the edited object is then kept and
    // nothing of the set stays stored); true when the update was stored.
    bool UpdateObject(int operation, std::vector<GeoPoint>* points, Guid* written);

    // State (read by the window and tests)
    int Operation() const { return operation_; }
    IntGeoObject::CGeoFeature& EditedObject() { return edited_; }
    const Guid& HighlightedReference() const { return highlighted_; }
    const Guid& SelectedReference() const { return selected_; }
    const Guid& LatestUpdateReference() const { return latestUpdate_; }
    int GeometryKind() const { return geometryKind_; }
    const std::string& ChosenClassName() const { return className_; }

private:
    struct ComplexPart {
        std::string className;
        std::string childName;
        IntGeoObject::CGeoFeature* part = nullptr;
    };
    std::shared_ptr<chartengine::GeoDictionary> Dictionary() const;
    const chartengine::ChartObject* FindChartObject(const Guid& reference, chartengine::DatasetPtr* dataset) const;
    bool LoadEditedObject(const Guid& reference);
    bool CatalogueEntryOf(IntGeoObject::CFeatureEntry& feature, std::string* name);
    void ClearSelectionInViews();
    void RedrawViews();
    TMUHistoryItem* ItemOf(QTreeWidgetItem* node) const;
    void FillAgencyCombo();
    void SelectAgency(const QString& token);
    bool FindNoticeChart(int agency, const QString& chart, Guid* dataset) const;
    bool ShowNoticeChart(const Guid& dataset);
    void BuildNoticeAgencies();

    TFormMU* w_;
    MapManager* mapManager_ = nullptr;
    StoreLookup storeLookup_;
    cHtmlParser catalogue_;
    IntGeoObject::CGeoFeature edited_;
    int operation_ = kNone;
    Guid highlighted_{};
    bool latestFlag_ = false;
    std::vector<std::unique_ptr<TMUHistoryItem>> history_;
    Guid selected_{};
    Guid latestUpdate_{};
    int geometryKind_ = 1;
    bool fromNotice_ = false;
    // Adding.
    std::string className_;
    int classCode_ = 0;
    QString noticeText_;
    QString noticeSource_;  // "<agency token>\<chart>"
    Guid chosenDataset_{};
    Guid targetDataset_{};
    bool noDataset_ = true;
    // Attributes.
    std::string listClass_, listChild_;
    IntGeoObject::CGeoFeature* part_ = nullptr;
    std::vector<int> attributeCodes_;
    int currentAttribute_ = -1;
    int listAttribute_ = -1;
    std::vector<ComplexPart> complexParts_;
    // The agencies of the notice page: code, token, name and their datasets.
    struct NoticeAgency {
        int code = 0;
        QString token, name;
        std::vector<std::pair<Guid, QString>> datasets;
    };
    std::vector<NoticeAgency> agencies_;
};

extern ManualUpdateManager* g_ManualUpdateManager;

}  // namespace manupdate
