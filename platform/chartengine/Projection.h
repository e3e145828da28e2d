#pragma once
// Mercator projection on WGS 84 and the viewport rotation of a chart view.
//
// Coordinate frames used throughout the engine:
//   position  - engine units (2^30 = 90 degrees), longitude and latitude;
//   logical   - chart plane in pixels, origin at the window centre, y up, north up;
//   device    - window-centred pixels, y up, turned by the view rotation;
//   window    - pixels of the picture, origin top-left, y down (what a QImage uses).
// The projection turns positions into logical points; the viewport turns logical
// points into device points; window = (w / 2 + device.x, h / 2 - device.y).
#include <cstdint>
#include <optional>

#include <QPointF>
#include <QRectF>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

// The chart engine's record of projection parameters, handed over by a chart view
// as its own parameter record (28 bytes, fields in this order).
#pragma pack(push, 1)
struct TGeoProjectionInit {
    std::uint32_t scale = 0;      // denominator n of the scale 1:n at the centre
    std::int32_t centreLon = 0;   // engine units
    std::int32_t centreLat = 0;   // engine units
    std::uint32_t value1 = 2000;  // passed through unchanged
    std::uint32_t value2 = 2000;  // passed through unchanged
    std::int32_t densityX = 0;    // horizontal screen density (pixels per metre)
    std::int32_t densityY = 0;    // vertical screen density (pixels per metre)
};
#pragma pack(pop)
static_assert(sizeof(TGeoProjectionInit) == 28);

// WGS 84 ellipsoid.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1.0 / 298.257223563;

// Ellipsoidal Mercator, projected metres (x east, y north) of a position.
double MercatorX(double lonRadians);
double MercatorY(double latRadians);  // latitude clamped to +-89.5 degrees
double InverseMercatorY(double y);    // radians
// Point scale factor of the Mercator projection at a latitude (radians).
double MercatorScaleFactor(double latRadians);

// The projection of one view or pass. Not thread-safe: each thread keeps its own.
class GeoProjection {
public:
    // Takes the parameters; an unusable record (scale 0 or density below 1) is
    // corrected: scale 1, density 1. Returns false when a correction was made.
    bool SetParameters(const TGeoProjectionInit& init);
    const TGeoProjectionInit& Parameters() const { return init_; }

    // Pixels per projected Mercator metre at the centre latitude.
    double PixelsPerMetre() const { return ppm_; }
    // Mercator metres of the centre.
    double CentreX() const { return cx_; }
    double CentreY() const { return cy_; }

    // Position (engine units) to logical point; longitudes are taken the short way
    // round from the centre, so a view across the 180th meridian stays whole.
    QPointF PositionToLogical(const UnitPoint& p) const;
    // Logical point to position; latitude clamped to the Mercator limit.
    UnitPoint LogicalToPosition(const QPointF& logical) const;
    // Mercator metres to logical point and back (no wrap).
    QPointF MercatorToLogical(double x, double y) const { return {(x - cx_) * ppm_, (y - cy_) * ppm_}; }
    // Geographic rectangle covered by a logical rectangle. West may exceed east when
    // the rectangle crosses the 180th meridian; a rectangle wider than the world
    // gives the whole longitude range.
    GeoRect LogicalRectToGeoRect(const QRectF& logical) const;

private:
    TGeoProjectionInit init_{};
    double ppm_ = 1.0;
    double cx_ = 0.0;
    double cy_ = 0.0;
};

// The rotation of a view: device = logical turned counter-clockwise by the rotation,
// so that at 90 degrees east points up (north to the left).
class MapViewport {
public:
    void SetRotation(double degrees);
    double Rotation() const { return degrees_; }
    QPointF LogicalToDevice(const QPointF& p) const;
    QPointF DeviceToLogical(const QPointF& p) const;
    // Bounding logical rectangle of a device rectangle (exact when unrotated).
    QRectF DeviceRectToLogical(const QRectF& device) const;

private:
    double degrees_ = 0.0;
    double cos_ = 1.0;
    double sin_ = 0.0;
};

// Projection, rotation and picture size of one pass: the conversions a renderer,
// a pick or a command-line tool needs between window pixels and positions.
class ViewTransform {
public:
    ViewTransform() = default;
    ViewTransform(const TGeoProjectionInit& init, double rotationDegrees, int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const GeoProjection& Projection() const { return projection_; }
    const MapViewport& Viewport() const { return viewport_; }

    QPointF PositionToWindow(const UnitPoint& p) const;
    UnitPoint WindowToPosition(const QPointF& pixel) const;
    // Mercator metres to window pixels, affine; `shiftX` adds whole world widths
    // (metres) so objects beyond the 180th meridian land on the near side.
    QPointF MercatorToWindow(double x, double y) const { return {a_ * x + b_ * y + c_, d_ * x + e_ * y + f_}; }
    // Window pixels to Mercator metres (the inverse of MercatorToWindow).
    QPointF WindowToMercator(const QPointF& pixel) const;
    // The world width in Mercator metres to add to an object's x so it lies on the
    // centre's side: 0 or +-2 pi a.
    double WrapShiftFor(double objectCentreX) const;
    // Geographic rectangle covering the window rectangle (rotation included).
    GeoRect WindowRectToGeoRect(const QRectF& window) const;

private:
    GeoProjection projection_;
    MapViewport viewport_;
    int width_ = 0;
    int height_ = 0;
    double a_ = 1, b_ = 0, c_ = 0, d_ = 0, e_ = 1, f_ = 0;
};

// A view's screen density from its screen geometry: diagonal (inches), aspect width
// and height, pixels across and down. Returns horizontal pixels per metre.
double PixelsPerMetreFromScreen(double diagonalInches, double aspectW, double aspectH, int pixelsX);

}  // namespace chartengine
