/*
 * Turns sailing time into a ship's state, and that state into NMEA 0183 text. The constructor
 * measures the legs of the closed route once. At() then converts time and constant speed into a
 * distance run, has PositionAt() find the leg and position for it, and derives rate of turn, depth
 * and apparent wind. At() keeps nothing between calls, so times may be asked for in any order.
 * Sentences() works only from the state and clock time it is given.
 */
#include "tools/nmeasim/NmeaSimulator.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace nmeasim {

namespace {

constexpr double kTrueWindFromDeg = 240.0;
constexpr double kTrueWindKn = 14.0;

// The attribute has the compiler check the arguments against the pattern; it sits on a declaration
// of its own because GCC does not take it on a definition.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    // Longer output is cut to 255 characters, so the callers join long sentences from pieces.
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// "ddmm.mmmm,N" or "dddmm.mmmm,E": minutes are rounded first so that they never read 60.
std::string Angle(double degrees, bool latitude) {
    // Counts in ten-thousandths of a minute, 600000 to the degree: 38.9656 gives 23379360, that is
    // 38 degrees and 579360 left over, printed as "3857.9360,N". The sign survives only in the
    // letter.
    const long long total = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const long long whole = total / 600000;
    const double minutes = double(total % 600000) / 10000.0;
    const char letter = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    return latitude ? Format("%02lld%07.4f,%c", whole, minutes, letter)
                    : Format("%03lld%07.4f,%c", whole, minutes, letter);
}

// fmod keeps the sign of its argument, so -90 stays -90 and needs the added turn to become 270.
double Wrap360(double deg) {
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

std::vector<geodesy::LatLon> AnnapolisLoop() {
    return {
        {38.9656, -76.4568},  // off the Severn River, 300 m south of Annapolis Harbor Entrance Light 4
        {38.9611, -76.4515},  // out along the deep tongue
        {38.9611, -76.4380},  // east, south of NOAA data buoy AN
        {38.9600, -76.4100},  // well north of the two charted obstructions
        {38.9530, -76.3875},  // Chesapeake Channel, between buoys 90 and 88
        {38.8950, -76.3925},  // south, abeam Thomas Point Shoal Light
        {38.9480, -76.4230},  // back north-west, passing 600 m east of Annapolis Harbor buoy 2
        {38.9611, -76.4380}, {38.9611, -76.4515},  // and in again to the start
    };
}

std::vector<geodesy::LatLon> DemoHarbourLoop() {
    return {
        {-40.5000, -20.0700}, {-40.5000, -19.9950}, {-40.4850, -20.0000}, {-40.4800, -20.0500}, {-40.4900, -20.0700}};
}

std::vector<geodesy::LatLon> DefaultRoute() { return AnnapolisLoop(); }

bool ParseRoute(const std::string& text, std::vector<geodesy::LatLon>& route, std::string& error) {
    route.clear();
    std::stringstream points(text);
    std::string point;
    while (std::getline(points, point, ';')) {
        // Blank pieces are skipped, so a trailing ';' does no harm.
        if (point.find_first_not_of(" \t") == std::string::npos) continue;
        double lat = 0, lon = 0;
        char tail = 0;
        // `tail` catches leftovers: "38.9,-76.4x" converts three items and "38.9" only one, and
        // both are refused.
        if (std::sscanf(point.c_str(), " %lf , %lf %c", &lat, &lon, &tail) != 2) {
            error = "not a position \"lat,lon\": " + point;
            return false;
        }
        // Written as negated comparisons so that NaN, which sscanf can read, is refused too.
        if (!(std::fabs(lat) <= 85.0) || !(std::fabs(lon) <= 180.0)) {
            error = "position out of range: " + point;
            return false;
        }
        route.push_back({lat, lon});
    }
    if (route.empty()) {
        error = "the route has no position";
        return false;
    }
    return true;
}

// XORs the characters after the '$': "$AB" gives 41 xor 42 hex, so "*03" is appended.
std::string WithChecksum(const std::string& body) {
    unsigned char sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    return body + Format("*%02X\r\n", sum);
}

Simulator::Simulator(std::vector<geodesy::LatLon> route, double speedKn)
    : route_(std::move(route)), speedKn_(speedKn < 0 ? 0 : speedKn) {
    for (std::size_t i = 0; i < route_.size(); ++i) {
        // The modulo makes the last leg lead back to the first point. Each start is stored before
        // its own leg is added: legs of 2 and 3 NM start at 0 and 2, and the loop is 5.
        const geodesy::Inverse leg = geodesy::RhumbInverse(route_[i], route_[(i + 1) % route_.size()]);
        legStartNm_.push_back(loopNm_);
        legCourse_.push_back(leg.courseDeg);
        loopNm_ += leg.distanceNm;
    }
}

geodesy::LatLon Simulator::PositionAt(double distanceNm, double& courseDeg) const {
    // A loop without length would make the fmod below divide by zero, so the ship stays at its
    // first point.
    if (loopNm_ <= 0.0) {
        courseDeg = 0.0;
        return route_.front();
    }
    distanceNm = std::fmod(distanceNm, loopNm_);
    // Finds the last leg starting at or before the distance. With starts 0, 2 and 5, a distance of
    // exactly 2 is already on the second leg; legs of zero length are stepped over.
    std::size_t leg = 0;
    while (leg + 1 < legStartNm_.size() && distanceNm >= legStartNm_[leg + 1]) ++leg;
    courseDeg = legCourse_[leg];
    return geodesy::RhumbDirect(route_[leg], courseDeg, distanceNm - legStartNm_[leg]);
}

ShipState Simulator::At(double elapsedSeconds, double stepSeconds) const {
    ShipState ship;
    ship.speedKn = loopNm_ > 0.0 ? speedKn_ : 0.0;
    const double run = ship.speedKn * elapsedSeconds / 3600.0;
    ship.position = PositionAt(run, ship.courseDeg);
    // The first report has no earlier course to compare with; without this test it would show a
    // turn from north.
    if (stepSeconds > 0 && elapsedSeconds >= stepSeconds) {
        double before = 0.0;
        PositionAt(ship.speedKn * (elapsedSeconds - stepSeconds) / 3600.0, before);
        // Takes the short way round: 350 to 10 gives +20, 10 to 350 gives 340 and then -20. The
        // course is constant along a leg, so a turn shows only in the report that follows a
        // waypoint.
        double change = Wrap360(ship.courseDeg - before);
        if (change > 180.0) change -= 360.0;
        ship.rateOfTurn = change * 60.0 / stepSeconds;
    }
    // Swings between 10 and 18 m with the distance run, which is not wrapped here, so a second lap
    // need not repeat the depths of the first.
    ship.depthM = 14.0 + 4.0 * std::sin(run * 3.0);

    // Apparent wind: the air's velocity over the ground minus the ship's.
    const double rad = geodesy::kPi / 180.0;
    // x is east and y is north, hence sine for x. Heading 240 at 8 kn, straight into the 14 kn
    // wind, gives 22 kn at angle 0.
    const double windToward = (kTrueWindFromDeg + 180.0) * rad;
    const double ax = kTrueWindKn * std::sin(windToward) - ship.speedKn * std::sin(ship.courseDeg * rad);
    const double ay = kTrueWindKn * std::cos(windToward) - ship.speedKn * std::cos(ship.courseDeg * rad);
    ship.relWindSpeedKn = std::hypot(ax, ay);
    // Both components are negated because wind is named by where it comes from.
    const double fromDeg = std::atan2(-ax, -ay) / rad;
    ship.relWindAngle = Wrap360(fromDeg - ship.courseDeg);
    return ship;
}

std::string Simulator::Sentences(const ShipState& ship, double utcSeconds) {
    const std::time_t whole = std::time_t(std::floor(utcSeconds));
    // Cut off, not rounded, so .999 reads 99 and never needs a carry into the seconds.
    const int hundredths = int((utcSeconds - double(whole)) * 100.0) % 100;
    std::tm t{};
    gmtime_r(&whole, &t);
    const std::string time = Format("%02d%02d%02d.%02d", t.tm_hour, t.tm_min, t.tm_sec, hundredths);
    const std::string date = Format("%02d%02d%02d", t.tm_mday, t.tm_mon + 1, t.tm_year % 100);
    const std::string lat = Angle(ship.position.lat, true);
    const std::string lon = Angle(ship.position.lon, false);
    const double cog = ship.courseDeg;
    const double sog = ship.speedKn;

    std::string out;
    out += WithChecksum("$GPGGA," + time + "," + lat + "," + lon + ",1,08,0.9,12.0,M,0.0,M,,");
    // RMC takes speed before course, VTG below the other way round.
    out += WithChecksum("$GPRMC," + time + ",A," + lat + "," + lon + Format(",%.1f,%.1f,", sog, cog) + date + ",,,A");
    out += WithChecksum(Format("$GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A", cog, sog, sog * 1.852));
    out += WithChecksum(Format("$HEHDT,%.1f,T", cog));
    out += WithChecksum(Format("$HEROT,%.1f,A", ship.rateOfTurn));
    // The same depth in feet, metres and fathoms: 14 m reads 45.9, 14.0 and 7.7.
    out += WithChecksum(Format("$SDDBT,%.1f,f,%.1f,M,%.1f,F", ship.depthM / 0.3048, ship.depthM, ship.depthM / 1.8288));
    out += WithChecksum(Format("$WIMWV,%.1f,R,%.1f,N,A", ship.relWindAngle, ship.relWindSpeedKn));
    out += WithChecksum("$GPZDA," + time + Format(",%02d,%02d,%04d,00,00", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900));
    return out;
}

}  // namespace nmeasim
