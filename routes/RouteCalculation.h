#pragma once
// The route table's computations: leg distances and courses, rates of turn, ETA offsets,
// the route's totals, the table's rows and caption, and the route timing that the
// weather panel and the chart's date window ask for. Widget-free: the route table
// window only shows Rows() and Caption(). Always works on *CurrentRoute (the timing
// calls point it at the route asked for and put it back). GUI thread only.
//
// Times: "now" is the clock's UTC seconds; date-time values are days since 30 December
// 1899 in local time (the run-time library's date-time type).
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "frame/core/R_typ.h"
#include "platform/geodesy/Geodesy.h"

// What the route calculation asks of the weather panel. The panel owns its date and
// time pickers and its meteogram; tests install a fake.
class IRouteWeatherPanel {
public:
    virtual ~IRouteWeatherPanel() = default;
    virtual bool IsShown() const = 0;
    // The panel shows the meteogram (not the map's forecast).
    virtual bool MeteogramMode() const = 0;
    // The forecast time the panel's date and time pickers show (date-time, local).
    virtual double PanelDateTime() const = 0;
    virtual void UpdateRouteTimes() = 0;
    // Builds its route points (BuildRouteWeatherPoints) and runs its route analysis.
    virtual void RefreshRouteAlarms() = 0;
    // The meteogram's source item: 3 route 1, 4 route 2.
    virtual int GraphSource() const = 0;
    virtual void SetGraphSource(int item) = 0;
    // Re-applies the graph type (rebuilds the meteogram).
    virtual void RebuildGraph() = 0;
};

// One planned position of a route every 15 minutes, for the weather analysis.
struct TWRoutePoint {
    double time = 0.0;  // date-time (days, local)
    std::int32_t lon = 0;
    std::int32_t lat = 0;     // engine units
    double speed = 0.0;       // kn; 0 while the ship waits at a waypoint
    double course = 0.0;      // degrees: stored leg course of the waypoint last passed
    std::int32_t result = 0;  // 0 when built; the weather analysis writes it
};

// Where each route's ship is at the weather panel's time; index 0 route 1, 1 route 2.
// Written by GetRouteProgressAt, drawn by the chart frame while valid.
extern geodesy::UnitPoint RouteProgressPosition[2];
extern bool RouteProgressValid[2];

// The route table's columns (row 0 is the header row; waypoint i is row i + 1).
enum RouteTableColumn : int {
    kColNumber = 0,
    kColLatitude = 2,
    kColLongitude = 3,
    kColDistance = 4,
    kColCourse = 5,
    kColSpeed = 6,
    kColLane = 7,
    kColTurnRadius = 8,
    kColRateOfTurn = 9,
    kColEta = 10,
    kColStop = 11,
    kColText = 12,
    kColRowCode = 13,  // hidden: how the table draws the row
    kRouteTableColumns = 14,
};

struct RouteTableRow {
    std::array<std::string, kRouteTableColumns> cells;
    // Row code: 0 rhumb line, 1 great circle (2 in a complete route), 3 other leg types;
    // plus 48 leg too long, else 32 danger, else 16 caution.
    int code = 0;
};

class RouteCalculation {
public:
    RouteCalculation();

    // --- connections (the owner sets them; each has a plain default) ---------------
    // UTC seconds now (default: the system clock).
    std::function<std::time_t()> clock;
    // The chart cursor (engine units): the end of the leg being drawn.
    std::function<geodesy::UnitPoint()> cursorPosition;
    // The monitor's distance to go (NM) to the active waypoint.
    std::function<double()> distanceToGo;
    // True while the primary route is monitored (its ETAs then count from the ship).
    std::function<bool()> routeMonitored;
    // The warning about turns that cannot be sailed (caption "Warning !").
    std::function<void()> showTurnWarning;
    // The main window's pending route-table refresh is cleared.
    std::function<void()> clearPendingRefresh;
    // The main window's route tool (RouteBtn) is down.
    std::function<bool()> routeToolDown;
    // An overlay redraw is requested (reason 22 for the route table).
    std::function<void(int reason)> requestOverlayRedraw;
    // The chart overlay frame is recomposed at once.
    std::function<void()> composeFrame;
    // The own ship's position (engine units): the progress of a route not computable.
    std::function<geodesy::UnitPoint()> ownShipPosition;
    IRouteWeatherPanel* weatherPanel = nullptr;
    // Route table
    // The rows or the caption were filled again (the route table window shows them).
    std::function<void()> rowsChanged;

    // --- the window's values ----------------------------------------------------------
    float totalDistance = 0.0f;  // NM
    float totalTime = 0.0f;      // hours (1 after a caption of an empty route)
    bool turnWarningShown = false;
    int requiredArrivalWaypoint = -1;     // 1-based table row, -1 none
    std::time_t requiredArrivalTime = 0;  // UTC seconds
    // Departure times of route 1 and route 2 (date-time, local) and whether the weather
    // panel works with them.
    std::array<double, 2> departureTime{};
    bool departureTimesUsed = false;
    // Set while the table is filled from its own edit: nothing is recalculated then.
    bool fillingFromEdit = false;
    // The table's editors changed the defaults; the next RecalculateRoute stores them.
    std::function<void()> storeEditedDefaults;
    bool defaultsEdited = false;
    int selectedRow = 1;

    // --- operations ---------------------------------------------------------------------
    // Leg n (waypoint n to n + 1) while a waypoint is placed or moved: its row, the
    // totals and the caption follow.
    void RecalculateLeg(int n);
    // Every leg, rate of turn and ETA offset of *CurrentRoute, the totals and (with fill)
    // the rows and caption. False, doing nothing, for a route with mode 0 or id 0 or
    // while the table is filled from its own edit.
    bool RecalculateRoute(bool fill);
    void UpdateCaption();

    // Route timing. mask: 1 route 1, 2 route 2, 3 both; t a date-time (local). Result -1
    // for a mask outside 1..3; else 0 not computable, 1 before the departure, 2 under way,
    // 3 after the arrival (route 2's result when asked and it has waypoints).
    int GetRouteProgressAt(int mask, double t);
    // Earliest departure and latest arrival of the computable routes (date-time); false,
    // leaving both untouched, when neither route can be computed.
    bool GetRouteTimeSpans(double& start, double& end);
    // The planned positions of route k (1 or 2) every 900 s from start to end (date-time)
    // while the route is under way. 1 when the route could be computed, else 0.
    int BuildRouteWeatherPoints(std::vector<TWRoutePoint>& points, int k, double start, double end);

    const std::vector<RouteTableRow>& Rows() const { return rows_; }
    const std::string& Caption() const { return caption_; }

    // Local date-time of a UTC time, and back (the run-time library's zone).
    static double LocalDateTime(std::time_t utc);
    static std::time_t UtcFromLocalDateTime(double dateTime);

private:
    std::string& Cell(int row, int column);
    void EnsureRows(int count);
    // Departure offset D(k) in seconds (k 0 or 1).
    double DepartureOffset(int k, double nowLocal) const;
    // Result and position of route k (0 or 1) at s seconds after now.
    int ProgressOf(int k, double s, double nowLocal, geodesy::UnitPoint& position);

    std::vector<RouteTableRow> rows_;
    std::string caption_;
};

// The one route table computation of the program (the route table window, the weather
// panel, the chart's date window and the route commands share it).
RouteCalculation& RouteTableCalculation();

// Effective values of waypoint i of a route (its own, else the route's default).
double EffectiveSpeedKn(const R_typ& route, int i);
double EffectiveLaneNm(const R_typ& route, int i);
double EffectiveTurnRadiusNm(const R_typ& route, int i);
