#pragma once
// A north-up flat projection for the radar composition's tests and benchmark: a picture
// of a given size with a position in its middle at a fixed scale, no chart view needed.
#include <cmath>

#include <QPoint>
#include <QSize>

#include "platform/geodesy/Geodesy.h"
#include "sensors/RadarManager3.h"

namespace radartest {

// A north-up picture of `size` (pixels) with `centre` in its middle at `pixelsPerMile`.
class FlatProjection : public IRadarProjection {
public:
    FlatProjection(QSize size, geodesy::LatLon centre, double pixelsPerMile)
        : size_(size), centre_(centre), ppm_(pixelsPerMile) {}
    QSize ClientSize() const override { return size_; }
    bool PositionToPixel(geodesy::UnitPoint position, QPoint* pixel) const override {
        const geodesy::LatLon p = geodesy::FromUnits(position);
        const double x = (p.lon - centre_.lon) * 60.0 * std::cos(centre_.lat * M_PI / 180.0) * ppm_;
        const double y = (p.lat - centre_.lat) * 60.0 * ppm_;
        *pixel = QPoint(size_.width() / 2 + static_cast<int>(std::lround(x)),
                        size_.height() / 2 - static_cast<int>(std::lround(y)));
        return true;
    }
    bool PixelToPosition(int x, int y, geodesy::UnitPoint* position) const override {
        const double lon = centre_.lon + (x - size_.width() / 2) / (60.0 * std::cos(centre_.lat * M_PI / 180.0) * ppm_);
        const double lat = centre_.lat + (size_.height() / 2 - y) / (60.0 * ppm_);
        *position = geodesy::ToUnits(geodesy::LatLon{lat, lon});
        return true;
    }

private:
    QSize size_;
    geodesy::LatLon centre_;
    double ppm_;
};

}  // namespace radartest
