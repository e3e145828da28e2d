#pragma once
// The radar manager behind the main window's radar commands (IRadarControl): the chart
// view the commands name is the main view, and the manager draws into the MapView
// behind it. GUI thread only.
#include <functional>

#include "frame/app/RadarControl.h"

class MapView;
class RadarManager3;

class RadarManagerControl : public IRadarControl {
public:
    RadarManagerControl(RadarManager3& manager, std::function<MapView*()> mainView)
        : manager_(manager), mainView_(std::move(mainView)) {}

    void EnableDisplay(bool on) override;
    void Start(IChartViewForDisplay* view, const std::string& address, int radarNumber,
               const std::string& port) override;
    void Stop() override;
    // The heading comes with every sweep from the radar itself: nothing to do.
    void SetHeading(double) override {}
    void SetHighlight(bool on) override;
    void SetMultiColour(bool on) override;
    void SetTransparency(double transparency) override;

private:
    RadarManager3& manager_;
    std::function<MapView*()> mainView_;
};
