/*
 * Stores marks, drawn lines and routes, inserts and deletes their points, splits tracks and
 * recolours objects. A drawn object grows over successive AddEditPoint calls: the one for point 1
 * creates the header and leaves its id in state_, and later ones add points under that id. Stored
 * waypoints are numbered from 1, while route slots start at 0 and may run the other way, so
 * InsertDeletePoint works out the stored number, changes the store and then shifts the slots.
 * Changes that span several records go through Atomically, and the shared buffers are filled just
 * before use.
 */
#include "mariner/MarkEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/core/NavigationMath.h"
#include "mariner/MarinerRecords.h"
#include "mariner/PointOrder.h"
#include "platform/win/Trace.h"

namespace {

constexpr char kManOverboardName[] = "M.O.B.";
constexpr char kSarName[] = "S.A.R.";
// A route point past every waypoint and critical point: the walk downwards starts here.
constexpr std::uint16_t kAboveAllPoints = 1000;

// Clears the whole field and copies at most one byte less than it holds, so the last byte stays
// zero; a longer name is cut.
void SetName(MarinerObjectHeader& header, const std::string& name) {
    std::memset(header.name, 0, sizeof header.name);
    std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name - 1));
}

std::string RouteName(const R_typ* route) {
    if (route == nullptr) return {};
    return std::string(route->name, strnlen(route->name, sizeof route->name));
}

int WaypointCount(const R_typ& route) { return std::clamp<int>(route.count, 0, MaxWaypoints); }

// Gives slot `to` the screen position, speed and lane of slot `from`.
void TakeDrawingValues(WP_typ& to, const WP_typ& from) {
    to.screenX = from.screenX;
    to.screenY = from.screenY;
    to.speed = from.speed;
    to.lane = from.lane;
}

}  // namespace

// Maps the kind of a mark to its symbol, name and colour. A colour of -1 leaves the choice to the
// caller. A kind without a case of its own is itself the symbol code, and only such a mark asks
// for a name.
MarkKindValues MarkKind(int kind, int symbolBarCode) {
    MarkKindValues v;
    v.colour = -1;
    switch (kind) {
        case kMarkDepth:
            v.symbolCode = 0;
            v.depthName = true;
            break;
        case kMarkDepthAtCursor:
            v.symbolCode = 0;
            v.depthName = true;
            v.colour = 6;
            break;
        case 117:
            v.symbolCode = 15;
            break;
        case 118:
            v.symbolCode = 16;
            break;
        case 120:
            v.symbolCode = 1;
            break;
        case 121:
            v.symbolCode = 3;
            break;
        case 122:
            v.symbolCode = 30;
            break;
        case kMarkManOverboard:
            v.symbolCode = 10;
            v.name = kManOverboardName;
            v.colour = 1;
            break;
        case kMarkEvent:
            v.symbolCode = symbolBarCode;
            break;
        default:
            v.symbolCode = kind;
            v.asksForName = true;
            break;
    }
    return v;
}

// Runs the change in a transaction opened on the id file and commits only if it returns true.
// Callers also write points and texts inside it, relying on those sets sharing one database file.
// A rollback restores records, not memory: the working buffers and state_ keep what was written to
// them.
template <typename F>
bool MarkEditing::Atomically(F&& change) {
    ctree::KeyedFile& file = store_.IdFile();
    if (file.Begin() != ctree::kOk) return false;
    if (!change()) {
        file.Rollback();
        return false;
    }
    return file.Commit() == ctree::kOk;
}

// Adds HeaderBuffer, filled by the caller, and moves its start east while the start key is taken.
// After success HeaderBuffer holds the position really stored, which can differ from the one asked
// for. With singleTry the first result is final.
int MarkEditing::AddHeaderMovingEast(bool singleTry, const char* caller) {
    ctree::KeyedFile& ids = store_.IdFile();
    // Noted before the first move: a point object must keep its end on its start, while a line's
    // separate end stays where it is.
    const bool endIsStart =
        HeaderBuffer.endLat == HeaderBuffer.startLat && HeaderBuffer.endLon == HeaderBuffer.startLon;
    for (int tries = 0; tries < kStartNudgeTries; ++tries) {
        const int rc = ids.Add(&HeaderBuffer, sizeof HeaderBuffer);
        StoreResult = static_cast<std::int16_t>(rc);
        if (rc != ctree::kKeyExists || singleTry) return rc;
        // Another object has this id: moving the start would not help.
        if (ids.KeyExists(kIdIndex, IdKey(HeaderBuffer.id))) return rc;
        // One unit is 0.0001 minute, about 0.19 m at the equator: a start of 6000000 that is taken
        // is tried next as 6000001.
        HeaderBuffer.startLon += 1;
        if (endIsStart) HeaderBuffer.endLon = HeaderBuffer.startLon;
    }
    platform::Trace(std::string("<") + caller + "> No free start position for object " +
                    std::to_string(HeaderBuffer.id) + " after " + std::to_string(kStartNudgeTries) + " tries");
    return ctree::kKeyExists;
}

bool MarkEditing::AddSymbolMark(EnginePosition position, int kind, int colour) {
    const std::uint32_t id = store_.AllocateObjectId(kObjectSymbol);
    if (id == 0) {
        platform::Trace("<TForm1::AddSymbolMark> No object id: mark " + std::to_string(kind) + " is not stored");
        return false;
    }
    const MarkKindValues v = MarkKind(kind, state_.symbolBarCode);
    HeaderBuffer = MarinerObjectHeader{};
    HeaderBuffer.type = kObjectSymbol;
    HeaderBuffer.id = id;
    HeaderBuffer.startLat = HeaderBuffer.endLat = StoreUnitsFromEngine(position.lat);
    HeaderBuffer.startLon = HeaderBuffer.endLon = StoreUnitsFromEngine(position.lon);
    HeaderBuffer.time = state_.clock;
    // A depth that is not finite counts as 0: a NaN would pass through the clamp below, and its
    // conversion to 16 bits is undefined.
    const double depth = std::isfinite(state_.ownDepthM) ? state_.ownDepthM : 0.0;
    if (v.depthName) {
        char name[32];
        // The name rounds while the measure further down truncates: 12.37 m gives "@12.4" here and
        // 123 there. The measure stops at 65535, that is 6553.5 m.
        std::snprintf(name, sizeof name, "@%.1f", depth);
        SetName(HeaderBuffer, name);
    } else {
        SetName(HeaderBuffer, v.name);
    }
    HeaderBuffer.colour = static_cast<std::uint16_t>(v.colour >= 0 ? v.colour : colour);
    // The measure: the depth in 0.1 m, truncated.
    HeaderBuffer.length = static_cast<std::uint16_t>(std::clamp(depth * 10.0, 0.0, 65535.0));
    HeaderBuffer.count = static_cast<std::uint16_t>(v.symbolCode);
    // A mark where a symbol already stands is moved east rather than dropped: a
    // man-overboard mark lost without a word would be the worst of failures.
    const int rc = AddHeaderMovingEast(false, "TForm1::AddSymbolMark");
    if (rc != ctree::kOk) {
        platform::Trace("<TForm1::AddSymbolMark> Mark " + std::to_string(kind) + " not stored (" + std::to_string(rc) +
                        ")");
        return false;
    }
    if (v.asksForName) {
        PickedHeader = HeaderBuffer;
        state_.picked = HeaderBuffer;
        if (showObjectInformation) showObjectInformation(HeaderBuffer);
    }
    return true;
}

// Adds point number drawingPointCounter to the object being drawn; number 1 also creates the
// object. False comes back only when singleTry is set and the object got no id or its header was
// refused. A refused counter or a missing route returns true.
bool MarkEditing::AddEditPoint(EnginePosition position, int kind, bool singleTry) {
    const bool sar = kind > kEditKindSarOffset;
    int type = sar ? kind - kEditKindSarOffset : kind;
    const bool draft = type == kEditKindRouteDraft;
    if (draft) type = kObjectRoute;
    const bool isRoute = type == kObjectRoute;
    const int counter = state_.drawingPointCounter;
    if (counter < 1 || (isRoute && counter > MaxWaypoints)) {
        // A route record holds 500 waypoints: nothing is written beyond its last slot.
        platform::Trace("<TForm1::AddEditPoint> Point " + std::to_string(counter) + " refused");
        return true;
    }
    if (isRoute && state_.route == nullptr) return true;
    state_.lastPoint = position;
    state_.lastPointPixel = state_.cursorPixel;

    const std::int32_t lat = StoreUnitsFromEngine(position.lat);
    const std::int32_t lon = StoreUnitsFromEngine(position.lon);
    std::uint32_t id = isRoute ? state_.route->id : state_.lineId;
    bool created = false;
    if (counter == 1) {
        // A draft is a route of ours, not an object received from outside.
        id = store_.AllocateObjectId(type);
        if (id == 0) {
            platform::Trace("<TForm1::AddEditPoint> No object id: the object is not stored");
            return !singleTry;
        }
        HeaderBuffer = MarinerObjectHeader{};
        HeaderBuffer.type = static_cast<std::uint16_t>(type);
        HeaderBuffer.id = id;
        HeaderBuffer.startLat = lat;
        HeaderBuffer.startLon = lon;
        HeaderBuffer.time = state_.clock;
        if (isRoute) {
            HeaderBuffer.colour = state_.routeReplication ? kRouteColourChanged : kRouteColourOrdinary;
        } else {
            int colour = state_.lineColour;
            // The same pair of conditions writes kLineClosedMark into the line's points below, so
            // the colour number and the outline mark agree.
            if (state_.lineEditState == 2 && state_.lineTypeChoice == 1) colour += kAreaColourOffset;
            HeaderBuffer.colour = static_cast<std::uint16_t>(colour);
        }
        if (sar) SetName(HeaderBuffer, kSarName);
        if (draft) SetName(HeaderBuffer, RouteName(state_.route));
        created = true;
    } else if (hideObjectInformation) {
        hideObjectInformation();
    }

    PointBuffer = MarinerObjectPoint{};
    PointBuffer.id = id;
    PointBuffer.number = static_cast<std::uint16_t>(counter);
    PointBuffer.lat = lat;
    PointBuffer.lon = lon;
    PointBuffer.time = state_.clock;
    if (state_.lineEditState == 2 && !isRoute)
        PointBuffer.values[kLineClosedValue] = state_.lineTypeChoice == 1 ? kLineClosedMark : 0;
    if (isRoute && counter == 1) {
        const R_typ& route = *state_.route;
        PointBuffer.values[3] = static_cast<std::uint16_t>(route.defaultTurnRadius);
        PointBuffer.values[7] = static_cast<std::uint16_t>(route.defaultLane);
        PointBuffer.values[8] = static_cast<std::uint16_t>(route.defaultSpeed);
        // Two facts share this value: a safety of 5 is stored as 5 while agWorld is set and as 105
        // otherwise.
        PointBuffer.values[1] = static_cast<std::uint16_t>(state_.safety + (state_.agWorld ? 0 : 100));
    }
    if (draft) PointBuffer.values[0] = state_.draftPointLane;
    // Kept aside because adding the header is a store operation, after which PointBuffer is not to
    // be relied on; it is put back just before WritePoint.
    const MarinerObjectPoint point = PointBuffer;

    int addResult = ctree::kOk;
    // A route or line without a stored object (none created, or the temporary route that
    // lives in memory only) leaves no points behind in the store.
    const bool storable = created || (id != 0 && id != kTemporaryRouteId);
    // The object and its first point are stored together or not at all.
    const bool stored = storable && Atomically([&] {
                            if (created) {
                                addResult = AddHeaderMovingEast(singleTry, "TForm1::AddEditPoint");
                                if (addResult != ctree::kOk) return false;
                            }
                            PointBuffer = point;
                            store_.WritePoint();
                            return StoreResult == ctree::kOk;
                        });
    if (created && addResult != ctree::kOk) {
        // Leaves before the ids, the route slots and the picked object are touched, so those still
        // describe the state before the call.
        if (singleTry) return false;
        platform::Trace("<TForm1::AddEditPoint> The object was not stored (" + std::to_string(addResult) + ")");
    } else if (storable && !stored) {
        platform::Trace("<TForm1::AddEditPoint> Point " + std::to_string(counter) + " of object " + std::to_string(id) +
                        " was not stored");
    }

    if (created) {
        if (isRoute)
            state_.route->id = id;
        else
            state_.lineId = id;
        if (isRoute && id != kTemporaryRouteId && !draft) {
            PickedHeader = HeaderBuffer;
            state_.picked = HeaderBuffer;
            state_.pickedPointIndex = 0;
            if (!state_.routeTableVisible && showObjectInformation) showObjectInformation(HeaderBuffer);
        }
        state_.firstPoint = position;
    }
    if (isRoute) {
        R_typ& route = *state_.route;
        // The counter is 1-based and also becomes the route's length: point 3 fills slot 2 and
        // sets the count to 3, even if the route was longer.
        WP_typ& wp = route.wp[counter - 1];
        wp.lon = position.lon;
        wp.lat = position.lat;
        wp.screenX = state_.cursorPixel.x;
        wp.screenY = state_.cursorPixel.y;
        route.count = counter;
    }
    return true;
}

// Gives a point's text the new number, or deletes it when newNumber is negative; a point without
// text changes nothing. The new number must be free, so callers move texts in the same order as
// the points. A failure shows in StoreResult, not in a return value.
void MarkEditing::MovePointText(std::uint32_t id, int oldNumber, int newNumber) {
    ctree::KeyedFile& info = store_.InfoFile();
    if (info.ReadByKey(kInfoRecordIndex, InfoKey(id, static_cast<std::uint16_t>(oldNumber)), &InfoBuffer,
                       sizeof InfoBuffer) != ctree::kOk)
        return;
    if (newNumber < 0) {
        StoreResult = static_cast<std::int16_t>(info.DeleteCurrent());
        return;
    }
    // The whole text, rewritten with its own length: never cut to a shorter one.
    const std::size_t length = std::min(info.CurrentLength(), sizeof InfoBuffer);
    InfoBuffer.sequence = static_cast<std::uint16_t>(newNumber);
    const int rc = info.Rewrite(&InfoBuffer, length);
    StoreResult = static_cast<std::int16_t>(rc);
    if (rc != ctree::kOk)
        platform::Trace("<MovePointText> Text " + std::to_string(oldNumber) + " of object " + std::to_string(id) +
                        " not moved to " + std::to_string(newNumber) + " (" + std::to_string(rc) + ")");
}

// Critical points keep their own numbers; what changes is the waypoint number in values[1]. For an
// insert with q = 3, owner 3 becomes 4 and owner 2 stays. For a delete with q = 3, the critical
// points of waypoint 3 go and owner 4 becomes 3. Numbers not found in the store are passed over.
void MarkEditing::RenumberCriticalPoints(std::uint32_t id, int q, bool insert) {
    if (state_.route == nullptr) return;
    R_typ& route = *state_.route;
    const int points = std::clamp<int>(route.extraCount, 0, kLastExtraPointNumber - kFirstExtraPointNumber + 1);
    ctree::KeyedFile& file = store_.PointFile();
    for (int s = kFirstExtraPointNumber; s < kFirstExtraPointNumber + points; ++s) {
        MarinerObjectPoint p{};
        if (file.ReadByKey(kPointIndex, PointKey(id, static_cast<std::uint16_t>(s)), &p, sizeof p) != ctree::kOk)
            continue;
        // Bytes 22..23: the waypoint the critical point belongs to.
        const int owner = p.values[1];
        if (insert) {
            if (owner < q) continue;
            p.values[1] = static_cast<std::uint16_t>(owner + 1);
            file.Rewrite(&p, sizeof p);
        } else if (owner == q) {
            // Its waypoint is gone: no warning for it any more.
            if (s < RouteSlotCount) route.wp[s].cpUnit = 0;
            file.DeleteCurrent();
        } else if (owner > q) {
            p.values[1] = static_cast<std::uint16_t>(owner - 1);
            file.Rewrite(&p, sizeof p);
        }
    }
}

// Makes room in the route buffer for the point stored as q + 1. With 5 waypoints and q = 2, the
// new slot is 2 when the route is followed forward and 5 - 2 = 3 when followed backward. The
// caller has already refused a full route. The count itself is not changed here.
void MarkEditing::MoveRouteSlotsForInsert(int q, EnginePosition position) {
    R_typ& route = *state_.route;
    const int count = WaypointCount(route);
    // The slot of the new point: after stored point q, or before it when the route is
    // followed against its stored direction.
    const int slot = state_.routeForward ? q : count - q;
    if (slot < 0 || slot > count) return;
    for (int i = count; i > slot; --i) route.wp[i] = route.wp[i - 1];
    WP_typ& added = route.wp[slot];
    if (slot > 0) TakeDrawingValues(added, route.wp[slot - 1]);
    // Until the route is loaded again from the store, the slot has the new point's
    // position and no text.
    added.lon = position.lon;
    added.lat = position.lat;
    added.text.Clear();
}

// Closes the gap of stored point q: with 5 waypoints and q = 2 that is slot 1 forward and slot 3
// backward. The freed last slot is cleared, and route.count keeps its value.
void MarkEditing::MoveRouteSlotsForDelete(int q) {
    R_typ& route = *state_.route;
    const int count = WaypointCount(route);
    const int slot = state_.routeForward ? q - 1 : count - q;
    if (slot < 0 || slot >= count) return;
    for (int i = slot; i + 1 < count; ++i) route.wp[i] = route.wp[i + 1];
    route.wp[count - 1] = WP_typ{};
    // Leg courses over the waypoints as they stand now; the distances follow with the
    // next recalculation.
    for (int i = 1; i < count - 1; ++i) {
        // When four waypoints remain of five, i runs from 1 to 3, and each pass puts the course
        // between slots i - 1 and i into slot i - 1. The distance is discarded.
        double nm = 0.0, course = 0.0;
        BearingDistance(nm, course, {route.wp[i].lon, route.wp[i].lat}, {route.wp[i - 1].lon, route.wp[i - 1].lat});
        route.wp[i - 1].legCourse = static_cast<float>(course);
    }
}

// An insert puts the new point after stored point n, with 0 meaning before the first; a delete
// takes n in the order the route is followed. For a line the result tells whether the store
// changed, while a route returns true once its buffer step has run.
bool MarkEditing::InsertDeletePoint(int n, bool insert, bool line, EnginePosition position) {
    R_typ* route = line ? nullptr : state_.route;
    if (!line && route == nullptr) return false;
    const std::uint32_t id = line ? state_.lineId : route->id;
    const int count = route != nullptr ? WaypointCount(*route) : 0;
    if (route != nullptr && insert && count >= MaxWaypoints) {
        platform::Trace("<TForm1::InsertDeletePoint> The route holds 500 waypoints: no point is inserted");
        return false;
    }
    // A delete on a route followed backward counts from the other end: with 5 waypoints, n = 2 is
    // stored point 5 - 2 + 1 = 4.
    const int q = (!insert && route != nullptr && !state_.routeForward) ? count - n + 1 : n;
    if (q < (insert ? 0 : 1)) return false;

    ctree::KeyedFile& points = store_.PointFile();
    const bool storeChanged =
        id != 0 && id != kTemporaryRouteId && Atomically([&] {
            MarinerObjectPoint p{};
            if (insert) {
                // From the highest number down, so that each new number is free when taken.
                int rc = points.LastAtOrBefore(kPointIndex, PointKey(id, kAboveAllPoints), &p, sizeof p);
                // With 4 points and q = 2, point 4 becomes 5 and 3 becomes 4, which leaves 3 for
                // the new one. A different id means the walk has passed the object's lowest point.
                for (; rc == ctree::kOk && p.id == id && p.number > q;
                     rc = points.Previous(kPointIndex, &p, sizeof p)) {
                    // Critical points keep their numbers; only their references move.
                    if (route != nullptr && p.number >= kFirstExtraPointNumber) continue;
                    const int m = p.number;
                    p.number = static_cast<std::uint16_t>(m + 1);
                    if (points.Rewrite(&p, sizeof p) != ctree::kOk) return false;
                    MovePointText(id, m, m + 1);
                }
                if (route != nullptr && route->extraCount > 0) RenumberCriticalPoints(id, q, true);
                PointBuffer = MarinerObjectPoint{};
                PointBuffer.id = id;
                PointBuffer.number = static_cast<std::uint16_t>(q + 1);
                PointBuffer.lat = StoreUnitsFromEngine(position.lat);
                PointBuffer.lon = StoreUnitsFromEngine(position.lon);
                PointBuffer.time = state_.clock;
                store_.WritePoint();
                return StoreResult == ctree::kOk;
            }
            if (points.ReadByKey(kPointIndex, PointKey(id, static_cast<std::uint16_t>(q)), &p, sizeof p) ==
                ctree::kOk) {
                // The deletion frees number q, so the walk upwards finds each lower number free:
                // deleting 2 of 4 turns 3 into 2, then 4 into 3. The text of q goes first for the
                // same reason.
                if (points.DeleteCurrent() != ctree::kOk) return false;
                MovePointText(id, q, -1);
                for (int rc = points.Next(kPointIndex, &p, sizeof p); rc == ctree::kOk && p.id == id;
                     rc = points.Next(kPointIndex, &p, sizeof p)) {
                    if (route != nullptr && p.number >= kFirstExtraPointNumber) continue;
                    const int m = p.number;
                    p.number = static_cast<std::uint16_t>(m - 1);
                    if (points.Rewrite(&p, sizeof p) != ctree::kOk) return false;
                    MovePointText(id, m, m - 1);
                }
            }
            if (route != nullptr && route->extraCount > 0) RenumberCriticalPoints(id, q, false);
            return true;
        });
    if (id != 0 && id != kTemporaryRouteId && !storeChanged)
        platform::Trace("<TForm1::InsertDeletePoint> Object " + std::to_string(id) + " was left as it was");

    // The route buffer follows the store; the chart's callers rely on its slots moving
    // also while the route is only being drawn.
    if (route != nullptr) {
        if (insert)
            MoveRouteSlotsForInsert(q, position);
        else
            MoveRouteSlotsForDelete(q);
    }
    return storeChanged || route != nullptr;
}

// Moves the points from pointIndex + 1 on to a new track, numbered from 1. With pointIndex 4 the
// old track keeps points 1..4, and point 5 becomes point 1 of the new one. Both headers get length
// and count 0. Track and point must exist before an id is taken.
bool MarkEditing::SplitTrackAtPoint(std::uint32_t trackId, int pointIndex) {
    if (pointIndex < 0) return false;
    const int number = pointIndex + 1;
    MarinerObjectHeader old{};
    if (!store_.ReadHeader(trackId, old)) return false;
    MarinerObjectPoint split{};
    if (!store_.ReadPoint(trackId, static_cast<std::uint16_t>(number), split)) return false;
    const std::uint32_t newId = store_.AllocateObjectId(kObjectTrack);
    if (newId == 0) {
        platform::Trace("<TForm1::SplitTrackAtPoint> No object id: track " + std::to_string(trackId) + " not split");
        return false;
    }
    ctree::KeyedFile& ids = store_.IdFile();
    ctree::KeyedFile& points = store_.PointFile();
    const bool done = Atomically([&] {
        MarinerObjectHeader h{};
        // Read again by key although old is at hand: Rewrite acts on the current record, and this
        // read makes the track's header current.
        if (ids.ReadByKey(kIdIndex, IdKey(trackId), &h, sizeof h) != ctree::kOk) return false;
        h.endLat = split.lat;
        h.endLon = split.lon;
        h.length = 0;
        h.count = 0;
        if (ids.Rewrite(&h, sizeof h) != ctree::kOk) return false;

        // The new track inherits the name, colour and time of the old one. Its end equals its
        // start, so if the start has to move east the end moves along, while the point record
        // keeps its position.
        HeaderBuffer = old;
        HeaderBuffer.id = newId;
        HeaderBuffer.startLat = HeaderBuffer.endLat = split.lat;
        HeaderBuffer.startLon = HeaderBuffer.endLon = split.lon;
        HeaderBuffer.length = 0;
        HeaderBuffer.count = 0;
        HeaderBuffer.time = old.time;
        if (AddHeaderMovingEast(false, "TForm1::SplitTrackAtPoint") != ctree::kOk) return false;

        // Each rewrite takes the record out of the old track: the next one is again the
        // first at or after the split point, in number order (above 32767 too).
        std::uint16_t next = 1;
        MarinerObjectPoint p{};
        while (FirstPointAtOrAfter(points, trackId, static_cast<std::uint16_t>(number), p) == ctree::kOk) {
            p.id = newId;
            p.number = next++;
            if (points.Rewrite(&p, sizeof p) != ctree::kOk) return false;
        }
        return true;
    });
    if (!done) platform::Trace("<TForm1::SplitTrackAtPoint> Track " + std::to_string(trackId) + " was not split");
    return done;
}

// Only the colour is changed, from trackColour, on a header freshly read from the store.
// PickedHeader and state_.picked are not updated here.
bool MarkEditing::SetPickedObjectStyle(std::uint32_t id) {
    MarinerObjectHeader h{};
    if (!store_.ReadHeader(id, h)) return false;
    h.colour = static_cast<std::uint16_t>(state_.trackColour);
    return store_.RewriteHeader(h);
}
