#include "sensors/NavigationSentences.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/geodesy/Geodesy.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/SensorCounters.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

std::string Finished(const std::string& sentence) { return WithNmeaChecksum(sentence); }

// Degrees and minutes of an angle, rounded to the 0.001 minute the sentences carry, so that
// 59.9996' becomes the next whole degree instead of "60.000".
void DegreesMinutes(double degrees, int& whole, double& minutes) {
    const long long thousandths = std::llround(std::fabs(degrees) * 60000.0);
    whole = static_cast<int>(thousandths / 60000);
    minutes = static_cast<double>(thousandths % 60000) / 1000.0;
}

std::string AngleField(std::int32_t units, bool zeroIsPositive, const char* format, char positive, char negative) {
    const double degrees = geodesy::UnitsToDegrees(units);
    int whole = 0;
    double minutes = 0.0;
    // The hemisphere letter carries the sign: the digits are the absolute value.
    DegreesMinutes(degrees, whole, minutes);
    const bool isPositive = zeroIsPositive ? units >= 0 : units > 0;
    return Format(format, whole, minutes, isPositive ? positive : negative);
}

const RouteOutputWaypoint* Waypoint(const RouteOutputRoute& route, int i) {
    if (i < 0 || i >= route.Count()) return nullptr;
    return &route.waypoints[static_cast<std::size_t>(i)];
}

double LegCourse(const RouteOutputRoute& route, int i) {
    const RouteOutputWaypoint* w = Waypoint(route, i);
    return w ? double(w->legCourse) : 0.0;
}

double LegDistance(const RouteOutputRoute& route, int i) {
    const RouteOutputWaypoint* w = Waypoint(route, i);
    return w ? double(w->legDistance) : 0.0;
}

std::string PositionFields(const OwnShipSnapshot& own) {
    // Four fields even before the first fix, so that the fields after them stay in place.
    return own.positionText.empty() ? std::string(",,,") : own.positionText;
}

}  // namespace

OutputDate ChooseOutputDate(const OwnShipSnapshot& own, std::time_t now) {
    const UtcClockRecord& u = own.utc;
    const bool sourceAlive = own.counters[kCounterUtcTime] >= 0 || own.counters[kCounterPosition1] >= 0 ||
                             own.counters[kCounterPosition2] >= 0;
    if (sourceAlive && u.day >= 1 && u.day <= 31 && u.month >= 1 && u.month <= 12 && u.year >= 0) {
        OutputDate d;
        d.day = u.day;
        d.month = u.month;
        d.year = u.year < 100 ? 2000 + u.year : u.year;
        return d;
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    return OutputDate{utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900};
}

const char* StatusLetter(const OwnShipSnapshot& own) { return own.state.fixQuality == 0 ? "V" : "A"; }

std::string BuildRmc(const OwnShipSnapshot& own, const OutputDate& date, bool alwaysCog1) {
    const OwnShipStateRecord& s = own.state;
    const double course = (alwaysCog1 || s.sog1 >= 1.0f) ? double(s.cog1) : double(own.courseUsed);
    return Finished(Format("$EIRMC,%02d%02d%02d,%1s,%s,%.1f,%.1f,%02d%02d%02d,,,A", own.utc.hour, own.utc.minute,
                           own.utc.second, StatusLetter(own), PositionFields(own).c_str(), double(s.sog1), course,
                           date.day, date.month, date.year % 100));
}

std::string BuildConningValues(const OwnShipSnapshot& own, int draughtMetres) {
    const OwnShipStateRecord& s = own.state;
    return Finished(Format("$PZNQC,%d,%d,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%d,%.1f,%.1f,%.1f,%.1f,%.1f", int(s.displayMode),
                           int(s.statusWord), double(s.speedThroughWater), double(s.depth), double(s.waterTemperature),
                           double(s.trueWindDirection), double(s.trueWindSpeed), double(s.rateOfTurn), draughtMetres,
                           double(s.rudder1), double(s.rudder2), double(s.transverseSpeed), double(s.rudderValue3),
                           double(s.rudderValue4)));
}

std::string BuildConningWaypoint(const OwnShipSnapshot& own, const RouteOutputSnapshot& route) {
    const float* v = own.state.routeValues;
    const int n = route.activeWaypoint;
    const int count = route.primary.Count();
    double nextLeg;
    if (route.turning)
        nextLeg = LegDistance(route.primary, n - 1);
    else if (n >= count - 1)
        nextLeg = -1.0;
    else
        nextLeg = LegDistance(route.primary, n);
    return Finished(Format("$PZNQW,%.1f,%.1f,%.2f,%.6f,%.3f,N,%.2f,%.1f,%.1f,%.1f,%d", double(v[0]), double(v[1]),
                           double(v[2]), double(v[3]), double(v[4]), double(v[5]), double(v[6]), nextLeg,
                           route.remainingDistance, route.turning ? n : n + 1));
}

std::string LatitudeField(std::int32_t units, bool zeroIsNorth) {
    return AngleField(units, zeroIsNorth, "%02d%06.3f,%c", 'N', 'S');
}

std::string LongitudeField(std::int32_t units, bool zeroIsNorth) {
    return AngleField(units, zeroIsNorth, "%03d%06.3f,%c", 'E', 'W');
}

// The letter is the direction to steer: "R" for a ship on the track or to port of it.
std::string CrossTrackText(const RouteOutputSnapshot& route) {
    if (route.activeWaypoint <= 0) return "0.000,R";
    return Format("%5.3f,%s", std::fabs(route.crossTrackNm), route.crossTrackNm >= 0.0 ? "R" : "L");
}

std::string BuildRmb(const OwnShipSnapshot& own, const RouteOutputSnapshot& route) {
    const int n = route.activeWaypoint;
    const RouteOutputWaypoint* w = Waypoint(route.primary, n);
    const std::int32_t lat = w ? w->lat : 0, lon = w ? w->lon : 0;
    const double bearing = route.autopilotPanelShown ? route.autopilotCourse : route.bearingToWaypoint;
    const bool arrived = route.arrivalCircle || route.perpendicularPassed;
    return Finished(Format("$EIRMB,%1s,%s,%d,%d,%s,%s,%.2f,%.1f,%.1f,%s,A", StatusLetter(own),
                           CrossTrackText(route).c_str(), n, n + 1, LatitudeField(lat, true).c_str(),
                           LongitudeField(lon, true).c_str(), route.distanceToWaypoint, bearing,
                           route.primary.SpeedKn(n - 1), arrived ? "A" : "V"));
}

std::string BuildApb(const OwnShipSnapshot& own, const RouteOutputSnapshot& route, float& bearingSent) {
    const int n = route.activeWaypoint;
    const double originToDestination =
        (n > 0 && !route.turning) ? LegCourse(route.primary, n - 1) : route.bearingToWaypoint;
    bearingSent = static_cast<float>(route.bearingToWaypoint);
    return Finished(Format("$EIAPB,%1s,A,%s,N,%s,%s,%05.1f,T,%d,%05.1f,T", StatusLetter(own),
                           CrossTrackText(route).c_str(), route.arrivalCircle ? "A" : "V",
                           route.perpendicularPassed ? "A" : "V", originToDestination, n + 1, route.bearingToWaypoint));
}

std::string BuildRouteBatch(const RouteOutputSnapshot& route) {
    const RouteOutputRoute& r = route.primary;
    const int first = route.activeWaypoint > 0 ? route.activeWaypoint - 1 : 0;
    std::string batch;
    std::string rte = "$EIRTE,1,1,w,Rt,";
    for (int i = first; i < first + 10 && i < r.Count(); ++i) {
        const RouteOutputWaypoint& w = r.waypoints[static_cast<std::size_t>(i)];
        batch += Finished("$EIWPL," + LatitudeField(w.lat, false) + "," + LongitudeField(w.lon, false) + "," +
                          std::to_string(i + 1));
        rte += std::to_string(i + 1) + ",";
    }
    return batch + Finished(rte);
}

std::vector<std::string> BuildWaypointDetails(const RouteOutputSnapshot& route) {
    const RouteOutputRoute& current = route.current;
    const int first = route.activeWaypoint > 0 ? route.activeWaypoint - 1 : 0;
    std::vector<std::string> sentences;
    for (int line = 1; line <= 6; ++line) {
        const int i = first + line - 1;
        const RouteOutputWaypoint* w = Waypoint(route.primary, i);
        if (i < current.Count() && w != nullptr) {
            const double limit = i == 0 ? current.defaultLane * 0.01 : current.LaneNm(i - 1);
            const char last = (i + 1 == current.Count() || line == 6) ? 'L' : 'A';
            sentences.push_back(Finished(Format("$PAESW,%s,%s,%d,%d,%.2f,%.2f,%c", LatitudeField(w->lat, false).c_str(),
                                                LongitudeField(w->lon, false).c_str(), i + 1, line,
                                                current.TurnRadiusNm(i), limit, last)));
        } else {
            sentences.push_back(Finished(Format("$PAESW,,,,,,%d,,,V", line)));
        }
    }
    return sentences;
}

std::string BuildRouteStart(const OwnShipSnapshot& own, const RouteOutputSnapshot& route) {
    const RouteOutputRoute& r = route.current;
    return Finished(Format("$PAESC,%s,%.1f,%.2f,%.2f,%.1f,L", PositionFields(own).c_str(), LegCourse(r, 0),
                           r.TurnRadiusNm(1), LegDistance(r, 0), LegCourse(r, 1)));
}

std::string BuildClearedRoute() { return Finished("$EIRTE,1,1,w,,"); }

std::vector<std::string> BuildClearedDetails() {
    std::vector<std::string> sentences;
    for (int line = 1; line <= 6; ++line) sentences.push_back(Finished(Format("$PAESW,,,,,,%d,,,V", line)));
    sentences.push_back(Finished("$PAESC,,,,,,,,,N"));
    return sentences;
}

std::string BuildZda(const OwnShipSnapshot& own, const OutputDate& date, int timeZoneTenMinutes) {
    const int zoneMinutes = timeZoneTenMinutes * 10;
    const int hours = std::abs(zoneMinutes) / 60, minutes = std::abs(zoneMinutes) % 60;
    return Finished(Format("$EIZDA,%02d%02d%02d.00,%02d,%02d,%d,%s%02d,%02d", own.utc.hour, own.utc.minute,
                           own.utc.second, date.day, date.month, date.year, zoneMinutes < 0 ? "-" : "", hours,
                           minutes));
}

std::string BuildCameraTarget(double distanceNm, double bearingDeg) {
    return Finished(Format("$EITTM,00,%.2f,%.1f,T,,,,,,FLIR,T", distanceNm, bearingDeg));
}

std::string BuildHeading(float headingDeg) { return Finished(Format("$EIHDT,%05.1f,T", double(headingDeg))); }
