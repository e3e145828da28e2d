#pragma once
// What the route table window asks of the main window: its route tool buttons, the
// chart (pick mode, cursor, centring), the count-downs of the 1 s and 10 s ticks, the
// panel layout, the language and colour choice and the screen. The main window installs
// the real host; every default does nothing, so that a test overrides only what it
// checks. GUI thread only.
#include <string>

#include "languages/LanguageMessages.h"
#include "platform/geodesy/Geodesy.h"

class IWpDlgHost {
public:
    virtual ~IWpDlgHost() = default;

    // AutoBtn (the chart follows the own ship) is down.
    virtual bool FollowingShip() const { return false; }
    // btnDrawRt, btnDrawPlusRt or btnChangeRt is down.
    virtual bool RouteEditToolDown() const { return false; }
    // Releases btnCalcRt, the button that shows the table.
    virtual void ReleaseTableButton() {}
    // " Edit wayp." ticked by hand: btnChangeRt pressed and the edit route command run.
    virtual void EditRoute() {}
    // " Edit wayp." cleared by hand: the route OK command.
    virtual void FinishRoute() {}

    // The chart's pick mode of the route table: 0 none, 1 waypoint values, 2 texts,
    // 3 positions.
    virtual void SetChartPickMode(int) {}
    // The chart cursor (engine units).
    virtual geodesy::UnitPoint ChartCursor() const { return {}; }
    virtual void SetChartCursor(const geodesy::UnitPoint&) {}
    // The position lies inside the visible chart area.
    virtual bool InChartView(const geodesy::UnitPoint&) const { return true; }
    // Centres the chart on the position (its following state cleared) and moves the
    // mouse pointer onto it.
    virtual void CentreChartOn(const geodesy::UnitPoint&) {}
    // The mouse is over the table (the chart's route highlight follows the table).
    virtual void PointerOverTable() {}
    // What the control keyboard's keypad types: 0 chart commands, 1 digits, 2 letters and
    // digits, 3 positions with their hemisphere letters.
    virtual void SetKeypadMode(int) {}

    // The 1 s tick recalculates the shown table after `seconds`.
    virtual void SetTableRefreshDelay(int /*seconds*/) {}
    // The route was changed: it is exported (and sent to the other station) a minute later.
    virtual void RouteChanged() {}
    virtual void RequestOverlayRedraw() {}
    // The route tool images are recoloured and the floating panels laid out again.
    virtual void LayOutPanels() {}
    // The route lanes are drawn (the main window's ckRouteLane follows).
    virtual void SetRouteLanesShown(bool) {}
    // Waypoint texts are drawn on the chart (a display setting).
    virtual void SetWaypointInfoShown(bool) {}

    // The interface language's list entry ("norsk" chooses the Norwegian keys); by default
    // the entry the language list has selected.
    virtual std::string LanguageEntry() const { return languages::SelectedLanguageEntry(); }
    // The Daylight box shows its first item (day).
    virtual bool DayColours() const { return true; }
    // The screen width (pixels): the keys are shown only on a screen wide enough.
    virtual int ScreenWidth() const { return 0; }
};
