#pragma once
// Routes sent by another navigation device as WPL and RTE sentences on the route input
// (sensor slot 14). Waypoints are kept by number; the RTE sentences of one route are
// assembled whole; five seconds after the last one the route is built and offered to
// the navigator. It becomes the monitored route only when the navigator confirms it.
// GUI thread only.
#include <array>
#include <string>
#include <vector>

constexpr int kMaxReceivedWaypointNumber = 499;

struct ReceivedRouteWaypoint {
    int number = 0;              // waypoint number as received (1..499)
    double lat = 0.0;            // degrees north
    double lon = 0.0;            // degrees east
    double legDistanceNm = 0.0;  // rhumb line to the next waypoint (NM); 0 for the last
    double legCourseDeg = 0.0;   // rhumb-line course to the next waypoint (degrees true)
};

struct ReceivedRouteData {
    std::string name;  // route name of the RTE sentences
    std::vector<ReceivedRouteWaypoint> waypoints;
};

// What the route handling needs of route management. frame/app connects it.
class IRouteReceiver {
public:
    virtual ~IRouteReceiver() = default;
    // Route mode of the primary route: above 0 while a route is drawn, edited or
    // monitored; received routes are taken and built only while it is 0.
    virtual int PrimaryRouteMode() const = 0;
    // A route was built and waits for the navigator's decision (show the question).
    virtual void OfferReceivedRoute(const ReceivedRouteData& route) = 0;
    // The navigator confirmed: write the route into the route buffers (header defaults
    // "wp_spd_std", "wp_index_std", "wp_turn_std", turn geometry, route id 65535) and
    // activate it.
    virtual void ActivateReceivedRoute(const ReceivedRouteData& route) = 0;
};
extern IRouteReceiver* ReceivedRouteSink;

struct ReceivedWaypointSlot {
    bool valid = false;
    double lat = 0.0;
    double lon = 0.0;
};
// Received waypoints by number (index 1..499).
extern std::array<ReceivedWaypointSlot, kMaxReceivedWaypointNumber + 1> ReceivedWaypoints;
// Waypoint numbers of the last complete route received.
extern std::vector<int> ReceivedRouteNumbers;
// Seconds until the received route is built; 0 idle. Counted by TickReceivedRoute.
extern int BuildRouteCountdown;

// Stores a parsed WPL position as waypoint n. False (nothing stored) when n is outside
// 1..499, the minutes are not below 60, or the latitude is not within (0, 85] degrees.
bool StoreReceivedWaypoint(int n, int latDegrees, float latMinutes, char ns, int lonDegrees, float lonMinutes, char ew);
// Builds the route from ReceivedRouteNumbers and offers it (IRouteReceiver). The route
// stops at the first number outside 1..499; a number never received in a WPL refuses
// the whole route (a waypoint at an unknown place is worse than no route). True when built.
bool BuildReceivedRoute();
// The route built and waiting for confirmation, or null.
const ReceivedRouteData* PendingReceivedRoute();
// The navigator's answers to the offer. Confirm activates the pending route; both
// discard it. Confirm returns false when nothing is pending.
bool ConfirmReceivedRoute();
void RejectReceivedRoute();
// One second of the supervision: counts BuildRouteCountdown down and builds at 0 (or
// drops the build while the primary route's mode is above 0).
void TickReceivedRoute();
void ResetReceivedRoute();
