#pragma once
// What the alarm list and the anti-grounding alerts window ask of the program around
// them: the main window's place and buttons, the chart views' objects, the object
// inspector and the target window. The workstation's main window installs its host,
// tests a fake; until one is installed the plain host below answers "nothing there".
// GUI thread only.
#include <cstdint>
#include <memory>

#include "alarms/TAlarm.h"
#include "alarms/TDangerObject.h"
#include "chartview/TMapObjectInfo.h"

class IAlarmWindowHost {
public:
    virtual ~IAlarmWindowHost() = default;

    // Placement
    // Width of the main window's chart panel and the main window's height (pixels): the
    // windows sit at the bottom right of the chart.
    virtual int ChartPanelWidth() const { return 0; }
    virtual int MainWindowHeight() const { return 0; }

    // Chart objects
    // The listed object found again: in the main view, or with lookAheadView in the view
    // whose look-ahead found it. False when no view has it.
    virtual bool GetDangerObjectInfo(bool lookAheadView, const TDangerObject& /*object*/, TMapObjectInfo& /*info*/) {
        (void)lookAheadView;
        return false;
    }
    // The chart object behind a caution-area alarm, in the main view.
    virtual bool GetAlarmObjectInfo(const TAlarm& /*alarm*/, TMapObjectInfo& /*info*/) { return false; }
    // Marks the object as the main chart's selected object and redraws.
    virtual void SelectChartObject(const ObjectKey& /*key*/) {}
    // Clears the main chart's selected object (no redraw).
    virtual void ClearChartSelection() {}
    // The main chart's hatching of look-ahead dangers.
    virtual void SetDangerHighlight(bool /*on*/) {}
    virtual void RequestOverlayRedraw() {}
    virtual void RequestChartRepaint() {}

    // Object inspector
    // Shows the inspector window with the object listed and asks the main window to
    // activate it at the next display tick.
    virtual void ShowInspector(const TMapObjectInfo& /*info*/) {}
    virtual void HideInspector() {}
    virtual bool InspectorVisible() const { return false; }
    virtual void SetInspectorHeight(int /*pixels*/) {}

    // Main window buttons
    virtual bool AlertButtonDown() const { return false; }
    virtual void ReleaseAlertButton() {}
    virtual void ReleaseRouteDangerButton() {}

    // Route waypoints
    // Whether the alerts window may move the chart to a waypoint: false while Auto is
    // down or a waypoint is being edited.
    virtual bool MayCentreOnWaypoint() const { return false; }
    // Whether a pixel of the main chart lies inside the chart area.
    virtual bool PixelInChartArea(std::int32_t /*x*/, std::int32_t /*y*/) const { return true; }
    // Centres the main chart on a position (engine units) and repaints it.
    virtual void CentreOn(std::int32_t /*lon*/, std::int32_t /*lat*/) {}
    // Moves the main view's route-check results into the lists (emptied first).
    virtual void CopyRouteCheckResults(DangerList& dangers, DangerList& cautions) {
        dangers.clear();
        cautions.clear();
    }

    // Targets
    // Sets SelectedTargetSlot and shows the target window for that slot (which
    // acknowledges the target's alarm).
    virtual void ShowTarget(int /*slot*/) {}
};

// The installed host; the plain one when none is installed. Never null.
IAlarmWindowHost& AlarmWindowHost();
// Installs a host (null: back to the plain one); returns the one replaced.
std::unique_ptr<IAlarmWindowHost> SetAlarmWindowHost(std::unique_ptr<IAlarmWindowHost> host);
