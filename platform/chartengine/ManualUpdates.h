#pragma once
// The navigator's manual updates of chart objects as the chart store keeps them: one
// row per update record (add, delete, modify, move), with the object's new class,
// attributes and geometry. Loading a dataset for drawing applies its committed rows
// (ApplyManualUpdates): added and changed objects carry their update kinds and are
// drawn with the manual-update mark, deleted ones are left out.
//
// Rows belong to a dataset by its cell name, so they outlive a re-import of a newer
// edition or update of that cell; a row whose object the new data lacks stays listed
// (orphan) and is not drawn.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/MetricsBlob.h"
#include "platform/chartengine/TypedValue.h"

namespace chartengine {

// The dataset of objects added without a dataset: drawn at every scale.
constexpr std::string_view kExtraScaleCell = "Extrascl";

// Operations of an update record.
constexpr int kUpdateAdd = 1;
constexpr int kUpdateDelete = 2;
constexpr int kUpdateModify = 3;
constexpr int kUpdateMove = 4;

// Update kinds (property 0 of an update record; ChartObject::updateFlags).
constexpr std::uint32_t kUpdateFlagAdded = 0x1000000;
constexpr std::uint32_t kUpdateFlagDeleted = 0x2000000;
constexpr std::uint32_t kUpdateFlagMoved = 0x4000000;
constexpr std::uint32_t kUpdateFlagModified = 0x8000000;
// Property 0 of a chart object: bit 9 while it has manual updates, bit 25 once one
// of them deleted it.
constexpr std::uint32_t kObjectHasUpdates = 1u << 9;
constexpr std::uint32_t kObjectDeleted = 1u << 25;

// The update metadata attribute codes.
constexpr int kAttrUpdateDate = 45001;         // VT_DATE, set by the store
constexpr int kAttrUpdateInformation = 45002;  // VT_BSTR
constexpr int kAttrUpdateSource = 45003;       // VT_BSTR
constexpr int kAttrUpdateUser = 45004;         // VT_BSTR
constexpr int kAttrUpdateType = 45005;         // 0 local, 1 official; set by the store
constexpr int kAttrUpdateReview = 45006;       // date of review
constexpr bool IsUpdateMetadataCode(int code) { return code >= 45001 && code <= 45006; }

// The kind flag of an operation; 0 for an unknown one.
std::uint32_t UpdateFlagOf(int operation);

// One stored update record.
struct ManualUpdateRow {
    std::int64_t id = 0;  // store row, ascending in writing order
    std::string datasetName;
    Guid reference{};  // the record's own reference
    Guid object{};     // the object it changes (for an add: the new object)
    std::optional<Guid> related;
    int operation = 0;
    int classCode = -1;
    Primitive primitive = Primitive::None;
    BlobAttributes attributes;  // as written, including 45002 to 45004
    MetricsBlob metrics;        // kind 0 when the geometry is unchanged
    double date = 0;            // days since 1899-12-30 (UTC), as VT_DATE
    bool committed = false;
    // Set when the rows are listed with their dataset: the object is not in the
    // dataset's data any more, so the record is not drawn.
    bool orphan = false;

    std::uint32_t Flags() const { return UpdateFlagOf(operation); }
    // The value of an attribute: 45001 the date, 45005 0 (local), others as written;
    // empty when absent.
    TypedValue Attribute(int code) const;
    // 0: the update kinds (VT_I4); 2: the object reference in registry form
    // (VT_BSTR); 3: 1 for an orphan record; others empty.
    TypedValue Property(int index) const;
};

// The current time as a VT_DATE value (UTC).
double NowAsVariantDate();

// A typed attribute value in the store's S-57 text form (integers and reals in
// decimal, lists comma-separated, texts UTF-8).
std::string AttributeText(const TypedValue& value);

// The chart geometry of a metrics blob: vertices, parts and primitive of `object`.
// False (object unchanged) for an empty or unusable blob.
bool GeometryFromMetrics(const MetricsBlob& metrics, ChartObject* object);

// Applies committed rows (in id order) to a loaded dataset: adds, changes, moves and
// removes objects, marks them with their update kinds and sets `orphan` on the rows
// whose object is missing. The dataset's objects stay sorted by id.
void ApplyManualUpdates(Dataset& dataset, std::vector<ManualUpdateRow>& rows);

// The object id a dataset gives an object added by a manual update with this FIDN.
constexpr std::uint32_t kAddedObjectIdBase = 0x80000000u;

}  // namespace chartengine
