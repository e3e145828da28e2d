#pragma once
// The route record: 551 waypoint slots followed by the route header (50802 bytes in
// memory). Slots 0..499 are the waypoints, 500 the spare slot behind the last waypoint
// while drawing, 501..550 the critical points. GUI thread only.
#include <cstdint>

#include "frame/core/WP_typ.h"

constexpr int RouteSlotCount = 551;
constexpr int MaxWaypoints = 500;
constexpr int FirstCriticalPointSlot = 501;
constexpr int MaxCriticalPoints = 50;
// Route id of a route that exists only in memory ("Temporary route").
constexpr std::uint32_t TemporaryRouteId = 0xFFFF;

#pragma pack(push, 1)

struct R_typ {
    WP_typ wp[RouteSlotCount];
    std::uint32_t id;  // stored route object, 0 new, TemporaryRouteId in memory only
    char name[40];
    char secondName[40];              // appended second route, empty when none
    std::uint8_t loadPending;         // waypoints still to be read from the mariner store
    std::uint8_t checkPending;        // changed, must be checked against the chart
    std::uint8_t secondNameShown;     // a second stored route is appended
    std::uint8_t startPointInserted;  // waypoint 0 is a provisional start point
    std::int32_t count;               // waypoints, 0..500
    std::int32_t mode;                // `RouteMode`: 0 none, 1 complete, 2 drawing, 3 editing
    std::int32_t checkTimer;          // seconds the check result is shown; -1 waits for the other route
    std::int16_t defaultSpeed;        // 0.1 kn
    std::int16_t defaultLane;         // 0.01 NM
    std::int16_t defaultTurnRadius;   // 0.01 NM
    std::int16_t extraCount;          // critical points, 0..50
    std::int16_t scaleStep;           // scale step when the route is extended; 6 by default
};

#pragma pack(pop)

static_assert(sizeof(R_typ) == 50802);
