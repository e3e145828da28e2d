#pragma once
// The weather layer drawn into a chart view's picture: window pixels and positions
// through the chart engine's projection and rotation of that pass.
#include "platform/chartengine/Projection.h"
#include "platform/weatherengine/WeatherLayerPainter.h"

namespace weatherengine {

class ChartWeatherView : public WeatherView {
public:
    explicit ChartWeatherView(const chartengine::ViewTransform& transform) : t_(transform) {}
    QSize Size() const override { return {t_.Width(), t_.Height()}; }
    QPointF ToWindow(double lat, double lon) const override;
    std::pair<double, double> ToGeo(const QPointF& pixel) const override;
    bool AxisAligned() const override;

private:
    const chartengine::ViewTransform& t_;
};

}  // namespace weatherengine
