#pragma once
// What the chart information windows ask of the program around them: the main chart
// view, the main window's place and keys, the floating panels and the buttons that open
// the windows. The workstation's main window installs its host, chartviewer its own,
// tests a fake; until one is installed the plain host below answers "nothing there".
// GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include <QRect>

class MapManager;
class MapView;
class QKeyEvent;

class IChartWindowHost {
public:
    virtual ~IChartWindowHost() = default;

    // The main chart view and the chart manager behind it; none while there are none.
    virtual MapView* MainView() const { return nullptr; }
    virtual MapManager* Manager() const { return nullptr; }

    // The main window's frame in screen pixels (empty when there is none) and the width
    // of its chart panel; the windows place themselves by them.
    virtual QRect MainWindowRect() const { return {}; }
    virtual int ChartPanelWidth() const { return 0; }
    // A key a window does not handle itself goes to the main window's key handler.
    virtual void ForwardKey(QKeyEvent* /*event*/) {}
    // The main window lays its floating panels out again.
    virtual void ArrangeFloatingPanels() {}
    // The chart's overlay is drawn again on the next display tick.
    virtual void RequestOverlayRedraw() {}
    // Releases (unchecks) a button of the main window by its control name.
    virtual void ReleaseButton(const char* /*name*/) {}
    // The main chart view's selection: a dataset or object identity text; empty clears
    // it. Never redraws by itself.
    virtual void SetViewSelection(const std::string& /*identity*/) {}

    // Object inspector
    // Where a chart object of the main chart view lies, by its identity text (the
    // object reference the inspector hands out): latitude and longitude (degrees) and
    // the kind of place: 0 the centre of the object's extent, 1 its point, 2 the centre
    // of a line's bounding rectangle, 3 of an area's. False when the view has no such
    // object.
    virtual bool ObjectPosition(const std::string& /*identity*/, double* /*latitude*/, double* /*longitude*/,
                                int* /*kind*/) const {
        return false;
    }

    // Tide window
    // The main chart view's UTC date and time as an OLE date (days since 1899-12-30
    // 00:00); 0 when there is none.
    virtual double DisplayDateUtc() const { return 0.0; }
    // Sets the caption of a button of the main window by its control name (UTF-8).
    virtual void SetButtonCaption(const char* /*name*/, const std::string& /*caption*/) {}

    // Legend and INT 1 dictionary

    // Supplementary data and object picture
    // The texts of the ticked entries of the main window's chart list, in list order:
    // a database name, or "name [..]" for a repeated one.
    virtual std::vector<std::string> TickedChartSets() const { return {}; }
    // The main window applies the chart display settings again after these seconds, so
    // that several changes in a row cost one redraw.
    virtual void SetDisplaySettingsDelay(int /*seconds*/) {}
    // A window other than the supplementary data window switched a data set on or off:
    // that window, when open, shows the sets as they are now.
    virtual void SupplementaryDataSwitched() {}
};

// The installed host; the plain one when none is installed. Never null.
IChartWindowHost& ChartWindowHost();
// Installs a host (null: back to the plain one); returns the one replaced.
std::unique_ptr<IChartWindowHost> SetChartWindowHost(std::unique_ptr<IChartWindowHost> host);
