#include "chartdisplay/PastTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

std::uint8_t PastTrackMode = 1;
bool PastTrackRestartPending = false;

namespace {

constexpr double kStoreUnitsPerDegree = 600000.0;
// A jump of this many nautical miles or more between two points is not sailed distance.
constexpr double kTripJumpNm = 10.0;
// A jump from the point a restart took over may show at most twice the ship's speed, or
// 5 kn above it, to be distance sailed; without a known speed, that of a fast craft. A
// position's noise is always allowed.
constexpr double kUnknownSpeedLimitKn = 50.0;
constexpr double kPositionNoiseNm = 0.05;
// The live segment is drawn only while the ship's pixel lies this close to the view.
constexpr int kLiveSegmentMaxX = 3000;
constexpr int kLiveSegmentMaxY = 2000;

// Values of a recorded track point, in the point's nine 16-bit values.
enum TrackPointValue : int {
    kPointSpeed = 0,        // speed over ground, 0.1 kn
    kPointCourse = 1,       // course over ground, 0.1 degree
    kPointTemperature = 2,  // water temperature, 0.01 degree
    kPointDepth = 3,        // depth, 0.1 m
    kPointDepth2 = 4,       // depth again, 0.1 m
};

// Truncated towards zero into the range of T; a value that is not a number gives 0.
template <typename T>
T Truncated(double value) {
    if (!std::isfinite(value)) return T{0};
    const double t = std::trunc(value);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::clamp(t, lo, hi));
}

// A recorded value as the store keeps it: truncated, then the low 16 bits of the
// 32-bit integer (a negative temperature keeps its two's complement form).
std::uint16_t PointValue(double value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(Truncated<std::int32_t>(value)));
}

bool IsZero(const geodesy::UnitPoint& p) { return p.lon == 0 && p.lat == 0; }

// The track whose last point is still the one it took over from the saved ring at a
// (re)start, with that point's time and speed; none once it took a point of its own.
struct TakenOverPoint {
    const PastTrack* track = nullptr;
    std::int64_t time = 0;
    double sogKn = 0.0;
};
TakenOverPoint takenOver;

// Whether the ship can have sailed `d` nautical miles from the point taken over at the
// start to `fix`. The program may have been stopped far from where the ship is now, or
// fed from elsewhere: a jump that no speed explains is no distance sailed.
bool SailedSinceStart(double d, const PastTrackFix& fix) {
    const double hours = static_cast<double>(std::max<std::int64_t>(fix.time - takenOver.time, 0)) / 3600.0;
    const double speed = std::max(takenOver.sogKn, static_cast<double>(fix.sogKn));
    const double limit = speed > 0.0 ? std::max(2.0 * speed, speed + 5.0) : kUnknownSpeedLimitKn;
    return d <= limit * hours + kPositionNoiseNm;
}

bool Recording() { return SettingsRecord.RecordingTrackId != 0; }

int RingIndex() {
    const int index = SettingsRecord.PastTrackIndex;
    return index >= 0 && index < PastTrackSlots ? index : 0;
}

void WriteSlot(const PastTrackFix& fix) {
    const int slot = RingIndex();
    PastTrackPoint& p = SettingsRecord.PastTrackRing[slot];
    p.lon = fix.position.lon;
    p.lat = fix.position.lat;
    p.cog10 = Truncated<std::int16_t>(fix.cogDeg * 10.0);
    p.sog10 = Truncated<std::int16_t>(fix.sogKn * 10.0);
    p.time = Truncated<std::int32_t>(static_cast<double>(fix.time));
    DisplayStateRecord.pastTrackLon[slot] = geodesy::UnitsToDegrees(fix.position.lon);
    DisplayStateRecord.pastTrackLat[slot] = geodesy::UnitsToDegrees(fix.position.lat);
    DisplayStateRecord.pastTrackDepth10[slot] = Truncated<std::int16_t>(fix.depthM * 10.0);
    DisplayStateRecord.pastTrackWaterTemp100[slot] = Truncated<std::int16_t>(fix.waterTemperature * 100.0);
    SettingsRecord.PastTrackIndex = slot >= PastTrackSlots - 1 ? 0 : slot + 1;
}

}  // namespace

int PastTrackPixelThreshold(double courseChangeDeg, bool firstRecordedPoint) {
    if (firstRecordedPoint) return 0;
    const double c = courseChangeDeg;
    if (c < 4) return 80;
    if (c < 8) return 40;
    if (c < 16) return 20;
    if (c < 32) return 10;
    return 5;
}

std::string TripText(double distanceNm) {
    char text[32];
    std::snprintf(text, sizeof text, distanceNm >= 100.0 ? "%.0f" : "%.1f", distanceNm);
    return text;
}

std::vector<int> PastTrackSlotsInTimeOrder() {
    std::vector<int> order;
    const int index = RingIndex();
    for (int n = 0; n < PastTrackSlots; ++n) {
        const int slot = (index + n) % PastTrackSlots;
        if (DisplayStateRecord.pastTrackLat[slot] != 0.0) order.push_back(slot);
    }
    return order;
}

QColor PastTrack::TrackColourNow() const { return OverlayColour(SettingsRecord.TrackColour); }

void PastTrack::Prime(const OverlayContext& context) {
    if (primed_) return;
    primed_ = true;
    if (takenOver.track == this) takenOver = TakenOverPoint{};
    // The newest point of the ring (kept over a restart) is where the track goes on from,
    // so that the first segment does not start at a pixel of no position.
    const int index = RingIndex();
    const int newest = index == 0 ? PastTrackSlots - 1 : index - 1;
    const PastTrackPoint& p = SettingsRecord.PastTrackRing[newest];
    if (DisplayStateRecord.pastTrackLat[newest] == 0.0 || (p.lon == 0 && p.lat == 0)) return;
    lastPosition = {p.lon, p.lat};
    lastCourse = static_cast<float>(p.cog10 * 0.1);
    if (p.time > 0) takenOver = TakenOverPoint{this, p.time, p.sog10 * 0.1};
    if (context.view != nullptr) context.view->PositionToPixel(lastPosition, lastPixel);
}

PastTrackStepResult PastTrack::Step(const PastTrackFix& fix, OverlayPainter& frame,
                                    const ChartBitmapAccess& chartBitmapAccess, const OverlayContext& context) {
    Prime(context);
    PastTrackStepResult result;
    // 0 N 0 E is no position: taking it would run the ring over the saved points.
    if (IsZero(fix.position)) {
        result.tripText = TripText(SettingsRecord.TripDistance);
        return result;
    }
    const bool haveLast = !IsZero(lastPosition);
    // The chart may have moved or zoomed since the last point was taken.
    if (haveLast && context.view != nullptr) context.view->PositionToPixel(lastPosition, lastPixel);

    // Trip text. Without a last point there is no distance sailed yet.
    double d = 0.0;
    if (haveLast) {
        d = geodesy::GreatCircleInverse(geodesy::FromUnits(lastPosition), geodesy::FromUnits(fix.position)).distanceNm;
        if (!std::isfinite(d)) d = 0.0;
    }
    const bool sailed = haveLast && (takenOver.track != this || SailedSinceStart(d, fix));
    result.tripText = TripText(SettingsRecord.TripDistance + (sailed ? d : 0.0));

    // Threshold by the course change since the last point.
    double c = std::fabs(static_cast<double>(lastCourse) - fix.cogDeg);
    if (c > 180) c = 360 - c;
    if (Recording() && numberedTrackId_ != SettingsRecord.RecordingTrackId) {
        numberedTrackId_ = SettingsRecord.RecordingTrackId;
        recordedPointNumber = 0;
    }
    const int threshold = haveLast ? PastTrackPixelThreshold(c, Recording() && recordedPointNumber == 0) : 0;
    if (std::abs(lastPixel.x - fix.pixel.x) < threshold && std::abs(lastPixel.y - fix.pixel.y) < threshold &&
        !PastTrackRestartPending) {
        return result;
    }
    result.pointTaken = true;
    QImage* chartBitmap = chartBitmapAccess ? chartBitmapAccess() : nullptr;

    // New segment, into the chart bitmap too, so that it stays until the next picture.
    // Without a last point there is nothing to join the ship to.
    if (haveLast && ((PastTrackMode != 0 && SettingsRecord.PastTrackIndex > 0) || Recording())) {
        const int width = PastTrackMode == 3 ? 3 : 2;
        const QColor colour = TrackColourNow();
        frame.DrawStyledLine(colour, kLineSolid, fix.pixel.x, fix.pixel.y, lastPixel.x, lastPixel.y, width);
        if (chartBitmap != nullptr && !chartBitmap->isNull()) {
            QPainter painter(chartBitmap);
            OverlayContext chartContext = context;
            chartContext.onChartBitmap = true;
            chartContext.extendBounds = false;
            OverlayPainter chart(painter, chartContext);
            chart.DrawStyledLine(colour, kLineSolid, fix.pixel.x, fix.pixel.y, lastPixel.x, lastPixel.y, width);
        }
        ExtendRedrawBoundsAround(lastPixel, 1);
    }
    lastPosition = fix.position;
    lastPixel = fix.pixel;
    lastCourse = fix.cogDeg;
    if (takenOver.track == this) takenOver = TakenOverPoint{};

    // The recorded track.
    if (Recording()) {
        MarinerObjectPoint point{};
        point.id = SettingsRecord.RecordingTrackId;
        point.number = static_cast<std::uint16_t>(recordedPointNumber);
        ++recordedPointNumber;
        const geodesy::LatLon ll = geodesy::FromUnits(fix.position);
        point.lat = Truncated<std::int32_t>(ll.lat * kStoreUnitsPerDegree);
        point.lon = Truncated<std::int32_t>(ll.lon * kStoreUnitsPerDegree);
        point.time = static_cast<std::uint32_t>(fix.time);
        point.values[kPointSpeed] = PointValue(fix.sogKn * 10.0);
        point.values[kPointCourse] = PointValue(fix.cogDeg * 10.0);
        point.values[kPointTemperature] = PointValue(fix.waterTemperature * 100.0);
        point.values[kPointDepth] = PointValue(fix.depthM * 10.0);
        point.values[kPointDepth2] = PointValue(fix.depthM * 10.0);
        result.pointRecorded = true;
        if (!MarinerStore().WritePoint(point)) {
            // A refused point is a gap in the recorded track: say so rather than lose it
            // unnoticed.
            ++refusedPoints;
            char text[160];
            std::snprintf(text, sizeof text,
                          "<PastTrack::Step> Point %u of the recorded track %u was not stored (%d refused)",
                          static_cast<unsigned>(point.number), static_cast<unsigned>(point.id), refusedPoints);
            platform::Trace(text);
        }
        if (PastTrackRestartPending && SettingsRecord.RecordingTrackPoints == 0) SettingsRecord.RecordingTrackId = 0;
        ++SettingsRecord.RecordingTrackPoints;
    }
    // While a track is recorded into the store the ring keeps only its first point.
    if (!Recording() || recordedPointNumber == 1) {
        WriteSlot(fix);
        result.slotWritten = true;
    }

    // Restart: store the ring; a later step finds it emptied and redraws.
    if (PastTrackRestartPending) {
        if (SettingsRecord.PastTrackIndex >= 2) {
            if (!saveRecentTrack || !saveRecentTrack()) {
                // Kept pending, the request would take a point on every step and ask the
                // store again and again: it is dropped and the ring keeps its points.
                PastTrackRestartPending = false;
                platform::Trace("<PastTrack::Step> The past track could not be stored; the ring is kept");
            }
        } else {
            PastTrackRestartPending = false;
            OverlayRedrawPending = true;
        }
    }

    // Trip.
    if (sailed && d < kTripJumpNm) {
        // Kept in the settings record: the trip log goes on over a restart.
        SettingsRecord.TripDistance = SettingsRecord.TripDistance + static_cast<float>(d);
        SettingsRecord.TripPointCount = static_cast<std::uint16_t>(SettingsRecord.TripPointCount + 1);
    }

    if (PastTrackMode == 2 && chartBitmap != nullptr && !chartBitmap->isNull()) {
        QPainter painter(chartBitmap);
        OverlayContext chartContext = context;
        chartContext.onChartBitmap = true;
        chartContext.extendBounds = false;
        OverlayPainter chart(painter, chartContext);
        painter.setPen(QPen(TrackColourNow(), 1));
        chart.DrawDepthLabel(fix.depthM, fix.pixel.x, fix.pixel.y, labels_);
    }
    return result;
}

bool PastTrack::RingShown(const PastTrackDisplay& display) const { return display.trackBtnDown && PastTrackMode != 0; }

void PastTrack::DrawRing(QPainter& painter, const OverlayContext& context, const PastTrackDisplay& display) {
    Prime(context);
    if (!IsZero(lastPosition) && context.view != nullptr) context.view->PositionToPixel(lastPosition, lastPixel);
    // The track being recorded is drawn by the store, from its points.
    if (Recording()) MarinerStore().DrawObject(&painter, kObjectTrack, SettingsRecord.RecordingTrackId);
    if (!RingShown(display) || context.view == nullptr) return;

    struct RingPoint {
        IntPoint pixel;
        float depthM;
    };
    std::vector<RingPoint> points;
    for (const int slot : PastTrackSlotsInTimeOrder()) {
        const PastTrackPoint& p = SettingsRecord.PastTrackRing[slot];
        RingPoint r{};
        context.view->PositionToPixel({p.lon, p.lat}, r.pixel);
        r.depthM = static_cast<float>(DisplayStateRecord.pastTrackDepth10[slot] * 0.1);
        points.push_back(r);
    }
    const QColor colour = TrackColourNow();
    painter.setBrush(Qt::NoBrush);
    if (display.queryBtnDown) {
        painter.setPen(QPen(colour, 1));
        for (const RingPoint& r : points) painter.drawRect(r.pixel.x - 2, r.pixel.y - 2, 4, 4);
    }
    if (points.size() > 1) {
        QPolygon line;
        for (const RingPoint& r : points) line << QPoint(r.pixel.x, r.pixel.y);
        if (Recording())
            SetStyledPen(painter, colour, kLineDot, 1);
        else
            painter.setPen(QPen(colour, PastTrackMode == 3 ? 3 : 2));
        painter.drawPolyline(line);
        QPen pen = painter.pen();
        pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
    }
    if (PastTrackMode == 2 || display.queryBtnDown) {
        OverlayContext chartContext = context;
        chartContext.onChartBitmap = true;
        chartContext.extendBounds = false;
        OverlayPainter op(painter, chartContext);
        OverlayLabelMemory memory;  // a new picture labels from its first point on
        painter.setPen(QPen(colour, 1));
        for (const RingPoint& r : points) op.DrawDepthLabel(r.depthM, r.pixel.x, r.pixel.y, memory);
    }
}

void PastTrack::DrawLiveSegment(OverlayPainter& frame, const OverlayContext& context, const PastTrackDisplay& display,
                                const IntPoint& ownPixel, bool newData) {
    Prime(context);
    if (!display.trackBtnDown || display.replayBtnDown || !display.ownPositionKnown) return;
    if (std::abs(ownPixel.x) >= kLiveSegmentMaxX || std::abs(ownPixel.y) >= kLiveSegmentMaxY) return;
    if (!((PastTrackMode != 0 && SettingsRecord.PastTrackIndex > 0) || Recording())) return;
    if (IsZero(lastPosition)) return;  // no point taken yet: nothing to join
    if (context.view != nullptr) context.view->PositionToPixel(lastPosition, lastPixel);
    frame.DrawStyledLine(TrackColourNow(), kLineSolid, ownPixel.x, ownPixel.y, lastPixel.x, lastPixel.y,
                         PastTrackMode == 3 ? 3 : 2);
    if (newData) ExtendRedrawBounds(lastPixel.x - 2, lastPixel.y - 2, lastPixel.x + 3, lastPixel.y + 3);
}
