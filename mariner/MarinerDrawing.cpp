/*
 * Draws the navigator's stored tracks, routes, lines, symbols and shapes on the chart canvas, and
 * uses the same walk to find the object under the pointer for selecting, deleting and querying.
 * DrawObjectsOfType goes through the headers of one type and gives each to Visit, which filters it
 * and passes it to DrawOne (objects with points) or DrawPlaced (objects drawn from the header);
 * DrawObject takes one id straight to DrawOne. In a walk the mode's hundreds tell the operation
 * and its last two digits the object type. Hits, header corrections and route loads are gathered
 * in result_. The current route, the time windows and the totals of shown tracks are program-wide
 * state that the pass reads and partly updates.
 */
#include "mariner/MarinerDrawing.h"

#include <QBrush>
#include <QDateTime>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/RasterLines.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "mariner/MarinerRecords.h"
#include "mariner/PointOrder.h"
#include "mariner/StoredRoutes.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

// The length of `text` without a last UTF-8 character that the field's end cut short.
std::size_t CompleteUtf8Length(const char* text, std::size_t length) {
    // Ends one past the byte taken as the character's first, so that byte is text[lead - 1].
    std::size_t lead = length;
    // Back over at most three continuation bytes (10xxxxxx) to the character's first byte.
    while (lead > 0 && length - lead < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    // Either the text is empty or it holds continuation bytes alone; there is no first byte to
    // judge by, so the length stays.
    if (lead == 0) return length;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    // The first byte tells how many bytes the character needs. For the bytes 41 E2 82 the length
    // is 3 and lead stops at 2; E2 needs 3 bytes but 2 are there, so the result is 1 and just the
    // 41 is kept.
    const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length - (lead - 1) < need ? lead - 1 : length;
}

// Serves both as the number of points per read and as the number of points handled per drawing
// step, and it is the most points taken of a stored route.
constexpr int kBatchPoints = 500;
// Each batch entry has 4 bytes in front of the point record; the readers below skip them.
constexpr std::size_t kBatchEntry = 4 + sizeof(MarinerObjectPoint);
// A track leg longer than this is a gap in the recording, not a distance sailed.
constexpr double kTrackGapNm = 10.0;
// Labels are left out at smaller scales than this step.
constexpr int kLabelMaxScaleStep = 13;
// Mark symbols of the track flags and the danger corners.
constexpr int kStartFlagSymbol = 15;
constexpr int kEndFlagSymbol = 16;
constexpr int kCornerSymbol = 10;

// The index counts the object's stored points, not the drawn ones, so a hit names the right point
// even when earlier points were left out.
struct DrawnPoint {
    QPoint pixel;
    int index = 0;  // point index within the object (0-based)
    float depthM = 0.0f;
};

// Codes from 100 up share the colour of the code less 100: 128 gives 28.
int ColourNumber(int code) { return code >= 100 ? code - 100 : code; }

// An empty box means no limit, so every pixel passes.
bool InsideBox(const QRect& box, int x, int y) { return box.isEmpty() || box.contains(x, y); }

// Stored coordinates are in 1/600000 degree: 30000000 is 50 degrees.
double LegNm(const MarinerObjectPoint& a, const MarinerObjectPoint& b, bool greatCircle) {
    const geodesy::LatLon from{a.lat / 600000.0, a.lon / 600000.0};
    const geodesy::LatLon to{b.lat / 600000.0, b.lon / 600000.0};
    const double d =
        greatCircle ? geodesy::GreatCircleInverse(from, to).distanceNm : geodesy::RhumbInverse(from, to).distanceNm;
    // One leg without a finite distance counts as 0 and does not spoil the whole sum.
    return std::isfinite(d) ? d : 0.0;
}

// Passes a time between from and to, both included, or at or later than after. The unsigned time
// is widened to 64 bits first, so that values from 2^31 up do not turn negative.
bool TimeWithin(std::uint32_t time, const StoreTimeWindow& w) {
    const auto t = static_cast<std::int64_t>(time);
    return (t >= w.from && t <= w.to) || t >= w.after;
}

// Colour 1 is bit 0 and colour 32 is bit 31. Colour 0 and colours above 32 are refused before the
// shift, which would be undefined for them.
bool ColourBit(std::uint32_t mask, int colour) {
    const int bit = colour - 1;
    return bit >= 0 && bit < 32 && (mask >> bit & 1u) != 0;
}

// Expects the code as stored, not ColourNumber's result, so 101 is no danger colour here.
bool DangerColour(int colour) { return colour == 1 || colour == 31; }

// Whether StrokeSegments may draw in the painter's pen: solid, square caps, wider than a
// pixel, unantialiased and untransformed.
bool SegmentPen(const QPainter& painter) {
    // These are the conditions StrokeSegments builds on: it compares coordinates with the device's
    // size, which needs a device and no transform, and its lengthened ends imitate square caps.
    const QPen pen = painter.pen();
    return pen.style() == Qt::SolidLine && pen.capStyle() == Qt::SquareCap && pen.widthF() > 1.0 &&
           !painter.testRenderHint(QPainter::Antialiasing) && painter.transform().isIdentity() &&
           painter.device() != nullptr;
}

// Draws separate segments in the painter's pen (SegmentPen), each lengthened by half the
// pen width at both ends (what the pen's square caps do) and filled with flat ends: the
// segments are filled straight into the painter's image when it allows that, else the
// raster engine fills them one by one, either way far faster than the general path
// stroker a polyline of a wide pen goes through. Segments of no length and segments
// wholly outside the painter's device are left out. `segments` is used up.
void StrokeSegments(QPainter& painter, std::vector<QLineF>& segments) {
    const QPen pen = painter.pen();
    const double half = pen.widthF() * 0.5;
    // A segment may lie outside the device while its wide stroke still touches the edge, so the
    // limits are moved out by half the pen and one pixel.
    const double reach = half + 1.0;
    const double right = painter.device()->width() + reach, bottom = painter.device()->height() + reach;
    // The list is compacted in place. kept never passes the segment being read, so no unread
    // segment is overwritten.
    std::size_t kept = 0;
    for (const QLineF& s : segments) {
        const double dx = s.dx(), dy = s.dy();
        // A segment without length has no direction and would divide by zero below.
        if (dx == 0.0 && dy == 0.0) continue;
        if (std::max(s.x1(), s.x2()) < -reach || std::min(s.x1(), s.x2()) > right ||
            std::max(s.y1(), s.y2()) < -reach || std::min(s.y1(), s.y2()) > bottom)
            continue;
        // f scales the segment's vector to half the pen width. For a vector of (3, 4) and a pen of
        // 2, f is 1 / 5 = 0.2 and each end moves out by (0.6, 0.8), one pixel.
        const double f = half / std::sqrt(dx * dx + dy * dy);
        segments[kept++] = QLineF(s.x1() - dx * f, s.y1() - dy * f, s.x2() + dx * f, s.y2() + dy * f);
    }
    segments.resize(kept);
    if (segments.empty()) return;
    if (DrawRasterWideSegments(painter, segments.data(), static_cast<qsizetype>(segments.size()), pen.color(),
                               pen.widthF()))
        return;
    // The segments already carry their extra length, so square caps would add it twice. The
    // caller's pen is put back afterwards because it goes on drawing with it.
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.setPen(flat);
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    painter.setPen(pen);
}

// Draws a polyline in the painter's pen; with a pen StrokeSegments takes, as its
// segments. Their lengthened ends fill the joins as the polyline's bevel joins do, up to
// a pixel at sharp corners.
void DrawPolylineFast(QPainter& painter, const QPolygon& polygon) {
    // StrokeSegments drops segments without length, so a polyline on one spot would vanish there.
    // For an empty polygon all_of is true without calling the test, so front() is not reached.
    const bool oneSpot =
        std::all_of(polygon.begin(), polygon.end(), [&](const QPoint& p) { return p == polygon.front(); });
    // A polyline of one spot is a dot of the pen's caps.
    if (polygon.size() < 2 || oneSpot || !SegmentPen(painter)) {
        painter.drawPolyline(polygon);
        return;
    }
    // Kept per thread to reuse its memory. It must be cleared first, because StrokeSegments leaves
    // the changed segments of the last call in it.
    thread_local std::vector<QLineF> segments;
    segments.clear();
    for (qsizetype i = 1; i < polygon.size(); ++i) segments.emplace_back(polygon[i - 1], polygon[i]);
    StrokeSegments(painter, segments);
}

}  // namespace

// The low byte of a leg's start point tells whether the leg is a great circle or a rhumb line.
// Legs of 4, 12 and 3 NM add up to 7 NM for a track, where the 12 is a gap, and to 19 NM for other
// types. Fewer than two points give 0.
double MeasuredLengthNm(const std::vector<MarinerObjectPoint>& points, int type) {
    double nm = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const MarinerObjectPoint& a = points[i - 1];
        const double leg = LegNm(a, points[i], (a.values[kRouteLegType] & 0xFF) == kLegGreatCircle);
        if (type != kObjectTrack || leg <= kTrackGapNm) nm += leg;
    }
    return nm;
}

bool PointerOnSegment(int ax, int ay, int bx, int by, int cx, int cy) {
    const double abx = bx - ax, aby = by - ay;
    const double ab = std::hypot(abx, aby);
    if (ab <= 0.0) return false;
    const double acx = cx - ax, acy = cy - ay;
    const double d = std::hypot(acx, acy);
    if (d >= ab) return false;
    // On A itself the pointer has no direction to compare, yet it is on the leg.
    if (d == 0.0) return true;
    // Each angle lies within +-pi, so their difference can come near 2 pi. Directions of 3.1 and
    // -3.1 differ by 6.2 here but by 0.08 once brought back into range.
    double diff = std::atan2(acy, acx) - std::atan2(aby, abx);
    while (diff > M_PI) diff -= 2 * M_PI;
    while (diff < -M_PI) diff += 2 * M_PI;
    if (std::abs(diff) >= 0.4) return false;
    return std::abs(std::sin(diff) * d) <= kPickReachPixels;
}

MarinerDrawPass::MarinerDrawPass(const MarinerDrawFiles& files, const MarinerDrawScene& scene, QPainter* canvas,
                                 int code)
    : files_(files), scene_(scene), canvas_(canvas), code_(code) {}

bool MarinerDrawPass::PassesObjectFilter(const MarinerObjectHeader& h) const {
    if (!scene_.objectFilter) return true;
    // Danger zones and fields pass whatever the colour mask and time window say, so this filter
    // cannot hide them.
    const bool dangerArea = (h.type == kObjectZone || h.type == kObjectField) && DangerColour(h.colour);
    return (ColourBit(scene_.objectColourMask, h.colour) && TimeWithin(h.time, ObjectTimeWindow)) || dangerArea;
}

// Walks the headers of the type in the mode's last two digits, from the list in memory if there is
// one, else through the id file. Both ways give each header to Visit and stop when it returns
// false.
void MarinerDrawPass::DrawObjectsOfType() {
    if (scene_.view == nullptr || scene_.scale <= 0.0f || files_.id == nullptr || !files_.id->IsOpen()) return;
    const int mode = code_;
    const int type = mode % 100;
    if (type == kObjectTrack && !scene_.trackButton) return;
    // The totals start again with each filtered track pass; Visit adds to them track by track.
    if (mode == kDrawFiltered + kObjectTrack) {
        ShownTrackCount = 0;
        ShownTrackLength = 0.0f;
    }
    // A route pick starts at the current route's id while secondNameShown is 0; other walks start
    // at id 0.
    std::uint32_t startId = 0;
    if (mode == kPickObject + kObjectRoute && CurrentRoute != nullptr && CurrentRoute->secondNameShown == 0)
        startId = CurrentRoute->id;
    ViewExtent extent;
    // When the screen's area is not known, Visit leaves out its test against it.
    const bool haveExtent = scene_.view->ScreenRectToGeo(extent);

    if (headers_ != nullptr) {
        // The headers of the type from (type, startId) on, in the index's order.
        const auto keyOf = [](std::uint16_t t, std::uint32_t id) {
            // Types and ids are compared as signed numbers, because the binary search needs the
            // very order the list is sorted in. An id of 0x80000000 is negative here and comes
            // before id 1.
            return std::pair{static_cast<std::int16_t>(t), static_cast<std::int32_t>(id)};
        };
        const auto from = keyOf(static_cast<std::uint16_t>(type), startId);
        // Finds the first header not below the key, so the walk starts at the next higher id when
        // startId itself is absent.
        auto it = std::lower_bound(
            headers_->begin(), headers_->end(), from,
            [&keyOf](const MarinerObjectHeader& h, const auto& key) { return keyOf(h.type, h.id) < key; });
        for (; it != headers_->end() && it->type == type; ++it)
            if (!Visit(*it, mode, haveExtent, extent)) break;
        return;
    }
    // Without the list the type index of the id file gives the same walk. It ends at another type
    // or at any return code other than kOk.
    MarinerObjectHeader h{};
    for (int rc = files_.id->FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(static_cast<std::uint16_t>(type), startId), &h,
                                            sizeof h);
         rc == ctree::kOk && h.type == type; rc = files_.id->Next(kIdByTypeIndex, &h, sizeof h)) {
        // The point reads below do not move the walk: the batch leaves the id file alone.
        const MarinerObjectHeader header = h;
        if (!Visit(header, mode, haveExtent, extent)) break;
    }
}

// Decides whether and in which mode one object is drawn or picked. The result tells the walk
// whether to go on, so a skipped object returns true. Modes 101 to 200 are filtered draws, 301 to
// 400 deletions, and those above 400 queries.
bool MarinerDrawPass::Visit(const MarinerObjectHeader& header, int mode, bool haveExtent, const ViewExtent& extent) {
    const bool query = mode > 400, del = mode > 300 && !query;
    const bool filter = mode > 100 && mode <= 200;
    const int type = mode % 100;
    const bool highlighted = type == kObjectTrack && scene_.isSelected && scene_.isSelected(header.id);
    // Below scale step 18 tracks and symbols are judged by their start position, which saves
    // reading the points of those left out. A highlighted track is exempt. A draw limit, when set,
    // takes the place of the screen's area.
    if (((type == kObjectTrack && !highlighted) || type == kObjectSymbol) && scene_.scaleStep < 18) {
        if (scene_.drawLimit) {
            if (!DrawLimitContains(*scene_.drawLimit, header.startLat, header.startLon)) return true;
        } else if (haveExtent) {
            const std::int32_t lat = EngineUnitsFromStore(header.startLat);
            const std::int32_t lon = EngineUnitsFromStore(header.startLon);
            // A west edge greater than the east edge means the area spans the 180 degree meridian.
            // From 170 to -170 degrees, 175 passes by the west comparison and -175 by the east
            // one.
            const bool inside = lat >= extent.southLat && lat <= extent.northLat &&
                                (extent.westLon <= extent.eastLon ? lon >= extent.westLon && lon <= extent.eastLon
                                                                  : lon >= extent.westLon || lon <= extent.eastLon);
            if (!inside) return true;
        }
    }
    if (type == kObjectTrack) {
        // Deletions and queries go through the same filter as the filtered draw, so a track it
        // hides cannot be picked. Highlighted tracks pass in any case.
        if (mode == kDrawFiltered + kObjectTrack || mode > 300) {
            bool passes;
            if (scene_.trackUseSelection)
                passes = ColourBit(scene_.trackColourMask, header.colour) && TimeWithin(header.time, TrackTimeWindow);
            else
                passes = scene_.trackTimeChoice == 8 || scene_.trackTimeChoice == 9 ||
                         static_cast<std::int64_t>(header.time) >= TrackTimeWindow.after;
            if (!passes && !highlighted) return true;
            if (mode == kDrawFiltered + kObjectTrack) {
                ++ShownTrackCount;
                // Header lengths are in tenths of a nautical mile: 125 adds 12.5.
                ShownTrackLength += header.length / 10.0f;
                // The filter is settled, so the track goes on as a plain draw. DrawOne can still
                // tell the filtered pass by code_.
                DrawOne(header, kObjectTrack);
            } else {
                DrawOne(header, mode);
                // A deletion takes one track, so the walk ends at the first one found.
                if (del && result_.deleteId != 0) return false;
            }
        } else {
            DrawOne(header, mode);
        }
    } else if (type == kObjectRoute) {
        DrawOne(header, mode);
        if (query && CurrentRoute != nullptr && CurrentRoute->secondNameShown == 0) return false;
    } else if (type == kObjectLine) {
        if (!scene_.showLines) return true;
        if (mode != kDrawFiltered + kObjectLine && mode <= 300) {
            DrawOne(header, mode);
        } else {
            // An id of 0 stands for no important line, so it must not match a header whose id is
            // 0.
            const bool important = header.id == scene_.importantLineId && header.id != 0;
            // The important line and lines of colour 7 are let through even when the object filter
            // rejects them.
            const bool passes = !scene_.objectFilter || PassesObjectFilter(header) || important || header.colour == 7;
            if (!passes) return true;
            // Filtered lines go on as plain draws, and DrawOne puts the label on a line in that
            // mode alone. The important line keeps its own mode and so gets no label, except while
            // LineEditState is above 1, when every line that comes here is drawn plainly.
            if (mode == kDrawFiltered + kObjectLine && !important)
                DrawOne(header, kObjectLine);
            else if (LineEditState > 1)
                DrawOne(header, kObjectLine);
            else
                DrawOne(header, mode);
        }
    } else if (filter || del || query) {
        // Objects drawn from their header take part in filtered draws, deletions and queries, not
        // in plain draws.
        DrawPlaced(header, mode);
    }
    // A hit ends the walk, but with the query button on it ends just a deletion.
    return !(result_.pick.hit && (!scene_.queryButton || del));
}

// Symbols, zones, fields, position lines and currents: drawn from their header alone.
void MarinerDrawPass::DrawPlaced(const MarinerObjectHeader& h, int mode) {
    const bool dangerArea = (h.type == kObjectZone || h.type == kObjectField) && DangerColour(h.colour);
    // Danger zones and fields stay on the chart when the symbol button is off.
    if (!scene_.symbolButton && !dangerArea) return;
    if (!PassesObjectFilter(h)) return;
    const geodesy::UnitPoint start{EngineUnitsFromStore(h.startLon), EngineUnitsFromStore(h.startLat)};
    IntPoint pixel;
    if (!scene_.view->PositionToPixel(start, pixel)) return;
    // A shape can reach into the window from a start outside it, so just the other objects are
    // dropped by their start pixel.
    const bool shape = h.type >= kObjectZone;
    if (!shape && !InsideBox(scene_.clientRect, pixel.x, pixel.y)) return;
    if (mode > 300) {
        // The reach is a square around the start pixel, so a shape is picked at its start and not
        // along its outline.
        if (std::abs(pixel.x - place_.x) <= kPickReachPixels && std::abs(pixel.y - place_.y) <= kPickReachPixels)
            Hit(h, mode, 0, false);
        return;
    }
    if (canvas_ == nullptr) return;
    OverlayContext ctx;
    ctx.view = scene_.view;
    ctx.symbols = scene_.symbols;
    ctx.clientRect = scene_.clientRect;
    ctx.chartRotation = scene_.chartRotation;
    ctx.scaleStep = scene_.scaleStep;
    ctx.presMode = scene_.presMode;
    ctx.onChartBitmap = true;
    ctx.markTime = static_cast<std::time_t>(h.time);
    ctx.markTimeValid = true;
    OverlayPainter op(*canvas_, ctx);
    if (h.type == kObjectSymbol) {
        if (!scene_.showSymbols) return;
        // For a symbol the header's count holds the symbol's number, not a number of points.
        op.DrawMarkSymbol(h.count, h.colour, pixel.x, pixel.y);
        canvas_->setPen(QPen(OverlayColour(ColourNumber(h.colour)), 2));
        // The label's place depends on the symbol number: below 50 it goes to the upper right,
        // from 50 on to the lower right.
        if (h.count < 50)
            DrawLabel(h, pixel.x + 10, pixel.y - 7);
        else
            DrawLabel(h, pixel.x + 8, pixel.y + 12);
    } else {
        if (!scene_.showLines) return;
        const geodesy::UnitPoint end{EngineUnitsFromStore(h.endLon), EngineUnitsFromStore(h.endLat)};
        // Types above kShapeLine are all drawn as that kind.
        const int kind = std::min<int>(h.type, kShapeLine);
        op.DrawShape(&start, h.colour, kind, &end);
        DrawLabel(h, pixel.x - 10, pixel.y - 7);
    }
}

void MarinerDrawPass::DrawObject(std::uint32_t id) {
    if (files_.id == nullptr || !files_.id->IsOpen()) return;
    MarinerObjectHeader h{};
    if (files_.id->ReadByKey(kIdIndex, IdKey(id), &h, sizeof h) != ctree::kOk) {
        // A route received from other equipment has no stored copy: it lives in the route
        // buffer alone and is drawn from there, nothing read from or written to the store.
        const R_typ* route = CurrentRoute;
        if (id != kTemporaryRouteId || code_ != kObjectRoute || route == nullptr || route->id != id ||
            route->loadPending != 0)
            return;
        h.type = kObjectRoute;
        h.id = id;
        // Makes DrawOne stop after the drawing from the route buffer, before it looks for stored
        // points or repairs the header. It must be reset, or the next object of this pass would
        // not be read from the store.
        bufferOnly_ = true;
        DrawOne(h, code_);
        bufferOnly_ = false;
        return;
    }
    // DrawOne knows a load by code_ and returns right after it for the current route. The pick
    // mode given here counts for other ids.
    const int mode = code_ == kDrawRouteAndLoad ? kPickSelect + kObjectRoute : code_;
    DrawOne(h, mode);
}

// Writes the name, or for tracks and symbols without a shown name their date, and adds (!) when a
// text is stored for the object. Routes get no label here.
void MarinerDrawPass::DrawLabel(const MarinerObjectHeader& h, int x, int y) {
    if (canvas_ == nullptr || h.type == kObjectRoute) return;
    const QRect box = scene_.clientRect;
    // A label may start up to 50 pixels left of the window, since its text can still reach into
    // it.
    if (scene_.scaleStep > kLabelMaxScaleStep || x < -50 || y < 0) return;
    if (!box.isEmpty() && (x > box.right() || y > box.bottom())) return;
    // The store keeps names as UTF-8; a name cut at the field's end may end inside a
    // character, which is left out rather than drawn as a replacement sign.
    std::size_t length = strnlen(h.name, sizeof h.name);
    // A name that fills its whole field has no closing null, which is why the length above is
    // bounded by the field's size.
    length = CompleteUtf8Length(h.name, length);
    QString text;
    if (length > 0 && !(h.type == kObjectTrack && !scene_.showTrackNames))
        text = QString::fromUtf8(h.name, static_cast<qsizetype>(length));
    // Tracks and symbols have separate switches for the date. It is in UTC as day/month-year: 5
    // March 2024 reads 05/03-24.
    if (text.isEmpty() &&
        ((h.type == kObjectTrack && scene_.showTrackTimes) || (h.type == kObjectSymbol && scene_.showSymbolTimes))) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(h.time, Qt::UTC);
        text = t.isValid()
                   ? QString::asprintf("%02d/%02d-%02d", t.date().day(), t.date().month(), t.date().year() % 100)
                   : QStringLiteral("---");
    }
    // textSource_, when set, answers instead of the info file. Number 0 is the object's own text;
    // DrawOne reads the texts of route points under their point numbers.
    const bool hasText = textSource_ ? textSource_(h.id)
                                     : files_.info != nullptr && files_.info->IsOpen() &&
                                           files_.info->KeyExists(kInfoRecordIndex, InfoKey(h.id, 0));
    if (hasText) text = text.isEmpty() ? QStringLiteral("(!)") : text + QStringLiteral(" (!)");
    if (text.isEmpty()) return;
    // The pen is left in the label's colour, so a caller that goes on drawing must set its own
    // again.
    canvas_->setPen(OverlayColour(26));
    canvas_->drawText(x, y - 5, text);
}

// In a query the first hit stands, while in the other picks a later hit replaces an earlier one.
// With the query button on picked_ stays false, so DrawOne goes on with the object's remaining
// points.
void MarinerDrawPass::Hit(const MarinerObjectHeader& h, int mode, int pointIndex, bool onLeg) {
    if (mode > 400 && result_.pick.hit) return;
    result_.pick.hit = true;
    result_.pick.header = h;
    result_.pick.pointIndex = pointIndex;
    result_.pick.legHit = onLeg;
    // A pointer that merely hovers reports the track but does not add it to the selection.
    if ((mode == kPickSelect + kObjectTrack) && !place_.hoverOnly && scene_.addToSelection) scene_.addToSelection(h.id);
    if (mode > 300 && mode < 400) {
        result_.deleteId = h.id;
        result_.deleteType = h.type;
    }
    picked_ = !scene_.queryButton;
}

// Shared by the drawing in place and by the stored images, so that both give the same shape.
void MarinerDrawPass::DrawStampShape(QPainter& painter, StampShape shape, int x, int y) {
    switch (shape) {
        case kStampTrackStart:
            painter.drawEllipse(QPoint(x, y), 3, 3);
            break;
        case kStampRoutePoint:
            painter.drawRect(x - 3, y - 3, 6, 6);
            break;
        case kStampQueryPoint:
            painter.drawRect(x - 2, y - 2, 4, 4);
            break;
    }
}

// Draws a shape once per pen into a small transparent image and copies that image from then on, as
// long tracks and routes need the same mark many times.
void MarinerDrawPass::Stamp(StampShape shape, int x, int y) {
    QPainter& p = *canvas_;
    const QPen pen = p.pen();
    // Whole-pixel copies give the pixels of drawing the shape in place only for an
    // aliased shape over an unscaled canvas, painted over what is there.
    const bool copyable = p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                          !p.testRenderHint(QPainter::Antialiasing) && p.transform().isIdentity() &&
                          p.brush().style() == Qt::NoBrush && pen.style() == Qt::SolidLine && pen.widthF() <= 4.0;
    if (!copyable) {
        DrawStampShape(p, shape, x, y);
        return;
    }
    // Colour, width, cap and join are part of the key, so a changed pen gets its own image. The
    // pen style needs no place in it, because only solid pens come here.
    const auto key =
        std::tuple{static_cast<int>(shape), pen.color().rgba(), pen.widthF(), pen.capStyle(), pen.joinStyle()};
    auto it = stamps_.find(key);
    if (it == stamps_.end()) {
        // The shape is centred in the image, so kStampHalf must cover the largest shape's reach of
        // 3 pixels plus half of the widest pen let through above, 2 pixels.
        QImage image(2 * kStampHalf, 2 * kStampHalf, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter sp(&image);
        sp.setPen(pen);
        sp.setBrush(Qt::NoBrush);
        DrawStampShape(sp, shape, kStampHalf, kStampHalf);
        // The painter must let go of the image before it is moved into the map.
        sp.end();
        it = stamps_.emplace(key, std::move(image)).first;
    }
    p.drawImage(x - kStampHalf, y - kStampHalf, it->second);
}

// Keeps one entry per object: a later header for the same id replaces the earlier one, so the last
// state counts.
void MarinerDrawPass::RepairHeader(const MarinerObjectHeader& h) {
    for (MarinerHeaderRepair& r : result_.repairs) {
        if (r.header.id == h.id) {
            r.header = h;
            return;
        }
    }
    result_.repairs.push_back({h});
}

// Works in stages: load the current route if asked and draw it from its buffer, choose the pen,
// get the points, then measure, pick and draw them in steps of 500, and last set the end flag and
// label and decide on a header repair. It changes a copy of the header, which reaches result_
// through RepairHeader.
void MarinerDrawPass::DrawOne(const MarinerObjectHeader& headerIn, int mode) {
    MarinerObjectHeader header = headerIn;
    bool headerChanged = false;
    const int type = header.type;
    const std::uint32_t recordingId = SettingsRecord.RecordingTrackId;
    // A RecordingTrackId of 0 means that no track is being recorded. The recording track has its
    // own colour and style and is neither measured nor repaired.
    const bool recording = type == kObjectTrack && recordingId != 0 && header.id == recordingId;
    R_typ* const route = CurrentRoute;
    const bool currentRoute = type == kObjectRoute && route != nullptr && route->id != 0 && header.id == route->id;
    const bool picking = mode > 200;
    // Points 1024 pixels away or more leave this value as it is.
    nearest_ = 1024;

    // Picks of the edited object test that object alone.
    if (picking && place_.editedId != 0 && header.id != place_.editedId) return;

    // The current route is loaded from the store when asked, and drawn from its buffer.
    if (currentRoute && (route->loadPending != 0 || code_ == kDrawRouteAndLoad)) {
        std::vector<StoredRoutePoint> points;
        std::vector<std::uint8_t> buffer(kBatchPoints * kBatchEntry);
        ctree::BatchCounts counts;
        int rc = files_.point->BatchStart(kPointIndex, PointKey(header.id, 0), 4, buffer.data(), buffer.size(), counts);
        for (; rc == ctree::kOk; rc = files_.point->BatchNext(buffer.data(), buffer.size(), counts)) {
            for (int i = 0; i < counts.returned; ++i) {
                StoredRoutePoint s;
                // The record is copied out because its place in the byte buffer need not be
                // aligned for the structure.
                std::memcpy(&s.point, buffer.data() + static_cast<std::size_t>(i) * kBatchEntry + 4, sizeof s.point);
                points.push_back(s);
            }
        }
        files_.point->BatchEnd();
        if (files_.info != nullptr && files_.info->IsOpen()) {
            MarinerInfoRecord text;
            for (StoredRoutePoint& s : points) {
                // A point without a stored text is no error; its text stays empty.
                if (files_.info->ReadByKey(kInfoRecordIndex, InfoKey(header.id, s.point.number), &text, sizeof text) !=
                    ctree::kOk)
                    continue;
                // Info records vary in length, so the text ends at the bytes read, at the
                // structure's size or at a null, whichever comes first. A record no longer than
                // its header has no text.
                const std::size_t n = std::min(files_.info->CurrentLength(), sizeof text);
                if (n > kInfoHeaderBytes) s.text.assign(text.text, strnlen(text.text, n - kInfoHeaderBytes));
            }
        }
        RouteLoadOptions options;
        options.forward = RouteForward;
        options.joined = route->secondNameShown != 0 && route->count > 0;
        options.safetyDepth = SettingsRecord.safety;
        options.worldCheck = SettingsRecord.ag_world != 0;
        options.standardTurnRadius = SettingsRecord.wp_turn_std;
        options.standardLane = SettingsRecord.wp_index_std;
        options.standardSpeed = SettingsRecord.wp_spd_std;
        options.view = scene_.view;
        const RouteLoadResult loaded = LoadStoredRoute(*route, header.id, points, options);
        result_.loadedRoute = true;
        if (loaded.cut) result_.routeCut = true;
        // The load comes before the scale test below, so a route can be loaded while the chart has
        // no scale.
        if (code_ == kDrawRouteAndLoad) return;
    }
    // Nothing is drawn or picked while the chart has no scale.
    if (scene_.view == nullptr || scene_.scale <= 0.0f) return;
    if (currentRoute && mode < 200 && route->mode > 0) {
        CurrentRouteScene rs;
        rs.view = scene_.view;
        rs.symbols = scene_.symbols;
        rs.clientRect = scene_.clientRect;
        rs.scaleStep = scene_.scaleStep;
        rs.chartRotation = scene_.chartRotation;
        rs.presMode = scene_.presMode;
        rs.primary = route == &PrimaryRoute;
        rs.activeWaypoint = ActiveWaypoint;
        rs.nextStopWaypoint = EtaTargetWaypoint;
        rs.weatherWindowShown = scene_.weatherWindowShown;
        rs.monitorGreenMarkWaypoint = scene_.monitorMarkSlot;
        rs.enteringPointCount = route->mode == kRouteDrawing ? EditPointCount : 0;
        // MovingPointIndex is taken down by one, so that 0 and any mode other than editing both
        // give -1.
        rs.movingPoint = route->mode == kRouteEditing ? MovingPointIndex - 1 : -1;
        DrawCurrentRoute(canvas_, *route, rs);
        // The buffer's drawing is enough unless the query button is on or a position list is
        // wanted; then the stored points are gone through as well.
        if (bufferOnly_ || (!scene_.queryButton && !scene_.positionListRow)) return;
    }
    if (bufferOnly_) return;
    // The recording track is drawn even with the track button off, and lines of a danger colour
    // even with the symbol button off.
    if (type == kObjectTrack && !scene_.trackButton && !recording) return;
    if (type == kObjectLine && !scene_.symbolButton && !DangerColour(header.colour)) return;

    // Pen.
    const int colourNumber = recording ? scene_.recordingTrackColour : ColourNumber(header.colour);
    const bool highlighted = type == kObjectTrack && scene_.isSelected && scene_.isSelected(header.id);
    const bool important = type == kObjectLine && header.id != 0 && header.id == scene_.importantLineId;
    int width = 2;
    if ((recording && scene_.recordingTrackStyle == 3) || (highlighted && scene_.highlightStyle == 3)) width = 3;
    int colourCode = colourNumber;
    if (type == kObjectTrack) {
        colourCode = colourNumber == 3 ? 25 : colourNumber;
    } else if (type == kObjectRoute) {
        colourCode = 28;
    } else if (type == kObjectLine) {
        // Brings the line codes down to their base colour in two steps: 31 becomes 11 and then 1,
        // 21 becomes 1, and 20 becomes 10, which stays.
        if (colourCode > 20) colourCode -= 20;
        if (colourCode > 10) colourCode -= 10;
    }
    // Has to follow the choice by type, because the important line's colour and width replace it.
    if (important) {
        colourCode = scene_.lineColour;
        width = 3;
    }
    if (scene_.presMode == 0 && colourCode == 4) colourCode = 26;
    QColor penColour = OverlayColour(colourCode);
    if (type == kObjectRoute && route != nullptr && route->mode > 1) penColour = scene_.routeEditingColour;

    // Line points farther out than this are left out. The limit shrinks as the scale value grows:
    // 1000000 gives 60000 pixels. The scale was found to be above 0 before this division.
    const double pixelLimit = scene_.scaleStep == 18 ? 2000.0 : 6e10 / scene_.scale;
    // Legs are measured during draws when the header lacks a count or a length, and for tracks
    // also whenever past tracks are shown, to check the stored length.
    const bool measure = mode < 200 && !recording &&
                         (type == kObjectTrack || type == kObjectRoute || type == kObjectLine) &&
                         (header.count == 0 || header.length == 0 || (type == kObjectTrack && scene_.pastTracksShown));
    const bool insideRoutes = type == kObjectRoute && !currentRoute;
    const QRect box = scene_.clientRect;

    std::unique_ptr<OverlayPainter> op;
    OverlayContext ctx;
    OverlayLabelMemory labels;
    // Mode 0 draws nothing: it just reports the points to positionListRow.
    const bool drawing = canvas_ != nullptr && mode < 200 && mode != 0;
    if (canvas_ != nullptr) {
        ctx.view = scene_.view;
        ctx.symbols = scene_.symbols;
        ctx.clientRect = box;
        ctx.chartRotation = scene_.chartRotation;
        ctx.scaleStep = scene_.scaleStep;
        ctx.presMode = scene_.presMode;
        ctx.onChartBitmap = true;
        op = std::make_unique<OverlayPainter>(*canvas_, ctx);
        canvas_->setPen(QPen(penColour, width));
        canvas_->setBrush(Qt::NoBrush);
    }

    // The points, in number order: the store's cached copy, else read in batches.
    std::vector<MarinerObjectPoint> read;
    const std::vector<MarinerObjectPoint>* all = pointSource_ ? pointSource_(header.id) : nullptr;
    if (all == nullptr) {
        std::vector<std::uint8_t> buffer(kBatchPoints * kBatchEntry);
        ctree::BatchCounts counts;
        for (int rc =
                 files_.point->BatchStart(kPointIndex, PointKey(header.id, 0), 4, buffer.data(), buffer.size(), counts);
             rc == ctree::kOk; rc = files_.point->BatchNext(buffer.data(), buffer.size(), counts)) {
            for (int i = 0; i < counts.returned; ++i) {
                MarinerObjectPoint p;
                std::memcpy(&p, buffer.data() + static_cast<std::size_t>(i) * kBatchEntry + 4, sizeof p);
                read.push_back(p);
            }
            // Routes keep their first 500 points: the route buffer takes no more.
            if (type == kObjectRoute) break;
        }
        files_.point->BatchEnd();
        // The steps below rely on this order: the closed mark and the start position are taken
        // from index 0, and legs join neighbouring entries.
        PutPointsInNumberOrder(read);
        all = &read;
    }
    // The cut to 500 route points is repeated here because a cached list has not passed through
    // the reading loop above.
    const std::size_t total = type == kObjectRoute ? std::min<std::size_t>(all->size(), kBatchPoints) : all->size();

    std::vector<DrawnPoint> pixels;
    pixels.reserve(kBatchPoints);
    std::vector<QLineF> arrows;  // the chevrons of a stored route's legs
    MarinerObjectPoint previous{};
    MarinerObjectPoint last{};
    bool havePrevious = false;
    bool closed = false;
    // Counts the points gone through, drawn or not, for comparison with the header's count.
    int counted = 0;
    double drawnNm = 0.0;
    bool gap = false;
    QPoint lastPixelOfBatch;
    bool haveLastPixel = false;
    bool ended = false;

    // Cached points are taken in the same steps as read ones: 1200 points run as 500, 500 and 200.
    for (int batch = 0; static_cast<std::size_t>(batch) * kBatchPoints < total && !ended; ++batch) {
        pixels.clear();
        const int inBatch = static_cast<int>(std::min<std::size_t>(kBatchPoints, total - batch * kBatchPoints));
        for (int j = 0; j < inBatch; ++j) {
            const int index = j + batch * kBatchPoints;
            const MarinerObjectPoint& p = (*all)[static_cast<std::size_t>(index)];
            if (index == 0) {
                closed = p.values[kLineClosedValue] == kLineClosedMark;
                // A start latitude of 0 is taken as not filled in, and the first point's position
                // replaces it in the header.
                if (header.startLat == 0 && p.lat != 0) {
                    header.startLat = p.lat;
                    header.startLon = p.lon;
                    headerChanged = true;
                }
            }
            ++counted;
            // Measuring comes before the tests that skip a point, so points without a pixel or far
            // outside still add to the length.
            if (measure && havePrevious) {
                const double leg = LegNm(previous, p, (previous.values[kRouteLegType] & 0xFF) == kLegGreatCircle);
                // A gap adds nothing to the length but is remembered, because the stored length
                // has to be corrected for it at the end.
                if (type == kObjectTrack && leg > kTrackGapNm)
                    gap = true;
                else
                    drawnNm += leg;
            }
            previous = p;
            havePrevious = true;
            last = p;
            IntPoint px;
            if (!scene_.view->PositionToPixel(
                    geodesy::UnitPoint{EngineUnitsFromStore(p.lon), EngineUnitsFromStore(p.lat)}, px))
                continue;
            const int x = px.x, y = px.y;
            if (type == kObjectTrack && index == 0 && drawing && InsideBox(box, x, y)) {
                Stamp(kStampTrackStart, x, y);
                DrawLabel(header, x + 5, y - 7);
                // The label has changed the pen, and the flag symbol may do so too, so the track's
                // pen is set again after each of them.
                canvas_->setPen(QPen(penColour, width));
                if (scene_.showFlags) op->DrawMarkSymbol(kStartFlagSymbol, colourNumber, x, y - 6);
                canvas_->setPen(QPen(penColour, width));
            }
            if (type == kObjectTrack && colourNumber == 1 && drawnNm == 0.0 &&
                (x < -4000 || x > 6000 || y < -4000 || y > 5500))
                continue;
            if (type >= kObjectLine && (std::abs(x) > pixelLimit || std::abs(y) > pixelLimit)) continue;
            if (type == kObjectRoute && !currentRoute && p.number >= MaxWaypoints) continue;
            DrawnPoint dp;
            dp.pixel = QPoint(x, y);
            dp.index = index;
            const int depth = p.values[kTrackDepth];
            // Depths are stored in tenths or hundredths of a metre: 125 is 12.5 m when the point's
            // scale value is set and 1.25 m when it is not.
            dp.depthM = static_cast<float>(depth * (p.values[kTrackDepthScale] != 0 ? 0.1 : 0.01));
            pixels.push_back(dp);

            if (picking && !picked_) {
                // The larger of the horizontal and vertical distance makes the pick reach a
                // square.
                const int distance = std::max(std::abs(x - place_.x), std::abs(y - place_.y));
                if (distance < nearest_) nearest_ = distance;
                if (distance <= kPickReachPixels) {
                    Hit(header, mode, index, false);
                    if (picked_) {
                        ended = true;
                        break;
                    }
                }
            }
            if (insideRoutes && drawing && InsideBox(box, x, y)) {
                Stamp(kStampRoutePoint, x, y);
                // The chevron stands halfway along the leg from the last kept point and points
                // towards this one. Chevrons are collected and drawn together after the step's
                // points.
                if (pixels.size() > 1) {
                    const QPoint a = pixels[pixels.size() - 2].pixel;
                    op->AppendArrowHeads(9, std::atan2(y - a.y(), x - a.x()), (a.x() + x) / 2, (a.y() + y) / 2, arrows);
                }
            }
            if (mode == 0 && scene_.positionListRow)
                scene_.positionListRow(index + 1, QString::number(index + 1),
                                       QString::fromStdString(FormatLatLon(p.lat, false)),
                                       QString::fromStdString(FormatLatLon(p.lon, true)));
        }
        if (ended) break;
        // The list is filled while drawing alone, so the canvas is there.
        if (!arrows.empty()) {
            // In the route's pen, like the squares and the legs.
            if (SegmentPen(*canvas_))
                StrokeSegments(*canvas_, arrows);
            else
                canvas_->drawLines(arrows.data(), static_cast<int>(arrows.size()));
            arrows.clear();
        }

        // Segment pick: the pointer on a leg.
        const bool segmentPick = (mode % 100 == kObjectTrack || mode % 100 == kObjectLine ||
                                  (type == kObjectRoute && (mode == 202 || mode == 402))) &&
                                 picking;
        // The points of this step were tested first, so near a point the point is reported and not
        // the leg.
        if (segmentPick && !result_.pick.hit) {
            for (std::size_t k = 1; k < pixels.size(); ++k) {
                const QPoint a = pixels[k - 1].pixel, b = pixels[k].pixel;
                if (PointerOnSegment(a.x(), a.y(), b.x(), b.y(), place_.x, place_.y)) {
                    // A leg is named by the index of its start point.
                    Hit(header, mode, pixels[k - 1].index, true);
                    if (picked_) ended = true;
                    break;
                }
            }
            if (ended) break;
        }

        // The current route's legs come from DrawCurrentRoute, so they are not drawn again here
        // unless a route deletion is pending.
        if (drawing && !(currentRoute && ObjectDeleteMode != kDeleteRoutePending) && !pixels.empty()) {
            // The leg between two steps, such as from index 499 to 500, is in neither polygon and
            // is drawn on its own.
            if (batch > 0 && haveLastPixel) canvas_->drawLine(lastPixelOfBatch, pixels.front().pixel);
            QPolygon polygon;
            polygon.reserve(static_cast<int>(pixels.size()) + 1);
            for (const DrawnPoint& d : pixels) polygon.append(d.pixel);
            if (closed && type == kObjectLine && !important) {
                // Closed lines of colours 11 to 19 become hatched areas with a thin outline. Other
                // closed lines repeat their first point to close the ring.
                if (colourNumber >= 11 && colourNumber <= 19) {
                    canvas_->setPen(QPen(penColour, 1));
                    canvas_->setBrush(QBrush(penColour, Qt::BDiagPattern));
                    canvas_->drawPolygon(polygon);
                    canvas_->setBrush(Qt::NoBrush);
                    canvas_->setPen(QPen(penColour, width));
                } else {
                    polygon.append(polygon.front());
                    DrawPolylineFast(*canvas_, polygon);
                }
            } else {
                DrawPolylineFast(*canvas_, polygon);
            }
            lastPixelOfBatch = pixels.back().pixel;
            haveLastPixel = true;
            if ((type == kObjectLine && (colourNumber == 1 || colourNumber == 11 || colourNumber == 21)) ||
                (important && colourCode == 1)) {
                // Marks the corners of danger lines. The pen is set again afterwards for the
                // drawing that follows.
                for (const DrawnPoint& d : pixels) op->DrawMarkSymbol(kCornerSymbol, 1, d.pixel.x(), d.pixel.y());
                canvas_->setPen(QPen(penColour, width));
            }
            if ((recording && scene_.recordingTrackStyle == 2) || (highlighted && scene_.highlightStyle == 2)) {
                // Style 2 writes the depth at each point, while style 3 was served by the wider
                // pen above.
                for (const DrawnPoint& d : pixels) op->DrawDepthLabel(d.depthM, d.pixel.x(), d.pixel.y(), labels);
                canvas_->setPen(QPen(penColour, width));
            }
            if (scene_.queryButton)
                for (const DrawnPoint& d : pixels) Stamp(kStampQueryPoint, d.pixel.x(), d.pixel.y());
        }
    }

    if (drawing && counted > 0) {
        IntPoint px;
        // The end flag belongs at the last stored point, which need not be among the drawn pixels,
        // so its position is converted afresh.
        const bool inside =
            scene_.view->PositionToPixel({EngineUnitsFromStore(last.lon), EngineUnitsFromStore(last.lat)}, px) &&
            InsideBox(box, px.x, px.y);
        if (type == kObjectTrack && !recording && counted > 1 && inside && scene_.showFlags)
            op->DrawMarkSymbol(kEndFlagSymbol, colourNumber, px.x, px.y - 6);
        if (type == kObjectLine && mode == kObjectLine && !pixels.empty()) {
            // The label stands at point number 1 (the points are in number order).
            IntPoint first;
            const auto p0 =
                std::find_if(all->begin(), all->end(), [](const MarinerObjectPoint& p) { return p.number == 1; });
            if (p0 != all->end() &&
                scene_.view->PositionToPixel({EngineUnitsFromStore(p0->lon), EngineUnitsFromStore(p0->lat)}, first) &&
                InsideBox(box, first.x, first.y))
                DrawLabel(header, first.x + 10, first.y - 7);
        }
    }

    // Header repairs: collected here, written by the store after the pass.
    const bool repairable = mode < 200 && !recording &&
                            (type == kObjectTrack || type == kObjectRoute || type == kObjectLine) &&
                            EditPointCount == 0 && counted > 0;
    bool tooShort = false;
    if (repairable && code_ == kDrawFiltered + kObjectTrack && scene_.pastTracksShown && type == kObjectTrack &&
        (header.length != 0 || drawnNm != 0.0)) {
        // Fewer than 10 points for more than 10 NM (100 in the header's tenths) is not taken as a
        // sound measurement, so count and length are not completed below.
        if (counted < 10 && (header.length > 100 || drawnNm > 10.0)) tooShort = true;
        // Stored and measured length may differ by 1 NM. A header of 250 against 23.5 NM measured
        // is 15 tenths off and is replaced.
        if (std::abs(header.length - drawnNm * 10.0) > 10.0) {
            header.length = ClampedMeasure(drawnNm, 10.0);
            headerChanged = true;
        }
    }
    // Clearing the length makes the header incomplete for the test below, so that the measured sum
    // without the gap can take its place.
    if (gap && header.length != 0) {
        header.length = 0;
        headerChanged = true;
    }
    if (repairable && !tooShort) {
        const bool complete = header.count == counted && header.count != 0 && header.length != 0;
        if (!complete) {
            // Both limits mean more than 0.1 NM: the measured length is in miles, the header's in
            // tenths.
            if (counted > 1 && (measure ? drawnNm > 0.1 : header.length > 1)) {
                // The header's count has 16 bits, so larger numbers are held at 65535 instead of
                // wrapping round.
                header.count = static_cast<std::uint16_t>(std::min(counted, 65535));
                if (measure) {
                    // Above kLongRouteNm a route's length is kept in whole miles instead of
                    // tenths, and the colour code marks such a header.
                    if (type == kObjectRoute && drawnNm > kLongRouteNm) {
                        header.length = ClampedMeasure(drawnNm, 1.0);
                        header.colour = kLongRouteColour;
                    } else {
                        header.length = ClampedMeasure(drawnNm, 10.0);
                    }
                }
                headerChanged = true;
            } else {
                tooShort = true;
            }
        }
    }
    // The set remembers the ids already reported, so an object that is drawn again and again is
    // traced once.
    if (tooShort && traced_ != nullptr && traced_->insert(header.id).second)
        platform::Trace("<TDbObj::DrawObject> Object " + std::to_string(header.id) +
                        " has one point or is 0.1 NM long or less; it is kept");
    // Tests code_ and not mode, because Visit can hand on a plain draw mode during a pick, and a
    // pick must not lead to repairs.
    if (headerChanged && code_ < 200) RepairHeader(header);
}
