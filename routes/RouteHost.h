#pragma once
// What route activation and monitoring ask of the main window: the course-deviation
// panel, the questions and warnings, the route table, the chart and the sentence output.
// The main window installs the real host; tests and the route replay use their own.
// Every default does nothing (or answers Yes at once), so that a host overrides only
// what it has. GUI thread only.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/geodesy/Geodesy.h"

enum class RouteQuestion {
    Activate,       // activate the route loaded (Yes/No)
    OffTrackStart,  // the ship is far off the track at the start (OK/Cancel)
    ReleaseRoute,   // give up the monitored route (Yes/No)
    ReceivedRoute,  // take the route received from other equipment (Yes/No)
};

// The own ship as activation and monitoring see it on one tick.
struct RouteShipInputs {
    geodesy::UnitPoint position;  // position 1, engine units
    double cog = 0.0;             // degrees true
    double sog = 0.0;             // knots
    double heading = 0.0;         // degrees true
    bool dataArrived = false;     // own-ship data from a sensor or dead reckoning
    bool validFix = false;        // the position is a sensor fix, not dead reckoning
};

// The readouts of the course-deviation panel after one monitoring tick.
struct MonitorReadouts {
    std::string etaButton;                 // btnWpEta
    std::optional<std::string> routeName;  // pnRouteName, only when it changes
    std::string ctsBox;                    // boxCTS and boxCTSX
    std::string cts;                       // txCTS and txCTSX
    std::string cts2;                      // txCTS2 and txCTS2X
    std::string dtgEnd;                    // txDTGend
    std::string dtgWaypoint;               // txDTGwp
    std::string ttg;                       // txTTG and txTTGX
    std::string eta;                       // txETA
    bool etaRequired = false;              // txETA shows the required arrival (overlay colour 2)
    std::string xte;                       // txXTE and txXTEX
    bool xteMetres = false;                // txXTE in metres, else in NM
    std::string deviation;                 // txDev
    double courseDeviation = 0;            // PaintCrs: degrees
    double crossTrack = 0;                 // paintXTE: NM, positive to port
    double laneHundredths = 0;             // paintXTE: lane in 0.01 NM
};

// When the approach to the next waypoint is announced: the early warning and the last
// warning, in seconds to its wheel-over (the installation's waypoint warning class).
struct WaypointApproachTimes {
    int warningSeconds = 60;
    int alarmSeconds = 30;
};

class IRouteHost {
public:
    virtual ~IRouteHost() = default;

    // The course-deviation panel WpPanel.
    virtual bool WpPanelShown() const { return false; }
    // Shows the panel, lays the panels out again and refreshes the main chart.
    virtual void ShowWpPanel() {}
    // Hides the panel, lays the panels out again and hides the route table.
    virtual void HideWpPanel() {}
    // Hides the panel only, when the monitored route is given up for an edit: the route
    // table stays, since the edit goes on in it.
    virtual void HideWpPanelForEdit() { HideWpPanel(); }
    virtual void ShowReadouts(const MonitorReadouts&) {}

    // Asks without blocking: `answered` runs later with true on Yes or OK. A host asks one
    // question at a time; while one is open a second ask is dropped (false returned).
    virtual bool Ask(RouteQuestion, std::function<void(bool)> answered) {
        answered(true);
        return true;
    }
    // Asks and waits (the route commands need the answer before they go on).
    virtual bool AskNow(RouteQuestion) { return true; }
    virtual bool QuestionOpen() const { return false; }
    // "Warning !": turns that cannot be sailed.
    virtual void ShowTurnWarning() {}

    // The partner's route program button is enabled: activation asks no question then.
    virtual bool PartnerRouteProgramEnabled() const { return false; }
    // The main window's pending object action is delete.
    virtual bool DeletePending() const { return false; }
    virtual void RunRouteDelete() {}
    virtual void RecalculateRoute() {}
    virtual void ApplyChartDisplaySettings() {}
    // Writes the route to its exchange list file (1 primary, 2 secondary).
    virtual void ExportRouteList(int) {}
    // The side panel MainPanel is shown instead of the compact one (ckHide2 unticked).
    virtual void ShowMainPanel() {}
    virtual void ReleaseRouteToolButtons() {}
    // Route table: required-arrival mode 2 becomes 1, every other value 0.
    virtual void ResetRequiredArrivalMode() {}
    // The required-arrival waypoint (1-based row, -1 none) and time (UTC seconds).
    virtual int RequiredArrivalWaypoint() const { return -1; }
    virtual std::time_t RequiredArrivalTime() const { return 0; }

    virtual void RequestOverlayRedraw(int /*reason*/) {}
    // The route and waypoint sentences go out on the next output pass.
    virtual void ResetRouteSentences();
    // The route drawing's plain wheel-over point of the active leg, when it placed one.
    virtual std::optional<geodesy::UnitPoint> PlainWheelOverPoint() const { return std::nullopt; }
    // The ETA at the active waypoint (hour * 100 + minute) for the wheel-over label.
    virtual void SetWheelOverTime(int) {}
    // Range readouts in metres.
    virtual bool MetricRanges() const { return false; }
    virtual WaypointApproachTimes ApproachTimes() const { return {}; }
    // Language text of the route-end caption of btnWpEta.
    virtual std::string RouteEndText() const { return "end"; }

    // Critical point warned: show the stored route object's point (type 2, store id,
    // point number + 1, its slot in PrimaryRoute) in the object information window.
    // Default: CriticalPointInfoHook.
    virtual void ShowCriticalPointInfo(std::uint32_t storeId, int pointNumber, int slot);

    // Own ship.
    virtual RouteShipInputs Ship() const;
    // Start-up has finished (the main loop is ready).
    virtual bool MainLoopReady() const { return true; }
    virtual bool OverlayRedrawPending() const { return false; }
    virtual std::time_t Now() const { return std::time(nullptr); }
};

// Object information window
// Shows the object information window on a warned critical point or waypoint (route
// store id, stored point number, slot in PrimaryRoute); installed by the main window.
extern std::function<void(std::uint32_t storeId, int pointNumber, int slot)> CriticalPointInfoHook;
