#pragma once
// The viewer's weather: with --weather FILE the viewer's chart view acts as the main view
// of the weather manager, FILE is loaded on the loading thread and the weather panel is
// shown beside the chart. GUI thread only.
#include <memory>
#include <string>

#include <QSize>

class MapView;

class ViewerWeather {
public:
    // screen: where the panel sits at the bottom left.
    ViewerWeather(MapView& view, const std::string& file, QSize screen);
    ~ViewerWeather();
    ViewerWeather(const ViewerWeather&) = delete;
    ViewerWeather& operator=(const ViewerWeather&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
