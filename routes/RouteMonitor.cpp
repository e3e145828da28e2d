/*
 * Follows the own ship along the primary route, one tick per call of MonitorRoute. A short-lived
 * Monitor works out the distance to the next turn, moves on to the next waypoint when the present
 * one is passed, then derives cross-track distance, steering course, panel texts and alarms. What
 * must survive from tick to tick lives in globals such as RouteMonitor, ActiveWaypoint and
 * SteeringCourse. The critical point functions and the snapshot for the sentence output read those
 * same globals, so they show the state left by the latest tick.
 */
#include "routes/RouteMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "routes/RouteActivation.h"
#include "routes/RouteState.h"
#include "sensors/OwnShipState.h"
#include "sensors/RouteOutputSnapshot.h"

void IRouteHost::ResetRouteSentences() { RouteSentenceCountdown = 0; }
// Empty until something installs it, so ShowCriticalPointInfo tests it before the call.
std::function<void(std::uint32_t, int, int)> CriticalPointInfoHook;
void IRouteHost::ShowCriticalPointInfo(std::uint32_t storeId, int pointNumber, int slot) {
    if (CriticalPointInfoHook) CriticalPointInfoHook(storeId, pointNumber, slot);
}

RouteShipInputs IRouteHost::Ship() const {
    RouteShipInputs s;
    s.position = geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon});
    s.cog = OwnShipState.cog1;
    s.sog = OwnShipState.sog1;
    // Without a fresh heading the course over ground stands in for it, so the course deviation can
    // still be worked out.
    s.heading = OwnShipState.headingFresh > 0 ? OwnShipState.heading1 : OwnShipState.cog1;
    // A position of exactly 0, 0 is taken as "no data yet"; one coordinate other than zero is
    // enough to count as data.
    s.dataArrived = OwnShipState.position1Lat != 0.0 || OwnShipState.position1Lon != 0.0;
    s.validFix =
        s.dataArrived && OwnShipState.fixQuality != 0 && OwnShipState.positionSource != 11 && !SensorFrame.drActive;
    return s;
}

namespace {

constexpr AlarmCode kCriticalPointAlarm = 260;
constexpr AlarmCode kNewWaypointAlarm = 262;
constexpr AlarmCode kFinalWaypointAlarm = 271;
constexpr AlarmCode kApproachWarning = 540;
constexpr AlarmCode kApproachLastWarning = 541;
// The off-track alarm has one fixed key, so that raising and clearing meet the same alarm
// whichever waypoint is active. The waypoint alarms use the waypoint's index as key instead.
constexpr std::int32_t kOffTrackKey = 1261;

// Loops over the waypoints take their limit from here, so a stored count out of range cannot lead
// them past the waypoint array.
int Count(const R_typ& route) { return std::clamp<int>(route.count, 0, MaxWaypoints); }

geodesy::UnitPoint Pos(const WP_typ& w) { return {w.lon, w.lat}; }
geodesy::UnitPoint TurnStart(const WP_typ& w) { return {w.turnStartLon, w.turnStartLat}; }
geodesy::UnitPoint TurnEnd(const WP_typ& w) { return {w.turnEndLon, w.turnEndLat}; }
geodesy::UnitPoint ArcCentre(const WP_typ& w) { return {w.arcCentreLon, w.arcCentreLat}; }

// Distance (NM) and bearing (degrees) of `to` seen from `from`.
struct Polar {
    double d = 0.0, b = 0.0;
};
Polar From(const geodesy::UnitPoint& from, const geodesy::UnitPoint& to) {
    Polar p;
    // BearingDistance takes the point looked at first and the observer second, the reverse of this
    // function's own order.
    BearingDistance(p.d, p.b, to, from);
    return p;
}

double Rad(double deg) { return deg * 3.14159265358979323846 / 180.0; }

double Normalize360(double deg) {
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 by the addition.
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    return deg;
}
double Normalize180(double deg) {
    // The result lies above -180 and up to 180 inclusive: 350 becomes -10, while 180 stays 180.
    deg = Normalize360(deg);
    return deg > 180.0 ? deg - 360.0 : deg;
}
// b strictly between k + 90 and k + 270 (modulo 360).
bool Abaft(double b, double k) {
    // Used to tell that a point has been passed. With course 350 and a point bearing 100 the
    // difference is 110, so the point lies behind the beam.
    const double rel = Normalize360(b - k);
    return rel > 90.0 && rel < 270.0;
}
// b strictly between from and from + 180 (modulo 360).
bool OnRightHalf(double b, double from) {
    const double rel = Normalize360(b - from);
    return rel > 0.0 && rel < 180.0;
}

std::string Fmt(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string Fmt(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
// A word of the route panel in the language in use; "%1" takes the waypoint's number.
std::string PanelWord(const char* key, std::string_view english, int number = 0) {
    return TextWithValues(LanguageFileText("PanelHint", key, english), {std::to_string(number)});
}
std::string RangeText(double nm) { return Fmt(nm > 100.0 ? "%0.f" : nm > 10.0 ? "%0.1f" : "%0.2f", nm); }

void Raise(std::int32_t key, AlarmCode code, const char* text) {
    // Without an alarm manager the alarm is dropped and the monitoring goes on.
    if (TheAlarmManager != nullptr) TheAlarmManager->RaiseAlarm(key, code, text);
}
void Clear(std::int32_t key, AlarmCode code) {
    if (TheAlarmManager != nullptr) TheAlarmManager->ClearAlarm(key, code);
}

// The result of Step1. The distance to go is d minus e, and lookAhead is filled only while the
// ship is in a turn.
struct Geometry {
    double d = 0.0;  // guiding distance (NM)
    double e = 0.0;  // advance (NM)
    geodesy::UnitPoint lookAhead;
};

// Lives for one tick. The ship's data is read once in the constructor, so every step of the tick
// works from the same position, course and speed. r_ and m_ refer to the global route and monitor
// state, so changes to them outlast the object; out_ is filled afresh for the panel.
class Monitor {
public:
    Monitor(IRouteHost& host) : host_(host), r_(PrimaryRoute), ship_(host.Ship()) {}

    void Run();

private:
    // The course of the leg from waypoint i to i + 1, so C(a - 1) leads to the active waypoint a.
    // The clamp makes an index of -1 read leg 0, which happens for a - 2 when waypoint 1 is
    // active.
    double C(int i) const { return r_.wp[std::clamp(i, 0, MaxWaypoints - 1)].legCourse; }
    const WP_typ& W(int i) const { return r_.wp[std::clamp(i, 0, RouteSlotCount - 1)]; }
    // The setting is in 0.01 NM: 10 means 0.1 NM. A negative setting gives an advance of 0, and
    // Step1 also switches the wheel-over tests off for it.
    double Wol() const { return SettingsRecord.wp_wol < 0 ? 0.0 : SettingsRecord.wp_wol * 0.01; }
    Geometry Step1();
    void AnnounceApproach(int count);
    void Readouts(int n);
    void PublishValues() const;

    IRouteHost& host_;
    R_typ& r_;
    RouteShipInputs ship_;
    RouteMonitorState& m_ = RouteMonitor;
    MonitorReadouts out_;
};

// Measures how far the next event is and sets the three passing flags that Run tests. There are
// three cases: in a turn the event is the end of the turn at waypoint a - 1; on a straight leg it
// is the host's plain wheel-over point if there is one; otherwise it is the line of the next leg,
// crossed at the advance distance.
Geometry Monitor::Step1() {
    const int a = ActiveWaypoint;
    Geometry g;
    // The turn arc: passing the turn start sets it, passing the turn end clears it.
    {
        // While turning, the active waypoint is already the one after the turn, so the arc belongs
        // to a - 1. Its start is tested against the old leg's course C(a - 2), its end against the
        // new leg's course C(a - 1).
        const geodesy::UnitPoint p = m_.inTurn ? TurnStart(W(a - 1)) : TurnEnd(W(a - 1));
        const double k = m_.inTurn ? C(a - 2) : C(a - 1);
        if (Abaft(From(ship_.position, p).b, k)) m_.onTurnArc = m_.inTurn;
    }
    // Cleared on each pass. The turn and plain-point cases leave both false, so there only
    // WaypointAbeamPassed can report a passing.
    WheelOverReached = WheelOverCrossed = false;
    const double wol = Wol();
    double testBearing = 0.0;
    std::optional<geodesy::UnitPoint> plain;
    if (!m_.inTurn) plain = host_.PlainWheelOverPoint();
    if (m_.inTurn) {
        // The turn's end is judged from a point ahead of the ship by the wheel-over distance along
        // its course over ground, so the turn is ended that much early. This is why e is 0 here:
        // the lead is already in d.
        const geodesy::LatLon l = geodesy::GreatCircleDirect(geodesy::FromUnits(ship_.position), ship_.cog, wol);
        g.lookAhead = geodesy::ToUnits(l);
        const Polar p = From(g.lookAhead, TurnEnd(W(a - 1)));
        g.d = p.d;
        testBearing = p.b;
        g.e = 0.0;
    } else if (plain) {
        g.d = From(ship_.position, TurnStart(W(a))).d;
        testBearing = From(ship_.position, *plain).b;
        g.e = wol;
    } else {
        const Polar p = From(ship_.position, TurnStart(W(a)));
        g.d = p.d;
        // s is the ship's distance at right angles from the next leg's line, and advance is what
        // that distance is at the wheel-over point. With 0.1 NM set, a 90 degree change of course
        // gives 0.1 NM and a 30 degree change 0.05 NM.
        const double s = std::fabs(std::sin(Rad(C(a) - p.b))) * p.d;
        const double advance = std::fabs(std::sin(Rad(C(a) - C(a - 1)))) * wol;
        WheelOverReached = s <= advance;
        // Opposite courses describe the same line, so the course is folded to at most 180.
        double k = C(a);
        if (k > 180.0) k -= 180.0;
        // Catches a ship that jumped over the line between two ticks. Coming in on 0 with a next
        // leg of 90, the turn start bears about 0 before the line and about 180 after it; the two
        // fall in different halves, so the line has been crossed.
        WheelOverCrossed = OnRightHalf(p.b, k) != OnRightHalf(C(a - 1), k);
        testBearing = From(ship_.position, Pos(W(a))).b;
        g.e = wol;
    }
    // In a turn C(a - 1) is the course of the new leg, otherwise that of the leg being sailed. In
    // both cases the tested point has dropped behind the beam.
    WaypointAbeamPassed = Abaft(testBearing, C(a - 1));
    if (SettingsRecord.wp_wol < 0) WheelOverReached = WheelOverCrossed = false;
    // Goes negative once the ship is closer than the advance; AnnounceApproach relies on that
    // sign.
    m_.distanceToGo = static_cast<float>(g.d - g.e);
    return g;
}

// One tick. The loop settles which waypoint is active and computes all values for it; only then
// come the panel, the published values, the off-track question, the alarms and the countdown of
// the start ticks. Later steps read what earlier ones stored, so their order matters.
void Monitor::Run() {
    const int count = Count(r_);
    // Fewer than two waypoints make no leg; nothing is shown, published or counted down.
    if (count < 2) return;
    // At least 1, so that the leg a - 1 leading to the active waypoint exists.
    ActiveWaypoint = std::clamp(ActiveWaypoint, 1, count - 1);
    Geometry g;
    // The loop may run several times in one tick, but the off-track hold must go down by one only.
    bool holdCounted = false;
    // The geometry runs again when a passing or the wrong-way skip restarts it; a bound keeps a
    // route of waypoints on one spot from looping.
    for (int restart = 0; restart < 2 * MaxWaypoints; ++restart) {
        const int a = ActiveWaypoint;
        g = Step1();
        // Waypoint passing.
        if ((WheelOverReached || WheelOverCrossed || WaypointAbeamPassed) &&
            (m_.distanceToGo < W(a - 1).legDistance || m_.startTicks > 0)) {
            // A passing counts only when the ship is nearer than the length of the leg it sails,
            // so a ship still short of that leg does not skip its waypoint; during the start ticks
            // this limit is lifted. A passing while turning means that the turn is over, and the
            // geometry runs again for the straight leg within the same tick.
            if (m_.inTurn) {
                m_.inTurn = false;
                continue;
            }
            // During the start ticks waypoints are stepped over silently, while the right one is
            // being found.
            const bool alarmAllowed = r_.mode == 1 && m_.startTicks == 0 && SettingsRecord.alarm_wp != 0;
            if (a < count - 1) {
                // Changed first, so that the sentences, the alarm's key and the search for the
                // next stop all use the new waypoint.
                ActiveWaypoint = a + 1;
                host_.ResetRouteSentences();
                if (alarmAllowed)
                    Raise(ActiveWaypoint, kNewWaypointAlarm,
                          AlarmText(alarmtext::kNewWaypoint, "New WP, Change course").c_str());
                m_.inTurn = true;
                host_.RequestOverlayRedraw(13);
                if (NextStopWaypoint < ActiveWaypoint) NextStopWaypoint = FindNextStopWaypoint();
                // The tick ends here. Readouts and published values follow on the next tick, when
                // the turn is measured.
                return;
            }
            // Besides the flags, the ship must be within 0.1 NM of the last waypoint itself.
            // finalPassed limits this to once.
            if (!m_.finalPassed && From(ship_.position, Pos(W(count - 1))).d < 0.1) {
                if (From(Pos(W(count - 1)), Pos(W(0))).d < 0.1) {
                    // A closed route starts again.
                    ActiveWaypoint = 1;
                    NextStopWaypoint = FindNextStopWaypoint();
                } else {
                    // Set even when no alarm is allowed, so the passing is not announced late.
                    m_.finalPassed = true;
                    if (alarmAllowed)
                        Raise(ActiveWaypoint, kFinalWaypointAlarm,
                              AlarmText(alarmtext::kFinalWaypoint, "Final WP passed").c_str());
                }
            }
        }
        // Read again, because a closed route may just have gone back to waypoint 1.
        const int aa = ActiveWaypoint;
        // Cross-track distance, track course and the course to steer.
        if (!holdCounted && m_.offTrackHold > 0) --m_.offTrackHold;
        holdCounted = true;
        // Old course minus new course, brought to 0 to 360. Below 180 is a turn to port: from 90
        // to 30 gives 60. Above 180 is a turn to starboard: from 30 to 90 gives 300.
        double t = C(aa - 2) - C(aa - 1);
        if (t < 0.0) t += 360.0;
        if (m_.onTurnArc && aa >= 2) {
            const double radius = From(TurnStart(W(aa - 1)), ArcCentre(W(aa - 1))).d;
            const Polar p = From(ship_.position, ArcCentre(W(aa - 1)));
            // Positive is to port of the track. With a radius of 0.5 NM and the ship 0.48 NM from
            // the centre, the result is 0.02 in a port turn; in a starboard turn the inside is to
            // starboard, so the sign is reversed.
            m_.crossTrack = radius - p.d;
            if (t > 180.0) m_.crossTrack = -m_.crossTrack;
            // The tangent of the arc: in a port turn the centre lies to port, so the course is its
            // bearing plus 90.
            m_.trackCourse = static_cast<float>(Normalize360(t < 180.0 ? p.b + 90.0 : p.b - 90.0));
        } else {
            // Until the ship has passed the turn start it is still measured against the old leg,
            // although the next waypoint is already active.
            const int i = m_.inTurn ? aa - 2 : aa - 1;
            if (i >= 0) {
                const Polar p = From(ship_.position, TurnStart(W(i + 1)));
                // On course 0 with the turn start bearing 10 at 1 NM, the ship is 0.17 NM to port.
                // The track course on a straight leg is this bearing, not the leg's own course.
                m_.crossTrack = std::sin(Rad(p.b - C(i))) * p.d;
                m_.trackCourse = static_cast<float>(p.b);
            }
        }
        // A waypoint lane of 0 means the route's default. Both are in 0.01 NM.
        const int laneHundredths = W(aa - 1).lane != 0 ? W(aa - 1).lane : r_.defaultLane;
        m_.laneNm = static_cast<float>(laneHundredths * 0.01);
        double steering;
        if (m_.inTurn) {
            // Within one and a half lanes of the arc the ship is steered along its tangent at the
            // look-ahead point. Further off it is sent straight to the end of the turn.
            if (std::fabs(m_.crossTrack) < 1.5 * laneHundredths * 0.01) {
                const double toCentre = From(g.lookAhead, ArcCentre(W(aa - 1))).b;
                steering = t < 180.0 ? toCentre + 90.0 : toCentre - 90.0;
            } else {
                steering = From(ship_.position, TurnEnd(W(aa - 1))).b;
            }
        } else {
            steering = From(ship_.position, TurnStart(W(aa))).b;
        }
        steering = Normalize360(steering);
        // Read once, so that both tests below see the same value. A course close to the one last
        // sent is taken over directly, a larger change goes in steps of 5 degrees per pass: with
        // 90 sent and held, a wanted 100 gives 95 first.
        const float lastSent = ApbBearingSent.load();
        if (lastSent < 0.0f || std::fabs(Normalize180(steering - lastSent)) < 5.0) {
            SteeringCourse = static_cast<float>(steering);
        } else {
            const double signedDifference = Normalize180(steering - SteeringCourse);
            SteeringCourse = static_cast<float>(Normalize360(SteeringCourse + (signedDifference >= 5.0 ? 5.0 : -5.0)));
        }
        // The panel's readouts; the published values are the globals themselves.
        Readouts(r_.startPointInserted != 0 ? 0 : 1);
        // Wrong way: the waypoint lies behind the ship and is skipped.
        if (std::fabs(m_.courseDeviation) > 135.0 && m_.startTicks == 0 && ship_.sog > 3.0 && m_.distanceToGo > 0.5 &&
            aa >= 2 && aa < count - 1) {
            // This test needs the course deviation just set by Readouts. It skips only when the
            // start ticks are over, above 3 knots and with more than 0.5 NM to go, and it spares
            // waypoint 1 and the last one. The geometry then runs again for the next waypoint.
            ActiveWaypoint = aa + 1;
            continue;
        }
        break;
    }
    // Shown after the loop, so that the figures of a waypoint just skipped do not reach the panel.
    host_.ShowReadouts(out_);
    PublishValues();
    // Far off the track just after activation: ask whether to monitor all the same.
    const int laneHundredths = W(ActiveWaypoint - 1).lane != 0 ? W(ActiveWaypoint - 1).lane : r_.defaultLane;
    const double lane = laneHundredths;
    // The start ticks are counted down at the end of Run, so 1 is the last of them and the
    // question comes once per activation. The distance is in NM and the lane in 0.01 NM, so the
    // factor 33 means about three lanes: a lane of 10 asks beyond 0.303 NM.
    if (lane > 0 && m_.startTicks == 1 && ship_.dataArrived && !m_.offTrackStartConfirmed &&
        std::fabs(33.0 * m_.crossTrack) > lane) {
        // The panel goes first, so that monitoring stops while the navigator decides; the
        // question never blocks the tick.
        host_.HideWpPanel();
        if (m_.offTrackOn) {
            Clear(kOffTrackKey, alarmcode::kOffTrack);
            m_.offTrackOn = false;
        }
        // OK: the route is activated again and shown, choosing its waypoint afresh.
        // Cancel: the route stays loaded in mode 1, not monitored, until the navigator
        // activates it again with the route commands or clicks the waypoint from which it
        // starts again.
        host_.Ask(RouteQuestion::OffTrackStart, [](bool ok) {
            // Declined: the navigator may restart the route from the ship instead, at the
            // waypoint clicked next.
            RouteRestartPending = !ok;
            // The answer may come after this Monitor is gone, so only globals are touched here.
            if (!ok) return;
            RouteMonitor.panelReshowRequest = true;
            RouteMonitor.offTrackStartConfirmed = true;
            // MonitorRoute does nothing while this is set.
            RouteActivationPending = true;
        });
    }
    // The off-track alarm, switched on above 100/98 and off below 100/102 of the lane.
    if (lane > 0 && m_.offTrackHold == 0 && ship_.dataArrived && r_.mode == 1) {
        // For a lane of 10 the alarm comes on above 0.102 NM and goes off below 0.098 NM. The gap
        // keeps it from flickering at the edge.
        if (!m_.offTrackOn && std::fabs(98.0 * m_.crossTrack) > lane) {
            if (SettingsRecord.alarm_lane != 0)
                Raise(kOffTrackKey, alarmcode::kOffTrack, AlarmText(alarmtext::kOffTrack, "Vessel OFF TRACK").c_str());
            // Set even when the alarm setting is off, so the state still follows the ship.
            m_.offTrackOn = true;
        } else if (m_.offTrackOn && std::fabs(102.0 * m_.crossTrack) < lane) {
            Clear(kOffTrackKey, alarmcode::kOffTrack);
            m_.offTrackOn = false;
        }
    } else if (m_.offTrackOn) {
        Clear(kOffTrackKey, alarmcode::kOffTrack);
        m_.offTrackOn = false;
    }
    AnnounceApproach(count);
    // Last, because the tests above must see the value this tick started with.
    if (m_.startTicks > 0) --m_.startTicks;
}

// The course change ahead: the early warning when the time to the next waypoint's
// wheel-over falls to the installation's warning time, the last warning at its alarm
// time, each once for a waypoint. The final waypoint asks no course change.
void Monitor::AnnounceApproach(int count) {
    const int a = ActiveWaypoint;
    // A new active waypoint starts at stage 0; 1 means that the early warning has been given, 2
    // the last one.
    if (a != m_.approachWaypoint) {
        m_.approachWaypoint = a;
        m_.approachAnnounced = 0;
    }
    const bool allowed = r_.mode == 1 && m_.startTicks == 0 && SettingsRecord.alarm_wp != 0 && ship_.dataArrived;
    if (!allowed || m_.inTurn || a >= count - 1 || ship_.sog < 0.5 || m_.distanceToGo < 0.0f) return;
    // 0.2 NM at 12 knots is 60 seconds. The limit of 0.5 knots above keeps the divisor away from
    // zero.
    const double seconds = m_.distanceToGo / ship_.sog * 3600.0;
    const WaypointApproachTimes times = host_.ApproachTimes();
    // The last warning is tested first: a ship already inside its time gets that one alone, and
    // stage 2 then holds back the early one.
    if (seconds <= times.alarmSeconds && m_.approachAnnounced < 2) {
        m_.approachAnnounced = 2;
        Raise(a, kApproachLastWarning, "");
    } else if (seconds <= times.warningSeconds && m_.approachAnnounced < 1) {
        m_.approachAnnounced = 1;
        Raise(a, kApproachWarning, "");
    }
}

// The values the conning feed and the steering sentences send, in their order: what the
// panel shows, so that a repeater never reads other figures than the navigator.
void Monitor::PublishValues() const {
    // Must run after Readouts, which sets the next course, the time to go and the course
    // deviation. The next course is -1 on the final leg and the time to go is -1 when the ship
    // lies still.
    float* v = OwnShipState.routeValues;
    v[0] = SteeringCourse;
    v[1] = m_.nextCourse;
    v[2] = m_.distanceToGo;
    v[3] = static_cast<float>(m_.timeToGoHours);
    v[4] = static_cast<float>(m_.crossTrack);
    v[5] = m_.laneNm;
    v[6] = static_cast<float>(m_.courseDeviation);
    v[7] = 0.0f;
}

// Fills the panel's texts and also stores values in the monitor state that Run and PublishValues
// use later. n turns an index into the number shown: with 1, index 3 reads "wp 4"; with 0, it
// reads "wp 3".
void Monitor::Readouts(int n) {
    const int count = Count(r_);
    const int a = ActiveWaypoint;
    // The ETA button: the next stop, or the route end.
    if (NextStopWaypoint == count - 1)
        out_.etaButton = host_.RouteEndText();
    else
        out_.etaButton = PanelWord("w3", "wp %1", NextStopWaypoint + n);
    // The next stop's name, written when the next stop changes.
    out_.routeName.reset();
    if (NextStopWaypoint != m_.shownNextStop && NextStopWaypoint > 0) {
        m_.shownNextStop = NextStopWaypoint;
        // The waypoint's own text comes first, cut to 24 characters, then the temporary route's
        // caption, then the route's name. The name's length is bounded by its array, as a full one
        // may lack the closing zero.
        const WP_typ& stop = W(NextStopWaypoint);
        if (!stop.text.Empty())
            out_.routeName = std::string(stop.text.View().substr(0, 24));
        else if (r_.id == TemporaryRouteId)
            out_.routeName = PanelWord("w5", "Temporary route");
        else
            out_.routeName = std::string(r_.name, strnlen(r_.name, sizeof r_.name));
    }
    // Distance to the next stop.
    double toTarget = m_.distanceToGo;
    // Leg i runs from waypoint i to i + 1. With waypoint 3 active and the stop at 5, legs 3 and 4
    // are added. In a turn the distance to go ends at the turn's end, so leg 2 still lies ahead
    // and is added too.
    for (int i = m_.inTurn ? a - 1 : a; i >= 0 && i < NextStopWaypoint && i < count; ++i) toTarget += W(i).legDistance;
    m_.distanceToTarget = static_cast<float>(toTarget);
    out_.dtgEnd = RangeText(toTarget);
    // Time to go and the ETA at the next stop (each leg at the speed of its end waypoint).
    const double sog = ship_.sog;
    const bool etaByCurrentSpeed = SettingsRecord.wp_eta_curr != 0;
    if (sog > 0.0 || !etaByCurrentSpeed) {
        const int first = std::max(a, 1);
        const int target = std::min(NextStopWaypoint, MaxWaypoints - 1);
        const std::time_t now = host_.Now();
        double hours = 0.0;
        for (int i = first; i <= target && i < count; ++i) {
            const WP_typ& w = W(i);
            double v;
            if (w.speed != 0)
                v = w.speed * 0.1;
            else if (etaByCurrentSpeed && sog > 0.0)
                v = sog;
            else
                v = r_.defaultSpeed * 0.1;
            // Keeps the divisions below from dividing by zero when the route's default speed is 0.
            v = std::max(v, 0.1);
            if (i == first) {
                hours = m_.distanceToGo / v;
                const double speedNow = sog > 0.0 ? sog : v;
                const std::time_t etaActive = now + static_cast<std::time_t>(m_.distanceToGo / speedNow * 3600.0);
                std::tm local{};
                if (localtime_r(&etaActive, &local) != nullptr) {
                    // Hour and minute as one number: 14:05 is 1405. The overlay is redrawn only
                    // when it changes, not on every tick.
                    const int minute = local.tm_hour * 100 + local.tm_min;
                    if (minute != m_.activeEtaMinute) {
                        m_.activeEtaMinute = minute;
                        host_.SetWheelOverTime(minute);
                        host_.RequestOverlayRedraw(14);
                    }
                }
            } else {
                hours += W(i - 1).legDistance / v;
                // Stop times are in minutes. The one at the target is left out, because the ETA is
                // the arrival there.
                if (i != target) hours += W(i).stopTime / 60.0;
            }
        }
        out_.ttg = FormatDuration(m_.distanceToGo, static_cast<float>(sog));
        const int required = host_.RequiredArrivalWaypoint();
        std::tm local{};
        // The required waypoint is a row number from 1, the next stop an index from 0.
        if (required >= 0 && required == NextStopWaypoint + 1 && etaByCurrentSpeed) {
            const std::time_t at = host_.RequiredArrivalTime();
            const double hoursLeft = (at - now) / 3600.0;
            if (localtime_r(&at, &local) != nullptr) {
                char text[64];
                // The speed needed to arrive on time: 24 NM in 2 hours reads 12.0 Kt. Once the
                // time is past, 0.0 is shown.
                std::snprintf(text, sizeof text, "%02d:%02d   %.1f Kt", local.tm_hour, local.tm_min,
                              hoursLeft > 0.0 ? toTarget / hoursLeft : 0.0);
                out_.eta = text;
            } else {
                out_.eta = "---";
            }
            out_.etaRequired = true;
        } else {
            const std::time_t eta = now + static_cast<std::time_t>(hours * 3600.0);
            if (std::isfinite(hours) && localtime_r(&eta, &local) != nullptr) {
                char text[64];
                std::snprintf(text, sizeof text, "%02d.  %02d:%02d", local.tm_mday, local.tm_hour, local.tm_min);
                out_.eta = text;
            } else {
                out_.eta = "---";
            }
            out_.etaRequired = false;
        }
    } else {
        out_.ttg = " .................. ";
        out_.eta = " .................. ";
        out_.etaRequired = false;
    }
    m_.timeToGoHours = sog > 0.0 ? m_.distanceToGo / sog : -1.0;
    // Course to steer.
    out_.ctsBox = m_.inTurn ? PanelWord("w2", "Turn WP %1", a - 1 + n) : PanelWord("w1", "To WOP %1", a + n);
    out_.cts = Fmt("%05.1f \u00b0", static_cast<double>(SteeringCourse));
    // Course of the next leg.
    if (a == count - 1 && !m_.inTurn)
        m_.nextCourse = -1.0f;
    else
        m_.nextCourse = static_cast<float>(m_.inTurn ? C(a - 1) : C(a));
    // A negative next course marks the final leg. In a turn the next course is that of the leg
    // being turned onto, otherwise that of the leg after the active waypoint.
    out_.cts2 =
        m_.nextCourse < 0.0f ? PanelWord("w4", "(end)") : Fmt("%05.1f \u00b0", static_cast<double>(m_.nextCourse));
    out_.dtgWaypoint = RangeText(m_.distanceToGo);
    // Cross-track distance.
    const double xte = std::fabs(m_.crossTrack);
    out_.xteMetres = host_.MetricRanges();
    if (host_.MetricRanges())
        out_.xte = Fmt("%.0f", xte * 1851.8518);
    else
        out_.xte = Fmt(xte < 1.0 ? "%.3f" : xte < 10.0 ? "%.2f" : "%.1f", xte);
    // Course deviation from the track.
    const double reference = (m_.distanceToGo <= 0.1 && !m_.inTurn) ? C(a - 1) : m_.trackCourse;
    // Within 0.1 NM of the turn start its bearing swings quickly, so there the leg's course is the
    // reference instead. Heading 10 against 350 gives 20, not -340.
    m_.courseDeviation = Normalize180(ship_.heading - reference);
    out_.deviation = Fmt(std::fabs(m_.courseDeviation) < 10.0 ? "%.1f \u00b0" : "%.f \u00b0", m_.courseDeviation);
    out_.courseDeviation = m_.courseDeviation;
    out_.crossTrack = m_.crossTrack;
    out_.laneHundredths = m_.laneNm * 100.0;
}

// Copies the route into plain values, so the snapshot does not depend on the live route, which may
// change on the next tick.
RouteOutputRoute OutputRoute(const R_typ& route) {
    RouteOutputRoute out;
    out.id = route.id;
    out.mode = route.mode;
    out.defaultSpeed = route.defaultSpeed;
    out.defaultLane = route.defaultLane;
    out.defaultTurnRadius = route.defaultTurnRadius;
    const int count = Count(route);
    out.waypoints.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const WP_typ& w = route.wp[i];
        RouteOutputWaypoint& o = out.waypoints[static_cast<std::size_t>(i)];
        o.lon = w.lon;
        o.lat = w.lat;
        o.turnRadius = w.turnRadius;
        o.legCourse = w.legCourse;
        o.legDistance = w.legDistance;
        o.speed = w.speed;
        o.lane = w.lane;
    }
    return out;
}

}  // namespace

void MonitorRoute(IRouteHost& host) {
    // While an activation or overlay redraw is pending the tick is left out entirely, so the start
    // ticks and the off-track hold do not count down either.
    if (!host.MainLoopReady() || RouteActivationPending || host.OverlayRedrawPending()) return;
    // The placed ship of an activation without data gives way to the first sensor fix.
    if (PlacedShipWithoutFix && OwnShipState.fixQuality != 0) {
        PlacedShipWithoutFix = false;
        ChartNoticeShown = false;
    }
    Monitor(host).Run();
}

void CheckCriticalPoint(IRouteHost& host, int slot, bool waypoint) {
    if (slot < 0 || slot >= RouteSlotCount) return;
    WP_typ& w = PrimaryRoute.wp[slot];
    const RouteShipInputs ship = host.Ship();
    // With unit 1 the value is in minutes and is turned into a distance at the present speed: 6
    // minutes at 12 knots is 1.2 NM. Otherwise it is in NM already.
    const double warning = w.cpUnit == 1 ? ship.sog * w.cpValue / 60.0 : static_cast<double>(w.cpValue);
    double distance = 0.0, bearing = 0.0;
    BearingDistance(distance, bearing, {w.lon, w.lat}, ship.position);
    // A point with a warning value of 0 is not announced, as no distance is below 0.
    if (!(distance < warning)) return;
    // Waypoint slots count from 0 and are shown from 1, while slot 501 is shown as CP 1.
    const std::string text =
        waypoint ? AlarmText(alarmtext::kCriticalPointAtWaypoint, "Critical point at WP %1", {std::to_string(slot + 1)})
                 : AlarmText(alarmtext::kCriticalPoint, "Critical point CP %1", {std::to_string(slot - 500)});
    Raise(slot, kCriticalPointAlarm, text.c_str());
    host.ShowCriticalPointInfo(w.storeId, w.pointNumber + 1, slot);
    RouteMonitor.lastWarnedCriticalPoint = slot;
    // Keeps CheckCriticalPoints from warning of the same point on its next call.
    w.cpAcknowledged = 1;
    host.RequestOverlayRedraw(16);
}

void CheckCriticalPoints(IRouteHost& host) {
    if (!host.WpPanelShown() || PrimaryRoute.id == 0 || RouteMonitor.startTicks != 0) return;
    const int count = Count(PrimaryRoute);
    // Waypoints before the active one are left out, since the ship has passed them.
    for (int i = std::max(ActiveWaypoint, 0); i < count; ++i) {
        if (PrimaryRoute.wp[i].cpAcknowledged == 0) CheckCriticalPoint(host, i, true);
    }
    const int points = std::clamp<int>(PrimaryRoute.extraCount, 0, MaxCriticalPoints);
    for (int slot = FirstCriticalPointSlot; slot < FirstCriticalPointSlot + points; ++slot) {
        if (PrimaryRoute.wp[slot].cpAcknowledged == 0) CheckCriticalPoint(host, slot, false);
    }
}

void BlinkCriticalPoint(IRouteHost& host) {
    const int slot = RouteMonitor.lastWarnedCriticalPoint;
    if (slot < 0 || slot >= RouteSlotCount || TheAlarmManager == nullptr) return;
    if (TheAlarmManager->HasUnacknowledged(kCriticalPointAlarm)) {
        // While the alarm waits for acknowledgement the flag alternates between 0 and 1, and each
        // change asks for a redraw. It must end at 1, or CheckCriticalPoints would warn of the
        // point again.
        PrimaryRoute.wp[slot].cpAcknowledged ^= 1;
        host.RequestOverlayRedraw(24);
    } else {
        PrimaryRoute.wp[slot].cpAcknowledged = 1;
        RouteMonitor.lastWarnedCriticalPoint = -1;
    }
}

void PublishRouteMonitorSnapshot(bool waypointPanelShown, bool autopilotPanelShown, double autopilotCourse) {
    RouteOutputSnapshot s;
    s.primary = OutputRoute(PrimaryRoute);
    if (CurrentRoute != nullptr) s.current = OutputRoute(*CurrentRoute);
    s.activeWaypoint = ActiveWaypoint;
    s.turning = RouteMonitor.inTurn;
    // Handed over with the monitor's sign: a ship to port of the track must steer right,
    // and RMB and APB send "R" for 0 or more.
    s.crossTrackNm = RouteMonitor.crossTrack;
    s.bearingToWaypoint = SteeringCourse;
    s.distanceToWaypoint = RouteMonitor.distanceToGo;
    double remaining = RouteMonitor.distanceToGo;
    // The last leg starts at the waypoint before the last, so the loop stops there.
    for (int i = ActiveWaypoint; i >= 0 && i + 1 < Count(PrimaryRoute); ++i)
        remaining += PrimaryRoute.wp[i].legDistance;
    s.remainingDistance = remaining;
    s.arrivalCircle = WheelOverReached;
    s.perpendicularPassed = WaypointAbeamPassed;
    s.routeEdit = CurrentRoute != nullptr && (CurrentRoute->mode == 2 || CurrentRoute->mode == 3);
    s.startCounter = RouteMonitor.startTicks;
    s.waypointPanelShown = waypointPanelShown;
    s.autopilotPanelShown = autopilotPanelShown;
    s.autopilotCourse = autopilotCourse;
    // Handed over as the last step, when all fields are filled.
    PublishRouteOutput(s);
}

std::optional<geodesy::UnitPoint> FinalLegWheelOverPoint(const R_typ& route, int active, int wheelOverSetting) {
    const int count = Count(route);
    // Only the leg to the last waypoint gets a point here; no turn follows it that could place
    // one.
    if (count < 2 || active != count - 1) return std::nullopt;
    // A setting of 10 puts the point 0.1 NM before the last waypoint, back along the final leg; a
    // negative one puts it on the waypoint.
    const double wol = std::max(wheelOverSetting, 0) * 0.01;
    const WP_typ& last = route.wp[count - 1];
    const geodesy::LatLon at =
        geodesy::RhumbDirect(geodesy::FromUnits({last.lon, last.lat}), route.wp[count - 2].legCourse + 180.0, wol);
    return geodesy::ToUnits(at);
}
