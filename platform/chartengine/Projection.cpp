/*
 * Converts between positions in integer engine units, ellipsoidal Mercator metres and window
 * pixels. A position becomes radians, then metres, is taken relative to the view centre and scaled
 * to pixels, then rotated, and last moved to the window's corner origin with y flipped; the way
 * back undoes these steps in reverse order. ViewTransform chains projection and viewport, and
 * folds the same chain into six affine coefficients for coordinates already in Mercator metres.
 * The centre and pixel scale set from the parameters feed these conversions, so they must be set
 * first.
 */
#include "platform/chartengine/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chartengine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 2^30 units make a quarter turn, so a full circle is 2^32 units and a 32-bit longitude covers
// exactly one turn.
constexpr double kUnitsPerRadian = 1073741824.0 / (kPi / 2.0);
constexpr double kMaxLatRadians = 89.5 * kPi / 180.0;
const double kE = std::sqrt(kWgs84F * (2.0 - kWgs84F));  // first eccentricity
constexpr double kWorldWidth = 2.0 * kPi * kWgs84A;      // metres of 360 degrees

double UnitsToRadians(std::int32_t units) { return units / kUnitsPerRadian; }

// Radians to engine units, longitudes wrapped into [-180, 180), latitudes clamped.
std::int32_t LonRadiansToUnits(double lon) {
    // Brings 190 degrees to -170, for example; the next line moves +pi to -pi so the 180th
    // meridian has one value.
    lon = std::remainder(lon, 2.0 * kPi);  // [-pi, pi]
    if (lon >= kPi) lon -= 2.0 * kPi;
    const double u = std::round(lon * kUnitsPerRadian);
    // A longitude just under pi can round to 2^31, one more than the type holds; the clamp keeps
    // the cast defined.
    return static_cast<std::int32_t>(std::clamp(u, -2147483648.0, 2147483647.0));
}
std::int32_t LatRadiansToUnits(double lat) {
    lat = std::clamp(lat, -kPi / 2.0, kPi / 2.0);
    return static_cast<std::int32_t>(std::round(lat * kUnitsPerRadian));
}

}  // namespace

double MercatorX(double lonRadians) { return kWgs84A * lonRadians; }

double MercatorY(double latRadians) {
    // At the poles the sine reaches 1 and atanh is infinite, so the latitude stops short of them.
    const double phi = std::clamp(latRadians, -kMaxLatRadians, kMaxLatRadians);
    const double s = std::sin(phi);
    return kWgs84A * (std::atanh(s) - kE * std::atanh(kE * s));
}

// There is no closed form on the ellipsoid: the spherical latitude is the first guess, and each
// round refines the eccentricity term until the change is below 1e-13 radians or eight rounds are
// done.
double InverseMercatorY(double y) {
    const double t = std::exp(-y / kWgs84A);
    double phi = kPi / 2.0 - 2.0 * std::atan(t);
    for (int i = 0; i < 8; ++i) {
        const double es = kE * std::sin(phi);
        const double next = kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), kE / 2.0));
        if (std::fabs(next - phi) < 1e-13) {
            phi = next;
            break;
        }
        phi = next;
    }
    return std::clamp(phi, -kMaxLatRadians, kMaxLatRadians);
}

double MercatorScaleFactor(double latRadians) {
    const double phi = std::clamp(latRadians, -kMaxLatRadians, kMaxLatRadians);
    const double s = std::sin(phi);
    return std::sqrt(1.0 - kE * kE * s * s) / std::cos(phi);
}

bool GeoProjection::SetParameters(const TGeoProjectionInit& init) {
    init_ = init;
    bool usable = true;
    if (init_.scale == 0) {
        init_.scale = 1;
        usable = false;
    }
    if (init_.densityX < 1) {
        init_.densityX = 1;
        usable = false;
    }
    if (init_.densityY < 1) init_.densityY = init_.densityX;
    // The scale holds at the centre latitude only. With density 4000 and scale 20000, a projected
    // metre is 0.2 pixels at the equator but about 0.1 at 60 degrees, where the scale factor is
    // about 2.
    const double lat = UnitsToRadians(init_.centreLat);
    cx_ = MercatorX(UnitsToRadians(init_.centreLon));
    cy_ = MercatorY(lat);
    // 1 ground metre at the centre is density / scale pixels; one projected metre
    // there is 1 / k ground metres.
    ppm_ = static_cast<double>(init_.densityX) / (static_cast<double>(init_.scale) * MercatorScaleFactor(lat));
    return usable;
}

QPointF GeoProjection::PositionToLogical(const UnitPoint& p) const {
    double dx = MercatorX(UnitsToRadians(p.lon)) - cx_;
    // With the centre at 179 E, a point at 179 W starts as -358 degrees and becomes +2. One
    // correction is enough, since two longitudes differ by less than a full turn.
    if (dx > kWorldWidth / 2.0) dx -= kWorldWidth;
    if (dx < -kWorldWidth / 2.0) dx += kWorldWidth;
    const double dy = MercatorY(UnitsToRadians(p.lat)) - cy_;
    return {dx * ppm_, dy * ppm_};
}

UnitPoint GeoProjection::LogicalToPosition(const QPointF& logical) const {
    const double x = cx_ + logical.x() / ppm_;
    const double y = cy_ + logical.y() / ppm_;
    return UnitPoint{LonRadiansToUnits(x / kWgs84A), LatRadiansToUnits(InverseMercatorY(y))};
}

GeoRect GeoProjection::LogicalRectToGeoRect(const QRectF& logical) const {
    const QRectF r = logical.normalized();
    GeoRect g;
    // Logical y grows upwards: top() is the smaller y, the southern edge.
    g.south = LatRadiansToUnits(InverseMercatorY(cy_ + r.top() / ppm_));
    g.north = LatRadiansToUnits(InverseMercatorY(cy_ + r.bottom() / ppm_));
    const double widthMetres = r.width() / ppm_;
    // Wrapping both edges of so wide a rectangle would leave a meaningless narrow range, so the
    // full range is set directly.
    if (widthMetres >= kWorldWidth) {
        g.west = std::numeric_limits<std::int32_t>::min();
        g.east = std::numeric_limits<std::int32_t>::max();
    } else {
        g.west = LonRadiansToUnits((cx_ + r.left() / ppm_) / kWgs84A);
        g.east = LonRadiansToUnits((cx_ + r.right() / ppm_) / kWgs84A);
    }
    return g;
}

void MapViewport::SetRotation(double degrees) {
    degrees_ = degrees;
    const double r = degrees * kPi / 180.0;
    cos_ = std::cos(r);
    sin_ = std::sin(r);
}

QPointF MapViewport::LogicalToDevice(const QPointF& p) const {
    return {cos_ * p.x() - sin_ * p.y(), sin_ * p.x() + cos_ * p.y()};
}

// The inverse of a rotation is its transpose, so the stored sine only changes sign.
QPointF MapViewport::DeviceToLogical(const QPointF& p) const {
    return {cos_ * p.x() + sin_ * p.y(), -sin_ * p.x() + cos_ * p.y()};
}

QRectF MapViewport::DeviceRectToLogical(const QRectF& device) const {
    // All four corners are needed because a turned rectangle can have its extremes at any of them.
    // At 45 degrees a 100 by 100 square gives a box about 141 on a side.
    const QPointF corners[4] = {DeviceToLogical(device.topLeft()), DeviceToLogical(device.topRight()),
                                DeviceToLogical(device.bottomLeft()), DeviceToLogical(device.bottomRight())};
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF& c : corners) {
        minX = std::min(minX, c.x());
        maxX = std::max(maxX, c.x());
        minY = std::min(minY, c.y());
        maxY = std::max(maxY, c.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

ViewTransform::ViewTransform(const TGeoProjectionInit& init, double rotationDegrees, int width, int height)
    : width_(width), height_(height) {
    projection_.SetParameters(init);
    viewport_.SetRotation(rotationDegrees);
    // window = (w/2 + dx, h/2 - dy), (dx, dy) = R * ppm * (X - cx, Y - cy).
    const double r = rotationDegrees * kPi / 180.0;
    const double cr = std::cos(r), sr = std::sin(r);
    const double k = projection_.PixelsPerMetre();
    const double cx = projection_.CentreX(), cy = projection_.CentreY();
    // The signs of the second row include the flip to y down. The offsets place the projection
    // centre at the middle of the window. These must stay in step with PositionToWindow, or the
    // two paths would draw the same point in different places.
    a_ = k * cr;
    b_ = -k * sr;
    c_ = width_ / 2.0 - a_ * cx - b_ * cy;
    d_ = -k * sr;
    e_ = -k * cr;
    f_ = height_ / 2.0 - d_ * cx - e_ * cy;
}

QPointF ViewTransform::PositionToWindow(const UnitPoint& p) const {
    const QPointF device = viewport_.LogicalToDevice(projection_.PositionToLogical(p));
    return {width_ / 2.0 + device.x(), height_ / 2.0 - device.y()};
}

UnitPoint ViewTransform::WindowToPosition(const QPointF& pixel) const {
    const QPointF device(pixel.x() - width_ / 2.0, height_ / 2.0 - pixel.y());
    return projection_.LogicalToPosition(viewport_.DeviceToLogical(device));
}

QPointF ViewTransform::WindowToMercator(const QPointF& pixel) const {
    // For a transform built from parameters this is -k * k at every rotation; the zero test guards
    // the divisions below and falls back to the centre.
    const double det = a_ * e_ - b_ * d_;
    if (det == 0.0) return {projection_.CentreX(), projection_.CentreY()};
    const double x = pixel.x() - c_, y = pixel.y() - f_;
    return {(e_ * x - b_ * y) / det, (-d_ * x + a_ * y) / det};
}

// Gives one shift for a whole object, judged by its centre, so that its vertices move together and
// a shape across the meridian is not torn apart.
double ViewTransform::WrapShiftFor(double objectCentreX) const {
    const double dx = objectCentreX - projection_.CentreX();
    if (dx > kWorldWidth / 2.0) return -kWorldWidth;
    if (dx < -kWorldWidth / 2.0) return kWorldWidth;
    return 0.0;
}

GeoRect ViewTransform::WindowRectToGeoRect(const QRectF& window) const {
    const QRectF w = window.normalized();
    // Window bottom becomes the smaller device y, so it goes into the first corner. The full
    // window of 800 by 600 gives -400..400 by -300..300.
    const QRectF device(QPointF(w.left() - width_ / 2.0, height_ / 2.0 - w.bottom()),
                        QPointF(w.right() - width_ / 2.0, height_ / 2.0 - w.top()));
    return projection_.LogicalRectToGeoRect(viewport_.DeviceRectToLogical(device));
}

double PixelsPerMetreFromScreen(double diagonalInches, double aspectW, double aspectH, int pixelsX) {
    const double denom = aspectW * aspectW + aspectH * aspectH;
    if (diagonalInches <= 0.0 || denom <= 0.0 || aspectW <= 0.0) return 0.0;
    // Inches per aspect unit. A 24 inch 16:9 screen gives about 1.307, hence a width of 20.9
    // inches or 0.531 m, and 1920 pixels across make about 3614 per metre.
    const double k = std::sqrt(diagonalInches * diagonalInches / denom);
    return pixelsX / (aspectW * k * 0.0254);
}

}  // namespace chartengine
