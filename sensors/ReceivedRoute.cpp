#include "sensors/ReceivedRoute.h"

#include <optional>

#include "frame/core/LanguageTexts.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/NavigationHandlers.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"

IRouteReceiver* ReceivedRouteSink = nullptr;
std::array<ReceivedWaypointSlot, kMaxReceivedWaypointNumber + 1> ReceivedWaypoints{};
std::vector<int> ReceivedRouteNumbers;
int BuildRouteCountdown = 0;

namespace {

// The RTE sentences of the route being received: sentence k of `total` with `name`.
struct RouteAssembly {
    bool active = false;
    std::string name;
    int total = 0;
    int nextSentence = 1;
    std::vector<int> numbers;
    std::string refusal;  // why the route cannot be taken; empty while it can
};
RouteAssembly g_assembly;
std::optional<ReceivedRouteData> g_pending;
std::string g_completeName;
// The refusal last told to the navigator: a route sent again and again is told once.
std::string g_lastRefusal;

int PrimaryRouteMode() { return ReceivedRouteSink != nullptr ? ReceivedRouteSink->PrimaryRouteMode() : 0; }

bool IsWaypointNumber(int n) { return n >= 1 && n <= kMaxReceivedWaypointNumber; }

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    // Outside text in the alarm list: printable ASCII only, and not too long.
    for (const char c : text.substr(0, 20)) out += c >= ' ' && c <= '~' ? c : '?';
    return out + "\"";
}

// A route refused for its waypoints is never dropped without a word: the navigator finds
// it in the alarm list as an indication, once for each route and reason.
void TellRefused(const std::string& routeName, const std::string& reason) {
    const std::string text =
        AlarmText(alarmtext::kReceivedRouteRefused, "Received route %1 refused: %2", {Quoted(routeName), reason});
    if (text == g_lastRefusal) return;
    g_lastRefusal = text;
    platform::Trace("<ReceivedRoute> " + text);
    ClearSensorAlarm(sensoralarm::kReceivedRouteRefused);
    RaiseSensorAlarm(sensoralarm::kReceivedRouteRefused, text);
}

}  // namespace

bool StoreReceivedWaypoint(int n, int latDegrees, float latMinutes, char ns, int lonDegrees, float lonMinutes,
                           char ew) {
    if (n < 1 || n > kMaxReceivedWaypointNumber) return false;
    if (latMinutes < 0.0f || latMinutes >= 60.0f || lonMinutes < 0.0f || lonMinutes >= 60.0f) return false;
    double lat = latDegrees + double(latMinutes) / 60.0;
    double lon = lonDegrees + double(lonMinutes) / 60.0;
    if (!(lat > 0.0 && lat <= 85.0) || lon > 180.0) return false;
    if (ew == 'W') lon = -lon;
    if (ns == 'S') lat = -lat;
    ReceivedWaypoints[n] = {true, lat, lon};
    return true;
}

int HandleWPL(const FramedSentence& s, const FieldReader& f) {
    if (!IsSlotChannel(kSlotRoute, s.channel)) return 0;
    ReloadSensorCounter(kCounterRoute);
    if (PrimaryRouteMode() != 0) return 0;
    int latDeg = 0, lonDeg = 0, number = 0;
    float latMin = 0.0f, lonMin = 0.0f;
    char ns = 0, ew = 0;
    if (!f.Angle(1, 2, latDeg, latMin) || !f.Letter(2, ns) || !f.Angle(3, 3, lonDeg, lonMin) || !f.Letter(4, ew) ||
        !f.Int(5, number))
        return 0;
    if ((ew != 'E' && ew != 'W') || (ns != 'N' && ns != 'S')) return 0;
    StoreReceivedWaypoint(number, latDeg, latMin, ns, lonDeg, lonMin, ew);
    return 0;
}

int HandleRTE(const FramedSentence& s, const FieldReader& f) {
    if (!IsSlotChannel(kSlotRoute, s.channel)) return 0;
    ReloadSensorCounter(kCounterRoute);
    if (PrimaryRouteMode() != 0) return 0;
    int total = 0, sentence = 0;
    if (!f.Int(1, total) || !f.Int(2, sentence) || total < 1 || sentence < 1 || sentence > total) return 0;
    const std::string name(f.Field(4));
    // A route spread over several RTE sentences is collected whole; a missing or
    // out-of-order part drops the route rather than building a piece of it.
    if (sentence == 1) {
        g_assembly = RouteAssembly{true, name, total, 1, {}};
    } else if (!g_assembly.active || g_assembly.name != name || g_assembly.total != total ||
               g_assembly.nextSentence != sentence) {
        g_assembly = RouteAssembly{};
        return 0;
    }
    for (int i = 5; i < 5 + 10 && i <= f.Count(); ++i) {
        const std::string_view id = f.Field(i);
        if (id.empty()) break;
        int number = 0;
        const bool numeric = f.Int(i, number);
        // A 0 ends the list of waypoints.
        if (numeric && number == 0) break;
        // Waypoints are known by their numbers 1 to 499 only; a route naming one otherwise
        // cannot be built.
        if (!numeric || !IsWaypointNumber(number)) {
            if (g_assembly.refusal.empty())
                g_assembly.refusal =
                    AlarmText(alarmtext::kWaypointIdNotNumber, "waypoint id %1 is not a number from 1 to %2",
                              {Quoted(id), std::to_string(kMaxReceivedWaypointNumber)});
            continue;
        }
        if (int(g_assembly.numbers.size()) < kMaxReceivedWaypointNumber) g_assembly.numbers.push_back(number);
    }
    g_assembly.nextSentence = sentence + 1;
    if (sentence == total) {
        if (!g_assembly.refusal.empty()) {
            TellRefused(g_assembly.name, g_assembly.refusal);
            g_assembly = RouteAssembly{};
            return 0;
        }
        ReceivedRouteNumbers = std::move(g_assembly.numbers);
        g_completeName = g_assembly.name;
        g_assembly = RouteAssembly{};
        BuildRouteCountdown = 5;
    }
    return 0;
}

bool BuildReceivedRoute() {
    ReceivedRouteData route;
    route.name = g_completeName;
    for (int number : ReceivedRouteNumbers) {
        if (!IsWaypointNumber(number)) break;
        const ReceivedWaypointSlot& slot = ReceivedWaypoints[number];
        if (!slot.valid) {
            TellRefused(route.name, AlarmText(alarmtext::kWaypointNeverReceived, "waypoint %1 was never received",
                                              {std::to_string(number)}));
            return false;
        }
        ReceivedRouteWaypoint wp;
        wp.number = number;
        wp.lat = slot.lat;
        wp.lon = slot.lon;
        if (!route.waypoints.empty()) {
            ReceivedRouteWaypoint& previous = route.waypoints.back();
            const geodesy::Inverse leg = geodesy::RhumbInverse({previous.lat, previous.lon}, {wp.lat, wp.lon});
            previous.legDistanceNm = leg.distanceNm;
            previous.legCourseDeg = leg.courseDeg;
        }
        route.waypoints.push_back(wp);
    }
    if (route.waypoints.empty()) return false;
    // A route taken ends what was told of an earlier refusal.
    if (!g_lastRefusal.empty()) {
        g_lastRefusal.clear();
        ClearSensorAlarm(sensoralarm::kReceivedRouteRefused);
    }
    g_pending = route;
    if (ReceivedRouteSink != nullptr) ReceivedRouteSink->OfferReceivedRoute(*g_pending);
    return true;
}

const ReceivedRouteData* PendingReceivedRoute() { return g_pending ? &*g_pending : nullptr; }

bool ConfirmReceivedRoute() {
    if (!g_pending) return false;
    const ReceivedRouteData route = std::move(*g_pending);
    g_pending.reset();
    // The navigator may have started a route of his own since the offer.
    if (PrimaryRouteMode() != 0 || ReceivedRouteSink == nullptr) return false;
    ReceivedRouteSink->ActivateReceivedRoute(route);
    return true;
}

void RejectReceivedRoute() { g_pending.reset(); }

void TickReceivedRoute() {
    if (BuildRouteCountdown <= 0) return;
    if (--BuildRouteCountdown > 0) return;
    if (PrimaryRouteMode() > 0) return;
    BuildReceivedRoute();
}

void ResetReceivedRoute() {
    ReceivedWaypoints.fill(ReceivedWaypointSlot{});
    ReceivedRouteNumbers.clear();
    BuildRouteCountdown = 0;
    g_assembly = RouteAssembly{};
    g_pending.reset();
    g_completeName.clear();
    g_lastRefusal.clear();
}
