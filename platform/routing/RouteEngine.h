#pragma once
// The route-draft engine as the route-draft manager drives it: routes between two
// positions, numbered properties (0 draught in metres, VT_R8; 1 inshore legs allowed,
// 3 fixed option, 4 river legs allowed, 5 deep water preferred, each VT_I4 0/1), and
// three record tables (ports, passages, restrictions).
//
// Our engine (CreateRouteEngine) routes with the SeaRouter over the databases of the
// chart catalogue it is given, reads its ports and passages from the Routing folder of
// the program folder, and keeps the navigator's restrictions in memory.
//
// Results are COM result codes. Values that were VARIANTs are TypedValues: texts
// VT_BSTR, integers VT_I4, reals VT_R8, arrays VT_ARRAY | element type.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/TypedValue.h"
#include "platform/win/ResultCodes.h"

namespace routing {

using chartengine::TypedValue;

// Table fields.
namespace portfield {
constexpr int kName = 0, kCountry = 1, kLatitude = 2, kLongitude = 3, kMaxDepth = 4, kSize = 5, kFlags = 6, kWeb = 7,
              kMail = 8;
}
namespace passagefield {
constexpr int kName = 0, kClosed = 1, kGeometry = 2;
}
namespace restrictionfield {
constexpr int kName = 0, kActive = 1, kPolygon = 2;
}

// Move positions.
constexpr std::int32_t kMoveFirst = -1;
constexpr std::int32_t kMoveNext = -2;

// One record table. A fetched table object starts unfiltered and in stored order;
// Filter and Sort last as long as that object. Positions (Move(n), GetPosition) are
// the records' stored positions, whatever the sort.
class RouteTable {
public:
    virtual ~RouteTable() = default;
    // -1 first record, -2 next record, n >= 0 stored record n: S_OK on a record,
    // S_FALSE past the last one, E_INVALIDARG for a position that is not there.
    virtual HRESULT Move(std::int32_t position) = 0;
    // From the first record (start -1) or from stored record start onwards: the first
    // record whose field equals value (texts without regard to case). S_OK, or S_FALSE.
    virtual HRESULT Find(std::int32_t start, const TypedValue& field, const TypedValue& value) = 0;
    // Keeps the records whose text field begins with the text (without regard to case).
    virtual HRESULT Filter(const TypedValue& field, const TypedValue& value) = 0;
    // Ascending (1) or descending (0) order of a field.
    virtual HRESULT Sort(std::int32_t field, std::int32_t ascending) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT AddNew() = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT GetField(const TypedValue& field, TypedValue* value) = 0;
    virtual HRESULT PutField(const TypedValue& field, const TypedValue& value) = 0;
    virtual HRESULT GetCount(std::int32_t* count) = 0;
    virtual HRESULT GetPosition(std::int32_t* position) = 0;
};
using RouteTablePtr = std::shared_ptr<RouteTable>;

// The charts an engine works on.
struct RouteCatalogue {
    std::vector<chartengine::ChartDatabasePtr> databases;
};
using RouteCataloguePtr = std::shared_ptr<const RouteCatalogue>;

// Size of one waypoint record of ComputeRoute: i32 longitude, i32 latitude (engine
// units), i32 lane deviation (metres), u16 unused, u16 flags (bit 0: an end of the leg;
// bit 2: a turning point of the way).
constexpr std::size_t kRouteRecordSize = 16;

class RouteEngine {
public:
    virtual ~RouteEngine() = default;
    // Positions in degrees. S_OK with VT_ARRAY | VT_UI1 of waypoint records; E_FAIL
    // when no way was found; OLE_E_BLANK without a catalogue.
    virtual HRESULT ComputeRoute(double fromLat, double fromLon, double toLat, double toLon, TypedValue* route) = 0;
    virtual HRESULT GetProperty(std::int32_t number, TypedValue* value) = 0;
    virtual HRESULT PutProperty(std::int32_t number, const TypedValue& value) = 0;
    virtual HRESULT PassageTable(RouteTablePtr* table) = 0;
    virtual HRESULT PortTable(RouteTablePtr* table) = 0;
    virtual HRESULT RestrictionTable(RouteTablePtr* table) = 0;
    virtual HRESULT SetChartCatalogue(RouteCataloguePtr catalogue) = 0;
};
using RouteEnginePtr = std::shared_ptr<RouteEngine>;

// Our engine; ports and passages from `routingFolder` (empty: <program folder>/Routing,
// else the installed defaults' Routing folder).
RouteEnginePtr CreateRouteEngine(const std::filesystem::path& routingFolder = {});
// Why the last ComputeRoute of our engine found nothing (empty after a success), and
// the grid it used ("W x H cells of M m"); for tools.
std::string LastRouteMessage(const RouteEngine& engine);
std::string LastGridSize(const RouteEngine& engine);

}  // namespace routing
