#include "sensors/TrueWind.h"

#include <cmath>

#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

void ComputeTrueWind(bool relative) {
    OwnShipStateRecord& s = OwnShipState;
    const float angle = WindAngle;
    const float speed = WindSpeedMs;
    s.trueWindSpeed = speed;
    if (!relative) {
        s.relativeWindAngle = 0.0f;
        s.relativeWindSpeed = 0.0f;
        s.trueWindDirection = angle;
    } else {
        s.relativeWindSpeed = speed;
        s.relativeWindAngle = angle;
        float apparent = CourseUsed + angle;
        if (apparent > 360.0f) apparent -= 360.0f;
        WindAngle = apparent;
        s.trueWindDirection = apparent - 180.0f;

        const double v = double(s.sog1) * 0.5144;  // knots to m/s
        const double w = speed;
        const double a = geodesy::DegreesToRadians(apparent);
        const double c = geodesy::DegreesToRadians(CourseUsed);
        const double wx = w * std::cos(a), wy = w * std::sin(a);
        const double vx = v * std::cos(c), vy = v * std::sin(c);
        const double x = wx - vx, y = wy - vy;
        if (x * x + y * y > 0.0) s.trueWindSpeed = float(std::sqrt(x * x + y * y));
        if (!(wx == vx && wy == vy)) s.trueWindDirection = float(geodesy::RadiansToDegrees(std::atan2(y, x)));
    }
    if (s.trueWindDirection < 0.0f) s.trueWindDirection += 360.0f;
}
