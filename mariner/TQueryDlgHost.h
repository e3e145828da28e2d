#pragma once
// What the object information window asks of the main window: the chart click it was
// opened by, the chart object inspector and the picture window, the pointer, the control
// keyboard's mode, the panel layout, the language and the screen, the transfer count-down
// and the overlay redraw. The main window installs the real host; every default does
// nothing, so that a test overrides only what it checks. GUI thread only.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include <QString>

#include "frame/core/PlaneGeometry.h"
#include "platform/geodesy/Geodesy.h"

struct R_typ;

// A point of a stored track the window shows: where it lies (engine units), the course
// sailed there (0.1 degree) and its time.
struct TrackPointTime {
    geodesy::UnitPoint position{};
    int course10 = 0;
    std::time_t time = 0;
};

class IQueryDlgHost {
public:
    virtual ~IQueryDlgHost() = default;

    // The chart position (engine units) and pixel of the click that opened the window.
    virtual geodesy::UnitPoint ClickPosition() const { return {}; }
    virtual IntPoint ClickPixel() const { return {}; }
    // Puts the mouse pointer back on a pixel of the chart.
    virtual void MovePointerTo(const IntPoint&) {}
    // "Query chart": the chart objects around `position` in the chart object inspector.
    virtual void QueryChartAt(const geodesy::UnitPoint& /*position*/) {}
    virtual void HideChartObjectInspector() {}
    // The object picture window: shows `file` with the file name as its caption; hides it.
    virtual void ShowPicture(const QString& /*file*/) {}
    virtual void HidePicture() {}
    // The position entry window takes the focus back when it is shown.
    virtual void FocusPositionWindow() {}
    // Puts the window at the main window's bottom left.
    virtual void PlaceAtBottomLeft(QWidget*) {}
    // Puts the window, opened while a route is drawn, over the chart clear of the route's
    // points and the room around them for its next clicks, of the alarm windows and the
    // side panel.
    virtual void PlaceClearOfRoute(QWidget*) {}
    // The main window lays its floating panels out again.
    virtual void ArrangePanels() {}

    // The control keyboard's input mode (0 chart, 1 digits, 2 text, 3 route table).
    virtual int KeypadMode() const { return 0; }
    virtual void SetKeypadMode(int) {}
    // The interface language's list entry ("norsk" chooses the Norwegian keys).
    virtual std::string LanguageEntry() const { return {}; }
    // The screen width (pixels): the keys are shown only where they leave the chart room.
    virtual int ScreenWidth() const { return 0; }

    // A route is being drawn on the chart (the pointer stays where it is).
    virtual bool RouteBeingDrawn() const { return false; }
    // The second ship position is shown with its past track.
    virtual bool SecondPastTrackShown() const { return false; }
    // 10 s ticks until the routes go to the other station; 0 idle.
    virtual int TransferCountdown() const { return 0; }
    virtual void SetTransferCountdown(int) {}
    // A route buffer was emptied and loaded again from the store: the frame takes it up
    // again (a monitored route is activated anew).
    virtual void RouteReloaded(R_typ&) {}
    virtual void RequestOverlayRedraw() {}
    // The chart labels the track point the window shows with its time (when the track
    // window's "Flags" option is on); none: the label goes.
    virtual void ShowTrackPointTime(const std::optional<TrackPointTime>&) {}
    // Unix seconds now.
    virtual std::uint32_t Now() const;
};
