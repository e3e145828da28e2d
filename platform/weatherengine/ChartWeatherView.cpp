#include "platform/weatherengine/ChartWeatherView.h"

#include <cmath>

#include "platform/geodesy/Geodesy.h"

namespace weatherengine {

QPointF ChartWeatherView::ToWindow(double lat, double lon) const {
    // Through Mercator metres rather than engine units: a longitude beyond 180 (a cell
    // edge east of the last column) must stay on the side it was given on.
    const double x = chartengine::MercatorX(geodesy::DegreesToRadians(lon));
    const double y = chartengine::MercatorY(geodesy::DegreesToRadians(lat));
    const double shift = t_.WrapShiftFor(x);
    return t_.MercatorToWindow(x + shift, y);
}

std::pair<double, double> ChartWeatherView::ToGeo(const QPointF& pixel) const {
    const geodesy::LatLon p = geodesy::FromUnits(t_.WindowToPosition(pixel));
    return {p.lat, p.lon};
}

bool ChartWeatherView::AxisAligned() const {
    // Mercator x follows the window's x alone and Mercator y its y alone only when the
    // view is not rotated; exact comparisons, since an unrotated transform has exact zeros.
    const QPointF o = t_.WindowToMercator(QPointF(0, 0));
    const QPointF right = t_.WindowToMercator(QPointF(1, 0));
    const QPointF down = t_.WindowToMercator(QPointF(0, 1));
    return right.y() == o.y() && down.x() == o.x();
}

}  // namespace weatherengine
