/*
 * Decides when the mini map must turn course-up and where its new centre lies, from one snapshot
 * of the ship and the map, without keeping state.
 */
#include "chartdisplay/MiniMapCourseUp.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// [0, 360): the views refuse a rotation of 360 or more.
double NormaliseDegrees(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0.0) a += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360.
    return a >= 360.0 ? 0.0 : a;
}

double DifferenceDeg(double a, double b) {
    const double d = NormaliseDegrees(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

std::int32_t RoundToPixel(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

MiniMapCourseUp DecideMiniMapCourseUp(const MiniMapCourseUpInput& in) {
    MiniMapCourseUp out;
    if (in.height <= 10 || in.width <= 0 || !in.ownPositionKnown) return out;
    const bool underway = in.sogKn > kMiniMapCogSpeedKn;
    const double course = underway ? in.cogDeg : in.headingDeg;
    // A NaN course would leave turned false, but another trigger could still carry it into the
    // rounding below.
    if (!std::isfinite(course) || !std::isfinite(in.rotationDeg)) return out;

    const int centreX = in.width / 2;
    const double offset = in.height * kMiniMapShipOffsetShare;
    const IntPoint ship = in.ownShipPixel;
    const bool outsideBand = ship.x < centreX - kMiniMapBandLeft || ship.x > centreX + kMiniMapBandRight;
    // With height 230 the offset is 100 and the line y = 130. A re-centred ship stands near y =
    // 215, so it sails some 85 pixels before this fires again.
    const bool sailedAhead = underway && ship.y < in.height - offset;
    const bool offTheMap = ship.y < 0 || ship.y >= in.height;
    const bool turned = DifferenceDeg(course, in.rotationDeg) > kMiniMapTurnDeg;
    if (!outsideBand && !sailedAhead && !offTheMap && !turned) return out;

    // The course's direction on the screen as it is now (rotation not yet changed).
    const double a = (course - in.rotationDeg) * kDegToRad;
    out.apply = true;
    out.rotationDeg = static_cast<float>(NormaliseDegrees(course));
    out.newCentre = {RoundToPixel(ship.x + offset * std::sin(a)), RoundToPixel(ship.y - offset * std::cos(a))};
    return out;
}
