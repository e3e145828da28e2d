#pragma once
// What the route windows ask of the mariner object store and of the main window's point
// editing: the values of one stored route point rewritten, a waypoint's text stored, the
// next point of a route being drawn added, a point of the edited route inserted or
// deleted, the route object drawn again. The store and the point editing lie above the
// routes; the main window installs the real access, tests may install their own. GUI
// thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/geodesy/Geodesy.h"

// The values one rewrite of a stored route point carries; each group is written only
// when set.
struct StoredPointUpdate {
    // The waypoint's position (engine units).
    std::optional<geodesy::UnitPoint> position;
    // The leg that starts at the point: lane (0.01 NM), speed (0.1 kn), leg type and the
    // route check's marks.
    struct Leg {
        std::uint16_t lane = 0;
        std::uint16_t speed = 0;
        std::uint8_t legType = 0;
        std::uint8_t checkBits = 0;
    };
    std::optional<Leg> leg;
    // Turn radius (0.01 NM) and stop time (minutes) at the point.
    struct Turn {
        std::uint16_t turnRadius = 0;
        std::int16_t stopTime = 0;
    };
    std::optional<Turn> turn;
    // The route's defaults, kept with its first point: turn radius, lane (0.01 NM) and
    // speed (0.1 kn); the store adds the route-check value of the present settings.
    struct Defaults {
        std::uint16_t turnRadius = 0;
        std::uint16_t lane = 0;
        std::uint16_t speed = 0;
    };
    std::optional<Defaults> defaults;
};

class IRouteStoreAccess {
public:
    virtual ~IRouteStoreAccess() = default;

    // Rewrites point `number` (from 1) of stored route `routeId` with the values set in
    // `update`; false, writing nothing, when the store has no such point.
    virtual bool UpdateRoutePoint(std::uint32_t routeId, int number, const StoredPointUpdate& update) = 0;
    // Stores `text` as the text of point `number` of route `routeId` (rewritten when the
    // point has one, else added).
    virtual void WriteWaypointText(std::uint32_t routeId, int number, const std::string& text) = 0;
    // Adds `position` (engine units) as the next point of the route being drawn.
    virtual void AddDrawnWaypoint(const geodesy::UnitPoint& position) = 0;
    // Inserts a point at `position` (engine units) after stored point `number`, or deletes
    // point `number`, of the current route, in the store and in the route buffer. The
    // caller changes the waypoint count.
    virtual void InsertDeletePoint(int number, bool insert, const geodesy::UnitPoint& position) = 0;
    // The current route's object is drawn again on the next overlay pass.
    virtual void RedrawRouteObject() = 0;
};
