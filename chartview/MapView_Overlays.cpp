// MapView: the overlays of a rendering pass: the official coverage boundary, the
// scale-band borders and the north arrow.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"
#include "chartview/MapViewOverlays.h"
#include "chartview/RegionOutline.h"

using namespace chartengine;

namespace mapview {

// Computes and draws the line overlays that lie over a finished chart picture. For the two region
// overlays, DrawnDatasetRegions pairs the datasets drawn with their window regions. The segment
// functions subtract these from a start region slightly larger than the window and turn the
// outline of what is left into line segments, which DrawOverlayLine draws. The north arrow takes a
// separate path: its shape is computed from the rotation of the view alone and drawn in window
// pixels.
QRegion OverlayStartRegion(int w, int h) { return QRegion(QRect(QPoint(-4, -4), QPoint(w + 3, h + 3))); }

// Reaches further out than the start region, for a width of 800 from -10 to 810 against -4 to 803.
// The start region's own edges therefore count as touching, and ScaleBandBorderSegments has to
// sort them out again.
QRect OverlayPassRect(int w, int h) { return QRect(QPoint(-10, -10), QPoint(w + 10, h + 10)); }

namespace {

// The rings of a point list: each ends where its first point repeats.
std::vector<std::vector<QPoint>> SplitRings(const std::vector<QPoint>& points) {
    std::vector<std::vector<QPoint>> rings;
    const std::size_t n = points.size();
    std::size_t start = 0;
    while (start < n) {
        // The closing point belongs to the ring, so pairs of neighbours cover the closing edge
        // too: A B C A D E D gives A B C A and D E D. Without a repeat, the ring takes the
        // remaining points. Each ring has at least one point, so the loop always advances.
        std::size_t i = start + 1;
        while (i < n && points[i] != points[start]) ++i;
        const std::size_t end = i < n ? i + 1 : n;
        rings.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(start),
                           points.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return rings;
}

bool Touches(const QRect& pass, QPoint a, QPoint b) {
    return SegmentTouchesRect(pass.left(), pass.top(), pass.right(), pass.bottom(), a, b);
}

// Less than 4 pixels apart on each axis: (10, 10) and (13, 7) are near, (10, 10) and (14, 10) are
// not.
bool Near(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) < 4 && std::abs(a.y() - b.y()) < 4; }

}  // namespace

// What is left after subtracting the official regions is the area without official coverage, and
// its outline is the boundary. Full coverage gives no segments. With no official region at all,
// only the edge of the start region remains, which lies outside the window.
std::vector<DrawScaleBoundsRegionPoly> CoverageBoundarySegments(const std::vector<QRegion>& officialRegions, int w,
                                                                int h) {
    QRegion rest = OverlayStartRegion(w, h);
    for (const QRegion& r : officialRegions) rest = rest.subtracted(r);
    std::vector<DrawScaleBoundsRegionPoly> out;
    std::vector<QPoint> points;
    if (rest.isEmpty() || !RegionHandleToPoints(rest, &points)) return out;
    const QRect pass = OverlayPassRect(w, h);
    for (std::vector<QPoint>& ring : SplitRings(points)) {
        // Changes the order and direction of the segments, not which ones there are.
        ReversePoints(ring);
        for (std::size_t i = 1; i < ring.size(); ++i)
            if (Touches(pass, ring[i - 1], ring[i]))
                out.push_back({ring[i - 1].x(), ring[i - 1].y(), ring[i].x(), ring[i].y()});
    }
    return out;
}

// Takes the bands away from the highest scale key down and outlines the remainder after each group
// of equal keys. That outline is the border between the bands already taken and those still to
// come.
std::vector<DrawScaleBoundsRegionPoly> ScaleBandBorderSegments(std::vector<DrawDatabaseBoundaries_Entry> entries, int w,
                                                               int h) {
    std::vector<DrawScaleBoundsRegionPoly> out;
    if (entries.empty()) return out;
    // Brings equal keys next to each other, which the group test in the last loop relies on.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DrawDatabaseBoundaries_Entry& a, const DrawDatabaseBoundaries_Entry& b) {
                         return a.scaleKey > b.scaleKey;
                     });
    const QRect pass = OverlayPassRect(w, h);
    auto collect = [&](const QRegion& remainder) {
        std::vector<QPoint> points;
        if (remainder.isEmpty() || !RegionHandleToPoints(remainder, &points)) return;
        for (const std::vector<QPoint>& ring : SplitRings(points)) {
            for (std::size_t i = 1; i < ring.size(); ++i) {
                const QPoint a = ring[i - 1], b = ring[i];
                if (!Touches(pass, a, b)) continue;
                // A border left in place by one subtraction shows up again in the next remainder,
                // perhaps run the other way or shifted by a few pixels, so both directions are
                // compared with a tolerance.
                const bool duplicate = std::any_of(out.begin(), out.end(), [&](const DrawScaleBoundsRegionPoly& s) {
                    const QPoint p(s.x1, s.y1), q(s.x2, s.y2);
                    return (Near(p, a) && Near(q, b)) || (Near(p, b) && Near(q, a));
                });
                if (duplicate) continue;
                // The artificial edge of the start region along the window frame.
                const bool frame = (std::abs(a.x() - pass.left()) < 14 && std::abs(b.x() - pass.left()) < 14) ||
                                   (std::abs(a.x() - pass.right()) < 14 && std::abs(b.x() - pass.right()) < 14) ||
                                   (std::abs(a.y() - pass.top()) < 14 && std::abs(b.y() - pass.top()) < 14) ||
                                   (std::abs(a.y() - pass.bottom()) < 14 && std::abs(b.y() - pass.bottom()) < 14);
                // A segment is dropped when both ends lie within 13 pixels of the same side of the
                // pass rectangle. On the left side, at -10, this covers x from -23 to 3, which
                // takes in the start region's edge at -4.
                if (!frame) out.push_back({a.x(), a.y(), b.x(), b.y()});
            }
        }
    };
    QRegion remainder = OverlayStartRegion(w, h);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        remainder = remainder.subtracted(entries[i].region);
        // Keys 5, 5, 3, 1 are outlined after the second 5 and after the 3. The last group has no
        // band below it and gets no outline, so a single key yields no segments.
        if (i + 1 < entries.size() && entries[i + 1].scaleKey != entries[i].scaleKey) collect(remainder);
    }
    return out;
}

// Takes the angle in radians. The shaft is 62 pixels long and turns about (50, 50): at angle 0 the
// tail is at (50, 81) and the tip at (50, 19).
NorthArrowGeometry ComputeNorthArrow(double theta) {
    NorthArrowGeometry g;
    const double s = std::sin(theta), c = std::cos(theta);
    g.tail = QPoint(static_cast<int>(std::trunc(50 + 31 * s)), static_cast<int>(std::trunc(50 + 31 * c)));
    // Measures from the tail after its rounding to whole pixels, so that head and letter stay in
    // step with the shaft.
    auto from = [&](double angle, double length) {
        return QPoint(static_cast<int>(std::trunc(g.tail.x() - length * std::sin(angle))),
                      static_cast<int>(std::trunc(g.tail.y() - length * std::cos(angle))));
    };
    g.tip =
        QPoint(static_cast<int>(std::trunc(g.tail.x() - 62 * s)), static_cast<int>(std::trunc(g.tail.y() - 62 * c)));
    const double alpha = 0.1206236685801;
    // Dividing by the cosine puts both head corners 42 pixels along the shaft, about 5 pixels to
    // either side of it.
    const double headLength = 42 / std::cos(alpha);
    g.head1 = from(theta + alpha, headLength);
    g.head2 = from(theta - alpha, headLength);
    // The tangents of these angles are 1/3 and 1/5, so 21 and 35 pixels along the shaft both give
    // 7 pixels sideways. The letter is thus 14 pixels wide and 14 high.
    const double beta21 = 0.3217505543966422, beta35 = 0.19739555984988075;
    const double d21 = 21 / std::cos(beta21), d35 = 35 / std::cos(beta35);
    // The order matters for the polyline: up one stem, diagonally back to the foot of the other
    // and up that one, which makes an N.
    g.letter = {from(theta + beta21, d21), from(theta + beta35, d35), from(theta - beta21, d21),
                from(theta - beta35, d35)};
    return g;
}

}  // namespace mapview

namespace {

// The presentation's line styles of the two region overlays: 94 the boundary of
// official coverage, 92 a scale-band border.
void DrawOverlayLine(QPainter& painter, int lineCode, const chartengine::ColourTable& colours,
                     const DrawScaleBoundsRegionPoly& s) {
    // Any code other than 94 gets the colour, width and dots of the scale-band border.
    QPen pen(QColor::fromRgb(colours[lineCode == 94 ? CHMGD : CHGRD]));
    pen.setWidth(lineCode == 94 ? 2 : 1);
    pen.setStyle(lineCode == 94 ? Qt::DashLine : Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(QPoint(s.x1, s.y1), QPoint(s.x2, s.y2));
}

}  // namespace

bool MapView::DrawnDatasetRegions(const MapDrawContext& context,
                                  std::vector<std::pair<chartengine::DatasetPtr, QRegion>>* out) const {
    // Cleared before the checks, so a false result also leaves the list empty.
    out->clear();
    if (!context.engineScene || !context.projection || !context.drawObject) return false;
    const EngineScene& scene = context.engineScene->Scene();
    // A picture with no dataset drawn (open sea, or a place no chart covers) has no
    // boundaries to draw: that is no failure.
    const std::vector<Guid> databases = scene.DatabasesDrawn();
    if (databases.empty()) return true;
    const std::vector<TMapViewDatabase> entries = Databases();
    for (const Guid& db : databases) {
        for (const TMapViewDatabase& entry : entries) {
            const ChartDatabasePtr view = entry.database ? entry.database->View() : nullptr;
            if (!view || view->guid != db) continue;
            for (const Guid& guid : scene.DatasetsDrawn(db)) {
                // Through the view's index: a frame touches the datasets it drew only.
                const std::vector<DatasetPtr> found = view->DatasetsWith({guid});
                // The dataset can be null when the index has no match. The pair is still added if
                // its region is not empty, so callers must test the pointer.
                const DatasetPtr dataset = found.empty() ? nullptr : found.back();
                QRegion region = scene.DrawnRegion(guid);
                if (!region.isEmpty()) out->emplace_back(dataset, std::move(region));
            }
            // The first entry with this GUID answers for the database; a second one would add its
            // regions twice.
            break;
        }
    }
    return true;
}

bool MapView::DrawDatabaseBoundaries(const chartengine::ColourMapSource* source, MapDrawContext& context,
                                     QPainter& painter, QSize client) {
    std::vector<std::pair<DatasetPtr, QRegion>> drawn;
    if (!source || !DrawnDatasetRegions(context, &drawn)) return false;
    std::vector<QRegion> official;
    for (const auto& [dataset, region] : drawn) {
        if (!dataset) continue;
        const mapview::DatasetRecord r = mapview::RecordOf(*dataset);
        // Datasets skipped here leave their area in the remainder, so it is outlined as lacking
        // official coverage.
        if (r.setNumber != 0 || !mapview::IsOfficial(r)) continue;
        official.push_back(region);
    }
    const chartengine::ColourTable colours = ColourTable();
    for (const DrawScaleBoundsRegionPoly& s :
         mapview::CoverageBoundarySegments(official, client.width(), client.height()))
        DrawOverlayLine(painter, 94, colours, s);
    return true;
}

bool MapView::DrawScaleBoundsRegions(const chartengine::ColourMapSource* source, MapDrawContext& context,
                                     QPainter& painter, QSize client) {
    std::vector<std::pair<DatasetPtr, QRegion>> drawn;
    if (!source || !DrawnDatasetRegions(context, &drawn)) return false;
    std::vector<DrawDatabaseBoundaries_Entry> entries;
    for (const auto& [dataset, region] : drawn) {
        if (!dataset) continue;
        const mapview::DatasetRecord r = mapview::RecordOf(*dataset);
        if (r.setNumber != 0) continue;
        // Official or not makes no difference here. The scale level serves as the key by which the
        // regions are grouped into bands.
        entries.push_back({r.scaleLevel, region});
    }
    // With nothing to separate, the overlay is complete, not failed.
    if (entries.empty()) return true;
    const chartengine::ColourTable colours = ColourTable();
    for (const DrawScaleBoundsRegionPoly& s :
         mapview::ScaleBandBorderSegments(std::move(entries), client.width(), client.height()))
        DrawOverlayLine(painter, 92, colours, s);
    return true;
}

void MapView::DrawNorthArrow(MapDrawContext& context, QPainter& painter) {
    // The viewport gives degrees, while ComputeNorthArrow expects radians. Without a viewport the
    // arrow points straight up.
    const double theta = context.viewport ? geodesy::DegreesToRadians(context.viewport->Viewport().Rotation()) : 0.0;
    const mapview::NorthArrowGeometry g = mapview::ComputeNorthArrow(theta);
    const QColor colour = QColor::fromRgb(ColourTable()[13]);
    painter.save();
    // The geometry is in window pixels and already turned, so a transform left on the painter
    // would move or turn it again. The save and restore around it keep the painter's state for
    // whatever is drawn next.
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(QBrush(colour));
    painter.drawLine(g.tail, g.tip);
    // The polygon closes itself from the last corner back to the tip and is filled by the brush
    // set above.
    const QPoint head[3] = {g.tip, g.head1, g.head2};
    painter.drawPolygon(head, 3);
    // An open line on purpose: closing it would join the end of the letter to its start.
    painter.drawPolyline(g.letter.data(), static_cast<int>(g.letter.size()));
    painter.restore();
}
