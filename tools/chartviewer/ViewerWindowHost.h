#pragma once
// chartviewer as host of the chart information windows: its one chart view stands for the
// main chart view, its window for the main window.
#include <QWidget>

#include "chartdata/windows/ChartWindowHost.h"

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

    // ---- object inspector ----
    // ---- end of the object inspector ----

    // ---- tide window ----
    // ---- end of the tide window ----

    // ---- legend and INT 1 dictionary ----
    // ---- end of the legend and INT 1 dictionary ----

    // ---- supplementary data and object picture ----
    // ---- end of the supplementary data and object picture ----

private:
    QWidget& window_;
    MapView& view_;
    MapManager& manager_;
};
