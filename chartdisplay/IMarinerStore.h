#pragma once
// The mariner object store as the main window's commands, the overlay painters and the
// chart input use it: object headers and points read and rewritten by id, objects
// deleted, ids allocated and stored objects drawn. The store's owner installs the real
// store; until then a null store answers "nothing stored" and changes nothing, so the
// program runs without one. Tests install a fake. GUI thread only.
#include <cstdint>
#include <memory>

#include "chartdisplay/ChartViewForDisplay.h"

class QPainter;

// Object types of the store (header field type).
enum MarinerObjectType : std::uint16_t {
    kObjectTrack = 1,
    kObjectRoute = 2,
    kObjectLine = 3,
    kObjectSymbol = 5,
    kObjectZone = 6,
    kObjectField = 7,
    kObjectPositionLine = 8,
    kObjectPredictedCurrent = 9,
    kObjectActualCurrent = 10,
};

// Route colour codes of the header.
constexpr std::uint16_t kRouteColourOrdinary = 2;
constexpr std::uint16_t kRouteColourChanged = 27;  // waiting to be sent to the other station
constexpr std::uint16_t kRouteColourInStep = 28;   // in step with the other station

// Drawing codes of DrawObjectsOfType: the object type draws every stored object of the
// type; kDrawFiltered + type only those that pass the store's colour mask and time
// windows (for tracks the pass also counts them into ShownTrackCount and
// ShownTrackLength).
constexpr int kDrawFiltered = 100;

// A time value of the windows below that sets no limit (1 January 1980, 00:00:01 at
// UTC+1).
constexpr std::int32_t kNoTimeLimit = 315529201;

// Date window the store applies when it draws (seconds since the epoch).
struct StoreTimeWindow {
    std::int32_t from = kNoTimeLimit;
    std::int32_t to = kNoTimeLimit;
    std::int32_t after = kNoTimeLimit;
    bool operator==(const StoreTimeWindow&) const = default;
};
// Set by the static overlay layer before it draws stored objects: the window for
// symbols, lines and areas, and the one for tracks.
extern StoreTimeWindow ObjectTimeWindow;
extern StoreTimeWindow TrackTimeWindow;
// Length of the primary route (NM) as the static layer last measured it; read by the
// object query window.
extern float RouteLength;
// Tracks the last filtered track pass drew, and their summed length (NM).
extern int ShownTrackCount;
extern float ShownTrackLength;

// Drawing code of DrawObject that also loads a stored route's waypoints into the current
// route buffer (setting its count).
constexpr int kDrawRouteAndLoad = 502;

#pragma pack(push, 1)

// One object of the id file set (64 bytes). Positions in 1/600000 degree.
struct MarinerObjectHeader {
    std::uint16_t reserved;
    std::uint16_t type;  // MarinerObjectType
    std::uint32_t id;    // unique over all objects
    std::int32_t startLat;
    std::int32_t startLon;
    std::int32_t endLat;
    std::int32_t endLon;
    std::uint32_t time;  // seconds since the epoch
    std::uint16_t colour;
    std::uint16_t length;  // tracks, routes, lines: 0.1 NM
    std::uint16_t count;   // tracks, routes, lines: points; symbols: symbol code
    char name[30];
};

// One point of a track, route or line (38 bytes). Positions in 1/600000 degree.
struct MarinerObjectPoint {
    std::uint16_t reserved;
    std::uint32_t id;
    std::uint16_t number;  // orders the points of an object, from 1
    std::int32_t lat;
    std::int32_t lon;
    std::uint32_t time;
    std::uint16_t values[9];  // bytes 20..37, meaning by object type
};

#pragma pack(pop)

static_assert(sizeof(MarinerObjectHeader) == 64);
static_assert(sizeof(MarinerObjectPoint) == 38);

// 1/600000 degree from engine units (2^30 = 90 degrees), rounded.
std::int32_t StoreUnitsFromEngine(std::int32_t engineUnits);
// Engine units from 1/600000 degree, rounded.
std::int32_t EngineUnitsFromStore(std::int32_t storeUnits);

// Where the store draws tracks and symbols: the chart window's bounds in 1/600000 degree
// widened by 16 degrees of longitude and 8 of latitude on each side, so that a track
// starting off the window but running into it is still drawn. east may exceed 180
// degrees when the window spans the date line.
struct StoreDrawLimit {
    std::int32_t west = 0, south = 0, east = 0, north = 0;
};
// The limit of a chart window extent in engine units.
StoreDrawLimit WidenedDrawLimit(const ViewExtent& extent);
// Whether a position (1/600000 degree) lies inside, in any turn of the longitude.
bool DrawLimitContains(const StoreDrawLimit& limit, std::int32_t lat, std::int32_t lon);

// Chart editing clicks
// Pick codes of IMarinerStore::PickAt: kPickSelect + type selects an object of the type
// (a route is loaded into *CurrentRoute), kPickDelete + type deletes the object found,
// kPickObject + type only finds it (track cut and colour, symbol move).
constexpr int kPickSelect = 200;
constexpr int kPickDelete = 300;
constexpr int kPickObject = 400;

// Where the pointer is when the store is asked what lies under it.
struct MarinerPickPlace {
    std::int32_t lat = 0;  // 1/600000 degree
    std::int32_t lon = 0;
    int x = 0;  // pixel in the main chart view
    int y = 0;
    std::uint32_t editedId = 0;  // the route or line under edit (codes 202, 203)
    // Only a test for the pointer's label (a chart frame): nothing is loaded, selected
    // or deleted.
    bool hoverOnly = false;
};

// What a pick found.
struct MarinerPick {
    bool hit = false;              // an object lies under the pointer
    bool legHit = false;           // the pointer lies on a leg of the edited object
    int pointIndex = -1;           // 0-based point of the edited object under the pointer, -1 none
    MarinerObjectHeader header{};  // the object found
};

class IMarinerStore {
public:
    virtual ~IMarinerStore() = default;

    enum class AddResult { Added, KeyExists, Failed };

    // The header of object `id`; false when there is none.
    virtual bool ReadHeader(std::uint32_t id, MarinerObjectHeader& header) = 0;
    // Rewrites the stored header with the same id; false when there is none.
    virtual bool RewriteHeader(const MarinerObjectHeader& header) = 0;
    // Adds a header to the id file set.
    virtual AddResult AddHeader(const MarinerObjectHeader& header) = 0;
    // Point `number` of object `id`; false when there is none.
    virtual bool ReadPoint(std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point) = 0;
    // Adds the point when (id, number) is new, else rewrites it.
    virtual bool WritePoint(const MarinerObjectPoint& point) = 0;
    // Deletes the header (when its type matches), the points and the info records.
    virtual void DeleteObject(int type, std::uint32_t id) = 0;
    // The first free object id of a class (2 = routes); 0 when none can be given.
    virtual std::uint32_t AllocateObjectId(int idClass) = 0;
    // Draws one stored object; with kDrawRouteAndLoad it also loads a stored route's
    // waypoints into *CurrentRoute. `canvas` may be null (load only).
    virtual void DrawObject(QPainter* canvas, int code, std::uint32_t id) = 0;
    // Draws every stored object of a type (`code`: type, or kDrawFiltered + type).
    virtual void DrawObjectsOfType(QPainter* canvas, int code) = 0;
    // The same from data folder `folder` (1 A .. 6 F) through a read-only handle of that
    // folder: the working folder stays open and unchanged, nothing is written.
    virtual void DrawFolderObjectsOfType(int folder, QPainter* canvas, int code) = 0;
    // Chart editing clicks
    // What lies under the pointer for a pick code (kPickSelect, kPickDelete, kPickObject
    // + object type); the delete codes also delete what they find. Default: nothing.
    virtual MarinerPick PickAt(int, const MarinerPickPlace&) { return {}; }
    // Numbers the points of object `id` consecutively from 1 in their stored order and
    // returns the first number that was rewritten; 0 when none was. Default: none.
    virtual int RenumberPoints(std::uint32_t) { return 0; }
};

// The store that answers nothing: no object is found, nothing is written.
class NullMarinerStore : public IMarinerStore {
public:
    bool ReadHeader(std::uint32_t, MarinerObjectHeader&) override { return false; }
    bool RewriteHeader(const MarinerObjectHeader&) override { return false; }
    AddResult AddHeader(const MarinerObjectHeader&) override { return AddResult::Failed; }
    bool ReadPoint(std::uint32_t, std::uint16_t, MarinerObjectPoint&) override { return false; }
    bool WritePoint(const MarinerObjectPoint&) override { return false; }
    void DeleteObject(int, std::uint32_t) override {}
    std::uint32_t AllocateObjectId(int) override { return 0; }
    void DrawObject(QPainter*, int, std::uint32_t) override {}
    void DrawObjectsOfType(QPainter*, int) override {}
    void DrawFolderObjectsOfType(int, QPainter*, int) override {}
};

// The installed store; the null store when none is installed. Never null.
IMarinerStore& MarinerStore();
// Installs a store (null: back to the null store); returns the one it replaces.
std::unique_ptr<IMarinerStore> SetMarinerStore(std::unique_ptr<IMarinerStore> store);
