#pragma once
// The sea router: finds a way for a ship between two positions over the datasets of
// the chart databases it is given.
//
// How: the rectangle around both positions (with room for a detour) is laid out as a
// grid of square cells in a local flat projection, at most kMaxCells cells. A cell is
// blocked when anything blocking touches it (so a free cell is wholly free water):
//   - land (LNDARE areas, lines and points);
//   - depth and dredged areas (DEPARE, DRGARE) whose DRVAL1 is under the draught plus
//     kUnderKeelMargin (with draught 0 only drying areas, DRVAL1 < 0);
//   - the water within kDangerClearance of rocks, wrecks and obstructions (UWTROC,
//     WRECKS, OBSTRN as points, lines or areas) whose VALSOU is under the draught or
//     not given;
//   - rivers and canals (RIVERS, CANALS areas) unless rivers are allowed;
//   - the navigator's restriction corridors and the closed passages;
//   - with inshore legs not allowed: the inshore band, the water within
//     kInshoreBand of land, except within kStopRadius of either end.
// The most detailed chart decides: where a dataset's coverage (M_COVR) takes in a cell,
// the land, depths and dangers of less detailed datasets (lower scale band) do not count
// there. The base shorelines (the database "World", or the same dataset inside another
// database such as "Professional+") are the least detailed of all; with only them, their
// land decides. The navigator's restrictions and closed passages count everywhere.
// A* finds the cheapest 8-connected way (no corner cutting); with deep water preferred
// a cell shallower than twice the draught costs kShallowPenalty times as much. The way
// is then shortened by line of sight over free cells, and every final leg is checked
// exactly against the chart geometry (split where the check fails).
// Each waypoint carries the lane width: the free water beside the leg that ends at it
// (the lower quartile along the leg, metres, capped at kMaxLane).
//
// Not thread-safe; one caller at a time. The geometry is taken from the databases
// when SetCharts is called.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/geodesy/Geodesy.h"

namespace routing {

using geodesy::LatLon;

constexpr double kUnderKeelMargin = 0.2;   // metres added to a non-zero draught
constexpr double kDangerClearance = 50.0;  // metres kept from a danger
constexpr double kInshoreBand = 463.0;     // metres (0.25 NM) off land
constexpr double kStopRadius = 1852.0;     // metres around either end free of the band
constexpr double kShallowPenalty = 3.0;
constexpr double kMaxLane = 1852.0;
constexpr std::size_t kMaxCells = 1200000;
constexpr double kMinCellMetres = 10.0;

struct SeaRouteOptions {
    double draughtMetres = 0.0;  // 0: depth areas block only when drying
    bool useInshore = true;
    bool useRivers = false;
    bool useDeepwater = false;
};

// One waypoint of a found way.
struct SeaRoutePoint {
    LatLon position;
    double laneMetres = 0.0;
    bool isEnd = false;  // the first or last point (the positions asked for)
};

struct SeaRouteResult {
    bool found = false;
    std::string message;  // why none was found
    std::vector<SeaRoutePoint> points;
    int gridWidth = 0;
    int gridHeight = 0;
    double cellMetres = 0.0;
};

class SeaRouter {
public:
    SeaRouter();
    ~SeaRouter();
    SeaRouter(const SeaRouter&) = delete;
    SeaRouter& operator=(const SeaRouter&) = delete;

    // Takes the blocking geometry of every dataset of the databases.
    void SetCharts(const std::vector<chartengine::ChartDatabasePtr>& databases);
    void SetOptions(const SeaRouteOptions& options) { options_ = options; }
    const SeaRouteOptions& Options() const { return options_; }
    // Polygons (closed or not, at least three points) that no leg may enter or cross.
    void SetRestrictions(std::vector<std::vector<LatLon>> polygons) { restrictions_ = std::move(polygons); }
    void SetClosedAreas(std::vector<std::vector<LatLon>> polygons) { closedAreas_ = std::move(polygons); }

    SeaRouteResult Compute(const LatLon& from, const LatLon& to) const;

    // Exact test of one leg against the blocking geometry (for checks of a result).
    bool LegIsClear(const LatLon& a, const LatLon& b) const;

    struct Feature;

private:
    std::vector<Feature> features_;
    SeaRouteOptions options_;
    std::vector<std::vector<LatLon>> restrictions_;
    std::vector<std::vector<LatLon>> closedAreas_;
};

}  // namespace routing
