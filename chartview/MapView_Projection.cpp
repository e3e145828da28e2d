// MapView: the view state (centre, scale, rotation), its limits, the screen geometry
// and the conversions between window pixels and positions.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chartdata/MapManager.h"
#include "chartview/MapView.h"

using namespace chartengine;
using geodesy::UnitPoint;

namespace {

// Upper bound for a requested scale. It is well inside the 32-bit range, so the floored value can
// be cast to std::uint32_t.
constexpr double kMaxScale = 500000000.0;

}  // namespace

// Copies just the TGeoProjectionInit part of the view. The rotation lives outside that part, so it
// is read under the same lock to match it.
TGeoProjectionInit MapView::StateSnapshot(double* rotation) const {
    std::lock_guard lock(stateLock_);
    if (rotation) *rotation = rotation_;
    return static_cast<const TGeoProjectionInit&>(*this);
}

// Replaces the projection part only: scaleDouble_, rotation_ and secondScale_ keep their values.
void MapView::StoreState(const TGeoProjectionInit& t) {
    std::lock_guard lock(stateLock_);
    static_cast<TGeoProjectionInit&>(*this) = t;
}

// Hands the view's parameters and rotation to the GUI thread's projection and viewport
// and reads the parameters back (the projection may correct them).
void MapView::SyncCanvasProjection() {
    std::lock_guard lock(stateLock_);
    if (!drawContext_.projection) return;
    GeoProjection& p = drawContext_.projection->Projection();
    p.SetParameters(*this);
    static_cast<TGeoProjectionInit&>(*this) = p.Parameters();
    if (drawContext_.viewport) drawContext_.viewport->Viewport().SetRotation(rotation_);
}

// Normalises the request, leaves early if nothing changes, then stores it, lets UpdateProjection
// clamp it and reports the change. A scale of 0 takes CompilationScaleAt, DBL_MAX takes
// ScaleLevelAt; the other view changers come through here with the values they keep.
int MapView::SetView(double s, std::int32_t lon, std::int32_t lat, double r, std::uint32_t v) {
    // Kept because s is replaced below: the limits on v test what the caller asked for, so DBL_MAX
    // always counts as beyond them.
    const double requested = s;
    if (s == 0.0)
        s = CompilationScaleAt(nullptr, false);
    else if (s == DBL_MAX)
        s = ScaleLevelAt(nullptr, false);
    // NaN is replaced first, since std::clamp would pass it through and casting it to an integer
    // is undefined.
    s = std::clamp(std::isnan(s) ? 1.0 : s, 1.0, kMaxScale);
    const std::uint32_t integerScale = static_cast<std::uint32_t>(std::floor(s));
    const bool centreChanged = lon != centreLon || lat != centreLat;
    // Stores negative angles as their positive equal: -90 becomes 270.
    if (r < 0.0) r += 360.0;
    if (v != 0) v = std::min<std::uint32_t>(v, 500000000u);
    // A requested scale beyond the limit forces v up to it, and v itself never exceeds it. Without
    // dataSet189_, a request of 25000000 with v 50000 ends with v 20000000.
    if (dataSet189_) {
        if (requested > 7200002.0) v = 7200002;
        v = std::min<std::uint32_t>(v, 7200002u);
    } else {
        if (requested > 20000000.0) v = 20000000;
        v = std::min<std::uint32_t>(v, 20000000u);
    }
    // Compares the whole-number scale, so going from 22000 to 22000.7 with the rest equal is no
    // change: no update and no message.
    if (v == secondScale_ && r == rotation_ && !centreChanged && integerScale == scale) return 0;

    BeginUpdate();
    {
        std::lock_guard lock(stateLock_);
        scaleDouble_ = s;
        scale = integerScale;
        rotation_ = r;
        secondScale_ = v;
        centreLon = lon;
        centreLat = lat;
    }
    // Distance and bearing run from the new centre to the own ship. In other views, or with no
    // known ship, the distance becomes 99999.0 and the bearing keeps its last value.
    if (viewId_ == 27 && ownShipKnown_) {
        const geodesy::Inverse inv =
            geodesy::GreatCircleInverse(geodesy::FromUnits({lon, lat}), geodesy::FromUnits(ownShip_));
        ownShipDistance_ = inv.distanceNm;
        ownShipBearing_ = inv.courseDeg;
    } else {
        ownShipDistance_ = 99999.0;
    }
    UpdateProjection(false);
    EndUpdate(false);
    SendViewChanged(static_cast<std::int32_t>(integerScale), lon, lat, static_cast<std::int32_t>(r), v, false);
    return 0;
}

// Any pointer may be null. The values are read under one lock, so they belong to the same view.
int MapView::GetView(double* s, std::int32_t* lon, std::int32_t* lat, double* r, std::uint32_t* v) const {
    std::lock_guard lock(stateLock_);
    if (s) *s = scaleDouble_;
    if (lon) *lon = centreLon;
    if (lat) *lat = centreLat;
    if (r) *r = rotation_;
    if (v) *v = secondScale_;
    return 0;
}

// False also means that the position already is the centre, not just that the view is not ready.
bool MapView::CenterOnPosition(UnitPoint p) {
    if (!Ready()) return false;
    if (p.lon == centreLon && p.lat == centreLat) return false;
    SetView(scaleDouble_, p.lon, p.lat, rotation_, secondScale_);
    return true;
}

// A coordinate of -1 means the mouse position, as PixelToPositionRaw replaces it.
bool MapView::CenterOnPixel(int x, int y) {
    if (!Ready()) return false;
    UnitPoint p;
    if (!PixelToPosition(x, y, &p)) return false;
    return CenterOnPosition(p);
}

// The special scales 0 and DBL_MAX are passed on, so SetView chooses the scale for them.
bool MapView::SetScale(double s, std::uint32_t v) {
    if (!Ready()) return false;
    SetView(s, centreLon, centreLat, rotation_, v);
    return true;
}

double MapView::GetScale() const {
    if (!Ready()) return 0.0;
    std::lock_guard lock(stateLock_);
    return scaleDouble_;
}

// Reads the scale of the GUI projection. With background drawing this trails GetScale until the
// new picture arrives.
double MapView::ShownScale() const {
    if (!Ready()) return 0.0;
    std::lock_guard lock(stateLock_);
    if (!drawContext_.projection) return scaleDouble_;
    return drawContext_.projection->Projection().Parameters().scale;
}

bool MapView::SetRotation(double r) {
    // 360 is refused because SetView only shifts negative angles and would store it beside 0 as a
    // second form of the same rotation.
    if (!Ready() || r < -360.0 || r >= 360.0) return false;
    SetView(scaleDouble_, centreLon, centreLat, r, secondScale_);
    return true;
}

// Writes the state directly instead of through SetView, so the values for which SetView has a
// special meaning are plain numbers here and no message is sent; ApplyInitialValues sends it at
// the end.
void MapView::ApplyInitialView(const TMapViewInitialValues& values) {
    if (!drawContext_.projection) return;
    const double s = std::clamp(values.scale, 1.0, kMaxScale);
    {
        std::lock_guard lock(stateLock_);
        centreLon = values.centreLon;
        centreLat = values.centreLat;
        scaleDouble_ = s;
        scale = static_cast<std::uint32_t>(std::floor(s));
        secondScale_ = values.secondScale;
        value1 = values.projectionValue1;
        value2 = values.projectionValue2;
        rotation_ = values.rotation;
    }
    UpdateProjection(false);
    // Needed in background mode, where UpdateProjection(false) returns before touching the GUI
    // projection.
    SyncCanvasProjection();
}

int MapView::ApplyInitialValues(const TMapViewInitialValues* values) {
    if (!values) return 1;
    // The setters below open update brackets of their own inside this one, so each BeginUpdate
    // needs its matching EndUpdate.
    BeginUpdate();
    ApplyDisplaySettings(values->displaySettings);
    SetPresentationResolution(values->presentationResolution, values->presentationResolution);
    SetScreenGeometry(values->screenDiagonal, values->aspectWidth, values->aspectHeight, values->screenPixelsX,
                      values->screenPixelsY);
    // Comes after the screen geometry because both compute the screen factor from pixels per metre
    // and reference density; this second pass sees both new values. The initial view follows,
    // since ClampView uses the resulting density.
    SetReferenceDensity(values->referenceDensity, values->referenceDensity);
    ApplyInitialView(*values);
    SetParameter(viewparam::kDatabaseBoundaries, values->databaseBoundaries);
    SetParameter(viewparam::kScaleBoundRegions, values->scaleBoundRegions);
    SetParameter(viewparam::kNorthArrow, values->northArrow);
    SetParameter(viewparam::kOverlayOption45, values->parameter45);
    SetParameter(viewparam::kNoDataFillOff, values->parameter76);
    SetParameter(viewparam::kDangerHighlight, values->dangerHighlight);
    SetParameter(viewparam::kSectorAngle, static_cast<std::int32_t>(values->sectorAngle));
    sectorAngle_ = values->sectorAngle;
    SetParameter(viewparam::kShipHeight, values->shipHeight);
    lookAheadSetting_ = values->lookAheadSetting;
    // The drawing thread is signalled only after the settings above are in place.
    if (backgroundDrawing_ && drawer_.ready) drawer_.ready->Set();
    EndUpdate(false);
    SendViewChanged(static_cast<std::int32_t>(values->scale), values->centreLon, values->centreLat,
                    static_cast<std::int32_t>(values->rotation), values->secondScale, false);
    return 0;
}

int MapView::SetScreenFactor(std::int32_t x, std::int32_t y) {
    BeginUpdate();
    {
        std::lock_guard lock(stateLock_);
        densityX = x;
        densityY = y;
    }
    UpdateProjection(false);
    EndUpdate(false);
    return 0;
}

// The new reference is stored even without a projection, but the result is then false and no
// factor is set. Values of 0 or less are refused because the reference is a divisor.
bool MapView::SetReferenceDensity(double x, double y) {
    if (!Ready() || x <= 0.0 || y <= 0.0) return false;
    BeginUpdate();
    referenceX_ = x;
    referenceY_ = y;
    bool done = false;
    if (projection_) {
        // Both axes get the factor computed from x, rounded down: 3780 pixels per metre over a
        // reference of 1000 gives 3.
        const auto f = static_cast<std::int32_t>(std::floor(pixelsPerMetreX_ / referenceX_));
        SetScreenFactor(f, f);
        done = true;
    }
    EndUpdate(false);
    return done;
}

bool MapView::SetScreenGeometry(double d, double a, double b, int px, int py) {
    if (!Ready() || a <= 0.0 || b <= 0.0 || d <= 0.0) return false;
    BeginUpdate();
    // Turns diagonal and aspect ratio into real side lengths in inches. For d 20 and aspect 4:3, k
    // is sqrt(400 / 25) = 4, so the screen is 16 by 12 inches; 1600 pixels across 16 * 0.0254 m
    // give about 3937 per metre.
    const double k = std::sqrt(d * d / (a * a + b * b));
    pixelsPerMetreX_ = px / (a * k * 0.0254);
    pixelsPerMetreY_ = py / (b * k * 0.0254);
    bool done = false;
    if (projection_) {
        const auto f = static_cast<std::int32_t>(std::floor(pixelsPerMetreX_ / referenceX_));
        SetScreenFactor(f, f);
        done = true;
    }
    EndUpdate(false);
    return done;
}

void MapView::SetPresentationResolution(std::int32_t a, std::int32_t b) {
    // Remembered even when the view is not ready; only the call to the manager depends on that.
    presentationResolution_ = a;
    if (Ready()) manager_->SetPresentationResolution(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
}

// Clamps a copy of the state and stores it back. It takes stateLock_ itself, which is why callers
// close their own locked block first.
void MapView::UpdateProjection(bool forced) {
    TGeoProjectionInit t = StateSnapshot(nullptr);
    ClampView(t);
    {
        std::lock_guard lock(stateLock_);
        static_cast<TGeoProjectionInit&>(*this) = t;
        // scaleDouble_ follows the clamped whole number, so a fraction given to SetView does not
        // survive this step.
        scaleDouble_ = t.scale;
    }
    // In background mode the drawing thread brings its own projection up to date and
    // the GUI projection follows each new picture.
    if (backgroundDrawing_ && !forced) return;
    SyncCanvasProjection();
}

// Corrects only the record passed in, using projection2_ for trial calculations. First come the
// plain limits on latitude and scale, then the shift that keeps the view inside the latitude band,
// then the fit for world-wide scales.
void MapView::ClampView(TGeoProjectionInit& t) {
    // The record is packed: std::clamp gets copies of its fields, never references.
    if (latitudeLimit_ != 0) {
        t.centreLat = std::clamp(std::int32_t{t.centreLat}, -std::abs(latitudeLimit_), std::abs(latitudeLimit_));
    }
    // std::clamp needs its lower bound not above the upper one; the inner max keeps that true if
    // maximumScale_ is smaller than minimumScale_.
    t.scale = std::clamp(std::uint32_t{t.scale}, minimumScale_, std::max(minimumScale_, maximumScale_));
    if (!worldClamp_ || !projection2_ || !window_) return;
    const QRect client = window_->ClientRect();
    if (client.width() <= 0 || client.height() <= 0) return;
    QPoint offset;
    const QRect logical = ClientCentreRect(client, &offset);
    const QRectF logicalF(QPointF(logical.left(), logical.top()), QPointF(logical.right(), logical.bottom()));
    GeoProjection& p2 = projection2_->Projection();
    p2.SetParameters(t);
    TGeoProjectionInit w = p2.Parameters();
    const std::int32_t m = kWorldClampLatitude;
    // Moves the centre towards the equator by the overshoot and measures again, because the extent
    // covered changes with latitude. Stops after 64 rounds, and t keeps its centre if none was
    // accepted.
    for (int guard = 0; guard < 64 && std::abs(static_cast<std::int64_t>(w.centreLat)) <= m; ++guard) {
        p2.SetParameters(w);
        w = p2.Parameters();
        const geodesy::GeoRect r = p2.LogicalRectToGeoRect(logicalF.normalized());
        bool accept = false;
        if (w.centreLat >= 0 && r.north > m) {
            w.centreLat -= r.north - m;
            // Once the centre has reached or crossed the equator, further shifting would only push
            // the other edge out, so the result is taken.
            accept = w.centreLat <= 0;
        } else if (r.south < -m) {
            w.centreLat += -r.south - m;
            accept = w.centreLat >= 0;
        } else {
            accept = true;
        }
        if (accept) {
            t.centreLon = w.centreLon;
            t.centreLat = w.centreLat;
            break;
        }
    }
    if (t.scale > 10000000u && t.densityX > 0) {
        const double metres = std::min(client.width(), client.height()) / static_cast<double>(t.densityX);
        const double lat = geodesy::DegreesToRadians(geodesy::UnitsToDegrees(t.centreLat));
        // Tests whether the shorter window side spans more ground than the whole parallel at this
        // latitude. At 60 degrees the cosine is 0.5, so the parallel is half as long as the
        // equator.
        if (t.scale * metres > std::cos(lat) * kEarthCircumference) {
            const double fit = std::trunc(kEarthCircumference / metres);
            t.scale = static_cast<std::uint32_t>(std::min<double>(fit, maximumScale_));
            // The fitted scale was computed for the full circumference, which holds at the equator
            // only.
            t.centreLat = 0;
        }
    }
}

QRect MapView::ClientCentreRect(const QRect& client, QPoint* offset) {
    const int left = client.left(), top = client.top();
    // Computed from the width and height because QRect::right() and bottom() lie one pixel short
    // of the edge. An 800 x 600 client at the origin gives b 400, c 300 and corners (-400, -300)
    // and (400, 300).
    const int right = client.left() + client.width(), bottom = client.top() + client.height();
    const int b = (right - left + 1) / 2;
    const int c = (bottom - top) / 2;
    if (offset) *offset = QPoint(b, c);
    // Corners (left - b, c - bottom) and (right - b, c - top): y grows upwards.
    return QRect(QPoint(left - b, c - bottom), QPoint(right - b, c - top));
}

// S_FALSE means that there is no window and *out was not written. It passes a SUCCEEDED test, so
// compare with S_OK as PixelToPosition does.
HRESULT MapView::PixelToPositionRaw(int x, int y, UnitPoint* out) const {
    if (!out) return E_POINTER;
    std::lock_guard lock(stateLock_);
    if (!drawContext_.projection) return E_NOINTERFACE;
    if (!window_) return S_FALSE;
    // One coordinate of -1 is enough to replace both by the mouse position.
    if (x == -1 || y == -1) {
        const QPoint mouse = window_->CursorPosition();
        x = mouse.x();
        y = mouse.y();
    }
    const QSize size = window_->ClientSize();
    // Moves the origin to the window centre and turns y upwards: in an 800 x 600 window, pixel
    // (500, 200) becomes (100, 100). PositionToPixelRaw uses the same integer halves, so the two
    // conversions match.
    QPointF logical(x - size.width() / 2, size.height() / 2 - y);
    if (drawContext_.viewport) logical = drawContext_.viewport->Viewport().DeviceToLogical(logical);
    *out = drawContext_.projection->Projection().LogicalToPosition(logical);
    return S_OK;
}

HRESULT MapView::PositionToPixelRaw(UnitPoint p, QPoint* out) const {
    if (!out) return E_POINTER;
    std::lock_guard lock(stateLock_);
    if (!drawContext_.projection) return E_NOINTERFACE;
    if (!window_) return S_FALSE;
    // The reverse order of PixelToPositionRaw: project, rotate through the viewport, then shift to
    // the window corner and flip y.
    QPointF device = drawContext_.projection->Projection().PositionToLogical(p);
    if (drawContext_.viewport) device = drawContext_.viewport->Viewport().LogicalToDevice(device);
    const QSize size = window_->ClientSize();
    *out = QPoint(static_cast<int>(std::lround(device.x())) + size.width() / 2,
                  size.height() / 2 - static_cast<int>(std::lround(device.y())));
    return S_OK;
}

bool MapView::PixelToPosition(int x, int y, UnitPoint* p) const { return PixelToPositionRaw(x, y, p) == S_OK; }
bool MapView::PositionToPixel(UnitPoint p, QPoint* pixel) const { return PositionToPixelRaw(p, pixel) == S_OK; }

HRESULT MapView::DegreesToPixel(double lon, double lat, QPoint* pixel) const {
    return PositionToPixelRaw({geodesy::LonToUnits(lon), geodesy::LatToUnits(lat)}, pixel);
}

bool MapView::ScreenRectToGeo(const QRect* client, geodesy::GeoRect* out) const {
    if (!client || !out) return false;
    std::lock_guard lock(stateLock_);
    if (!drawContext_.projection) return false;
    if (!window_) return true;
    if (!drawContext_.viewport) return false;
    const QSize size = window_->ClientSize();
    const double w2 = size.width() / 2, h2 = size.height() / 2;
    // y is flipped, so the lower edge of the client rectangle supplies the smaller value. Top plus
    // height is used because QRect::bottom() is one pixel less.
    const QRectF device(QPointF(client->left() - w2, h2 - (client->top() + client->height())),
                        QPointF(client->left() + client->width() - w2, h2 - client->top()));
    const QRectF logical = drawContext_.viewport->Viewport().DeviceRectToLogical(device);
    *out = drawContext_.projection->Projection().LogicalRectToGeoRect(logical);
    return true;
}

// Returns the window centre that makes p appear in the middle of the part not covered by other
// windows. Without a window, margins or usable projection, p itself is returned.
UnitPoint MapView::VisibleCentre(UnitPoint p) const {
    if (!window_) return p;
    const QMargins m = window_->CoverMargins();
    if (m.isNull()) return p;
    const QSize size = window_->ClientSize();
    // Centre of the uncovered part, in window pixels.
    const int cx = (m.left() + size.width() - m.right()) / 2;
    // With a height of 600 and 100 pixels covered at the bottom, the middle is (0 + 600 - 100) / 2
    // = 250 instead of 300.
    const int cy = (m.top() + size.height() - m.bottom()) / 2;
    UnitPoint centre, shifted;
    if (!PixelToPosition(size.width() / 2, size.height() / 2, &centre) || !PixelToPosition(cx, cy, &shifted)) return p;
    // The position must land in the middle of the uncovered part: move the centre
    // from p by the way from the uncovered middle back to the window centre.
    const geodesy::Inverse inv = geodesy::GreatCircleInverse(geodesy::FromUnits(shifted), geodesy::FromUnits(centre));
    return geodesy::ToUnits(geodesy::GreatCircleDirect(geodesy::FromUnits(p), inv.courseDeg, inv.distanceNm));
}

// Only stores the values; distance and bearing follow at the next SetView that changes the view.
void MapView::SetOwnShip(bool known, UnitPoint position) {
    ownShipKnown_ = known;
    ownShip_ = position;
}

int MapView::VisibleGeoRect(geodesy::GeoRect* out) const {
    if (!out || !window_) return 0;
    const QSize size = window_->ClientSize();
    const QMargins m = window_->CoverMargins();
    const QRect uncovered(m.left(), m.top(), size.width() - m.left() - m.right(), size.height() - m.top() - m.bottom());
    return ScreenRectToGeo(&uncovered, out) ? 1 : 0;
}

// Also false when the visible area cannot be determined, so a caller then treats the position as
// outside.
bool MapView::IsPositionVisible(UnitPoint p) const {
    geodesy::GeoRect r;
    return VisibleGeoRect(&r) && r.Contains(p);
}

// The same conversions as PositionToPixelRaw and VisibleGeoRect, over the copied canvas.
bool MapViewCanvas::PositionToPixel(UnitPoint p, QPoint* pixel) const {
    if (!pixel || !projected || !windowed) return false;
    // Builds its own projection and viewport from the copied values, so it needs neither
    // stateLock_ nor the live window.
    GeoProjection projection;
    projection.SetParameters(parameters);
    MapViewport viewport;
    viewport.SetRotation(rotation);
    const QPointF device = viewport.LogicalToDevice(projection.PositionToLogical(p));
    *pixel = QPoint(static_cast<int>(std::lround(device.x())) + client.width() / 2,
                    client.height() / 2 - static_cast<int>(std::lround(device.y())));
    return true;
}

bool MapViewCanvas::VisibleGeoRect(geodesy::GeoRect* out) const {
    // Unlike PositionToPixel, this also requires rotatable, matching the viewport test in
    // ScreenRectToGeo.
    if (!out || !windowed || !projected || !rotatable) return false;
    const QRect uncovered(covered.left(), covered.top(), client.width() - covered.left() - covered.right(),
                          client.height() - covered.top() - covered.bottom());
    const double w2 = client.width() / 2, h2 = client.height() / 2;
    const QRectF device(QPointF(uncovered.left() - w2, h2 - (uncovered.top() + uncovered.height())),
                        QPointF(uncovered.left() + uncovered.width() - w2, h2 - uncovered.top()));
    MapViewport viewport;
    viewport.SetRotation(rotation);
    GeoProjection projection;
    projection.SetParameters(parameters);
    *out = projection.LogicalRectToGeoRect(viewport.DeviceRectToLogical(device));
    return true;
}
