#pragma once
// The in-memory chart model: decoded datasets and their objects, as the store loads
// them for drawing, picking and danger queries. Loaded once, shared read-only by
// every view (hold a std::shared_ptr<const Dataset>).
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace chartengine {

using geodesy::GeoRect;
using geodesy::UnitPoint;

// A stable 16-byte reference (dataset or database), shown in the Windows GUID form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
using Guid = std::array<std::uint8_t, 16>;
std::string GuidToString(const Guid& guid);
std::optional<Guid> GuidFromString(std::string_view text);
// Deterministic GUID from a name (a name-based hash; same name, same GUID).
Guid GuidFromName(std::string_view name);

// Dataset reference: a hash of the cell name in the first 8 bytes, the cell name itself
// (ASCII, at most 8 characters, zero-padded) in the last 8, so that the cell code can be
// read back from the reference.
Guid DatasetGuid(std::string_view cellName);
// Object reference: the S-57 long name (AGEN, FIDN, FIDS, little-endian) in the first 8
// bytes, the cell name in the last 8.
Guid ObjectGuid(std::string_view cellName, std::uint16_t agency, std::uint32_t featureId, std::uint16_t subdivision);
// The cell code kept in the last 8 bytes of a dataset or object reference.
std::string CellCodeFromGuid(const Guid& guid);

// The product family GUID every S-57 chart database reports.
constexpr std::string_view kS57ProductFamilyGuid = "{4C0D7C80-BE95-11D2-8D71-008048C219D3}";

enum class Primitive : std::uint8_t { None = 0, Point = 1, Line = 2, Area = 3 };

// Classes of the tide data set of a supplementary database (not S-57): tide stations
// and, 53360 to 53363 otherwise, tidal stream stations.
constexpr std::uint16_t kTideStationClass = 53362;
constexpr bool IsTideObjectClass(std::uint16_t code) { return code >= 53360 && code <= 53363; }

// One attribute value by S-57 attribute code. Values are kept as the S-57 text form
// (integers and floats as decimal text, lists comma-separated), as the dictionary's
// value type says how to read them.
struct Attribute {
    std::uint16_t code = 0;
    std::string value;
};

// One chart object. Geometry is in engine units: for points one vertex (soundings
// carry their depth), for lines one or more parts, for areas one or more rings
// (first the outer ring, then holes), each ring closed.
struct ChartObject {
    std::uint32_t id = 0;         // object id within its dataset (S-57 record id, RCID)
                                  // unique: the points of a split multipoint sounding
                                  // after the first get ids above every RCID
    std::uint32_t recordId = 0;   // the S-57 RCID itself (shared by split soundings)
    std::uint16_t classCode = 0;  // S-57 object class code (OBJL)
    Primitive primitive = Primitive::None;
    std::uint16_t agency = 0;       // producing agency (AGEN)
    std::uint32_t featureId = 0;    // FIDN
    std::uint16_t subdivision = 0;  // FIDS
    std::vector<Attribute> attributes;
    std::vector<UnitPoint> vertices;
    std::vector<std::uint32_t> partStarts;  // index of the first vertex of each part
    double depth = std::nan("");            // sounding depth (metres), NaN when not a sounding
    GeoRect bounds = GeoRect::Empty();
    std::vector<std::uint32_t> slaves;   // ids of slave objects (collection/master relations)
    std::vector<std::uint32_t> masters;  // ids of master objects
    // Kinds of the navigator's committed manual updates applied to this object
    // (kUpdateFlagAdded ... in ManualUpdates.h); 0 for official data as imported.
    std::uint32_t updateFlags = 0;

    const Attribute* FindAttribute(std::uint16_t code) const;
    // Number of parts and the vertex range of part i.
    std::size_t PartCount() const { return partStarts.size(); }
    std::pair<std::size_t, std::size_t> PartRange(std::size_t i) const;
};

// Dataset header fields (DSID and DSPM records).
struct DatasetHeader {
    std::string cellName;      // DSNM without extension, e.g. "US4MD81M"
    std::string fileName;      // DSNM as given, e.g. "US4MD81M.000"
    int edition = 0;           // EDTN
    int update = 0;            // UPDN
    std::string updateDate;    // UADT, YYYYMMDD
    std::string issueDate;     // ISDT, YYYYMMDD
    int producingAgency = 0;   // AGEN
    std::string producerName;  // agency text where known
    int intendedUsage = 0;     // INTU, navigational purpose 1..6
    int compilationScale = 0;  // CSCL
    int depthUnits = 0;        // DUNI
    int heightUnits = 0;       // HUNI
    int positionUnits = 0;     // PUNI
    int horizontalDatum = 0;   // HDAT
    int verticalDatum = 0;     // VDAT
    int soundingDatum = 0;     // SDAT
    int coordinateFactor = 0;  // COMF
    int soundingFactor = 0;    // SOMF
    std::string comment;       // DSPM COMT / DSID COMT
};

// A polygon in engine units (outer ring first, then holes; rings closed).
struct Polygon {
    std::vector<std::vector<UnitPoint>> rings;
};

// A quality area (M_QUAL) with its category of zone of confidence.
struct QualityArea {
    Polygon area;
    int catzoc = 0;  // CATZOC, 0 when absent
};

class SpatialIndex;  // R-tree over object bounds, built on load

struct Dataset {
    Guid guid{};  // stable dataset reference
    std::string databaseName;
    DatasetHeader header;
    int scaleBand = 0;  // 1 overview .. 6 berthing (from INTU)
    GeoRect bounds = GeoRect::Empty();
    std::vector<Polygon> coverage;  // M_COVR with CATCOV = 1 (data present)
    std::vector<QualityArea> quality;
    std::vector<ChartObject> objects;
    std::shared_ptr<const SpatialIndex> index;
    // The navigator's scale-independent dataset ("Extrascl"): drawn at every scale,
    // over every other dataset, without a coverage of its own.
    bool scaleIndependent = false;
    // The supplementary data set the dataset belongs to (tide information and other
    // optional layers of a database), 0 for chart data. Such a dataset is drawn over
    // the charts while its data set is switched on, at every scale and in every
    // display category.
    int supplementarySet = 0;

    // `objects` is sorted by id (the store loads them so).
    const ChartObject* FindObject(std::uint32_t id) const;
    // Indices into `objects` of the objects whose bounds intersect rect.
    std::vector<std::uint32_t> ObjectsIn(const GeoRect& rect) const;
};

using DatasetPtr = std::shared_ptr<const Dataset>;

// A dataset of a supplementary data set names its data set in its description (the
// header comment): "Supplementary data set 183: Tide information".
// The data set number of a dataset (1..255); 0 for chart data.
int SupplementarySetOf(const DatasetHeader& header);
// The description that marks a dataset as part of a supplementary data set.
std::string SupplementaryDatasetComment(int number, std::string_view name);

}  // namespace chartengine
