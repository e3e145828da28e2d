/*
 * Loads a stored route into a route buffer, alone or joined to the route already there, and draws
 * a route with its labels and warning marks. Loading fills the slots and divides great-circle
 * legs, reverses the loaded part if it is followed backwards, computes the legs, places the
 * critical points from those legs, and finally merges the two routes. Waypoints fill the slots
 * from 0 and critical points have slots of their own above MaxWaypoints. A critical point names
 * its owning waypoint by index in pointNumber, so a step that reorders waypoints must renumber
 * these references too.
 */
#include "mariner/StoredRoutes.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/RouteLegs.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

// Great-circle legs are divided into pieces of at most this length when loaded.
constexpr double kGreatCirclePieceNm = 300.0;
// A loaded waypoint this near an old one is the same place for joining.
constexpr double kJoinReachNm = 0.2;

geodesy::LatLon Degrees(std::int32_t lon, std::int32_t lat) { return geodesy::FromUnits(geodesy::UnitPoint{lon, lat}); }

// A result that is not finite becomes 0, which the joining tests read as the same place.
double GreatCircleNm(const WP_typ& a, const WP_typ& b) {
    const double d = geodesy::GreatCircleInverse(Degrees(a.lon, a.lat), Degrees(b.lon, b.lat)).distanceNm;
    return std::isfinite(d) ? d : 0.0;
}

// Without a view, or when the position cannot be projected, the old pixel stays.
void SetPixel(WP_typ& wp, const IChartViewForDisplay* view) {
    if (view == nullptr) return;
    IntPoint pixel;
    if (view->PositionToPixel(geodesy::UnitPoint{wp.lon, wp.lat}, pixel)) {
        wp.screenX = pixel.x;
        wp.screenY = pixel.y;
    }
}

// MaxWaypoints itself still counts as an ordinary waypoint.
bool IsCriticalNumber(std::uint16_t number) { return number > MaxWaypoints; }

// Leg distance and course of every waypoint to the next one.
void RecomputeLegs(R_typ& route) {
    // Leg values belong to the waypoint where the leg starts, so the last waypoint's are not
    // written and keep what they held.
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    for (int i = 1; i < count; ++i) {
        WP_typ& from = route.wp[i - 1];
        const WP_typ& to = route.wp[i];
        const geodesy::LatLon a = Degrees(from.lon, from.lat), b = Degrees(to.lon, to.lat);
        // The pieces of a divided leg have a leg type of their own and are therefore computed as
        // rhumb lines.
        const bool greatCircle = route.mode > kRouteReady && from.legType == kLegGreatCircle;
        const geodesy::Inverse leg = greatCircle ? geodesy::GreatCircleInverse(a, b) : geodesy::RhumbInverse(a, b);
        from.legDistance = std::isfinite(leg.distanceNm) ? static_cast<float>(leg.distanceNm) : 0.0f;
        from.legCourse =
            std::isfinite(leg.courseDeg) ? static_cast<float>(geodesy::NormalizeCourse(leg.courseDeg)) : 0.0f;
    }
}

}  // namespace

// The added 100 marks a value stored with the world check off: depth 12 gives 12 with the check
// and 112 without. LoadStoredRoute takes the 100 off again.
std::uint16_t RouteCheckValue(int safetyDepth, bool worldCheck) {
    return static_cast<std::uint16_t>(std::clamp(safetyDepth + (worldCheck ? 0 : 100), 0, 65535));
}

// Returns the first waypoint within reach in route order, not the nearest, or -1 when there is
// none.
int FindNearWaypoint(const R_typ& route, int count, const geodesy::UnitPoint& position) {
    count = std::clamp(count, 0, MaxWaypoints);
    WP_typ probe{};
    probe.lon = position.lon;
    probe.lat = position.lat;
    for (int i = 0; i < count; ++i)
        if (GreatCircleNm(route.wp[i], probe) <= kJoinReachNm) return i;
    return -1;
}

// Works on the half-open range first..last - 1; the clamps keep it inside the waypoint slots and
// never negative in length.
void ReverseWaypoints(R_typ& route, int first, int last) {
    first = std::clamp(first, 0, MaxWaypoints);
    last = std::clamp(last, first, MaxWaypoints);
    // Swapped through a temporary: slot 499 may hold a waypoint of a full route.
    std::reverse(route.wp + first, route.wp + last);
    const int critical = std::clamp<int>(route.extraCount, 0, MaxCriticalPoints);
    for (int s = FirstCriticalPointSlot; s < FirstCriticalPointSlot + critical; ++s) {
        WP_typ& cp = route.wp[s];
        // Mirrors the owner inside the range: with first 2 and last 6, owner 3 becomes 2 + 6 - 1 -
        // 3 = 4. Owners outside the range did not move.
        if (cp.pointNumber >= first && cp.pointNumber < last)
            cp.pointNumber = static_cast<std::uint16_t>(first + last - 1 - cp.pointNumber);
    }
    // A waypoint's speed, lane, leg type and check bits describe the leg that starts at
    // it; reversed, that leg ends there and starts at the waypoint before.
    for (int j = first; j + 1 < last; ++j) {
        // Must run upwards, so that each value is read before it is overwritten. Legs A-B at speed
        // 10 and B-C at 12 reverse to C, B, A: C takes 12 from B, B takes 10 from A, and A keeps
        // its own.
        WP_typ& to = route.wp[j];
        const WP_typ& from = route.wp[j + 1];
        to.speed = from.speed;
        to.lane = from.lane;
        to.legType = from.legType;
        to.checkBits = from.checkBits;
    }
}

// Expects the points in number order, the critical ones after the waypoints: a critical point
// between two waypoints would cancel the division of the great-circle leg between them.
RouteLoadResult LoadStoredRoute(R_typ& route, std::uint32_t routeId, const std::vector<StoredRoutePoint>& points,
                                const RouteLoadOptions& options) {
    RouteLoadResult result;
    // Number of old waypoints kept. Loaded ones are appended from this slot on and merged only at
    // the end.
    const int before = options.joined ? std::clamp<int>(route.count, 0, MaxWaypoints) : 0;
    route.count = before;
    if (!options.joined) route.extraCount = 0;
    route.extraCount = static_cast<std::int16_t>(std::clamp<int>(route.extraCount, 0, MaxCriticalPoints));
    const int criticalBefore = route.extraCount;

    // All are -1 while nothing matches. f is the old waypoint near the first loaded one, and g the
    // one near the latest loaded. h is the first old waypoint met by a later loaded one, and m is
    // that one's loading index.
    int f = -1, g = -1, h = -1, m = -1;
    bool divideNext = false;
    int loadedIndex = 0;  // waypoints of the stored route in loading order
    bool firstPoint = true;
    for (const StoredRoutePoint& stored : points) {
        const MarinerObjectPoint& p = stored.point;
        const geodesy::UnitPoint position{EngineUnitsFromStore(p.lon), EngineUnitsFromStore(p.lat)};
        const bool critical = IsCriticalNumber(p.number);
        if (options.joined && before > 0 && !critical) {
            if (firstPoint) {
                f = FindNearWaypoint(route, before, position);
            } else {
                // Overwritten for each further waypoint, so after the loop g speaks of the last
                // one alone.
                g = FindNearWaypoint(route, before, position);
                if (g >= 0 && h < 0) {
                    h = g;
                    m = loadedIndex;
                }
            }
        }
        firstPoint = false;
        int slot;
        if (critical) {
            if (route.extraCount >= MaxCriticalPoints) continue;
            ++route.extraCount;
            // The count is raised first, so the first critical point lands in slot MaxWaypoints +
            // 1.
            slot = MaxWaypoints + route.extraCount;
        } else {
            if (route.count >= MaxWaypoints) {
                result.cut = true;
                // Goes on instead of ending the loop, because critical points may still follow and
                // have room of their own.
                continue;
            }
            slot = route.count;
        }
        // The pieces of a great-circle leg become waypoints of their own.
        if (!critical && divideNext && route.count > 0) {
            const WP_typ previous = route.wp[route.count - 1];
            const geodesy::LatLon a = Degrees(previous.lon, previous.lat);
            const geodesy::LatLon b = Degrees(position.lon, position.lat);
            const geodesy::Inverse leg = geodesy::GreatCircleInverse(a, b);
            if (std::isfinite(leg.distanceNm) && leg.distanceNm > 0.0) {
                // Rounds down and adds one, so no piece exceeds the limit: 650 NM gives 3 pieces
                // and two extra waypoints, exactly 300 NM gives 2 pieces of 150.
                const int pieces = static_cast<int>(std::floor(leg.distanceNm / kGreatCirclePieceNm)) + 1;
                for (int k = 1; k < pieces && route.count < MaxWaypoints; ++k) {
                    const geodesy::LatLon at =
                        geodesy::GreatCircleDirect(a, leg.courseDeg, leg.distanceNm * k / pieces);
                    WP_typ& piece = route.wp[route.count];
                    piece.Clear();
                    const geodesy::UnitPoint units = geodesy::ToUnits(at);
                    piece.lon = units.lon;
                    piece.lat = units.lat;
                    SetPixel(piece, options.view);
                    piece.turnRadius = previous.turnRadius;
                    piece.lane = previous.lane;
                    piece.speed = previous.speed;
                    piece.stopTime = 0;
                    piece.legType = kLegGreatCirclePiece;
                    piece.beforeWaypoint = options.forward ? 0 : 1;
                    piece.storeId = routeId;
                    // Pieces carry the loading index of the waypoint that ends their leg;
                    // loadedIndex itself does not advance for them, though result.loaded does.
                    piece.pointNumber = static_cast<std::uint16_t>(loadedIndex);
                    ++route.count;
                    ++result.loaded;
                }
            }
            // The pieces alone may have filled the buffer; the waypoint that ends the leg is then
            // left out.
            if (route.count >= MaxWaypoints) {
                result.cut = true;
                continue;
            }
            // The slot chosen earlier now holds the first piece, so it is taken again.
            slot = route.count;
        }
        WP_typ& wp = route.wp[slot];
        wp.Clear();
        wp.lon = position.lon;
        wp.lat = position.lat;
        SetPixel(wp, options.view);
        wp.beforeWaypoint = options.forward ? 0 : 1;
        wp.turnRadius = p.values[kRouteTurnRadius];
        wp.stopTime = static_cast<std::int16_t>(p.values[kRouteStopTime]);
        wp.lane = p.values[kRouteLane];
        wp.checkBits = static_cast<std::uint8_t>(p.values[kRouteCheckBits] & 0xFF);
        wp.speed = p.values[kRouteSpeed];
        wp.legType = static_cast<std::uint8_t>(p.values[kRouteLegType] & 0xFF);
        wp.storeId = routeId;
        if (critical) {
            // The owner counts from the first loaded waypoint; the stored number stays
            // with the point.
            wp.pointNumber = static_cast<std::uint16_t>(p.values[kRouteCheckValue] + before);
            wp.turnRadius = p.number;
            wp.cpUnit = static_cast<std::int16_t>(p.values[kRouteDefaultLane]);
            wp.cpValue = static_cast<std::int16_t>(p.values[kRouteDefaultSpeed]);
            wp.positionPending = 1;
        } else {
            wp.pointNumber = static_cast<std::uint16_t>(loadedIndex);
            // Only the waypoint in slot 0 sets the route's defaults and is compared with the check
            // settings. When joining to existing waypoints the old route's defaults stay.
            if (route.count == 0) {
                route.defaultTurnRadius = static_cast<std::int16_t>(
                    wp.turnRadius != 0 ? wp.turnRadius : std::clamp(options.standardTurnRadius, 0, 32767));
                const int lane = p.values[kRouteDefaultLane];
                route.defaultLane = static_cast<std::int16_t>(lane >= 1 ? lane : options.standardLane);
                const int speed = p.values[kRouteDefaultSpeed];
                route.defaultSpeed =
                    static_cast<std::int16_t>(speed != 0 ? std::min(speed, 32767) : options.standardSpeed);
                int stored = p.values[kRouteCheckValue];
                // Undoes RouteCheckValue: 112 means depth 12 checked without the world check. With
                // safety depth 12 that asks for a new check only if the world check is now on; a
                // different depth asks for one in either case.
                if (stored > 100) {
                    stored -= 100;
                    if (options.worldCheck) result.checkPending = true;
                }
                if (stored != options.safetyDepth) result.checkPending = true;
            } else {
                wp.cpUnit = static_cast<std::int16_t>(p.values[kRouteDefaultLane]);
                wp.cpValue = static_cast<std::int16_t>(p.values[kRouteDefaultSpeed]);
            }
        }
        wp.text.Assign(stored.text);
        // Division waits for the next waypoint because the leg's end is not known yet; on the last
        // waypoint the flag has no effect.
        divideNext = !critical && options.divideGreatCircles && wp.legType == kLegGreatCircle;
        if (!critical) {
            ++route.count;
            ++result.loaded;
            ++loadedIndex;
        }
    }

    const int count = route.count;
    const int criticalCount = route.extraCount;
    // Critical points of the loaded route are placed again from their waypoints.
    for (int s = FirstCriticalPointSlot + criticalBefore; s < FirstCriticalPointSlot + criticalCount; ++s)
        if (route.wp[s].pointNumber >= before) route.wp[s].positionPending = 1;

    if (!options.forward && count - before > 1) {
        ReverseWaypoints(route, before, count);
        // m counts in loading order, which the reversal has just turned round: with 5 loaded
        // waypoints, 1 becomes 3.
        if (m >= 0) m = loadedIndex - 1 - m;
    }
    // Needed after the reversal and before the next loop, which places critical points along these
    // courses.
    RecomputeLegs(route);

    for (int s = FirstCriticalPointSlot; s < FirstCriticalPointSlot + criticalCount; ++s) {
        WP_typ& cp = route.wp[s];
        if (cp.positionPending == 0) continue;
        cp.positionPending = 0;
        const int c = cp.pointNumber;
        // The owner may have been cut off; the critical point then keeps its stored position.
        if (c < 0 || c >= count) continue;
        const WP_typ& owner = route.wp[c];
        double course = 0.0;
        if (options.forward) {
            if (c == 0) continue;
            // The point lies on the leg that arrives at its owner, so it is found by going back
            // along that leg: course 090 is followed as 270. The first waypoint has no such leg,
            // and its point stays where it was stored.
            course = route.wp[c - 1].legCourse + 180.0;
            cp.beforeWaypoint = 1;
        } else {
            // Once reversed, the owner's own leg leads to the waypoint stored before it, so the
            // course is used without turning it.
            course = owner.legCourse;
            cp.beforeWaypoint = 0;
        }
        // For a critical point, lane holds its distance from the owner in hundredths of a mile:
        // 150 puts it 1.5 NM away.
        const geodesy::LatLon at =
            geodesy::RhumbDirect(Degrees(owner.lon, owner.lat), geodesy::NormalizeCourse(course), cp.lane / 100.0);
        const geodesy::UnitPoint units = geodesy::ToUnits(at);
        cp.lon = units.lon;
        cp.lat = units.lat;
        SetPixel(cp, options.view);
    }

    if (options.joined && before > 0 && count > before) {
        std::vector<int> order;  // source slots of the joined route, in order
        const WP_typ& oldLast = route.wp[before - 1];
        int e = -1;
        // Finds the last loaded waypoint near the old route's end, counted from the first loaded
        // one.
        for (int i = before; i < count; ++i)
            if (GreatCircleNm(route.wp[i], oldLast) <= kJoinReachNm) e = i - before;
        // A meeting at the old route's end takes precedence over one somewhere along it.
        if (e >= 0) h = -1;
        // f and g were found in stored order; followed backwards, the route begins with the
        // waypoint stored last.
        if (!options.forward) std::swap(f, g);
        auto oldUpTo = [&](int end) {
            for (int i = 0; i < end; ++i) order.push_back(i);
        };
        auto loadedFrom = [&](int start) {
            for (int i = before + std::max(start, 0); i < count; ++i) order.push_back(i);
        };
        // Both ends touch the old route, so the loaded part replaces the stretch between them.
        // With 10 old waypoints, f 3, g 6 and 4 loaded, the result is old 0..2, the 4 loaded and
        // old 7..9.
        if (f >= 0 && g >= 0) {
            oldUpTo(f);
            loadedFrom(0);
            for (int i = g + 1; i < before; ++i) order.push_back(i);
        } else if (f >= 0) {
            // Only the start touches: the old route is left there and its remainder dropped.
            oldUpTo(f);
            loadedFrom(0);
        } else if (e >= 0) {
            // Continues from the old route's end. Its last waypoint gives way to the loaded one
            // near it, and loaded waypoints before that one are dropped.
            oldUpTo(before - 1);
            loadedFrom(e);
        } else if (h >= 0 && m >= 0) {
            // The routes meet along the way: the old one is followed up to h, then the loaded one
            // from m.
            oldUpTo(h);
            loadedFrom(m);
        } else {
            oldUpTo(before);
            loadedFrom(0);
        }
        order.resize(std::min<std::size_t>(order.size(), MaxWaypoints));
        std::vector<WP_typ> joined;
        joined.reserve(order.size());
        // Maps a slot before the merge to its new slot; -1 means the waypoint was left out.
        std::vector<int> newIndex(static_cast<std::size_t>(count), -1);
        for (std::size_t k = 0; k < order.size(); ++k) {
            // Copied out before any slot is written, since a slot may be overwritten while its old
            // content is still needed further on.
            joined.push_back(route.wp[order[k]]);
            newIndex[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        }
        for (int i = 0; i < count; ++i) route.wp[i].Clear();
        for (std::size_t k = 0; k < joined.size(); ++k) route.wp[k] = joined[k];
        route.count = static_cast<std::int32_t>(joined.size());
        for (int s = FirstCriticalPointSlot; s < FirstCriticalPointSlot + criticalCount; ++s) {
            WP_typ& cp = route.wp[s];
            const int owner = cp.pointNumber;
            // In the example with f 3 and g 6, owner 10, the first loaded waypoint, becomes 3,
            // while owner 5 was replaced and gives -1.
            const int moved = owner >= 0 && owner < count ? newIndex[static_cast<std::size_t>(owner)] : -1;
            if (moved < 0) {
                cp.cpUnit = 0;  // its waypoint was removed: no warning
            } else {
                cp.pointNumber = static_cast<std::uint16_t>(moved);
            }
        }
        // Waypoints at the seams have new neighbours, so the earlier distances and courses no
        // longer hold.
        RecomputeLegs(route);
    }

    // Only ever raises the flag; a check already pending on the buffer is not withdrawn by a load.
    if (result.checkPending) route.checkPending = 1;
    route.loadPending = 0;
    if (result.cut)
        platform::Trace("<TDbObj::LoadRoute> Route " + std::to_string(routeId) + " holds more than " +
                        std::to_string(MaxWaypoints) + " waypoints; it is cut at " + std::to_string(MaxWaypoints));
    return result;
}

namespace {

constexpr int kCornerMarkSymbol = 10;
constexpr int kCriticalPointSymbol = 25;
// Labels beyond this number mark the next stop ("ETA").
constexpr int kEtaLabelBase = 1000;

// TDbObj::DrawTimeTags for a waypoint: number n at the label corner (x, y); n above 999
// is the next stop, labelled "ETA" in a box.
void DrawWaypointLabel(QPainter& p, OverlayPainter& op, const CurrentRouteScene& scene, int x, int n, int y,
                       bool active) {
    // The caller adds 1000 to the index of the next stop. This branch returns before the scale
    // test, so "ETA" is drawn even where the plain numbers are suppressed.
    if (n >= kEtaLabelBase) {
        op.DrawLabel(x - 12, OverlayColour(scene.primary ? 27 : 28), QStringLiteral("ETA"),
                     OverlayPainter::LabelBoxColour(), y);
        return;
    }
    if (scene.scaleStep > 14 && scene.weatherWindowShown) return;
    const QColor colour = OverlayColour(scene.primary ? 27 : 28);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 3));
    // A second, wider ring marks the active waypoint. Both rings centre on (x + 6, y + 12), which
    // is the waypoint itself because the caller passes its pixel less 6 and 12.
    if (scene.primary && active) p.drawEllipse(QRect(QPoint(x - 4, y + 2), QPoint(x + 16, y + 22)));
    p.drawEllipse(QRect(QPoint(x - 2, y + 4), QPoint(x + 14, y + 20)));
    // drawText expects the baseline; adding the ascent makes y - 15 the top of the text.
    p.drawText(x + 11, y - 15 + p.fontMetrics().ascent(), QStringLiteral("W %1").arg(n));
}

// Four corner marks at (x +-10, y +-10): green for a warned point, red before; the point
// the route monitor names (the one blinking) shows no green marks.
void DrawWarningMarks(OverlayPainter& op, const CurrentRouteScene& scene, int slot, bool warned, int x, int y) {
    if (warned && slot == scene.monitorGreenMarkWaypoint) return;
    for (const auto& [dx, dy] : {std::pair{-10, -10}, {10, -10}, {-10, 10}, {10, 10}})
        op.DrawMarkSymbol(kCornerMarkSymbol, warned ? 3 : 1, x + dx, y + dy);
}

}  // namespace

// Also changes the route: it renews pixels and sets cpAcknowledged on warnings already passed.
// With a null canvas the turns are still calculated and the leg function still called, but nothing
// after that runs.
void DrawCurrentRoute(QPainter* canvas, R_typ& route, const CurrentRouteScene& scene) {
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    // CalcWaypointTurn receives an index and no route, so it is called only when this buffer is
    // the current route itself.
    if (&route == CurrentRoute) {
        for (int i = 0; i < count; ++i) CalcWaypointTurn(i, geodesy::UnitPoint{});
    }
    DrawCurrentRouteLegs(canvas, route, scene.enteringPointCount, scene.movingPoint);
    if (canvas == nullptr) return;
    QPainter& p = *canvas;
    OverlayContext ctx;
    ctx.view = scene.view;
    ctx.symbols = scene.symbols;
    ctx.clientRect = scene.clientRect;
    ctx.chartRotation = scene.chartRotation;
    ctx.scaleStep = scene.scaleStep;
    ctx.presMode = scene.presMode;
    ctx.onChartBitmap = true;
    OverlayPainter op(p, ctx);
    const QRect box = scene.clientRect;
    // An empty client rectangle means no clipping.
    auto inside = [&box](int x, int y) { return box.isEmpty() || box.contains(x, y); };
    // The waypoints before the ship's are behind it (the primary route's monitoring).
    const int active = scene.primary ? scene.activeWaypoint : -1;
    for (int i = 0; i < count; ++i) {
        WP_typ& wp = route.wp[i];
        // Renewed at each drawing, because the view may have moved since the last one.
        if (scene.view != nullptr) SetPixel(wp, scene.view);
        const int x = wp.screenX, y = wp.screenY;
        if (!inside(x, y) || i == scene.movingPoint) continue;
        // An inserted start point is numbered 0, so the waypoints after it keep the numbers they
        // had without it.
        const int number = route.startPointInserted != 0 ? i : i + 1;
        const bool stop = scene.primary && i == scene.nextStopWaypoint;
        // Saved so that a font set while drawing one label does not carry over to the next.
        const QFont font = p.font();
        DrawWaypointLabel(p, op, scene, x - 6, stop ? i + kEtaLabelBase : number, y - 12, i == active);
        p.setFont(font);
        if (wp.cpUnit != 0) {
            if (i < active) wp.cpAcknowledged = 1;
            DrawWarningMarks(op, scene, i, wp.cpAcknowledged != 0, x, y);
        }
    }
    if (route.mode != kRouteReady) return;
    const int critical = std::clamp<int>(route.extraCount, 0, MaxCriticalPoints);
    for (int s = FirstCriticalPointSlot; s < FirstCriticalPointSlot + critical; ++s) {
        WP_typ& cp = route.wp[s];
        if (cp.cpUnit == 0) continue;
        const int owner = cp.pointNumber;
        // A point before its owner is passed once the active waypoint is beyond the owner; a point
        // after it, one waypoint later. For owner 4 that is from active 5 and from active 6. On a
        // route that is not primary, active is -1 and neither holds.
        const bool passed = cp.beforeWaypoint != 0 ? active > owner : active > owner + 1;
        // Done before the visibility test, so a passed point is acknowledged even while it is off
        // the screen.
        if (passed) cp.cpAcknowledged = 1;
        if (scene.view != nullptr) SetPixel(cp, scene.view);
        if (!inside(cp.screenX, cp.screenY)) continue;
        const bool warned = cp.cpAcknowledged != 0;
        op.DrawMarkSymbol(kCriticalPointSymbol, warned ? 3 : 1, cp.screenX, cp.screenY);
        DrawWarningMarks(op, scene, s, warned, cp.screenX, cp.screenY);
    }
}
