#pragma once
// The main window as host of the chart information windows: its place, its keys and
// floating panels, its buttons, and the main chart view behind the chart core.
// GUI thread only.
#include "chartdata/windows/ChartWindowHost.h"

class MapView;
class TForm1;

class MainChartWindowHost : public IChartWindowHost {
public:
    explicit MainChartWindowHost(TForm1& form) : form_(form) {}

    // The main chart view; none while the chart core has no real view (tests, start-up).
    MapView* MainView() const override;
    MapManager* Manager() const override;
    QRect MainWindowRect() const override;
    int ChartPanelWidth() const override;
    void ForwardKey(QKeyEvent* event) override;
    void ArrangeFloatingPanels() override;
    void RequestOverlayRedraw() override;
    void ReleaseButton(const char* name) override;
    void SetViewSelection(const std::string& identity) override;

    // Object inspector
    bool ObjectPosition(const std::string& identity, double* latitude, double* longitude, int* kind) const override;

    // Tide window
    // The main view's UTC display date; the clock's UTC until the view has one.
    double DisplayDateUtc() const override;
    void SetButtonCaption(const char* name, const std::string& caption) override;

    // Legend and INT 1 dictionary

    // Supplementary data and object picture
    std::vector<std::string> TickedChartSets() const override;
    void SetDisplaySettingsDelay(int seconds) override;
    void SupplementaryDataSwitched() override;

private:
    TForm1& form_;
};
