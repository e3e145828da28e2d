#include "platform/chartengine/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <QPainterPath>
#include <QPolygon>

#include "platform/chartengine/ObjectDates.h"
#include "platform/chartengine/Presentation.h"
#include "platform/chartengine/Simplify.h"
#include "platform/chartengine/Symbols.h"

namespace chartengine {

using namespace s57;

namespace {

constexpr double kSymbolMargin = 24.0;  // pixels around the picture searched for symbols
constexpr double kThinTolerance = 0.5;  // pixels a stroked line may move when thinned
// An object without SCAMIN is shown down to this many times its cell's compilation
// scale; further out its symbols only cover the cell with ink.
constexpr int kImplicitScaminFactor = 8;

struct PassDataset {
    const ChartQuery* query = nullptr;
    PreparedDatasetPtr prepared;
    CoarseGeometryPtr coarse;  // lines and rings at this scale; none: the full geometry
    QRegion region;            // window pixels this dataset claimed
    bool wholeView = false;    // region is the whole drawing rectangle: no clip needed
    bool overlapped = false;   // an earlier dataset claimed part of this one's coverage
};

struct Label {
    QPointF anchor;  // the object's pixel
    QPointF offset;  // of the text's baseline start from the anchor, on the preferred side
    QString text;
    ColourToken colour = CHBLK;
    bool sides = false;  // may move to another side of the anchor when the first is taken
    bool minor = false;  // placed after the others (contour depths, seabed)
};

class Pass {
public:
    Pass(QPainter& painter, const RenderRequest& request) : p_(painter), r_(request) {
        view_ = request.view;
        rect_ = request.drawRect.isEmpty() ? QRect(0, 0, view_.Width(), view_.Height()) : request.drawRect;
        symbols_.painter = &p_;
        symbols_.colours = &r_.colours;
        symbols_.scale = request.properties.symbolScale;
        symbols_.simplified = request.properties.simplifiedSymbols;
        symbols_.rotation = view_.Viewport().Rotation();
        dateSpan_ = request.properties.DateSpan();
        scale_ = view_.Projection().Parameters().scale;
        const QPointF origin = view_.MercatorToWindow(0.0, 0.0), east = view_.MercatorToWindow(1.0, 0.0) - origin,
                      north = view_.MercatorToWindow(0.0, 1.0) - origin;
        pixelsPerMetre_ = {std::fabs(east.x()), std::fabs(north.x()), std::fabs(east.y()), std::fabs(north.y())};
        const QRectF outer = QRectF(rect_).adjusted(-kSymbolMargin, -kSymbolMargin, kSymbolMargin, kSymbolMargin);
        QPointF corners[4] = {view_.WindowToMercator(outer.topLeft()), view_.WindowToMercator(outer.topRight()),
                              view_.WindowToMercator(outer.bottomLeft()), view_.WindowToMercator(outer.bottomRight())};
        double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
        for (const QPointF& c : corners) {
            minX = std::min(minX, c.x()), maxX = std::max(maxX, c.x());
            minY = std::min(minY, c.y()), maxY = std::max(maxY, c.y());
        }
        viewMercator_ = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
        // Geometry far outside the picture is cut at this rectangle before drawing,
        // so the rasteriser never sees coordinates in the millions.
        clipRect_ = QRectF(rect_).adjusted(-256, -256, 256, 256);
    }

    HRESULT Run(const std::vector<const ChartQuery*>& queries);

private:
    bool Visible(const PassDataset& d, std::uint32_t i, double& shift) const {
        const QRectF& b = d.prepared->mercatorBounds[i];
        shift = view_.WrapShiftFor(b.center().x());
        return b.right() + shift >= viewMercator_.left() && b.left() + shift <= viewMercator_.right() &&
               b.bottom() >= viewMercator_.top() && b.top() <= viewMercator_.bottom();
    }
    // Asks the filter and the category; false to skip. Sets stopped_ on a stop answer.
    bool Shown(const PassDataset& d, std::uint32_t i) {
        const ChartObject& o = d.prepared->dataset->objects[i];
        const ObjectKeys& keys = d.prepared->keys[i];
        if (BelowMinimumScale(*d.prepared->dataset, o, keys) || !Wanted(o, keys)) return false;
        if (!ShownInCategory(d.query->Priority().get(), r_.properties, *d.prepared->dataset, o, safetyUsed_))
            return false;
        if (dateSpan_ && !PresentDuring(o, *dateSpan_)) return false;
        if (QueryFilter* f = d.query->Filter()) {
            const FilterAnswer a = f->Filter(*d.prepared->dataset, o);
            if (a == FilterAnswer::Stop) {
                stopped_ = true;
                return false;
            }
            if (a == FilterAnswer::Skip) return false;
        }
        return true;
    }
    // Part `part` of object `i` as drawn at this scale (Mercator metres).
    static std::pair<const QPointF*, std::size_t> Geometry(const PassDataset& d, std::uint32_t i, std::size_t part) {
        return d.coarse ? d.coarse->Part(i, part) : d.prepared->Part(i, part);
    }
    // Whether all of object `i` spans less than a pixel across and down the window, by
    // its stored bounds: its vertices round to at most two by two pixels.
    bool WithinPixel(const PassDataset& d, std::uint32_t i) const {
        const QRectF& b = d.prepared->mercatorBounds[i];
        const std::array<double, 4>& k = pixelsPerMetre_;
        return k[0] * b.width() + k[1] * b.height() < 1.0 && k[2] * b.width() + k[3] * b.height() < 1.0;
    }
    QPointF ToWindow(QPointF m, double shift) const { return view_.MercatorToWindow(m.x() + shift, m.y()); }
    // Window coordinates of one part, cut to the clip rectangle when it reaches far out.
    const std::vector<QPointF>& MapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift,
                                        bool ring);
    QColor Colour(ColourToken t) const { return QColor::fromRgb(r_.colours[t]); }
    QPen Pen(ColourToken t, double width, Qt::PenStyle style = Qt::SolidLine) const {
        // Dashed lines stay one pixel wide: the raster engine draws those without
        // stroking them into outlines first, which costs many times more.
        const double w = style == Qt::SolidLine ? width * r_.properties.symbolScale : 1.0;
        QPen pen(Colour(t), w, style, Qt::FlatCap, Qt::BevelJoin);
        return pen;
    }
    // Points of a dataset nothing overlaps lie in its coverage: no region test.
    static bool InRegion(const PassDataset& d, QPointF at) {
        return d.wholeView || !d.overlapped || d.region.contains(at.toPoint());
    }
    // Complex clip regions make every span slow; a dataset that no earlier one
    // overlaps draws only inside its own coverage anyway and needs none.
    void SetClip(const PassDataset& d) {
        if (d.wholeView || !d.overlapped)
            p_.setClipRect(rect_);
        else
            p_.setClipRegion(d.region);
    }

    void DrawAreaFill(const PassDataset& d, std::uint32_t i, double shift);
    void DrawAreaBoundary(const PassDataset& d, std::uint32_t i, double shift);
    void DrawLine(const PassDataset& d, std::uint32_t i, double shift);
    void DrawSoundings(const PassDataset& d);
    void DrawSymbol(const PassDataset& d, std::uint32_t i, double shift);
    void DrawUpdateMarks(const PassDataset& d);
    void DrawTexts();
    void FillObject(const PassDataset& d, std::uint32_t i, double shift, const QBrush& brush, const QPen& outline);
    void StrokeObject(const PassDataset& d, std::uint32_t i, double shift, const QPen& pen, bool rings);
    bool IsolatedDanger(const PassDataset& d, std::uint32_t i) const;
    bool Dangerous(const ChartObject& o, const ObjectKeys& keys) const;
    bool SafetyContour(const ObjectKeys& keys) const {
        return keys.depth && std::fabs(*keys.depth - safetyUsed_) < 1e-6;
    }
    bool Wanted(const ChartObject& o, const ObjectKeys& keys) const;
    bool BelowMinimumScale(const Dataset& ds, const ChartObject& o, const ObjectKeys& keys) const;
    void AddLabel(const ChartObject& o, QPointF anchor, QPointF offset);
    void AddText(QPointF anchor, QPointF offset, const std::string& text, ColourToken colour, bool minor = false);
    void DrawDataBoundary(const PassDataset& d);

    QPainter& p_;
    const RenderRequest& r_;
    ViewTransform view_;
    QRect rect_;
    QRectF viewMercator_;
    QRectF clipRect_;
    std::int64_t scale_ = 0;  // the view's scale denominator
    // Window pixels per Mercator metre: x per metre east and north, y per metre east
    // and north (their sizes; the view may be rotated).
    std::array<double, 4> pixelsPerMetre_{};
    SymbolContext symbols_;
    double safetyUsed_ = 0.0;
    std::optional<DaySpan> dateSpan_;  // none: date-dependent objects are not limited
    bool stopped_ = false;
    std::vector<PassDataset> datasets_;
    std::vector<QPointF> buffer_;
    std::vector<std::vector<QPointF>> runs_;
    std::vector<Label> labels_;
    std::vector<std::uint8_t> soundingGrid_;
};

const std::vector<QPointF>& Pass::MapPart(const PassDataset& d, std::uint32_t i, std::size_t part, double shift,
                                          bool ring) {
    const auto [pts, n] = Geometry(d, i, part);
    const QRectF wb = SnapToPixels(view_, pts, n, shift, buffer_);
    if (ring && !clipRect_.contains(wb)) buffer_ = ClipRingToRect(buffer_.data(), buffer_.size(), clipRect_);
    return buffer_;
}

void Pass::FillObject(const PassDataset& d, std::uint32_t i, double shift, const QBrush& brush, const QPen& outline) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    if (WithinPixel(d, i)) {
        // A fill this small would cover a pixel at most: left out unprojected; an
        // outline still marks the object's pixel.
        if (outline.style() != Qt::NoPen) StrokeObject(d, i, shift, outline, true);
        return;
    }
    p_.setBrush(brush);
    p_.setPen(Qt::NoPen);
    if (parts == 1 && o.PartCount() <= 1) {
        const auto& pts = MapPart(d, i, 0, shift, true);
        if (pts.size() >= 3) p_.drawPolygon(pts.data(), static_cast<int>(pts.size()), Qt::OddEvenFill);
    } else {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (std::size_t k = 0; k < parts; ++k) {
            const auto& pts = MapPart(d, i, k, shift, true);
            if (pts.size() < 3) continue;
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            path.closeSubpath();
        }
        p_.drawPath(path);
    }
    p_.setBrush(Qt::NoBrush);
    if (outline.style() != Qt::NoPen) StrokeObject(d, i, shift, outline, true);
}

void Pass::StrokeObject(const PassDataset& d, std::uint32_t i, double shift, const QPen& pen, bool rings) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const std::size_t parts = std::max<std::size_t>(1, o.PartCount());
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    if (WithinPixel(d, i)) {
        // The whole object is a dot: its first vertex's pixel, with no other vertex
        // projected. It is still drawn, so that a small shoal's safety contour does
        // not vanish at small scales.
        const auto [pts, n] = Geometry(d, i, 0);
        if (n == 0) return;
        const QPointF w = ToWindow(pts[0], shift);
        const QPointF at(std::floor(w.x() + 0.5), std::floor(w.y() + 0.5));
        if (clipRect_.contains(at)) p_.drawPoint(at);
        return;
    }
    for (std::size_t k = 0; k < parts; ++k) {
        const auto [pts, n] = Geometry(d, i, k);
        if (n == 0) continue;
        const QRectF wb = SnapToPixels(view_, pts, n, shift, buffer_);
        if (buffer_.size() < 2) {
            // The whole part lies on one pixel: still a dot (as above).
            if (clipRect_.contains(wb)) p_.drawPoint(buffer_.front());
            continue;
        }
        if (rings && buffer_.size() >= 3 && buffer_.front() != buffer_.back()) buffer_.push_back(buffer_.front());
        // Lines need not meet anything exactly: straighten the pixel staircases, which
        // the stroker otherwise draws as a separate segment per pixel.
        ThinPolyline(buffer_, kThinTolerance);
        if (clipRect_.contains(wb)) {
            p_.drawPolyline(buffer_.data(), static_cast<int>(buffer_.size()));
            continue;
        }
        runs_.clear();
        ClipPolylineToRect(buffer_.data(), buffer_.size(), clipRect_, runs_);
        for (const auto& run : runs_) p_.drawPolyline(run.data(), static_cast<int>(run.size()));
    }
}

void Pass::DrawAreaFill(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const DrawProperties& pr = r_.properties;
    switch (o.classCode) {
        case DEPARE:
        case DRGARE: {
            const ObjectKeys& keys = d.prepared->keys[i];
            const double d1 = keys.drval1.value_or(std::nan(""));
            const double d2 = keys.drval2.value_or(std::nan(""));
            const ColourToken c = DepthAreaColour(d1, d2, pr.shallowContour, safetyUsed_, pr.deepContour, pr.twoShades);
            FillObject(d, i, shift, Colour(c), o.classCode == DRGARE ? Pen(CHGRD, 1.0, Qt::DashLine) : QPen(Qt::NoPen));
            break;
        }
        case LNDARE:
            FillObject(d, i, shift, Colour(LANDA), QPen(Qt::NoPen));
            break;
        case BUAARE:
            FillObject(d, i, shift, Colour(LAND2), QPen(Qt::NoPen));
            break;
        case UNSARE:
            FillObject(d, i, shift, Colour(NODTA), Pen(CHGRD, 1.0));
            break;
        case LAKARE:
        case RIVERS:
        case CANALS:
        case DOCARE:
            FillObject(d, i, shift, Colour(DEPVS), Pen(CHGRD, 0.8));
            break;
        case SLCONS:
            FillObject(d, i, shift, Colour(CHGRF), Pen(CSTLN, 1.0));
            break;
        case BRIDGE:
            FillObject(d, i, shift, Colour(CHGRD), Pen(CHBLK, 1.0));
            break;
        default:
            FillObject(d, i, shift, Colour(CHBRN), Pen(CSTLN, 1.0));
            break;  // pontoon, hulk, causeway
    }
}

void Pass::DrawAreaBoundary(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const QRectF& b = d.prepared->mercatorBounds[i];
    const QPointF centre = ToWindow(b.center(), shift);
    switch (o.classCode) {
        case RESARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 2.0, Qt::DashLine), true);
            if (rect_.contains(centre.toPoint())) DrawRestrictionSign(symbols_, centre);
            break;
        case CTNARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 2.0, Qt::DashLine), true);
            if (rect_.contains(centre.toPoint())) DrawCautionSign(symbols_, centre);
            break;
        case FAIRWY:
            StrokeObject(d, i, shift, Pen(CHGRF, 1.5, Qt::DashLine), true);
            break;
        case TSEZNE: {
            QColor c = Colour(TRFCF);
            c.setAlpha(110);
            FillObject(d, i, shift, c, QPen(Qt::NoPen));
            break;
        }
        case TSSLPT:
            StrokeObject(d, i, shift, Pen(TRFCD, 1.0, Qt::DashLine), true);
            break;
        case WRECKS:
        case OBSTRN:
            if (r_.properties.dangerOutlines || Dangerous(o, d.prepared->keys[i]))
                StrokeObject(d, i, shift, Pen(CHBLK, 1.0, Qt::DotLine), true);
            break;
        case SBDARE:
            if (rect_.contains(centre.toPoint()))
                AddText(centre, QPointF(), SeabedText(o, r_.properties.chart1Extras), CHBLK, true);
            break;
        case ACHARE:
        case MIPARE:
        case DMPGRD:
        case PRCARE:
        case CBLARE:
        case PIPARE:
            StrokeObject(d, i, shift, Pen(CHMGD, 1.0, Qt::DashLine), true);
            break;
        default:  // the plain symbolisation of an area: a thin grey boundary
            StrokeObject(d, i, shift, Pen(CHGRD, 0.8, Qt::DashLine), true);
            break;
    }
}

void Pass::DrawLine(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    auto dashed = [this](ColourToken t, double w, QList<qreal> pattern) {
        QPen pen = Pen(t, w, Qt::DashLine);
        pen.setDashPattern(pattern);
        return pen;
    };
    switch (o.classCode) {
        case DEPCNT: {
            const auto v = d.prepared->keys[i].depth;
            const bool safety = SafetyContour(d.prepared->keys[i]);
            StrokeObject(d, i, shift, safety ? Pen(DEPSC, 2.0) : Pen(DEPCN, 0.8), false);
            if (r_.properties.contourLabels && v) {
                // The depth halfway along the middle segment of the contour's first part.
                const auto [pts, n] = Geometry(d, i, 0);
                if (n >= 2) {
                    const std::size_t k = (n - 1) / 2;
                    const QPointF at = ToWindow((pts[k] + pts[k + 1]) / 2.0, shift);
                    if (rect_.contains(at.toPoint())) {
                        const SoundingDigits digits = FormatSounding(*v, r_.properties.depthUnits);
                        AddText(at, QPointF(),
                                digits.tenths.empty() ? digits.whole : digits.whole + "." + digits.tenths,
                                safety ? DEPSC : DEPCN, true);
                    }
                }
            }
            break;
        }
        case COALNE:
        case SLCONS:
        case LNDARE:
            StrokeObject(d, i, shift, Pen(CSTLN, 1.0), false);
            break;
        case CBLSUB:
            StrokeObject(d, i, shift, dashed(CHMGD, 1.0, {5, 2, 1, 2}), false);
            break;
        case CBLOHD:
            StrokeObject(d, i, shift, dashed(CHGRD, 1.0, {6, 3}), false);
            break;
        case PIPSOL:
            StrokeObject(d, i, shift, dashed(CHMGD, 1.0, {3, 3}), false);
            break;
        case PIPOHD:
            StrokeObject(d, i, shift, dashed(CHGRD, 1.0, {3, 3}), false);
            break;
        case NAVLNE:
            StrokeObject(d, i, shift, dashed(CHBLK, 1.0, {8, 4}), false);
            break;
        case RECTRC:
            StrokeObject(d, i, shift, Pen(CHBLK, 1.0), false);
            break;
        case BRIDGE:
            StrokeObject(d, i, shift, Pen(CHGRD, 3.0), false);
            break;
        case TSELNE:
            StrokeObject(d, i, shift, Pen(TRFCF, 4.0), false);
            break;
        case TSSBND:
            StrokeObject(d, i, shift, dashed(TRFCD, 2.0, {6, 3}), false);
            break;
        default:
            StrokeObject(d, i, shift, dashed(CHMGD, 0.8, {2, 2}), false);
            break;  // plain line symbolisation
    }
}

bool Pass::IsolatedDanger(const PassDataset& d, std::uint32_t i) const {
    const auto depth = d.prepared->keys[i].depth;
    if (!depth || *depth >= safetyUsed_) return false;
    // A danger in water deeper than the safety contour stands out as isolated; one in
    // shallow water only when the navigator asks for those too.
    if (r_.properties.shallowIsolatedDangers) return true;
    const double area = d.prepared->DepthAreaUnder(i);
    return std::isnan(area) || area >= safetyUsed_;
}

// A wreck or obstruction the ship could hit: charted shallower than the safety
// contour, or of unknown depth and not charted as harmless.
bool Pass::Dangerous(const ChartObject& o, const ObjectKeys& keys) const {
    if (keys.depth) return *keys.depth < safetyUsed_;
    if (o.classCode == WRECKS) return keys.wreckCategory.value_or(2) != 1;
    return true;
}

// The navigator's layer choices. None of them hides land, the coastline, the safety
// contour or a danger to the ship.
bool Pass::Wanted(const ChartObject& o, const ObjectKeys& keys) const {
    const DrawProperties& pr = r_.properties;
    switch (o.classCode) {
        case SOUNDG:
            return pr.soundings;
        case BOYCAR:
        case BOYINB:
        case BOYISD:
        case BOYLAT:
        case BOYSAW:
        case BOYSPP:
        case BCNCAR:
        case BCNISD:
        case BCNLAT:
        case BCNSAW:
        case BCNSPP:
        case DAYMAR:
            return pr.buoysAndBeacons;
        case DEPCNT:
            return pr.otherContours || SafetyContour(keys);
        case WRECKS:
            return pr.wrecks || Dangerous(o, keys);
        case LNDMRK:
            return pr.landmarks;
        case SBDARE:
            return pr.seabed;
        case MAGVAR:
        case LOCMAG:
            return pr.magneticVariation;
        default:
            return true;
    }
}

// Objects the cell shows only from a scale on (SCAMIN; without it, a few times the cell's
// compilation scale) are left out at smaller scales, so that a chart seen far below its
// own scale stays readable; land, the coastline,
// depth areas, the safety contour and the dangers to the ship are drawn at every scale.
bool Pass::BelowMinimumScale(const Dataset& ds, const ChartObject& o, const ObjectKeys& keys) const {
    std::int64_t minimum = keys.scamin;
    if (minimum <= 0 && ds.header.compilationScale > 0 && !ds.scaleIndependent)
        minimum = std::int64_t{std::min(ds.header.compilationScale,
                                        std::numeric_limits<int>::max() / kImplicitScaminFactor)} *
                  kImplicitScaminFactor;
    if (minimum <= 0 || scale_ <= minimum) return false;
    switch (o.classCode) {
        case LNDARE:
        case COALNE:
        case SLCONS:
        case DEPARE:
        case DRGARE:
        case UNSARE:
            return false;
        case DEPCNT:
            return !SafetyContour(keys);
        case UWTROC:
        case WRECKS:
        case OBSTRN:
            return !Dangerous(o, keys);
        default:
            return true;
    }
}

void Pass::AddLabel(const ChartObject& o, QPointF anchor, QPointF offset) {
    if (!r_.properties.showText) return;
    if (const auto name = AttributeText(o, OBJNAM); name && !name->empty()) AddText(anchor, offset, *name, CHBLK);
}

void Pass::AddText(QPointF anchor, QPointF offset, const std::string& text, ColourToken colour, bool minor) {
    if (text.empty() || labels_.size() >= 600) return;
    const QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // The sectors of one light share its description: one text is enough.
    for (const Label& l : labels_)
        if (l.anchor == anchor && l.text == t) return;
    labels_.push_back({anchor, offset, t, colour, offset != QPointF(), minor});
}

// The outline of a dataset's coverage, dashed, so that the navigator sees where its
// data ends.
void Pass::DrawDataBoundary(const PassDataset& d) {
    p_.setPen(Pen(CHGRD, 1.0, Qt::DashDotLine));
    p_.setBrush(Qt::NoBrush);
    for (const auto& ring : d.prepared->coverage) {
        if (ring.size() < 2) continue;
        std::vector<QPointF> w(ring.size());
        const double rs = view_.WrapShiftFor(ring.front().x());
        for (std::size_t k = 0; k < ring.size(); ++k) w[k] = ToWindow(ring[k], rs);
        if (w.front() != w.back()) w.push_back(w.front());
        runs_.clear();
        ClipPolylineToRect(w.data(), w.size(), clipRect_, runs_);
        for (const auto& run : runs_) p_.drawPolyline(run.data(), static_cast<int>(run.size()));
    }
}

void Pass::DrawSymbol(const PassDataset& d, std::uint32_t i, double shift) {
    const ChartObject& o = d.prepared->dataset->objects[i];
    const QPointF m = d.prepared->mercator[d.prepared->firstVertex[i]];
    const QPointF at = ToWindow(m, shift);
    if (!InRegion(d, at)) return;
    auto look = [&o](std::uint16_t shapeAttr, bool cardinal) {
        MarkLook l;
        l.shape = AttributeInt(o, shapeAttr).value_or(0);
        l.colours = AttributeList(o, COLOUR);
        l.pattern = AttributeList(o, COLPAT).empty() ? 0 : AttributeList(o, COLPAT).front();
        l.cardinal = cardinal;
        l.category = AttributeInt(o, cardinal ? CATCAM : CATLAM).value_or(0);
        return l;
    };
    auto depthText = [&d, i]() {
        const auto v = d.prepared->keys[i].depth;
        if (!v) return std::string();
        const SoundingDigits s = FormatSounding(*v, 0);
        return s.tenths.empty() ? s.whole : s.whole + "." + s.tenths;
    };
    // Most symbols come from the symbol image cache, keyed by what they show.
    auto markKey = [](char kind, const MarkLook& l) {
        std::string k(1, kind);
        k += std::to_string(l.shape) + ':' + std::to_string(l.pattern) + ':' + std::to_string(l.category) +
             (l.cardinal ? ":c" : ":");
        for (int c : l.colours) k += ',' + std::to_string(c);
        return k;
    };
    switch (o.classCode) {
        case BOYLAT:
        case BOYCAR:
        case BOYISD:
        case BOYSAW:
        case BOYSPP:
        case BOYINB: {
            const MarkLook l = look(BOYSHP, o.classCode == BOYCAR);
            DrawCached(symbols_, at, markKey('B', l), [&l](const SymbolContext& c, QPointF p) { DrawBuoy(c, p, l); });
            break;
        }
        case BCNLAT:
        case BCNCAR:
        case BCNISD:
        case BCNSAW:
        case BCNSPP: {
            const MarkLook l = look(BCNSHP, o.classCode == BCNCAR);
            DrawCached(symbols_, at, markKey('C', l), [&l](const SymbolContext& c, QPointF p) { DrawBeacon(c, p, l); });
            break;
        }
        case LIGHTS: {
            const ColourToken c = LightColourToken(AttributeList(o, COLOUR));
            const auto s1 = AttributeDouble(o, SECTR1), s2 = AttributeDouble(o, SECTR2);
            if (s1 && s2)
                DrawLightSector(symbols_, at, *s1, *s2, c);  // too large for the cache
            else
                DrawCached(symbols_, at, "F" + std::to_string(c),
                           [c](const SymbolContext& sc, QPointF p) { DrawLightFlare(sc, p, c); });
            if (r_.properties.lightDescriptions && r_.properties.showText)
                AddText(at, QPointF(14 * symbols_.scale, 4), LightDescription(o), CHBLK);
            break;
        }
        case SBDARE:
            AddText(at, QPointF(), SeabedText(o, r_.properties.chart1Extras), CHBLK, true);
            return;
        case UWTROC:
        case WRECKS:
        case OBSTRN: {
            if (IsolatedDanger(d, i)) {
                DrawCached(symbols_, at, "I", [](const SymbolContext& c, QPointF p) { DrawIsolatedDanger(c, p); });
                break;
            }
            const std::string text = depthText();
            if (o.classCode == UWTROC) {
                const int level = AttributeInt(o, WATLEV).value_or(0);
                DrawCached(symbols_, at, "R" + std::to_string(level) + ':' + text,
                           [level, &text](const SymbolContext& c, QPointF p) { DrawRock(c, p, level, text); });
            } else if (o.classCode == WRECKS) {
                const bool dangerous = d.prepared->keys[i].wreckCategory.value_or(2) == 2;
                DrawCached(symbols_, at, std::string(dangerous ? "W1:" : "W0:") + text,
                           [dangerous, &text](const SymbolContext& c, QPointF p) { DrawWreck(c, p, dangerous, text); });
            } else {
                DrawCached(symbols_, at, "O" + text,
                           [&text](const SymbolContext& c, QPointF p) { DrawObstruction(c, p, text); });
            }
            break;
        }
        case LNDMRK:
            DrawCached(symbols_, at, "L", [](const SymbolContext& c, QPointF p) { DrawLandmark(c, p); });
            break;
        case BUISGL:
            DrawCached(symbols_, at, "H", [](const SymbolContext& c, QPointF p) { DrawBuilding(c, p); });
            break;
        case LNDARE:
        case LNDELV:
            p_.setPen(Qt::NoPen);
            p_.setBrush(Colour(CHBLK));
            p_.drawEllipse(at, 1.5, 1.5);
            p_.setBrush(Qt::NoBrush);
            break;
        default:
            if (o.classCode == kTideStationClass)
                DrawCached(symbols_, at, "T", [](const SymbolContext& c, QPointF p) { DrawTideStation(c, p); });
            else if (IsTideObjectClass(o.classCode))
                DrawCached(symbols_, at, "S", [](const SymbolContext& c, QPointF p) { DrawTidalStreamStation(c, p); });
            else
                DrawCached(symbols_, at, "P", [](const SymbolContext& c, QPointF p) { DrawFallbackPoint(c, p); });
            break;
    }
    AddLabel(o, at, QPointF(10 * symbols_.scale, 4));
}

// The manual-update mark: a ring with a stroke in the chart-correction colour beside
// the object's first position (the centre of an area), so that corrected objects
// stand out from the official data.
void Pass::DrawUpdateMarks(const PassDataset& d) {
    const QPen pen = Pen(CHCOR, 2.0);
    for (std::uint32_t i : d.prepared->updated) {
        double shift;
        if (!Visible(d, i, shift)) continue;
        const ChartObject& o = d.prepared->dataset->objects[i];
        const QPointF m = o.primitive == Primitive::Area ? d.prepared->mercatorBounds[i].center()
                                                         : d.prepared->mercator[d.prepared->firstVertex[i]];
        const QPointF at = ToWindow(m, shift);
        if (!InRegion(d, at) || !Shown(d, i)) continue;
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        const QPointF c = at + QPointF(12, -12);
        p_.drawEllipse(c, 5.0, 5.0);
        p_.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
    }
}

void Pass::DrawSoundings(const PassDataset& d) {
    const DrawProperties& pr = r_.properties;
    const int pixelSize = std::max(7, static_cast<int>(std::lround(10.0 * pr.symbolScale)));
    const int cellW = pixelSize * 2, cellH = pixelSize;
    const int cols = rect_.width() / cellW + 3, rows = rect_.height() / cellH + 3;
    if (soundingGrid_.empty()) soundingGrid_.assign(static_cast<std::size_t>(cols) * rows, 0);
    const QRgb shallow = r_.colours[SNDG2], deep = r_.colours[SNDG1];
    const QRectF area = QRectF(rect_).adjusted(-pixelSize, -pixelSize, pixelSize, pixelSize);
    // Shallowest first: where soundings crowd, the shallow ones stay.
    for (std::uint32_t i : d.prepared->byLayer[static_cast<int>(Layer::Sounding)]) {
        double shift;
        if (!Visible(d, i, shift)) continue;
        const ChartObject& o = d.prepared->dataset->objects[i];
        const QPointF at = ToWindow(d.prepared->mercator[d.prepared->firstVertex[i]], shift);
        if (!area.contains(at)) continue;
        if (!InRegion(d, at)) continue;
        if (!Shown(d, i)) {
            if (stopped_) return;
            continue;
        }
        const int gx = static_cast<int>((at.x() - rect_.left()) / cellW) + 1;
        const int gy = static_cast<int>((at.y() - rect_.top()) / cellH) + 1;
        if (gx < 0 || gy < 0 || gx >= cols || gy >= rows) continue;
        std::uint8_t& cell = soundingGrid_[static_cast<std::size_t>(gy) * cols + gx];
        if (cell) continue;
        cell = 1;
        const double depth = std::isnan(o.depth) ? d.prepared->keys[i].depth.value_or(0.0) : o.depth;
        const SoundingDigits s = FormatSounding(depth, pr.depthUnits);
        DrawSounding(p_, at, s.whole, s.tenths, s.drying, depth < pr.safetyDepth ? shallow : deep, pixelSize);
    }
}

void Pass::DrawTexts() {
    QFont font = p_.font();
    font.setPixelSize(std::max(8, static_cast<int>(std::lround(11.0 * r_.properties.symbolScale))));
    p_.setFont(font);
    const QFontMetrics fm(font);
    std::vector<QRectF> placed;
    // Names and light descriptions first: contour depths and seabed texts take what is left.
    std::stable_partition(labels_.begin(), labels_.end(), [](const Label& l) { return !l.minor; });
    auto free = [&placed](const QRectF& box) {
        for (const QRectF& other : placed)
            if (other.intersects(box)) return false;
        return true;
    };
    for (const Label& l : labels_) {
        const double w = fm.horizontalAdvance(l.text);
        const QPointF first = l.offset == QPointF() ? l.anchor - QPointF(w / 2, 0) : l.anchor + l.offset;
        // A text beside a symbol that would cover one already drawn moves to the
        // symbol's other sides in turn; where none is free it is left out.
        const double dx = std::fabs(l.offset.x()), dy = std::max(std::fabs(l.offset.x()), 8.0);
        const QPointF candidates[] = {first, l.anchor + QPointF(-dx - w, l.offset.y()), l.anchor + QPointF(-w / 2, -dy),
                                      l.anchor + QPointF(-w / 2, dy + fm.ascent())};
        const int tries = l.sides ? 4 : 1;
        for (int k = 0; k < tries; ++k) {
            const QPointF at = candidates[k];
            const QRectF box(at.x(), at.y() - fm.ascent(), w, fm.height());
            if (!free(box)) continue;
            placed.push_back(box);
            p_.setPen(Colour(l.colour));
            p_.drawText(at, l.text);
            break;
        }
    }
}

HRESULT Pass::Run(const std::vector<const ChartQuery*>& queries) {
    if (view_.Width() <= 0 || view_.Height() <= 0 || rect_.isEmpty()) return E_INVALIDARG;
    p_.save();
    p_.resetTransform();
    p_.setClipping(false);
    if (r_.fillNoData) FillNoData(p_, rect_, r_.colours);

    // Datasets in claiming order; a dataset reached through two queries counts once.
    QRegion claimed;
    const QRegion whole(rect_);
    std::vector<const Dataset*> seen;
    std::vector<double> charted;
    for (const ChartQuery* q : queries) {
        if (!q) continue;
        for (const DatasetPtr& ds : q->Datasets()) {
            if (!ds || std::find(seen.begin(), seen.end(), ds.get()) != seen.end()) continue;
            seen.push_back(ds.get());
            PassDataset pd;
            pd.query = q;
            pd.prepared = Prepare(ds);
            const QRectF& cb = pd.prepared->coverageBounds;
            const double shift = view_.WrapShiftFor(cb.center().x());
            if (cb.right() + shift < viewMercator_.left() || cb.left() + shift > viewMercator_.right() ||
                cb.bottom() < viewMercator_.top() || cb.top() > viewMercator_.bottom())
                continue;
            QRegion coverage;
            for (const auto& ring : pd.prepared->coverage) {
                std::vector<QPointF> w(ring.size());
                const double rs = view_.WrapShiftFor(ring.front().x());
                for (std::size_t k = 0; k < ring.size(); ++k) w[k] = ToWindow(ring[k], rs);
                w = ClipRingToRect(w.data(), w.size(), QRectF(rect_).adjusted(-2, -2, 2, 2));
                if (w.size() < 3) continue;
                QPolygon poly;
                poly.reserve(static_cast<int>(w.size()));
                for (const QPointF& pt : w) poly << pt.toPoint();
                coverage = coverage.xored(QRegion(poly, Qt::OddEvenFill));
            }
            // The navigator's scale-independent objects and the supplementary data sets
            // lie over every chart: they claim nothing and nothing hides them.
            const bool overCharts = ds->scaleIndependent || ds->supplementarySet != 0;
            const QRegion inView = overCharts ? whole : coverage.intersected(whole);
            pd.region = overCharts ? whole : inView.subtracted(claimed);
            if (pd.region.isEmpty()) continue;
            // A grid of half a pixel or less: together with the rounding to whole
            // pixels a vertex moves by at most three quarters of a pixel.
            pd.coarse = pd.prepared->Coarse(0.5 / view_.Projection().PixelsPerMetre());
            pd.overlapped = pd.region != inView;
            if (!overCharts) claimed = claimed.united(pd.region);
            pd.wholeView = pd.region == whole;
            charted.insert(charted.end(), pd.prepared->chartedDepths.begin(), pd.prepared->chartedDepths.end());
            datasets_.push_back(std::move(pd));
        }
    }
    safetyUsed_ = SelectSafetyContour(charted, r_.properties.safetyContour);
    if (r_.scene) {
        if (!charted.empty()) r_.scene->SetSafetyContourUsed(safetyUsed_);
        for (const PassDataset& d : datasets_) {
            const Dataset& ds = *d.prepared->dataset;
            r_.scene->AddDataset({d.query->Database() ? d.query->Database()->guid : Guid{}, ds.guid, ds.header.cellName,
                                  ds.header.compilationScale, d.region});
        }
    }
    if (datasets_.empty()) {
        p_.restore();
        return S_FALSE;
    }

    for (int layer = 0; layer < kLayerCount && !stopped_; ++layer) {
        if (r_.onDrawLevel) r_.onDrawLevel(0, kLayerDrawLevel[layer]);
        // Smoothing only for symbols and text: areas and long lines cost several times
        // more with it and gain little.
        p_.setRenderHint(QPainter::Antialiasing, layer >= static_cast<int>(Layer::Symbol));
        if (layer == static_cast<int>(Layer::Text)) {
            p_.setClipRect(rect_);
            if (r_.properties.showText) {
                for (const PassDataset& d : datasets_) {
                    for (std::uint32_t i : d.prepared->byLayer[layer]) {
                        double shift;
                        if (!Visible(d, i, shift)) continue;
                        const ChartObject& o = d.prepared->dataset->objects[i];
                        const QPointF at = ToWindow(d.prepared->mercatorBounds[i].center(), shift);
                        if (!InRegion(d, at)) continue;
                        if (!Shown(d, i)) {
                            if (stopped_) break;
                            continue;
                        }
                        AddLabel(o, at, QPointF());
                    }
                }
            }
            DrawTexts();
            continue;
        }
        if (layer == static_cast<int>(Layer::AreaFill)) {
            // Fills go least detailed first without clipping: every dataset covers its
            // coverage with its own areas, so a more detailed one paints over the
            // coarser fills, which is far cheaper than clipping them.
            p_.setClipRect(rect_);
            for (auto it = datasets_.rbegin(); it != datasets_.rend() && !stopped_; ++it) {
                for (std::uint32_t i : it->prepared->byLayer[layer]) {
                    double shift;
                    if (!Visible(*it, i, shift)) continue;
                    if (!Shown(*it, i)) {
                        if (stopped_) break;
                        continue;
                    }
                    DrawAreaFill(*it, i, shift);
                }
            }
            continue;
        }
        for (const PassDataset& d : datasets_) {
            if (stopped_) break;
            if (layer == static_cast<int>(Layer::Sounding)) {
                SetClip(d);
                DrawSoundings(d);
                continue;
            }
            if (layer == static_cast<int>(Layer::Symbol))
                p_.setClipRect(rect_);
            else
                SetClip(d);
            for (std::uint32_t i : d.prepared->byLayer[layer]) {
                double shift;
                if (!Visible(d, i, shift)) continue;
                if (!Shown(d, i)) {
                    if (stopped_) break;
                    continue;
                }
                switch (static_cast<Layer>(layer)) {
                    case Layer::AreaFill:
                        DrawAreaFill(d, i, shift);
                        break;
                    case Layer::AreaBoundary:
                        DrawAreaBoundary(d, i, shift);
                        break;
                    case Layer::Line:
                        DrawLine(d, i, shift);
                        break;
                    case Layer::Symbol:
                        DrawSymbol(d, i, shift);
                        break;
                    default:
                        break;
                }
            }
            if (layer == static_cast<int>(Layer::Symbol) && !stopped_) DrawUpdateMarks(d);
            if (layer == static_cast<int>(Layer::Line) && r_.properties.dataBoundaries &&
                !d.prepared->dataset->scaleIndependent && d.prepared->dataset->supplementarySet == 0) {
                p_.setClipRect(rect_);
                DrawDataBoundary(d);
            }
        }
    }
    p_.restore();
    return stopped_ ? E_ABORT : S_OK;
}

}  // namespace

HRESULT RenderChart(QPainter& painter, const std::vector<const ChartQuery*>& queries, const RenderRequest& request) {
    std::vector<const ChartQuery*> charts, callbacks;
    for (const ChartQuery* q : queries) (q && q->IsCallbackQuery() ? callbacks : charts).push_back(q);
    HRESULT hr = S_FALSE;
    if (!charts.empty() || callbacks.empty()) {
        Pass pass(painter, request);
        hr = pass.Run(charts);
        if (FAILED(hr)) return hr;
    }
    if (callbacks.empty()) return hr;
    if (request.view.Width() <= 0 || request.view.Height() <= 0) return E_INVALIDARG;
    if (request.onDrawLevel) request.onDrawLevel(0, kCallbackDrawLevel);
    for (const ChartQuery* q : callbacks) {
        if (request.stop && request.stop->load()) return E_ABORT;
        painter.save();
        painter.resetTransform();
        const QRect rect =
            request.drawRect.isEmpty() ? QRect(0, 0, request.view.Width(), request.view.Height()) : request.drawRect;
        painter.setClipRect(rect);
        const bool finished = q->DrawCallback()(painter, request.view, request.stop);
        painter.restore();
        if (!finished) return E_ABORT;
    }
    return S_OK;
}

void FillNoData(QPainter& painter, const QRect& rect, const ColourTable& colours) {
    painter.fillRect(rect, QColor::fromRgb(colours[NODTA]));
}

}  // namespace chartengine
