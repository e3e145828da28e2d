#pragma once
// chartviewer as host of the chart information windows: its one chart view stands for the
// main chart view, its window for the main window.
#include <QWidget>

#include "chartdata/windows/ChartWindowHost.h"

class TKV93Inspector;

class ViewerWindowHost : public IChartWindowHost {
public:
    ViewerWindowHost(QWidget& window, MapView& view, MapManager& manager)
        : window_(window), view_(view), manager_(manager) {}

    MapView* MainView() const override { return &view_; }
    MapManager* Manager() const override { return &manager_; }
    QRect MainWindowRect() const override { return window_.geometry(); }
    int ChartPanelWidth() const override { return window_.width(); }
    void ForwardKey(QKeyEvent* event) override;
    void RequestOverlayRedraw() override { window_.update(); }
    void SetViewSelection(const std::string& identity) override;

    // Object inspector
    bool ObjectPosition(const std::string& identity, double* latitude, double* longitude, int* kind) const override;
    // Picks the chart objects within a few pixels of a pixel of the viewer's window and
    // shows them in the object inspector (made on first use, owned by the window).
    void InspectObjectsAt(QPoint pixel);
    TKV93Inspector* inspector_ = nullptr;

    // Tide window
    // The view's UTC display date; chartviewer gives its view none, so the clock's.
    double DisplayDateUtc() const override;
    // Opens the tide window on the tide port nearest to the view centre, or closes it
    // when it shows. The window is closed (its tide data set switched back) when the
    // application quits.
    void ToggleTideWindow();
    QWidget* tideWindow_ = nullptr;

    // Legend and INT 1 dictionary
    // Key L: shows the chart legend filled from the view's datasets, or hides it.
    void ToggleLegend();
    // A new picture: the shown legend follows the datasets in it.
    void RefreshLegend();
    // Key I: shows the INT 1 dictionary.
    void ShowInt1Dictionary();

    // Supplementary data and object picture
    // The manager's databases stand for the chart list, every one ticked.
    std::vector<std::string> TickedChartSets() const override;
    // The view draws again after the delay (the viewer has no display settings to apply).
    void SetDisplaySettingsDelay(int seconds) override;

private:
    QWidget& window_;
    MapView& view_;
    MapManager& manager_;
};
