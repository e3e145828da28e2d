#pragma once
// What the weather panel needs of the windows above it. The main window and the route
// table live in frame/app and routes, which the panel may not include; they connect
// these interfaces at start-up. Either may be missing (null): the panel then leaves out
// the steps that touch them. GUI thread only.

#include <QSize>
#include <cstdint>

// The main window as the panel sees it.
class IWeatherPanelHost {
public:
    virtual ~IWeatherPanelHost() = default;
    // Raises the main window's weather tool button without running its command.
    virtual void RaiseWeatherButton() = 0;
    // The main window's route button is down (route-time markers follow the forecast time).
    virtual bool RouteButtonDown() const = 0;
    // The screen size the main window took at start-up (pixels).
    virtual QSize ScreenSize() const = 0;
    // Left edge (pixels) of the main window's side panel when it is visible, else -1.
    virtual int SidePanelLeft() const = 0;
    // Left edge (pixels) of the alarm list window's frame while it shows at the bottom of
    // the screen, else -1: the wide pages end before it.
    virtual int AlarmListLeft() const { return -1; }
    // The download area is being picked on the chart (on) or no longer (off).
    virtual void SetWeatherAreaSelecting(bool on) = 0;
    // Stops drawing the download area and the model coverage on the chart.
    virtual void ClearWeatherAreas() = 0;
    // Asks the chart display to redraw its overlay layers at the next tick.
    virtual void RequestOverlayRedraw() = 0;
    // The weather download manager exists and started.
    virtual bool DownloadManagerReady() const = 0;
    // Meteogram
    // The meteogram point moved (engine units); the chart marks it while the meteogram
    // shows "Map Center".
    virtual void SetMeteogramPoint(std::int32_t /*lon*/, std::int32_t /*lat*/) {}
};

#include <vector>

#include "routes/RouteCalculation.h"

// The route table editor's part in the route weather (departure times, route-time markers
// and the timed route points).
class IWeatherRouteTable {
public:
    virtual ~IWeatherRouteTable() = default;
    // The departure times chosen in the weather panel apply to the route-time markers.
    virtual void SetWeatherDeparturesSet(bool on) = 0;
    // Moves the route-time markers of the routes in the mask (1 route 1, 2 route 2) to the
    // time (days since 30 December 1899); mask 0 removes both markers.
    virtual void GetRouteProgressAt(int routeMask, double time) = 0;
    // Route 1 or 2 exists (id, waypoint count and mode all non-zero).
    virtual bool RoutePresent(int route) const = 0;
    // Weather departure of route 1 or 2 in the editor's time (days); 1.0 when not set.
    virtual double WeatherDeparture(int route) const = 0;
    virtual void SetWeatherDeparture(int route, double time) = 0;
    // The route's points every 900 s between start and end (days) while under way; a
    // result below 1 when the route cannot be timed.
    virtual int BuildRouteWeatherPoints(std::vector<TWRoutePoint>& points, int route, double start, double end) = 0;
    // Recalculates the route table (fill: the table's rows are rewritten).
    virtual void RecalculateRoute(bool fill) = 0;
    // The time-zone setting in 10-minute steps (editor time = panel time + zone / 144).
    virtual int ZoneSteps() const = 0;
};
