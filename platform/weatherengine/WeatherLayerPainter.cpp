#include "platform/weatherengine/WeatherLayerPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

namespace weatherengine {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kFillBlock = 4;            // pixels per fill block
constexpr int kFillLattice = 4;          // blocks between exactly sampled fill blocks
constexpr double kSymbolSpacing = 44.0;  // minimum pixels between point symbols
constexpr double kLabelSpacing = 160.0;  // minimum pixels between labels of one isoline level

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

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

std::int32_t ValueKind(std::int32_t kind) { return kind == kKindPressureHL ? kKindPressure : kind; }

// Nodes of a grid that fall in or next to the view.
struct NodeWindow {
    std::vector<int> columns;  // in eastward order from the view's west edge
    int j0 = 0, j1 = -1;
};

NodeWindow VisibleNodes(const GridGeometry& g, const WeatherView& view) {
    NodeWindow w;
    const QSize size = view.Size();
    const auto centre = view.ToGeo(QPointF(size.width() / 2.0, size.height() / 2.0));
    double latMin = 90, latMax = -90, dMin = 0, dMax = 0;
    constexpr int kSamples = 16;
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
    const double latPad = std::fabs(g.latStep) + 1e-9, lonPad = g.lonStep + 1e-9;
    const bool allColumns = dMax - dMin > 300.0;
    for (int j = 0; j < g.nj; ++j) {
        const double lat = g.Lat(j);
        if (lat < latMin - latPad || lat > latMax + latPad) continue;
        if (w.j1 < w.j0) w.j0 = j;
        w.j1 = j;
    }
    std::vector<std::pair<double, int>> cols;
    for (int i = 0; i < g.ni; ++i) {
        const double d = WrapDelta(g.Lon(i) - centre.second);
        if (allColumns || (d >= dMin - lonPad && d <= dMax + lonPad)) cols.push_back({d, i});
    }
    std::sort(cols.begin(), cols.end());
    for (const auto& c : cols) w.columns.push_back(c.second);
    return w;
}

// Node values of one quantity at a time (canonical order, NaN where missing), for the
// nodes of a window only.
std::vector<double> NodeValues(const WeatherSnapshot& data, const GridGeometry& g, const NodeWindow& w,
                               std::int32_t kind, std::int32_t quantity, double time) {
    std::vector<double> v(static_cast<size_t>(g.ni) * static_cast<size_t>(g.nj), kNaN);
    for (int j = w.j0; j <= w.j1; ++j) {
        for (int i : w.columns) {
            if (auto x = data.Value(kind, quantity, time, g.Lat(j), g.Lon(i)))
                v[static_cast<size_t>(j) * g.ni + i] = *x;
        }
    }
    return v;
}

QPointF Window(const WeatherView& view, const QPointF& centreOfView, double lat, double lon) {
    (void)centreOfView;
    return view.ToWindow(lat, lon);
}

std::string FormatNumber(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Isoline interval in display units.
double IsolineInterval(std::int32_t kind, const WeatherDrawSettings& s) {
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

// Marching squares over the window's cells, with a label now and then.
void DrawIsolines(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                  std::int32_t kind, const std::atomic<bool>* stop) {
    const double interval = IsolineInterval(kind, s);
    const std::int32_t q = MainQuantity(kind);
    const GridGeometry* g = data.Forecast() ? data.Forecast()->GridOf(kind, q) : nullptr;
    if (!g || interval <= 0.0 || g->ni < 2 || g->nj < 2) return;
    const NodeWindow w = VisibleNodes(*g, view);
    std::vector<double> v = NodeValues(data, *g, w, kind, q, s.time);
    for (double& x : v) {
        if (!std::isnan(x)) x = ToDisplayUnit(kind, q, x, s);
    }
    p.save();
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    std::map<long long, std::vector<QPointF>> labels;
    const QPointF c;
    for (size_t ci = 0; ci < w.columns.size(); ++ci) {
        if (Stopped(stop)) break;
        const int i = w.columns[ci];
        int i1 = i + 1;
        if (i1 >= g->ni) {
            if (!g->global) continue;
            i1 = 0;
        }
        for (int j = w.j0; j < w.j1; ++j) {
            const double lats[4] = {g->Lat(j), g->Lat(j), g->Lat(j + 1), g->Lat(j + 1)};
            const double lon0 = g->Lon(i), lon1 = lon0 + g->lonStep;
            const double lons[4] = {lon0, lon1, lon1, lon0};
            const double val[4] = {v[size_t(j) * g->ni + i], v[size_t(j) * g->ni + i1], v[size_t(j + 1) * g->ni + i1],
                                   v[size_t(j + 1) * g->ni + i]};
            if (std::isnan(val[0]) || std::isnan(val[1]) || std::isnan(val[2]) || std::isnan(val[3])) continue;
            const double lo = std::min({val[0], val[1], val[2], val[3]});
            const double hi = std::max({val[0], val[1], val[2], val[3]});
            for (long long k = static_cast<long long>(std::ceil(lo / interval)); k * interval <= hi; ++k) {
                const double level = k * interval;
                std::vector<QPointF> cuts;
                for (int e = 0; e < 4; ++e) {
                    const int a = e, b = (e + 1) % 4;
                    if ((val[a] < level) == (val[b] < level)) continue;
                    const double t = (level - val[a]) / (val[b] - val[a]);
                    cuts.push_back(
                        Window(view, c, lats[a] + (lats[b] - lats[a]) * t, lons[a] + (lons[b] - lons[a]) * t));
                }
                for (size_t m = 0; m + 1 < cuts.size(); m += 2) {
                    p.drawLine(cuts[m], cuts[m + 1]);
                    const QPointF mid = (cuts[m] + cuts[m + 1]) / 2.0;
                    auto& placed = labels[k];
                    const bool far = std::all_of(placed.begin(), placed.end(), [&](const QPointF& o) {
                        return std::hypot(o.x() - mid.x(), o.y() - mid.y()) > kLabelSpacing;
                    });
                    if (far && QRectF(QPointF(0, 0), view.Size()).contains(mid)) {
                        placed.push_back(mid);
                        const QString text = QString::fromStdString(FormatNumber(level, interval < 1 ? 1 : 0));
                        const QRectF box(mid.x() - 18, mid.y() - 7, 36, 14);
                        p.fillRect(box, QColor(255, 255, 255, 190));
                        p.drawText(box, Qt::AlignCenter, text);
                    }
                }
            }
        }
    }
    p.restore();
}

void DrawFill(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
              std::int32_t kind, const std::atomic<bool>* stop) {
    const QSize size = view.Size();
    const int bw = (size.width() + kFillBlock - 1) / kFillBlock, bh = (size.height() + kFillBlock - 1) / kFillBlock;
    if (bw <= 0 || bh <= 0) return;
    const std::int32_t q = MainQuantity(kind);
    auto sample = [&](int x, int y) {
        const auto [lat, lon] = view.ToGeo(QPointF((x + 0.5) * kFillBlock, (y + 0.5) * kFillBlock));
        const auto v = data.Value(kind, q, s.time, lat, lon);
        return v ? *v : kNaN;
    };
    // Exact values on a lattice of every kFillLattice-th block; the blocks between take
    // the lattice's bilinear blend. A lattice cell with a missing corner (the grid's
    // edge, a bitmap hole) is sampled block by block, so edges stay where they are.
    const int lw = (bw - 1) / kFillLattice + 2, lh = (bh - 1) / kFillLattice + 2;
    std::vector<double> lattice(static_cast<size_t>(lw) * lh);
    for (int ly = 0; ly < lh; ++ly) {
        if (Stopped(stop)) return;
        for (int lx = 0; lx < lw; ++lx) lattice[size_t(ly) * lw + lx] = sample(lx * kFillLattice, ly * kFillLattice);
    }
    QImage img(bw, bh, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    for (int y = 0; y < bh; ++y) {
        if (Stopped(stop)) return;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const int ly = y / kFillLattice;
        const double fy = double(y - ly * kFillLattice) / kFillLattice;
        const double* top = &lattice[size_t(ly) * lw];
        const double* bottom = top + lw;
        for (int x = 0; x < bw; ++x) {
            const int lx = x / kFillLattice;
            const double fx = double(x - lx * kFillLattice) / kFillLattice;
            const double a = top[lx], b = top[lx + 1], c = bottom[lx], d = bottom[lx + 1];
            double v;
            if (fx == 0.0 && fy == 0.0)
                v = a;
            else if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))
                v = sample(x, y);
            else
                v = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
            if (!std::isnan(v)) line[x] = qPremultiply(RampColour(kind, v).rgba());
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(0, 0, bw * kFillBlock, bh * kFillBlock), img);
    p.restore();
}

// The alarm zone: every cell of the zone grid whose node satisfies the expression.
void DrawAlarmZone(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                   bool fill, const std::atomic<bool>* stop) {
    ConditionsInterpreter expression;
    if (FAILED(expression.SetExpression(s.expression)) || expression.Empty()) return;
    const GridGeometry* g = data.ZoneGrid(expression);
    if (!g) return;
    const NodeWindow w = VisibleNodes(*g, view);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 30, 30, 110));
    } else {
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.setBrush(Qt::NoBrush);
    }
    const double hl = std::fabs(g->latStep) / 2.0, hn = g->lonStep / 2.0;
    for (int i : w.columns) {
        if (Stopped(stop)) break;
        for (int j = w.j0; j <= w.j1; ++j) {
            if (!data.NodeInZone(expression, *g, i, j, s.time)) continue;
            const double lat = g->Lat(j), lon = g->Lon(i);
            const double south = std::max(-90.0, lat - hl), north = std::min(90.0, lat + hl);
            const QPointF a = view.ToWindow(south, lon - hn), b = view.ToWindow(north, lon + hn);
            p.drawRect(QRectF(a, b).normalized());
        }
    }
    p.restore();
}

void DrawArrow(QPainter& p, const QPointF& at, double directionTo, double length) {
    const double r = directionTo * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    const QPointF tail = at - d * (length / 2), head = at + d * (length / 2);
    p.drawLine(tail, head);
    const QPointF side(-d.y(), d.x());
    QPolygonF tip;
    tip << head << head - d * 6 + side * 3 << head - d * 6 - side * 3;
    p.drawPolygon(tip);
}

// A wind barb: the staff points into the wind; pennants 50 kn, barbs 10 kn, half 5 kn.
void DrawBarb(QPainter& p, const QPointF& at, double directionTo, double knots) {
    const double r = (directionTo + 180.0) * M_PI / 180.0;
    const QPointF d(std::sin(r), -std::cos(r));
    const QPointF side(-d.y(), d.x());
    const double staff = 26.0;
    if (knots < 2.5) {
        p.drawEllipse(at, 4, 4);
        return;
    }
    const QPointF end = at + d * staff;
    p.drawLine(at, end);
    int rest = static_cast<int>(std::lround(knots / 5.0)) * 5;
    double pos = staff;
    while (rest >= 50) {
        QPolygonF flag;
        flag << at + d * pos << at + d * (pos - 6) << at + d * pos + side * 10;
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
    if (rest >= 5) p.drawLine(at + d * pos, at + d * pos + side * 5 + d * 1.5);
}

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

void DrawSymbols(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                 std::int32_t kind, const std::atomic<bool>* stop) {
    const std::int32_t q = MainQuantity(kind);
    const GridGeometry* g = data.Forecast() ? data.Forecast()->GridOf(ValueKind(kind), q) : nullptr;
    if (!g) return;
    const NodeWindow w = VisibleNodes(*g, view);
    if (w.columns.empty() || w.j1 < w.j0) return;
    // Thin the nodes to keep symbols apart.
    const int jm = (w.j0 + w.j1) / 2, im = w.columns[w.columns.size() / 2];
    const QPointF a = view.ToWindow(g->Lat(jm), g->Lon(im));
    const double dx = std::hypot(view.ToWindow(g->Lat(jm), g->Lon(im) + g->lonStep).x() - a.x(),
                                 view.ToWindow(g->Lat(jm), g->Lon(im) + g->lonStep).y() - a.y());
    const double dy = std::hypot(view.ToWindow(g->Lat(jm) + g->latStep, g->Lon(im)).x() - a.x(),
                                 view.ToWindow(g->Lat(jm) + g->latStep, g->Lon(im)).y() - a.y());
    const int si = std::max(1, static_cast<int>(std::ceil(kSymbolSpacing / std::max(dx, 1e-6))));
    const int sj = std::max(1, static_cast<int>(std::ceil(kSymbolSpacing / std::max(dy, 1e-6))));
    const QRectF bounds = QRectF(QPointF(0, 0), view.Size()).adjusted(-20, -20, 20, 20);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QPen(QColor(20, 20, 20), 1.3));
    p.setBrush(QColor(20, 20, 20));

    if (kind == kKindPressureHL) {
        const std::vector<double> v = NodeValues(data, *g, w, kKindPressure, kQtyPressure, s.time);
        constexpr int kReach = 3;
        // Beyond the grid's edge counts as nothing to compare; a missing node inside
        // it rules a candidate out. Border nodes are no candidates.
        constexpr double kOutside = std::numeric_limits<double>::infinity();
        auto at = [&](int i, int j) {
            if (j < 0 || j >= g->nj) return kOutside;
            if (i < 0 || i >= g->ni) {
                if (!g->global) return kOutside;
                i = (i % g->ni + g->ni) % g->ni;
            }
            return v[size_t(j) * g->ni + i];
        };
        for (int i : w.columns) {
            for (int j = w.j0; j <= w.j1; ++j) {
                const double x = at(i, j);
                if (std::isnan(x) || j == 0 || j == g->nj - 1 || (!g->global && (i == 0 || i == g->ni - 1))) continue;
                bool high = true, low = true;
                for (int di = -kReach; di <= kReach && (high || low); ++di) {
                    for (int dj = -kReach; dj <= kReach; ++dj) {
                        if (!di && !dj) continue;
                        const double y = at(i + di, j + dj);
                        if (y == kOutside) continue;
                        if (std::isnan(y)) {
                            high = low = false;
                            break;
                        }
                        high = high && x > y;
                        low = low && x < y;
                    }
                }
                if (!high && !low) continue;
                const QPointF pt = view.ToWindow(g->Lat(j), g->Lon(i));
                if (!bounds.contains(pt)) continue;
                p.setPen(high ? QColor(0, 0, 180) : QColor(180, 0, 0));
                QFont big = font;
                big.setPixelSize(20);
                big.setBold(true);
                p.setFont(big);
                p.drawText(QRectF(pt.x() - 15, pt.y() - 22, 30, 24), Qt::AlignCenter, high ? "H" : "L");
                p.setFont(font);
                p.drawText(QRectF(pt.x() - 30, pt.y() + 2, 60, 14), Qt::AlignCenter,
                           QString::fromStdString(FormatNumber(ToDisplayUnit(kKindPressure, kQtyPressure, x, s), 0)));
            }
        }
        p.restore();
        return;
    }

    const bool arrows = UsesArrows(kind, s);
    const bool directional = kind == kKindWind || kind == kKindCurrent || kind == kKindSwell ||
                             kind == kKindWindWaves || kind == kKindTotalWaves;
    const std::int32_t dirQty = (kind == kKindWind || kind == kKindCurrent) ? kQtyDirection : kQtyWaveDirection;
    for (size_t ci = 0; ci < w.columns.size(); ci += static_cast<size_t>(si)) {
        if (Stopped(stop)) break;
        const int i = w.columns[ci];
        for (int j = w.j0; j <= w.j1; j += sj) {
            const double lat = g->Lat(j), lon = g->Lon(i);
            const QPointF pt = view.ToWindow(lat, lon);
            if (!bounds.contains(pt)) continue;
            const auto v = data.Value(kind, q, s.time, lat, lon);
            if (!v) continue;
            if (directional && arrows) {
                const auto dir = data.Value(kind, dirQty, s.time, lat, lon);
                if (!dir) continue;
                if (kind == kKindWind && s.Property(kUnitWind, 2) == 0) {
                    DrawBarb(p, pt, *dir, *v / kKnot);
                } else {
                    DrawArrow(p, pt, *dir, std::clamp(12.0 + *v * 1.5, 12.0, 40.0));
                }
            } else {
                const double shown = ToDisplayUnit(kind, q, *v, s);
                p.drawText(QRectF(pt.x() - 25, pt.y() - 7, 50, 14), Qt::AlignCenter,
                           QString::fromStdString(FormatNumber(shown, std::fabs(shown) < 10 ? 1 : 0)));
            }
        }
    }
    p.restore();
}

void DrawCyclones(QPainter& p, const WeatherView& view, const WeatherSnapshot& data, const WeatherDrawSettings& s,
                  bool track) {
    const CycloneSet* set = data.Cyclones();
    if (!set) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    for (const auto& storm : set->Storms()) {
        if (track) {
            p.setPen(QPen(QColor(150, 0, 150), 2));
            for (size_t k = 0; k + 1 < storm.points.size(); ++k) {
                const auto& a = storm.points[k];
                const auto& b = storm.points[k + 1];
                // Short way round across the 180th meridian.
                const double bLon = a.longitude + WrapDelta(b.longitude - a.longitude);
                if (b.observation == 2)
                    p.setPen(QPen(QColor(150, 0, 150), 2, Qt::DashLine));
                else
                    p.setPen(QPen(QColor(150, 0, 150), 2));
                p.drawLine(view.ToWindow(a.latitude, a.longitude), view.ToWindow(b.latitude, bLon));
            }
            for (const auto& pt : storm.points) p.drawEllipse(view.ToWindow(pt.latitude, pt.longitude), 2.5, 2.5);
            continue;
        }
        const auto pos = CycloneSet::PositionAt(storm, s.time - data.Offset());
        if (!pos) continue;
        const QPointF at = view.ToWindow(pos->latitude, pos->longitude);
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 7, 7);
        QPainterPath hooks;
        hooks.moveTo(at + QPointF(0, -7));
        hooks.quadTo(at + QPointF(10, -14), at + QPointF(14, -6));
        hooks.moveTo(at + QPointF(0, 7));
        hooks.quadTo(at + QPointF(-10, 14), at + QPointF(-14, 6));
        p.drawPath(hooks);
        p.setPen(QColor(120, 0, 0));
        // Chart text is drawn as it stands (drawText does not interpret markup).
        p.drawText(at + QPointF(14, 16), QString::fromStdString(storm.name));
    }
    p.restore();
}

}  // namespace

std::int32_t WeatherDrawSettings::Property(std::int32_t id, std::int32_t fallback) const {
    const auto it = properties.find(id);
    return it == properties.end() ? fallback : it->second;
}

double ToDisplayUnit(std::int32_t kind, std::int32_t quantity, double base, const WeatherDrawSettings& s,
                     std::string* label) {
    auto set = [&](const char* l) {
        if (label) *label = l;
    };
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
                case 1:
                    set("\xC2\xB0"
                        "F");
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

QColor RampColour(std::int32_t kind, double base) {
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
            return QColor(0, 0, 0, 0);
    }
    const double t = std::clamp((base - lo) / (hi - lo), 0.0, 1.0);
    // Blue, cyan, green, yellow, red.
    static const QColor stops[] = {QColor(40, 60, 200), QColor(40, 190, 220), QColor(60, 190, 60), QColor(240, 220, 40),
                                   QColor(220, 40, 30)};
    const double x = t * 4.0;
    const int k = std::min(3, static_cast<int>(x));
    const double f = x - k;
    const QColor& a = stops[k];
    const QColor& b = stops[k + 1];
    if (kind == kKindCloudCover || kind == kKindPrecipitation || kind == kKindIce) {
        // Nothing there stays clear.
        if (base <= lo) return QColor(0, 0, 0, 0);
    }
    return QColor(static_cast<int>(a.red() + (b.red() - a.red()) * f),
                  static_cast<int>(a.green() + (b.green() - a.green()) * f),
                  static_cast<int>(a.blue() + (b.blue() - a.blue()) * f), 110);
}

bool DrawWeatherLayer(QPainter& painter, const WeatherView& view, const WeatherSnapshot& data,
                      const WeatherDrawSettings& settings, const std::atomic<bool>* stop) {
    // Fills first, then lines, then symbols, each in list order, so symbols stay on top.
    for (std::int32_t pass : {kDrawFill, kDrawLines, kDrawSymbols}) {
        for (const auto& layer : settings.layers) {
            if (Stopped(stop)) return false;
            if (layer.id != pass) continue;
            switch (layer.kind) {
                case kKindAlarmZone:
                    if (pass != kDrawLines) DrawAlarmZone(painter, view, data, settings, pass == kDrawFill, stop);
                    break;
                case kKindCycloneTrack:
                    if (pass == kDrawLines) DrawCyclones(painter, view, data, settings, true);
                    break;
                case kKindCyclone:
                    if (pass == kDrawSymbols) DrawCyclones(painter, view, data, settings, false);
                    break;
                default:
                    if (pass == kDrawFill && layer.kind != kKindPressureHL)
                        DrawFill(painter, view, data, settings, layer.kind, stop);
                    else if (pass == kDrawLines)
                        DrawIsolines(painter, view, data, settings, layer.kind, stop);
                    else if (pass == kDrawSymbols)
                        DrawSymbols(painter, view, data, settings, layer.kind, stop);
                    break;
            }
        }
    }
    return !Stopped(stop);
}

}  // namespace weatherengine
