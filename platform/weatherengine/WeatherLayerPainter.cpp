/*
 * Paints the weather layers over a chart view: colour fills, isolines, alarm zones, arrows, barbs,
 * numbers, highs and lows, and cyclones. DrawWeatherLayer first collects the point symbols and
 * settles which of them fit, then paints fills, lines and symbols in three passes. One Occupied
 * object is shared between these steps, so isoline labels keep clear of the symbols. Values come
 * from the snapshot in base units; ToDisplayUnit converts them for lines and texts, while the
 * colour ramp works on base units. The longer loops poll the stop flag, and a stopped call returns
 * false with the picture unfinished.
 */
#include "platform/weatherengine/WeatherLayerPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>

#include "platform/chartengine/ColourTokens.h"

namespace weatherengine {

namespace {

// Marks a missing value in the sampled arrays. It has to be tested with isnan, since comparing
// with it is false even against itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kFillBlock = 4;              // pixels per fill block
constexpr int kFillLattice = 4;            // blocks between exactly sampled fill blocks
constexpr double kSymbolSpacing = 44.0;    // minimum pixels between point symbols
constexpr double kLabelSpacing = 160.0;    // minimum pixels between labels of one isoline level
constexpr int kIsolineStep = 12;           // pixels between the window samples of an isoline field
constexpr size_t kLabelSegmentStride = 3;  // isoline pieces between label candidates
constexpr double kBarbStaff = 26.0;        // pixels

// Declared ahead because DrawFill uses it, while its definition stands further down.
QRgb RampRgb(std::int32_t kind, double base);

// A null flag means the drawing cannot be stopped. A relaxed load is enough, as the flag is only
// polled and no other data is read on the strength of it.
bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

double InkScale(const WeatherDrawSettings& s) { return LayerDimming(s.chartColours); }

// A layer colour dimmed to the chart's palette; its opacity stays.
QRgb Dim(QRgb c, double ink) {
    // At full brightness the colour passes unchanged. With an ink of 0.5 a red of 200 becomes 100.
    if (ink >= 1.0) return c;
    return qRgba(static_cast<int>(qRed(c) * ink), static_cast<int>(qGreen(c) * ink), static_cast<int>(qBlue(c) * ink),
                 qAlpha(c));
}
QColor Dim(const QColor& c, double ink) { return QColor::fromRgba(Dim(c.rgba(), ink)); }

// Brings a longitude difference into the range from -180 up to but not including 180. From 179 to
// -179 the difference is -358; adding 180 gives -178, the remainder is lifted to 182, and the
// result is 2, the short way east.
double WrapDelta(double d) {
    double r = std::fmod(d + 180.0, 360.0);
    if (r < 0) r += 360.0;
    return r - 180.0;
}

// The main quantity of a kind: what fills, lines and numbers show.
std::int32_t MainQuantity(std::int32_t kind) {
    switch (kind) {
        case kKindPressure:
        case kKindPressureHL:
            return kQtyPressure;
        case kKindTemperature:
        case kKindDewPoint:
        case kKindSeaTemperature:
            return kQtyTemperature;
        case kKindWind:
        case kKindCurrent:
            return kQtySpeed;
        case kKindPrecipitation:
            return kQtyPrecipitation;
        case kKindIce:
            return kQtyIce;
        case kKindSwell:
        case kKindWindWaves:
        case kKindTotalWaves:
            return kQtyWaveHeight;
        case kKindCloudCover:
            return kQtyCloudCover;
        case kKindWaterLevel:
            return kQtySeaLevel;
        default:
            return 0;
    }
}

// Nodes of a grid that fall in or next to the view.
struct NodeWindow {
    std::vector<int> columns;  // in eastward order from the view's west edge
    // A last row below the first means no rows, so loops from j0 to j1 do not run.
    int j0 = 0, j1 = -1;
};

// Finds the nodes by taking the geographic bounds of the window's border. Longitudes are measured
// as differences from the view's centre, so a view across the 180th meridian still gives one
// unbroken range.
NodeWindow VisibleNodes(const GridGeometry& g, const WeatherView& view) {
    NodeWindow w;
    const QSize size = view.Size();
    const auto centre = view.ToGeo(QPointF(size.width() / 2.0, size.height() / 2.0));
    double latMin = 90, latMax = -90, dMin = 0, dMax = 0;
    constexpr int kSamples = 16;
    // Points along all four edges are converted, not just the corners, because on a turned or
    // curved view the extreme latitude can lie in the middle of an edge.
    for (int k = 0; k <= kSamples; ++k) {
        const double fx = size.width() * k / double(kSamples), fy = size.height() * k / double(kSamples);
        for (const QPointF p :
             {QPointF(fx, 0), QPointF(fx, size.height()), QPointF(0, fy), QPointF(size.width(), fy)}) {
            const auto [lat, lon] = view.ToGeo(p);
            latMin = std::min(latMin, lat);
            latMax = std::max(latMax, lat);
            const double d = WrapDelta(lon - centre.second);
            dMin = std::min(dMin, d);
            dMax = std::max(dMax, d);
        }
    }
    // One grid step of padding keeps the nodes just outside the window, which blending needs up to
    // its edge.
    const double latPad = std::fabs(g.latStep) + 1e-9, lonPad = g.lonStep + 1e-9;
    // With a span this wide the wrapped differences no longer bound the view reliably, so all
    // columns are taken.
    const bool allColumns = dMax - dMin > 300.0;
    for (int j = 0; j < g.nj; ++j) {
        const double lat = g.Lat(j);
        if (lat < latMin - latPad || lat > latMax + latPad) continue;
        // True only for the first accepted row, since j1 starts below j0 and is then raised to the
        // row found.
        if (w.j1 < w.j0) w.j0 = j;
        w.j1 = j;
    }
    std::vector<std::pair<double, int>> cols;
    for (int i = 0; i < g.ni; ++i) {
        const double d = WrapDelta(g.Lon(i) - centre.second);
        if (allColumns || (d >= dMin - lonPad && d <= dMax + lonPad)) cols.push_back({d, i});
    }
    // Sorting by the distance from the centre puts the columns in west to east order even across
    // the grid's seam. For a one-degree global grid starting at 0 and a view centred on 0, the
    // order runs 358, 359, 0, 1.
    std::sort(cols.begin(), cols.end());
    for (const auto& c : cols) w.columns.push_back(c.second);
    return w;
}

// Node values of one quantity at a time (canonical order, NaN where missing), for the
// nodes of a window only.
std::vector<double> NodeValues(const WeatherSnapshot& data, const GridGeometry& g, const NodeWindow& w,
                               std::int32_t kind, std::int32_t quantity, double time) {
    // Sized for the whole grid so that callers can index it by j * ni + i. Nodes outside the
    // window stay NaN, the same as missing ones.
    std::vector<double> v(static_cast<size_t>(g.ni) * static_cast<size_t>(g.nj), kNaN);
    for (int j = w.j0; j <= w.j1; ++j) {
        for (int i : w.columns) {
            if (auto x = data.Value(kind, quantity, time, g.Lat(j), g.Lon(i)))
                v[static_cast<size_t>(j) * g.ni + i] = *x;
        }
    }
    return v;
}

std::string FormatNumber(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Isoline interval in display units.
double IsolineInterval(std::int32_t kind, const WeatherDrawSettings& s) {
    // An interval of 0 means the kind has no isolines, and DrawIsolines then returns at once. The
    // other intervals are in the unit shown, so a pressure line falls every 4 hPa or every 3 mmHg.
    switch (kind) {
        case kKindPressure:
            return s.Property(kUnitPressure, 0) == 1 ? 3.0 : 4.0;
        case kKindTemperature:
        case kKindDewPoint:
            return s.Property(kUnitTemperature, 0) == 1 ? 5.0 : 2.0;
        case kKindSeaTemperature:
            return s.Property(kUnitTemperature, 0) == 1 ? 2.0 : 1.0;
        case kKindIce:
            return 10.0;
        case kKindSwell:
        case kKindWindWaves:
        case kKindTotalWaves:
            return s.Property(kUnitWaves, 0) == 1 ? 3.0 : 1.0;
        default:
            return 0.0;
    }
}

// Rectangles already taken by symbols and texts; a new one goes only where it is free.
// Rectangles are filed under the window cells they touch, so a check reads only its
// neighbours (a full HD window holds a thousand arrows).
class Occupied {
public:
    // The output may be null; the rectangles are then still kept for the checks but not reported.
    explicit Occupied(WeatherPlacement* out) : out_(out) {}
    bool Free(const QRectF& r) const {
        bool free = true;
        ForCells(r, [&](long long key) {
            const auto it = cells_.find(key);
            if (it == cells_.end()) return;
            // A rectangle filed under several cells can be tested more than once, which does not
            // change the answer.
            for (const int k : it->second) free = free && !rects_[size_t(k)].intersects(r);
        });
        return free;
    }
    void Take(const QRectF& r, WeatherPlacement::Kind kind) {
        // The cells hold indices, not pointers, because rects_ may move its contents when it
        // grows.
        const int k = static_cast<int>(rects_.size());
        rects_.push_back(r);
        ForCells(r, [&](long long key) { cells_[key].push_back(k); });
        if (out_) out_->items.push_back({kind, r});
    }

private:
    static constexpr double kCell = 64.0;  // pixels
    template <class F>
    static void ForCells(const QRectF& r, F f) {
        // A rectangle reaching from x = 60 to x = 130 touches the cells 0, 1 and 2. Rounding down
        // instead of towards zero keeps the cells left of and above the window apart from cell 0.
        const long long x0 = static_cast<long long>(std::floor(r.left() / kCell));
        const long long x1 = static_cast<long long>(std::floor(r.right() / kCell));
        const long long y0 = static_cast<long long>(std::floor(r.top() / kCell));
        const long long y1 = static_cast<long long>(std::floor(r.bottom() / kCell));
        // Two cells that shared a key would only cause extra checks, because Free compares the
        // real rectangles.
        for (long long y = y0; y <= y1; ++y)
            for (long long x = x0; x <= x1; ++x) f(y * 1000003LL + x);
    }
    std::vector<QRectF> rects_;
    std::unordered_map<long long, std::vector<int>> cells_;
    WeatherPlacement* out_;
};

// Positions (degrees) of the window points origin + (x, y) * pitch, columns by rows. A
// view's inverse projection is the costly part of a pass; on a north-up view one pixel
// per column and per row is converted, elsewhere every point.
class GeoLattice {
public:
    GeoLattice(const WeatherView& view, double origin, double pitch, int columns, int rows)
        : columns_(columns), aligned_(view.AxisAligned()) {
        // Nothing is stored for an empty lattice, so At must not be called on it.
        if (columns <= 0 || rows <= 0) return;
        if (aligned_) {
            lats_.resize(size_t(rows));
            lons_.resize(size_t(columns));
            // On a north-up view the latitude depends on the row alone and the longitude on the
            // column alone. A lattice of 100 by 50 points then takes 150 conversions instead of
            // 5000.
            for (int y = 0; y < rows; ++y) lats_[size_t(y)] = view.ToGeo(QPointF(origin, origin + y * pitch)).first;
            for (int x = 0; x < columns; ++x) lons_[size_t(x)] = view.ToGeo(QPointF(origin + x * pitch, origin)).second;
            return;
        }
        points_.reserve(size_t(columns) * size_t(rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                points_.push_back(view.ToGeo(QPointF(origin + x * pitch, origin + y * pitch)));
    }
    // The indices are not checked; they must lie within the columns and rows given to the
    // constructor.
    std::pair<double, double> At(int x, int y) const {
        if (aligned_) return {lats_[size_t(y)], lons_[size_t(x)]};
        return points_[size_t(y) * size_t(columns_) + size_t(x)];
    }

private:
    int columns_;
    bool aligned_;
    std::vector<double> lats_, lons_;
    std::vector<std::pair<double, double>> points_;
};

QFont PixelFont(const QFont& base, int pixels, bool bold = false) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Isolines by marching squares over values sampled on a fine screen lattice, so the
// lines bend smoothly however far apart the grid's nodes are; a label now and then
// where it covers no symbol and no other label.
void DrawIsolines(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                  std::int32_t kind, Occupied& occupied, const std::atomic<bool>* stop) {
    const double interval = IsolineInterval(kind, s);
    const std::int32_t q = MainQuantity(kind);
    const GridGeometry* g = data.Forecast() ? data.Forecast()->GridOf(kind, q) : nullptr;
    // Blending needs at least two nodes each way, and an interval of 0 would be divided by further
    // down.
    if (!g || interval <= 0.0 || g->ni < 2 || g->nj < 2) return;
    const QSize size = view.Size();
    // The two extra samples carry the lattice past the far edge. A window 100 pixels wide gets 10
    // columns, the last at pixel 108, so no strip along the edge is left without lines.
    const int lw = size.width() / kIsolineStep + 2, lh = size.height() / kIsolineStep + 2;
    if (lw < 2 || lh < 2) return;
    // The window's nodes once at the forecast time, then each sample the bilinear blend of
    // the four nodes round it (missing where one of them is).
    const NodeWindow window = VisibleNodes(*g, view);
    std::vector<double> nodes = NodeValues(data, *g, window, kind, q, s.time);
    for (double& x : nodes) {
        // Converted before the lines are traced, so that the levels are round numbers in the unit
        // shown, for example 1012 and 1016 hPa.
        if (!std::isnan(x)) x = ToDisplayUnit(kind, q, x, s);
    }
    const GeoLattice geo(view, 0.0, kIsolineStep, lw, lh);
    std::vector<double> v(static_cast<size_t>(lw) * lh, kNaN);
    for (int y = 0; y < lh; ++y) {
        if (Stopped(stop)) return;
        for (int x = 0; x < lw; ++x) {
            const auto [lat, lon] = geo.At(x, y);
            const auto at = g->Locate(lat, lon);
            // Samples outside the grid stay NaN, and the cells that touch them get no lines.
            if (!at) continue;
            const int i0 = std::clamp(static_cast<int>(std::floor(at->first)), 0, g->ni - 1);
            const int j0 = std::clamp(static_cast<int>(std::floor(at->second)), 0, g->nj - 1);
            int i1 = i0 + 1;
            // East of the last column a global grid goes on with column 0; any other grid repeats
            // its last column.
            if (i1 >= g->ni) i1 = g->global ? 0 : i0;
            const int j1 = std::min(j0 + 1, g->nj - 1);
            const double fi = std::clamp(at->first - i0, 0.0, 1.0), fj = std::clamp(at->second - j0, 0.0, 1.0);
            const double a = nodes[size_t(j0) * g->ni + i0], b = nodes[size_t(j0) * g->ni + i1];
            const double c = nodes[size_t(j1) * g->ni + i0], d = nodes[size_t(j1) * g->ni + i1];
            // One missing node makes the sample NaN even when its weight is 0, because 0 times NaN
            // is still NaN.
            v[size_t(y) * lw + x] = (a * (1 - fi) + b * fi) * (1 - fj) + (c * (1 - fi) + d * fi) * fj;
        }
    }
    const double ink = InkScale(s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Dim(QColor(40, 40, 60), ink), 1.2));
    p.setFont(PixelFont(p.font(), 11));
    const QFontMetricsF metrics(p.font());
    // Keyed by the whole number k and not by the level itself, so the pieces of one line found in
    // different cells meet under exactly the same key.
    std::map<long long, std::vector<QLineF>> lines;
    for (int y = 0; y + 1 < lh; ++y) {
        if (Stopped(stop)) break;
        for (int x = 0; x + 1 < lw; ++x) {
            // The corners run round the cell from the top left by way of the top right, so that
            // each neighbouring pair in the array is an edge. The points in corner below must keep
            // the same order.
            const double val[4] = {v[size_t(y) * lw + x], v[size_t(y) * lw + x + 1], v[size_t(y + 1) * lw + x + 1],
                                   v[size_t(y + 1) * lw + x]};
            if (std::isnan(val[0]) || std::isnan(val[1]) || std::isnan(val[2]) || std::isnan(val[3])) continue;
            const QPointF corner[4] = {QPointF(x, y) * kIsolineStep, QPointF(x + 1, y) * kIsolineStep,
                                       QPointF(x + 1, y + 1) * kIsolineStep, QPointF(x, y + 1) * kIsolineStep};
            const double lo = std::min({val[0], val[1], val[2], val[3]});
            const double hi = std::max({val[0], val[1], val[2], val[3]});
            // Visits the multiples of the interval within the cell's range. With values from
            // 1010.5 to 1017 and an interval of 4, k starts at 253, which gives 1012, then 1016,
            // and stops before 1020.
            for (long long k = static_cast<long long>(std::ceil(lo / interval)); k * interval <= hi; ++k) {
                const double level = k * interval;
                QPointF cuts[4];
                int n = 0;
                for (int e = 0; e < 4; ++e) {
                    const int a = e, b = (e + 1) % 4;
                    // A corner exactly on the level counts as above it. Going round the cell the
                    // side changes an even number of times, so there are 0, 2 or 4 cuts, and the
                    // division below always has two different values.
                    if ((val[a] < level) == (val[b] < level)) continue;
                    // Linear position of the level along the edge: 1012 between corners of 1010
                    // and 1014 gives 0.5, the middle.
                    const double t = (level - val[a]) / (val[b] - val[a]);
                    cuts[n++] = corner[a] + (corner[b] - corner[a]) * t;
                }
                // Cuts are joined in pairs as they were found. In a saddle cell with four cuts
                // this makes two separate pieces.
                for (int m = 0; m + 1 < n; m += 2) lines[k].emplace_back(cuts[m], cuts[m + 1]);
            }
        }
    }
    // One path for all levels: the painter strokes it in one go rather than a stroke per
    // piece, which cost more than the whole field.
    QPainterPath path;
    for (const auto& [k, segments] : lines) {
        for (const QLineF& l : segments) {
            path.moveTo(l.p1());
            path.lineTo(l.p2());
        }
    }
    p.strokePath(path, p.pen());

    // Labels on every line, kept a spacing apart along one level, inside the window.
    const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(4, 4, -4, -4);
    for (const auto& [k, segments] : lines) {
        if (Stopped(stop)) break;
        const QString text = QString::fromStdString(FormatNumber(k * interval, interval < 1 ? 1 : 0));
        const double w = metrics.horizontalAdvance(text) + 6, h = metrics.height() + 2;
        std::vector<QPointF> placed;
        // The pieces are in the order the cells were scanned, not along the line, so the index
        // gives no distance; the spacing is checked separately below.
        for (size_t i = 0; i < segments.size(); i += kLabelSegmentStride) {
            const QPointF mid = segments[i].center();
            const QRectF box(mid.x() - w / 2, mid.y() - h / 2, w, h);
            // The whole box has to lie in the window and be free of the symbols placed earlier and
            // of labels already drawn.
            if (!inside.contains(box) || !occupied.Free(box)) continue;
            // Compared only with labels of the same level. Labels of different levels may stand
            // closer, as long as their boxes do not overlap.
            const bool far = std::all_of(placed.begin(), placed.end(), [&](const QPointF& o) {
                return std::hypot(o.x() - mid.x(), o.y() - mid.y()) > kLabelSpacing;
            });
            if (!far) continue;
            placed.push_back(mid);
            // Registered at once, so the labels tried after this one keep clear of it.
            occupied.Take(box, WeatherPlacement::kLabel);
            p.fillRect(box, Dim(QColor(255, 255, 255, 190), ink));
            p.drawText(box, Qt::AlignCenter, text);
        }
    }
    p.restore();
}

// Computes one colour per block of 4 by 4 pixels into a small image and lets the painter enlarge
// it smoothly. This needs a sixteenth of the colours that a pixel by pixel fill would.
void DrawFill(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
              std::int32_t kind, const std::atomic<bool>* stop) {
    const QSize size = view.Size();
    // Rounded up so that a part block at the right or bottom edge is covered as well.
    const int bw = (size.width() + kFillBlock - 1) / kFillBlock, bh = (size.height() + kFillBlock - 1) / kFillBlock;
    if (bw <= 0 || bh <= 0) return;
    const std::int32_t q = MainQuantity(kind);
    const double ink = InkScale(s);
    // The exact value at a block's centre, used where the lattice cannot be blended.
    auto sample = [&](int x, int y) {
        const auto [lat, lon] = view.ToGeo(QPointF((x + 0.5) * kFillBlock, (y + 0.5) * kFillBlock));
        const auto v = data.Value(kind, q, s.time, lat, lon);
        return v ? *v : kNaN;
    };
    // Exact values on a lattice of every kFillLattice-th block; the blocks between take
    // the lattice's bilinear blend. A lattice cell with a missing corner (the grid's
    // edge, a bitmap hole) is sampled block by block, so edges stay where they are.
    const int lw = (bw - 1) / kFillLattice + 2, lh = (bh - 1) / kFillLattice + 2;
    // Starts half a block in, so that each lattice point falls on the centre of a block, the same
    // place sample reads.
    const GeoLattice geo(view, 0.5 * kFillBlock, kFillLattice * kFillBlock, lw, lh);
    std::vector<double> lattice(static_cast<size_t>(lw) * lh);
    for (int ly = 0; ly < lh; ++ly) {
        if (Stopped(stop)) return;
        for (int lx = 0; lx < lw; ++lx) {
            const auto [lat, lon] = geo.At(lx, ly);
            const auto v = data.Value(kind, q, s.time, lat, lon);
            lattice[size_t(ly) * lw + lx] = v ? *v : kNaN;
        }
    }
    QImage img(bw, bh, QImage::Format_ARGB32_Premultiplied);
    // Blocks without a value are skipped below and must stay clear, and a new QImage has undefined
    // contents.
    img.fill(Qt::transparent);
    for (int y = 0; y < bh; ++y) {
        if (Stopped(stop)) return;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const int ly = y / kFillLattice;
        // Block row 6 lies in lattice row 1, halfway to row 2, so fy is 0.5.
        const double fy = double(y - ly * kFillLattice) / kFillLattice;
        const double* top = &lattice[size_t(ly) * lw];
        const double* bottom = top + lw;
        for (int x = 0; x < bw; ++x) {
            const int lx = x / kFillLattice;
            const double fx = double(x - lx * kFillLattice) / kFillLattice;
            const double a = top[lx], b = top[lx + 1], c = bottom[lx], d = bottom[lx + 1];
            double v;
            // A block on a lattice point takes its exact value, even if the neighbouring points
            // are missing.
            if (fx == 0.0 && fy == 0.0)
                v = a;
            else if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))
                v = sample(x, y);
            else
                v = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
            // The image format holds premultiplied colours, while Dim and RampRgb give plain ones.
            if (!std::isnan(v)) line[x] = qPremultiply(Dim(RampRgb(kind, v), ink));
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Drawn at full block size, up to 3 pixels past the window, so that blocks keep their scale
    // and their position over the chart.
    p.drawImage(QRectF(0, 0, bw * kFillBlock, bh * kFillBlock), img);
    p.restore();
}

// The alarm zone: every cell of the zone grid whose node satisfies the expression.
void DrawAlarmZone(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                   bool fill, const std::atomic<bool>* stop) {
    ConditionsInterpreter expression;
    // An expression that cannot be parsed, or an empty one, draws nothing.
    if (FAILED(expression.SetExpression(s.expression)) || expression.Empty()) return;
    const GridGeometry* g = data.ZoneGrid(expression);
    if (!g) return;
    const NodeWindow w = VisibleNodes(*g, view);
    // The chart palette's danger highlight, in which the overlay draws its other alarms, so
    // the zone follows the palette in use; without a palette the engine's own red.
    QColor zone(200, 0, 0);
    // The size is checked first, since a palette may be empty or too short to hold the entry. The
    // colour is used without dimming, because it already belongs to the chart's palette.
    if (s.chartColours.size() > chartengine::DNGHL) zone = QColor::fromRgb(s.chartColours[chartengine::DNGHL]);
    p.save();
    // With antialiasing, the shared edges of neighbouring translucent cells would show as thin
    // seams in the fill.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (fill) {
        QColor veil = zone;
        veil.setAlpha(110);
        p.setPen(Qt::NoPen);
        p.setBrush(veil);
    } else {
        p.setPen(QPen(zone, 1.5));
        p.setBrush(Qt::NoBrush);
    }
    const double hl = std::fabs(g->latStep) / 2.0, hn = g->lonStep / 2.0;
    // A node's cell reaches half a step to each side, but no further than the grid's outer
    // nodes: beyond them the forecast has no value (a global grid's columns go round).
    const double gridSouth = std::max(-90.0, std::min(g->Lat(0), g->Lat(g->nj - 1)));
    const double gridNorth = std::min(90.0, std::max(g->Lat(0), g->Lat(g->nj - 1)));
    for (int i : w.columns) {
        if (Stopped(stop)) break;
        for (int j = w.j0; j <= w.j1; ++j) {
            if (!data.NodeInZone(expression, *g, i, j, s.time)) continue;
            const double lat = g->Lat(j), lon = g->Lon(i);
            // For a grid whose southern row is at 50 degrees with a step of 0.5, the cells of that
            // row reach from 50 to 50.25 and not down to 49.75.
            const double south = std::max(gridSouth, lat - hl), north = std::min(gridNorth, lat + hl);
            const double west = g->global ? lon - hn : std::max(g->Lon(0), lon - hn);
            const double east = g->global ? lon + hn : std::min(g->Lon(g->ni - 1), lon + hn);
            const QPointF a = view.ToWindow(south, west), b = view.ToWindow(north, east);
            // Window coordinates grow downwards, so the northern corner comes out above the
            // southern one and the rectangle has to be normalized.
            p.drawRect(QRectF(a, b).normalized());
        }
    }
    p.restore();
}

// The direction is in degrees clockwise from north, and the arrow is centred on the point. Window
// y grows downwards, hence the minus before the cosine: 90 degrees gives (1, 0), pointing right.
void DrawArrow(QPainter& p, const QPointF& at, double directionTo, double length) {
    const double r = directionTo * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    const QPointF tail = at - d * (length / 2), head = at + d * (length / 2);
    p.drawLine(tail, head);
    const QPointF side(-d.y(), d.x());
    QPolygonF tip;
    // The tip is 6 pixels long and reaches 3 to each side. The margin in ArrowRect has to cover
    // that width.
    tip << head << head - d * 6 + side * 3 << head - d * 6 - side * 3;
    p.drawPolygon(tip);
}

// A wind barb: the staff points into the wind; pennants 50 kn, barbs 10 kn, half 5 kn.
void DrawBarb(QPainter& p, const QPointF& at, double directionTo, double knots) {
    // The direction given is where the wind goes, so half a turn makes the staff point to where it
    // comes from.
    const double r = (directionTo + 180.0) * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    const QPointF side(-d.y(), d.x());
    const double staff = kBarbStaff;
    // Below 2.5 knots the speed would round to 0 and leave a bare staff, so a circle stands for
    // calm.
    if (knots < 2.5) {
        p.drawEllipse(at, 4, 4);
        return;
    }
    const QPointF end = at + d * staff;
    p.drawLine(at, end);
    // Rounded to the nearest 5 knots: 67 becomes 65 and is drawn as one pennant, one full barb and
    // one half barb.
    int rest = static_cast<int>(std::lround(knots / 5.0)) * 5;
    // Marks start at the far end of the staff and move towards the point, by 7 pixels after a
    // pennant, which is 6 wide, and by 4 after a barb.
    double pos = staff;
    while (rest >= 50) {
        QPolygonF flag;
        flag << at + d * pos << at + d * (pos - 6) << at + d * pos + side * 10;
        // The brush stays changed afterwards; DrawSymbols sets it again for the next symbol.
        p.setBrush(p.pen().color());
        p.drawPolygon(flag);
        pos -= 7;
        rest -= 50;
    }
    while (rest >= 10) {
        p.drawLine(at + d * pos, at + d * pos + side * 10 + d * 3);
        pos -= 4;
        rest -= 10;
    }
    // At this point rest is either 0 or 5.
    if (rest >= 5) p.drawLine(at + d * pos, at + d * pos + side * 5 + d * 1.5);
}

// Arrows are the default where the style is not set. Kinds that are not listed, wind waves among
// them, are shown as numbers.
bool UsesArrows(std::int32_t kind, const WeatherDrawSettings& s) {
    switch (kind) {
        case kKindWind:
            return s.Property(kStyleWind, 1) != 0;
        case kKindCurrent:
            return s.Property(kStyleCurrent, 1) != 0;
        case kKindSwell:
            return s.Property(kStyleSwell, 1) != 0;
        case kKindTotalWaves:
            return s.Property(kStyleWaves, 1) != 0;
        default:
            return false;
    }
}

// One point symbol the layer draws: where, what, and the rectangle it covers.
struct Symbol {
    // The shape decides which of the fields below are in use: highs, lows and numbers carry text,
    // arrows and barbs a direction and a size.
    enum Shape { kHigh, kLow, kArrow, kBarb, kNumber } shape = kNumber;
    QPointF at;
    double direction = 0.0;  // degrees the arrow points to
    double size = 0.0;       // arrow length in pixels, or barb knots
    QString text;            // the number, or the pressure under H and L
    QRectF rect;
};

// The start values lie far outside any window, so the first point replaces all four. The list must
// not be empty.
QRectF Bounds(std::initializer_list<QPointF> points, double margin) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF& q : points) {
        x0 = std::min(x0, q.x());
        y0 = std::min(y0, q.y());
        x1 = std::max(x1, q.x());
        y1 = std::max(y1, q.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1)).adjusted(-margin, -margin, margin, margin);
}

// Uses the same geometry as DrawArrow, so a change to the arrow's shape there has to be followed
// here. The margin of 3.5 covers the tip's half width of 3 and part of the pen.
QRectF ArrowRect(const QPointF& at, double directionTo, double length) {
    const double r = directionTo * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    return Bounds({at - d * (length / 2), at + d * (length / 2)}, 3.5);
}

// Follows DrawBarb: the same calm limit, half turn and staff length. If these differ, the space
// reserved no longer fits what is drawn.
QRectF BarbRect(const QPointF& at, double directionTo, double knots) {
    if (knots < 2.5) return QRectF(at.x() - 5, at.y() - 5, 10, 10);
    const double r = (directionTo + 180.0) * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    const QPointF side(-d.y(), d.x());
    // The fixed side reach of 10 pixels allows for the longest marks, whatever the speed.
    const QPointF end = at + d * kBarbStaff;
    return Bounds({at, end, end + side * 10 + d * 3, at + d * (kBarbStaff - 14) + side * 10}, 1.5);
}

// The pressure highs and lows of the window's nodes: higher (lower) than every node
// within kReach nodes.
void CollectHighsAndLows(const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                         const QFont& base, std::vector<Symbol>* out) {
    const GridGeometry* g = data.Forecast() ? data.Forecast()->GridOf(kKindPressure, kQtyPressure) : nullptr;
    if (!g) return;
    const NodeWindow w = VisibleNodes(*g, view);
    if (w.columns.empty() || w.j1 < w.j0) return;
    const std::vector<double> v = NodeValues(data, *g, w, kKindPressure, kQtyPressure, s.time);
    // Symbols whose point lies up to 20 pixels outside the window are kept, since part of them can
    // still show.
    const QRectF bounds = QRectF(QPointF(0, 0), view.Size()).adjusted(-20, -20, 20, 20);
    const QFontMetricsF big(PixelFont(base, 20, true)), small(PixelFont(base, 11));
    constexpr int kReach = 3;
    // Beyond the grid's edge counts as nothing to compare; a missing node inside it
    // rules a candidate out. Border nodes are no candidates.
    constexpr double kOutside = std::numeric_limits<double>::infinity();
    auto at = [&](int i, int j) {
        // There are no rows beyond the poles to continue with, so only the columns go round.
        if (j < 0 || j >= g->nj) return kOutside;
        if (i < 0 || i >= g->ni) {
            if (!g->global) return kOutside;
            // The second remainder brings a negative column into range: column -2 of 360 becomes
            // 358.
            i = (i % g->ni + g->ni) % g->ni;
        }
        return v[size_t(j) * g->ni + i];
    };
    for (int i : w.columns) {
        for (int j = w.j0; j <= w.j1; ++j) {
            const double x = at(i, j);
            if (std::isnan(x) || j == 0 || j == g->nj - 1 || (!g->global && (i == 0 || i == g->ni - 1))) continue;
            bool high = true, low = true;
            // The break below leaves only the inner loop. Both flags are false by then, which ends
            // this loop too.
            for (int di = -kReach; di <= kReach && (high || low); ++di) {
                for (int dj = -kReach; dj <= kReach; ++dj) {
                    if (!di && !dj) continue;
                    const double y = at(i + di, j + dj);
                    if (y == kOutside) continue;
                    if (std::isnan(y)) {
                        high = low = false;
                        break;
                    }
                    // Strict comparisons mean that a flat area of equal pressure gives neither a
                    // high nor a low.
                    high = high && x > y;
                    low = low && x < y;
                }
            }
            if (!high && !low) continue;
            Symbol sym;
            sym.shape = high ? Symbol::kHigh : Symbol::kLow;
            sym.at = view.ToWindow(g->Lat(j), g->Lon(i));
            if (!bounds.contains(sym.at)) continue;
            sym.text = QString::fromStdString(FormatNumber(ToDisplayUnit(kKindPressure, kQtyPressure, x, s), 0));
            const double letter = big.horizontalAdvance(high ? QStringLiteral("H") : QStringLiteral("L"));
            const double width = std::max(letter, small.horizontalAdvance(sym.text)) + 4;
            // The letter stands above the point and the pressure below it. DrawSymbol splits this
            // rectangle at the same letter height.
            sym.rect =
                QRectF(sym.at.x() - width / 2, sym.at.y() - big.height(), width, big.height() + small.height() + 2);
            out->push_back(sym);
        }
    }
}

// Arrows, barbs or numbers of a kind: at the grid's nodes, thinned to keep them apart,
// or, where the nodes lie further apart than that, on a window lattice with values
// interpolated between the nodes.
void CollectPointSymbols(const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                         std::int32_t kind, const QFont& base, std::vector<Symbol>* out,
                         const std::atomic<bool>* stop) {
    const std::int32_t q = MainQuantity(kind);
    const GridGeometry* g = data.Forecast() ? data.Forecast()->GridOf(kind, q) : nullptr;
    if (!g) return;
    const NodeWindow w = VisibleNodes(*g, view);
    if (w.columns.empty() || w.j1 < w.j0) return;
    // The middle node of the window stands for all of them in measuring how many pixels lie
    // between neighbouring nodes.
    const int jm = (w.j0 + w.j1) / 2, im = w.columns[w.columns.size() / 2];
    const QPointF a = view.ToWindow(g->Lat(jm), g->Lon(im));
    const QPointF east = view.ToWindow(g->Lat(jm), g->Lon(im) + g->lonStep);
    const QPointF north = view.ToWindow(g->Lat(jm) + g->latStep, g->Lon(im));
    const double dx = std::hypot(east.x() - a.x(), east.y() - a.y());
    const double dy = std::hypot(north.x() - a.x(), north.y() - a.y());
    const QRectF bounds = QRectF(QPointF(0, 0), view.Size()).adjusted(-20, -20, 20, 20);
    const bool arrows = UsesArrows(kind, s);
    const bool directional = kind == kKindWind || kind == kKindCurrent || kind == kKindSwell ||
                             kind == kKindWindWaves || kind == kKindTotalWaves;
    // Wind and current keep their direction under another quantity than the wave kinds.
    const std::int32_t dirQty = (kind == kKindWind || kind == kKindCurrent) ? kQtyDirection : kQtyWaveDirection;
    const QFontMetricsF metrics(PixelFont(base, 11));

    // Builds the symbol for one position. Nothing is added when the point is too far outside the
    // window, or when the value, or a direction that is needed, is missing.
    auto add = [&](const QPointF& pt, double lat, double lon) {
        if (!bounds.contains(pt)) return;
        const auto v = data.Value(kind, q, s.time, lat, lon);
        if (!v) return;
        Symbol sym;
        sym.at = pt;
        if (directional && arrows) {
            const auto dir = data.Value(kind, dirQty, s.time, lat, lon);
            if (!dir) return;
            sym.direction = *dir;
            // Barbs count in knots, so they are used only when knots are the chosen wind unit.
            // With any other unit, or none set, the wind gets arrows.
            if (kind == kKindWind && s.Property(kUnitWind, 2) == 0) {
                sym.shape = Symbol::kBarb;
                sym.size = *v / kKnot;
                sym.rect = BarbRect(pt, sym.direction, sym.size);
            } else {
                sym.shape = Symbol::kArrow;
                // The length follows the base value and not the unit shown: 10 gives 27 pixels,
                // and from about 18.7 upwards it stays at 40.
                sym.size = std::clamp(12.0 + *v * 1.5, 12.0, 40.0);
                sym.rect = ArrowRect(pt, sym.direction, sym.size);
            }
        } else {
            const double shown = ToDisplayUnit(kind, q, *v, s);
            sym.shape = Symbol::kNumber;
            // One decimal below 10 and none above, so 9.4 stays as it is and 12.3 is shown as 12.
            sym.text = QString::fromStdString(FormatNumber(shown, std::fabs(shown) < 10 ? 1 : 0));
            const double width = metrics.horizontalAdvance(sym.text) + 4, height = metrics.height();
            sym.rect = QRectF(pt.x() - width / 2, pt.y() - height / 2, width, height);
        }
        out->push_back(sym);
    };

    // Both spacings must be wider than the symbol spacing. If the nodes are close in one direction
    // only, they are used and thinned below.
    if (std::min(dx, dy) > kSymbolSpacing) {
        const QSize size = view.Size();
        // Points start 22 pixels in and follow every 44. A window 800 pixels wide gets 18 columns,
        // the last at pixel 770.
        const int columns = static_cast<int>(std::ceil((size.width() - kSymbolSpacing / 2) / kSymbolSpacing));
        const int rows = static_cast<int>(std::ceil((size.height() - kSymbolSpacing / 2) / kSymbolSpacing));
        const GeoLattice geo(view, kSymbolSpacing / 2, kSymbolSpacing, columns, rows);
        for (int y = 0; y < rows; ++y) {
            if (Stopped(stop)) return;
            for (int x = 0; x < columns; ++x) {
                const auto [lat, lon] = geo.At(x, y);
                add(QPointF(kSymbolSpacing / 2 + x * kSymbolSpacing, kSymbolSpacing / 2 + y * kSymbolSpacing), lat,
                    lon);
            }
        }
        return;
    }
    // With nodes 10 pixels apart, every fifth is used, which leaves 50 pixels between symbols. The
    // small lower bound avoids a division by zero when two nodes fall on the same pixel.
    const int si = std::max(1, static_cast<int>(std::ceil(kSymbolSpacing / std::max(dx, 1e-6))));
    const int sj = std::max(1, static_cast<int>(std::ceil(kSymbolSpacing / std::max(dy, 1e-6))));
    // Steps through the ordered column list and not the column numbers, so the spacing also holds
    // across the grid's seam.
    for (size_t ci = 0; ci < w.columns.size(); ci += static_cast<size_t>(si)) {
        if (Stopped(stop)) return;
        const int i = w.columns[ci];
        for (int j = w.j0; j <= w.j1; j += sj) add(view.ToWindow(g->Lat(j), g->Lon(i)), g->Lat(j), g->Lon(i));
    }
}

// Draws with the pen, brush and font that DrawSymbols has set. Only highs and lows change the pen
// and font, and they put the font back.
void DrawSymbol(QPainter& p, const Symbol& sym, double ink) {
    switch (sym.shape) {
        case Symbol::kHigh:
        case Symbol::kLow: {
            const bool high = sym.shape == Symbol::kHigh;
            p.setPen(Dim(high ? QColor(0, 0, 180) : QColor(180, 0, 0), ink));
            const QFont small = p.font();
            const QFont big = PixelFont(small, 20, true);
            // Has to be the same font as in CollectHighsAndLows, whose rectangle allows for
            // exactly this height above the pressure text.
            const double letter = QFontMetricsF(big).height();
            p.setFont(big);
            p.drawText(QRectF(sym.rect.left(), sym.rect.top(), sym.rect.width(), letter), Qt::AlignCenter,
                       high ? QStringLiteral("H") : QStringLiteral("L"));
            p.setFont(small);
            p.drawText(QRectF(sym.rect.left(), sym.rect.top() + letter, sym.rect.width(), sym.rect.height() - letter),
                       Qt::AlignCenter, sym.text);
            break;
        }
        case Symbol::kArrow:
            DrawArrow(p, sym.at, sym.direction, sym.size);
            break;
        case Symbol::kBarb:
            DrawBarb(p, sym.at, sym.direction, sym.size);
            break;
        case Symbol::kNumber:
            p.drawText(sym.rect, Qt::AlignCenter, sym.text);
            break;
    }
}

void DrawSymbols(QPainter& p, const std::vector<Symbol>& symbols, const WeatherDrawSettings& s) {
    const double ink = InkScale(s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(PixelFont(p.font(), 11));
    for (const Symbol& sym : symbols) {
        // Set again for each symbol, because highs, lows and pennants leave another pen or brush
        // behind.
        p.setPen(QPen(Dim(QColor(20, 20, 20), ink), 1.3));
        p.setBrush(Dim(QColor(20, 20, 20), ink));
        DrawSymbol(p, sym, ink);
    }
    p.restore();
}

// Draws either the whole track of each storm or only its position at the chosen time.
// DrawWeatherLayer calls it for these in different passes.
void DrawCyclones(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                  bool track) {
    const CycloneSet* set = data.Cyclones();
    if (!set) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const double ink = InkScale(s);
    const QColor trackColour = Dim(QColor(150, 0, 150), ink);
    for (const auto& storm : set->Storms()) {
        if (track) {
            p.setPen(QPen(trackColour, 2));
            for (size_t k = 0; k + 1 < storm.points.size(); ++k) {
                const auto& a = storm.points[k];
                const auto& b = storm.points[k + 1];
                // Short way round across the 180th meridian.
                const double bLon = a.longitude + WrapDelta(b.longitude - a.longitude);
                // The style of a piece depends on the point where it ends, so it is dashed when
                // the later point has observation 2.
                if (b.observation == 2)
                    p.setPen(QPen(trackColour, 2, Qt::DashLine));
                else
                    p.setPen(QPen(trackColour, 2));
                p.drawLine(view.ToWindow(a.latitude, a.longitude), view.ToWindow(b.latitude, bLon));
            }
            for (const auto& pt : storm.points) p.drawEllipse(view.ToWindow(pt.latitude, pt.longitude), 2.5, 2.5);
            continue;
        }
        // The settings hold local time and the cyclone points do not, so the offset is taken off.
        // A storm with no position at that time is left out.
        const auto pos = CycloneSet::PositionAt(storm, s.time - data.Offset());
        if (!pos) continue;
        const QPointF at = view.ToWindow(pos->latitude, pos->longitude);
        p.setPen(QPen(Dim(QColor(200, 0, 0), ink), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 7, 7);
        QPainterPath hooks;
        // The second arm is the first one turned by half a circle about the centre, with both
        // coordinates negated.
        hooks.moveTo(at + QPointF(0, -7));
        hooks.quadTo(at + QPointF(10, -14), at + QPointF(14, -6));
        hooks.moveTo(at + QPointF(0, 7));
        hooks.quadTo(at + QPointF(-10, 14), at + QPointF(-14, 6));
        p.drawPath(hooks);
        p.setPen(Dim(QColor(120, 0, 0), ink));
        // Chart text is drawn as it stands (drawText does not interpret markup).
        p.drawText(at + QPointF(14, 16), QString::fromStdString(storm.name));
    }
    p.restore();
}

}  // namespace

// Searches without inserting, so a missing entry stays missing and each caller can choose its own
// default.
std::int32_t WeatherDrawSettings::Property(std::int32_t id, std::int32_t fallback) const {
    const auto it = properties.find(id);
    return it == properties.end() ? fallback : it->second;
}

// The label is optional and is written only when a place for it is given. For example, 101325 in
// pressure becomes 1013.25 with the label hPa.
double ToDisplayUnit(std::int32_t kind, std::int32_t quantity, double base, const WeatherDrawSettings& s,
                     std::string* label) {
    auto set = [&](const char* l) {
        if (label) *label = l;
    };
    // Direction and wave period are handled before the kind, since their units do not depend on
    // it. A swell direction would otherwise be converted to feet like a wave height.
    if (quantity == kQtyDirection || quantity == kQtyWaveDirection) {
        set("\xC2\xB0");
        return base;
    }
    if (quantity == kQtyWavePeriod) {
        set("s");
        return base;
    }
    switch (kind) {
        case kKindPressure:
        case kKindPressureHL:
            if (s.Property(kUnitPressure, 0) == 1) {
                set("mmHg");
                return base * 0.00750062;
            }
            set("hPa");
            return base * 0.01;
        case kKindTemperature:
        case kKindDewPoint:
        case kKindSeaTemperature:
            switch (s.Property(kUnitTemperature, 0)) {
                // The label is split into two literals because F and C are hexadecimal digits and
                // would otherwise be read as part of the escape before them.
                case 1:
                    set("\xC2\xB0"
                        "F");
                    // Checked at the freezing point: 273.15 times 1.8 is 491.67, less 459.67 gives
                    // 32.
                    return base * 1.8 - 459.67;
                case 2:
                    set("K");
                    return base;
                default:
                    set("\xC2\xB0"
                        "C");
                    return base - 273.15;
            }
        case kKindWind:
            // Metres per second is both the default and the answer to an unknown setting.
            switch (s.Property(kUnitWind, 2)) {
                case 0:
                    set("kn");
                    return base / kKnot;
                case 1:
                    set("mph");
                    return base / 0.44704;
                default:
                    set("m/s");
                    return base;
            }
        case kKindCurrent:
            // The numbering differs from that of wind: here 2 stands for cm/s, and the default is
            // 1.
            switch (s.Property(kUnitCurrent, 1)) {
                case 0:
                    set("kn");
                    return base / kKnot;
                case 2:
                    set("cm/s");
                    return base * 100.0;
                default:
                    set("m/s");
                    return base;
            }
        case kKindSwell:
        case kKindWindWaves:
        case kKindTotalWaves:
            if (s.Property(kUnitWaves, 0) == 1) {
                set("ft");
                return base / 0.3048;
            }
            set("m");
            return base;
        case kKindWaterLevel:
            if (s.Property(kUnitWaterLevel, 0) == 1) {
                set("ft");
                return base / 0.3048;
            }
            set("m");
            return base;
        case kKindPrecipitation:
            if (s.Property(kUnitPrecipitation, 0) == 1) {
                set("in");
                return base / 25.4;
            }
            set("mm");
            return base;
        case kKindIce:
        case kKindCloudCover:
            set("%");
            return base;
        default:
            set("");
            return base;
    }
}

namespace {

// The ramp as a plain 0xAARRGGBB value: the fill asks it once per block.
QRgb RampRgb(std::int32_t kind, double base) {
    // The limits are in base units, so the colours do not change when the user picks another unit.
    double lo = 0, hi = 1;
    switch (kind) {
        case kKindPressure:
            lo = 97000;
            hi = 104000;
            break;
        case kKindTemperature:
        case kKindDewPoint:
            lo = 233.15;
            hi = 313.15;
            break;
        case kKindSeaTemperature:
            lo = 271.15;
            hi = 305.15;
            break;
        case kKindWind:
            lo = 0;
            hi = 30;
            break;
        case kKindCurrent:
            lo = 0;
            hi = 2;
            break;
        case kKindPrecipitation:
            lo = 0;
            hi = 20;
            break;
        case kKindIce:
        case kKindCloudCover:
            lo = 0;
            hi = 100;
            break;
        case kKindSwell:
        case kKindWindWaves:
        case kKindTotalWaves:
            lo = 0;
            hi = 10;
            break;
        case kKindWaterLevel:
            lo = -2;
            hi = 2;
            break;
        default:
            // A kind without a ramp is fully transparent and so leaves no mark in a fill.
            return qRgba(0, 0, 0, 0);
    }
    // Values beyond the limits take the colour of the nearer end.
    const double t = std::clamp((base - lo) / (hi - lo), 0.0, 1.0);
    if (kind == kKindCloudCover || kind == kKindPrecipitation || kind == kKindIce) {
        // Nothing there stays clear.
        if (base <= lo) return qRgba(0, 0, 0, 0);
    }
    // Blue, cyan, green, yellow, red.
    static constexpr int kStops[5][3] = {{40, 60, 200}, {40, 190, 220}, {60, 190, 60}, {240, 220, 40}, {220, 40, 30}};
    // Five colours make four spans. A wind of 15 gives t = 0.5 and x = 2, which is exactly the
    // third colour, green.
    const double x = t * 4.0;
    // Capped at 3 so that the top value blends fully into the last colour and does not read past
    // the table.
    const int k = std::min(3, static_cast<int>(x));
    const double f = x - k;
    const int* a = kStops[k];
    const int* b = kStops[k + 1];
    // The opacity is fixed and the colour not premultiplied; DrawFill does that after dimming.
    return qRgba(static_cast<int>(a[0] + (b[0] - a[0]) * f), static_cast<int>(a[1] + (b[1] - a[1]) * f),
                 static_cast<int>(a[2] + (b[2] - a[2]) * f), 110);
}

}  // namespace

QColor RampColour(std::int32_t kind, double base) { return QColor::fromRgba(RampRgb(kind, base)); }

// Takes the brightest channel of any palette colour as a share of 255. A palette whose brightest
// channel is 128 gives about 0.5, and without a palette nothing is dimmed.
double LayerDimming(const std::vector<std::uint32_t>& chartColours) {
    if (chartColours.empty()) return 1.0;
    int brightest = 0;
    for (const std::uint32_t c : chartColours) brightest = std::max({brightest, qRed(c), qGreen(c), qBlue(c)});
    return brightest / 255.0;
}

QColor DimmedLayerColour(const QColor& c, double dimming) { return Dim(c, dimming); }

bool DrawWeatherLayer(QPainter& painter, const WeatherView& view, const WeatherSnapshot& data,
                      const WeatherDrawSettings& settings, const std::atomic<bool>* stop, WeatherPlacement* placed) {
    // Emptied before anything can stop the call, so the list holds no items from an earlier
    // drawing.
    if (placed) placed->items.clear();
    Occupied occupied(placed);
    // The point symbols are placed first, highs and lows before arrows and numbers, each
    // only where nothing placed before lies; isoline labels then go where no symbol is.
    // Fills are drawn first, then lines, then symbols, so symbols stay on top.
    std::vector<Symbol> highsAndLows, points;
    for (const auto& layer : settings.layers) {
        // Only point symbols are gathered here. Alarm zones and cyclones are drawn later by their
        // own functions and reserve no space.
        if (layer.id != kDrawSymbols) continue;
        if (layer.kind == kKindPressureHL) {
            CollectHighsAndLows(view, data, settings, painter.font(), &highsAndLows);
        } else if (layer.kind != kKindAlarmZone && layer.kind != kKindCyclone && layer.kind != kKindCycloneTrack) {
            CollectPointSymbols(view, data, settings, layer.kind, painter.font(), &points, stop);
        }
        if (Stopped(stop)) return false;
    }
    std::vector<Symbol> symbols;
    for (const std::vector<Symbol>* group : {&highsAndLows, &points}) {
        const auto kind = group == &highsAndLows ? WeatherPlacement::kHighLow : WeatherPlacement::kArrow;
        for (const Symbol& sym : *group) {
            // Whoever comes first keeps the place. A symbol that overlaps an earlier one is
            // dropped, not moved.
            if (!occupied.Free(sym.rect)) continue;
            occupied.Take(sym.rect, kind);
            symbols.push_back(sym);
        }
    }
    // The layer's id is its drawing mode and picks the pass; within a pass the layers keep the
    // order of the settings.
    for (std::int32_t pass : {kDrawFill, kDrawLines, kDrawSymbols}) {
        for (const auto& layer : settings.layers) {
            if (Stopped(stop)) return false;
            if (layer.id != pass) continue;
            switch (layer.kind) {
                case kKindAlarmZone:
                    // The zone is filled in the first pass and outlined in the last, so its border
                    // lies over the fills and isolines.
                    if (pass != kDrawLines) DrawAlarmZone(painter, view, data, settings, pass == kDrawFill, stop);
                    break;
                case kKindCycloneTrack:
                    if (pass == kDrawLines) DrawCyclones(painter, view, data, settings, true);
                    break;
                case kKindCyclone:
                    if (pass == kDrawSymbols) DrawCyclones(painter, view, data, settings, false);
                    break;
                default:
                    // Highs and lows have no fill. In the lines pass they reach DrawIsolines,
                    // where their interval of 0 ends the call.
                    if (pass == kDrawFill && layer.kind != kKindPressureHL)
                        DrawFill(painter, view, data, settings, layer.kind, stop);
                    else if (pass == kDrawLines)
                        DrawIsolines(painter, view, data, settings, layer.kind, occupied, stop);
                    break;
            }
        }
        // Painted after the other layers of this pass, so the symbols also lie over cyclones and
        // zone outlines.
        if (pass == kDrawSymbols) DrawSymbols(painter, symbols, settings);
    }
    // The drawing functions return nothing when they are stopped, so the flag is read once more to
    // catch a stop during the last of them.
    return !Stopped(stop);
}

}  // namespace weatherengine
