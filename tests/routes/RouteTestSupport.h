/*
 * Builds the surroundings a route test needs without the main window. RouteWorld resets the global
 * route state and settings and installs an alarm manager, MakeRoute then fills the global
 * PrimaryRoute and makes it current, and FakeHost feeds activation and monitoring with the ship,
 * clock and answers a test has set. The order counts: a RouteWorld created after MakeRoute would
 * reset the state the route was written into. The sentence functions are independent of that state
 * and turn positions into NMEA text with checksums.
 */
#pragma once
// A small monitored route, a host that records what activation and monitoring ask, and
// a sentence log writer for the replay tests.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alarms/AlarmManager.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "routes/RouteHost.h"
#include "routes/RouteState.h"
#include "sensors/RouteOutputSnapshot.h"

namespace routetest {

inline void PinTimeZone() {
    // The last argument makes this replace a TZ that is already set; tzset then makes the C
    // library take it over, so local time equals UTC on any machine.
    setenv("TZ", "UTC0", 1);
    tzset();
}

// The public fields work in two directions: ship, approach, plain and now are inputs that a test
// sets, the rest records what was called. Nothing here advances now, so time stands still unless
// the test moves it.
class FakeHost : public IRouteHost {
public:
    bool WpPanelShown() const override { return panel; }
    void ShowWpPanel() override {
        // The counter also rises when the panel is already shown, so a needless second call can be
        // seen.
        panel = true;
        ++panelShows;
    }
    void HideWpPanel() override { panel = false; }
    void ShowReadouts(const MonitorReadouts& r) override { readouts = r; }
    WaypointApproachTimes ApproachTimes() const override { return approach; }
    // Holds one question at a time. While one is open a further question is refused and not
    // recorded; otherwise its callback waits in pending until Answer runs it.
    bool Ask(RouteQuestion q, std::function<void(bool)> answered) override {
        if (pending) return false;
        asked.push_back(q);
        pending = std::move(answered);
        return true;
    }
    bool QuestionOpen() const override { return static_cast<bool>(pending); }
    // Answers the open question.
    void Answer(bool yes) {
        // The callback is taken out and pending cleared before it runs, so it may itself ask the
        // next question. With no question open the call does nothing.
        auto answered = std::move(pending);
        pending = nullptr;
        if (answered) answered(yes);
    }
    void ShowTurnWarning() override { ++turnWarnings; }
    std::optional<geodesy::UnitPoint> PlainWheelOverPoint() const override { return plain; }
    RouteShipInputs Ship() const override { return ship; }
    std::time_t Now() const override { return now; }
    void ShowCriticalPointInfo(std::uint32_t, int, int) override { ++infoShown; }

    bool panel = false;
    int panelShows = 0;
    int turnWarnings = 0;
    int infoShown = 0;
    std::vector<RouteQuestion> asked;
    std::function<void(bool)> pending;
    MonitorReadouts readouts;
    WaypointApproachTimes approach{120, 30};  // the installation's warning class 1
    std::optional<geodesy::UnitPoint> plain;
    RouteShipInputs ship;
    std::time_t now = 1781352000;  // 2026-06-13 12:00:00 UTC
};

inline geodesy::UnitPoint At(double lat, double lon) { return geodesy::ToUnits({lat, lon}); }
// The point `nm` from `from` on `course` (rhumb line).
inline geodesy::UnitPoint Offset(const geodesy::UnitPoint& from, double course, double nm) {
    // The way leads through degrees and back to units. A negative distance goes against the
    // course: course 0 with -0.07 lies 0.07 NM south.
    return geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(from), course, nm));
}

// Writes a route of the given positions (degrees) into PrimaryRoute: legs, turns, id 100,
// mode 1, defaults 10 kn, lane 0.10 NM, radius 0.20 NM.
inline void MakeRoute(const std::vector<std::pair<double, double>>& points, std::uint32_t id = 100) {
    R_typ& r = PrimaryRoute;
    // Clears the whole array, not just the slots about to be filled, so nothing of a longer
    // earlier route remains behind the new end.
    for (WP_typ& w : r.wp) {
        w.Clear();
        w = WP_typ{};
    }
    r.count = static_cast<int>(points.size());
    r.extraCount = 0;
    r.id = id;
    r.mode = 1;
    r.loadPending = 0;
    r.startPointInserted = 0;
    // Stored as scaled integers: speed in tenths of a knot, lane and radius in hundredths of a
    // mile.
    r.defaultSpeed = 100;
    r.defaultLane = 10;
    r.defaultTurnRadius = 20;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const geodesy::UnitPoint p = At(points[i].first, points[i].second);
        r.wp[i].lon = p.lon;
        r.wp[i].lat = p.lat;
    }
    // Leg i runs from waypoint i to i + 1, so the last waypoint keeps the default leg values.
    // Writing the test as i + 1 < size also holds for an empty list, where size - 1 would wrap
    // round.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const geodesy::Inverse leg =
            geodesy::RhumbInverse({points[i].first, points[i].second}, {points[i + 1].first, points[i + 1].second});
        r.wp[i].legDistance = static_cast<float>(leg.distanceNm);
        r.wp[i].legCourse = static_cast<float>(leg.courseDeg);
    }
    // The turns come last, when the route is current and its positions and legs are filled in.
    CurrentRoute = &PrimaryRoute;
    for (int i = 0; i < r.count; ++i) CalcWaypointTurn(i, {r.wp[i].lon, r.wp[i].lat});
}

// A fresh program state with a real alarm manager.
struct RouteWorld {
    RouteWorld() {
        PinTimeZone();
        ResetRouteState();
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.alarm_wp = 1;
        SettingsRecord.alarm_lane = 1;
        TheAlarmManager = &alarms;
        // No bearing is negative, so this value cannot be mistaken for one already sent.
        ApbBearingSent = -1.0f;
    }
    // The destructor body runs before the member alarms is destroyed, so the global pointer does
    // not outlive its object.
    ~RouteWorld() { TheAlarmManager = nullptr; }
    // True for a matching entry that is active or is an event; Listed below counts entries of a
    // code whatever their state or key.
    bool Active(std::int32_t key, AlarmCode code) const {
        for (const TAlarm& a : alarms.List())
            if (a.key == key && a.code == code && (a.active || a.isEvent)) return true;
        return false;
    }
    int Listed(AlarmCode code) const {
        int n = 0;
        for (const TAlarm& a : alarms.List()) n += a.code == code;
        return n;
    }
    AlarmManager alarms;
};

// Sentence log writer: WPL and RTE of a route, then one RMC a second.
inline std::string Sentence(const std::string& body) {
    // The checksum is the exclusive or of the characters between $ and *, so body is passed
    // without either. For the body "AB" it is 41 xor 42 = 03 in hexadecimal.
    int c = 0;
    for (char ch : body) c ^= static_cast<unsigned char>(ch);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", c);
    return "$" + body + tail;
}
// Writes degrees and minutes run together, then the hemisphere letter: 10.01 with two degree
// digits becomes "1000.600,N", and 5.06 with three becomes "00503.600,E". Three decimals of a
// minute resolve about 2 m of latitude.
inline std::string Field(double value, int degreeDigits, char pos, char neg) {
    const char letter = value >= 0 ? pos : neg;
    value = std::fabs(value);
    const int d = static_cast<int>(value);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%06.3f,%c", degreeDigits, d, (value - d) * 60.0, letter);
    return text;
}
// Second 43261 is written as 120101. The date is fixed and does not roll over, so secondOfDay has
// to stay below 86400. It is the same day as FakeHost's clock.
inline std::string Rmc(int secondOfDay, double lat, double lon, double sog, double cog) {
    char body[160];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,%s,%s,%.1f,%.1f,130626,,,A", secondOfDay / 3600,
                  (secondOfDay / 60) % 60, secondOfDay % 60, Field(lat, 2, 'N', 'S').c_str(),
                  Field(lon, 3, 'E', 'W').c_str(), sog, cog);
    return Sentence(body);
}

}  // namespace routetest
