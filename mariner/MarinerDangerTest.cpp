/*
 * Checks the sector the own ship will cover in the look-ahead time against the navigator's danger
 * objects and switches the alarm to match. PredictedDangerArea gives the corners, and
 * CheckMarinerDangers turns them into three pixel segments from the ahead point, then goes through
 * lines, zones and fields in that order until one is met. RunMarinerDangerTest hands the answer to
 * the alarm manager. No state is kept here between runs.
 */
#include "mariner/MarinerDangerTest.h"

#include <array>
#include <cstdint>
#include <vector>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/PlaneGeometry.h"
#include "mariner/MarinerObjectReader.h"

namespace {

// Takes latitude first, but UnitPoint is filled longitude first. Both are plain integers, so
// swapped arguments would compile without a warning.
geodesy::UnitPoint StoredPosition(std::int32_t lat, std::int32_t lon) {
    return geodesy::UnitPoint{EngineUnitsFromStore(lon), EngineUnitsFromStore(lat)};
}

// Codes from 100 up count as the code less 100: 111 becomes 11 and is a danger, 102 becomes 2 and
// is not.
bool IsDangerLine(std::uint16_t colour) {
    const int c = colour >= 100 ? colour - 100 : colour;
    return c == 1 || c == 11 || c == 21;
}

// Zones and fields compare the code as stored: 101 is not a danger.
bool IsDangerArea(std::uint16_t colour) { return colour == 1 || colour == 31; }

struct TestSegment {
    IntPoint from;  // P
    IntPoint to;    // O, L or R
};

}  // namespace

MarinerDangerArea PredictedDangerArea(const geodesy::UnitPoint& own, double cogDeg, double sogKn,
                                      double lookAheadMinutes, double halfAngleDeg) {
    // With all corners at the own ship, the early return gives a sector without extent, which
    // CheckMarinerDangers recognises by ahead being equal to own.
    MarinerDangerArea area{own, own, own, own};
    // 12 knots over 15 minutes give 15 x 12 / 60 = 3 NM.
    const double d = lookAheadMinutes * sogKn / 60.0;
    // The negated comparison also catches a NaN speed or time, which d <= 0.0 would let through.
    if (!(d > 0.0)) return area;
    const geodesy::LatLon from = geodesy::FromUnits(own);
    area.ahead = geodesy::ToUnits(geodesy::RhumbDirect(from, cogDeg, d));
    area.left = geodesy::ToUnits(geodesy::RhumbDirect(from, cogDeg - halfAngleDeg, d));
    area.right = geodesy::ToUnits(geodesy::RhumbDirect(from, cogDeg + halfAngleDeg, d));
    return area;
}

bool CheckMarinerDangers(const MarinerDangerArea* area, const IChartViewForDisplay& miniView,
                         IMarinerObjectReader& store) {
    if (area == nullptr) return false;
    if (area->ahead.lon == area->own.lon && area->ahead.lat == area->own.lat) return false;
    IntPoint o, l, p, r;
    if (!miniView.PositionToPixel(area->own, o) || !miniView.PositionToPixel(area->left, l) ||
        !miniView.PositionToPixel(area->ahead, p) || !miniView.PositionToPixel(area->right, r))
        return false;
    // Different positions can share one pixel at a small scale, and P-O would then have no length
    // to test.
    if (p.x == o.x && p.y == o.y) return false;
    const std::array<TestSegment, 3> tests{{{p, o}, {p, l}, {p, r}}};

    // A position the view cannot convert gives no pixel: that segment is passed over.
    const auto pixelOf = [&miniView](const geodesy::UnitPoint& position, IntPoint& pixel) {
        return miniView.PositionToPixel(position, pixel);
    };

    for (const MarinerObjectHeader& line : store.HeadersOfType(kObjectLine)) {
        // The colour is tested before PointsOf, so points are read for danger lines alone.
        if (line.type != kObjectLine || !IsDangerLine(line.colour)) continue;
        const std::vector<MarinerObjectPoint> points = store.PointsOf(line.id);
        IntPoint previous;
        bool havePrevious = false;
        for (const MarinerObjectPoint& point : points) {
            IntPoint pixel;
            if (!pixelOf(StoredPosition(point.lat, point.lon), pixel)) {
                // Breaks the chain: if B of A, B, C has no pixel, neither A-B nor B-C is tested,
                // and no leg A-C is made up.
                havePrevious = false;
                continue;
            }
            if (havePrevious) {
                for (const TestSegment& t : tests)
                    if (SegmentsCross(previous, pixel, t.from, t.to)) return true;
            }
            previous = pixel;
            havePrevious = true;
        }
    }

    // The zone test has its segment and centre in pixels but its radius in nautical miles, so it
    // is given the way back from pixels to positions.
    const PixelToPositionFn toPosition = [&miniView](const IntPoint& pixel) {
        geodesy::UnitPoint position;
        miniView.PixelToPosition(pixel, position);
        return position;
    };
    for (const MarinerObjectHeader& zone : store.HeadersOfType(kObjectZone)) {
        if (zone.type != kObjectZone || !IsDangerArea(zone.colour)) continue;
        const geodesy::UnitPoint centre = StoredPosition(zone.startLat, zone.startLon);
        double radiusNm = 0.0, bearing = 0.0;
        // A zone is stored as its centre and a second point, whose distance from the centre is the
        // radius. The bearing is not used.
        BearingDistance(radiusNm, bearing, StoredPosition(zone.endLat, zone.endLon), centre);
        IntPoint c;
        // A zone whose two points coincide has no circle and is skipped.
        if (radiusNm <= 0.0 || !pixelOf(centre, c)) continue;
        for (const TestSegment& t : tests)
            if (SegmentNearPosition(t.from, t.to, c, radiusNm, toPosition, area->own)) return true;
    }

    const PositionToPixelFn toPixel = [&miniView](const geodesy::UnitPoint& position) {
        IntPoint pixel;
        miniView.PositionToPixel(position, pixel);
        return pixel;
    };
    for (const MarinerObjectHeader& field : store.HeadersOfType(kObjectField)) {
        if (field.type != kObjectField || !IsDangerArea(field.colour)) continue;
        const geodesy::UnitPoint corner1 = StoredPosition(field.startLat, field.startLon);
        const geodesy::UnitPoint corner2 = StoredPosition(field.endLat, field.endLon);
        for (const TestSegment& t : tests)
            if (SegmentCrossesRect(t.from, t.to, corner1, corner2, toPixel)) return true;
    }
    return false;
}

// Runs the whole test even without an alarm manager, since the caller also gets the result. The
// alarm is raised or cleared on each run, not just when the result changes.
bool RunMarinerDangerTest(const MarinerDangerArea& area, const IChartViewForDisplay& miniView,
                          IMarinerObjectReader& store, AlarmManager* alarms) {
    const bool met = CheckMarinerDangers(&area, miniView, store);
    if (alarms != nullptr) {
        if (met)
            alarms->RaiseAlarm(kMarinerDangerAlarmKey, kMarinerDangerAlarmCode,
                               AlarmText(alarmtext::kMarinerDanger, kMarinerDangerAlarmText));
        else
            alarms->ClearAlarm(kMarinerDangerAlarmKey, kMarinerDangerAlarmCode);
    }
    return met;
}
