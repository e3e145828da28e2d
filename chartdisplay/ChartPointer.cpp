/*
 * Turns a pointer position and the current tool states into one decision: a pointer shape, the
 * branch a click takes, the index of the record hit, or a new visibility. The choosers are ordered
 * chains of tests in which the first match wins, so the order of the lines is the priority between
 * tools that are active together. The pick functions scan their table and compare the click with
 * pixels already stored in the records, or supplied by a callback for NAVTEX stations, so those
 * pixels must match the picture on screen. Nothing is remembered between calls; the caller passes
 * in whatever must persist, such as the last NAVTEX pick.
 */
#include "chartdisplay/ChartPointer.h"

#include "chartdisplay/TargetDrawing.h"

#include <algorithm>

namespace {

constexpr int kClassBStatus = 9;  // AIS navigation status value of a class B vessel
// Upper bound of both target scans, whatever the size of the table passed in; the highest slot
// they can return is 1999.
constexpr int kTargetSlots = 2000;

// Both target scans share this test, but PickTargetAt lets a dangerous vessel override it while
// PickTargetTrailAt does not.
bool HiddenClassB(const Arpa_typ& t, bool hideInactiveClassB) {
    return hideInactiveClassB && t.ais.navStatus == kClassBStatus && t.activated == 0;
}

// Corner zones of the top and bottom edges are this wide.
constexpr int kCornerWidth = 267;
// Corner zones of the left and right edges are this high.
constexpr int kCornerHeight = 200;

}  // namespace

PointerShapeDecision ChoosePointerShape(const PointerShapeInputs& in) {
    using namespace chartcursor;
    PointerShapeDecision d;
    const int x = in.x, y = in.y, w = in.width, h = in.height;
    // The drawing bars stand at the left edge: while one is shown its height of the edge
    // zone is wider, so that the pointer leaving a bar does not land on a chart action.
    const bool wideLeft = x < 48 && ((in.routeBarVisible && y < 420) || (in.symbolBarVisible && y < 804) ||
                                     (in.lineBarVisible && y < 488));
    const bool left = x < kEdgeZone || wideLeft;
    // With no bar visible wideLeft is false, so this applies only to x below 20. The caller must
    // test keepShape first, because shape still holds its default here.
    if (left && in.routeBtnDown && !in.routeBarVisible && !in.symbolBarVisible && !in.lineBarVisible && y < 390) {
        // The route bar comes back when the pointer goes to where it was.
        d.keepShape = true;
        d.showRouteBar = true;
        return d;
    }
    int shape;
    if (left) {
        // The side edges are tested before top and bottom, so they own the outermost corners. With
        // h = 800, y 0 to 199 gives north-west, 200 to 600 west and 601 onwards south-west.
        shape = y < kCornerHeight ? kMoveNW : (y <= h - kCornerHeight ? kMoveW : kMoveSW);
    } else if (x > w - kEdgeZone) {
        shape = y < kCornerHeight ? kMoveNE : (y <= h - kCornerHeight ? kMoveE : kMoveSE);
    } else if (y < kEdgeZone) {
        // With w = 1000, x up to 266 gives north-west, 267 to 733 north and 734 onwards
        // north-east, less the columns the side edges have already taken.
        shape = x < kCornerWidth ? kMoveNW : (x <= w - kCornerWidth ? kMoveN : kMoveNE);
    } else if (y > h - kEdgeZone) {
        shape = x < kCornerWidth ? kMoveSW : (x <= w - kCornerWidth ? kMoveS : kMoveSE);
    } else if (in.areaPickArmed) {
        shape = in.dataCopyMode == 3 ? kDeleteArea : kDrag;
    } else if (in.routeDraftPickState == 2) {
        shape = kDeleteArea;
    } else if (in.queryDown) {
        shape = kHelp;
    } else if (in.objectDeleteMode == 1 || in.objectDeleteMode == 3 || in.objectDeleteMode == 5) {
        shape = kDelete;
    } else if (in.objectDeleteMode == 2) {
        shape = kHook;
    } else if (in.trackCutMode) {
        shape = kCut;
    } else if (in.trackColourMode) {
        shape = kDrag;
    } else if (in.symbolDrawMode) {
        shape = kArrow;
    } else if (in.symbolMoveMode) {
        shape = in.symbolHeld ? kDrag : kArrow;
    } else if (in.objectSelectMode == 1 || in.objectSelectMode == 3 ||
               (in.objectSelectMode == 2 && in.pickRouteButtonDown)) {
        // Mode 2 shows the hook only while a pick button is down; otherwise the route and line
        // states below decide the shape.
        shape = kHook;
    } else if (in.routeMode == 2 || in.routeMode == 3 || in.lineEditState == 2 || in.lineEditState == 3) {
        shape = kArrow;
    } else {
        shape = kChart;
    }
    // A drawing under way shows the drag shape: a rubber band follows the pointer.
    if (shape == kArrow && in.editPointCount >= 1 &&
        (!(in.routeMode == 3 || in.lineEditState == 3) || in.movingPointIndex > 0))
        shape = kDrag;
    // Runs last, so only the plain chart pointer alternates; edge and tool shapes stay steady
    // while the pointer moves.
    if (in.pointerMoved && shape == kChart) shape = kChartAlternate;
    d.shape = shape;
    return d;
}

// The object delete and object select modes come before the drawing states, so a click made while
// a route is also in mode 2 still deletes or selects instead of adding to the drawing.
LeftClickStep ChooseLeftClickStep(const ChartClickTools& t) {
    using S = LeftClickStep;
    if (t.routeDraftPositionPick) return S::RouteDraftPosition;
    if (t.areaSelect) return S::AreaSelect;
    if (t.queryDown) return S::Query;
    if (t.objectDeleteMode == 1 || t.objectDeleteMode == 3 || t.objectDeleteMode == 5) return S::Delete;
    if (t.trackCutMode || t.trackColourMode) return S::TrackCutOrColour;
    if (t.symbolDrawMode) return S::SymbolPlace;
    if (t.symbolMoveMode) return S::SymbolMove;
    if (t.objectSelectMode > 0) return S::ObjectSelect;
    if (t.restrictionPickState == 1 || t.restrictionPickState == 2) return S::RestrictionLine;
    if (t.lopPickSlot > 0) return S::LineOfPosition;
    if (t.bearingDown) return S::BearingTool;
    if (t.placeNameWaiting) return S::PlaceName;
    // Must precede the Drawing test: a line kind of 2 or more would otherwise be taken as ordinary
    // drawing whenever lineEditState is 2.
    if (t.lineBarVisible && t.editingActive && t.lineKind >= 2) return S::TwoClickShape;
    if (t.routeMode == 2 || t.lineEditState == 2) return S::Drawing;
    if (t.routeMode == 3 || t.lineEditState == 3) return S::PointEditing;
    return S::NoTool;
}

// The delete modes are spread over several branches: 5 ends in SymbolOk, 2 in RouteOk, 3 in LineOk
// and 1 in TrackModesEnd. The order also differs from the left button's, so a new tool state needs
// its place chosen in both functions.
RightClickStep ChooseRightClickStep(const ChartClickTools& t) {
    using S = RightClickStep;
    if (t.restrictionPickState >= 1) return S::RestrictionEnd;
    if (t.objectSelectMode == 2) return S::RouteSelect;
    if (t.symbolDrawMode || t.symbolMoveMode || t.objectDeleteMode == 5) return S::SymbolOk;
    if ((t.editingActive && t.routeMode == 2) || t.objectDeleteMode == 2) return S::RouteOk;
    if ((t.editingActive && t.lineBarVisible && (t.lineEditState == 2 || t.objectDeleteMode == 3 || t.lineKind >= 2)) ||
        t.objectSelectMode == 3)
        return S::LineOk;
    if (t.queryDown) return S::QueryEnd;
    if (t.objectDeleteMode == 1 || t.trackCutMode || t.trackColourMode) return S::TrackModesEnd;
    // While a point is held (index above 0) the click does not delete a waypoint but falls through
    // to the tests below.
    if (t.routeMode == 3 && t.movingPointIndex <= 0) return S::WaypointDelete;
    if (t.lineEditState == 3) return S::LinePointDelete;
    // Select modes 2 and 3 have already returned above, so this mainly serves mode 1.
    if (t.objectSelectMode != 0) return S::SelectEnd;
    if (t.bearingDown && !t.calcDown) return S::BearingTool;
    if (t.dataCopyMode == 3) return S::DataCopyDelete;
    return S::LightsAndZoom;
}

MiddleClickStep ChooseMiddleClickStep(const ChartClickTools& t) {
    return t.bearingDown && t.bearingOriginSet ? MiddleClickStep::KeepBearingLine : MiddleClickStep::Centre;
}

// Filters run per slot and the lowest slot that passes them all wins, not the one nearest to the
// click.
int PickTargetAt(std::span<const Arpa_typ> table, IntPoint click, const TargetPickRules& rules) {
    const int count = std::min<int>(static_cast<int>(table.size()), kTargetSlots);
    for (int slot = 0; slot < count; ++slot) {
        const Arpa_typ& t = table[static_cast<std::size_t>(slot)];
        if (t.key == -1) continue;
        if (!CloserThan({t.pixel.x, t.pixel.y}, click, kTargetPickReach)) continue;
        // Written as a negated "less than" so that a distance that is not a number is skipped as
        // well.
        if (!(t.distance < rules.aisRangeLimitNm)) continue;
        const bool dangerous = (t.state & 1) != 0;
        // A dangerous class B vessel is drawn even when class B is hidden, so it can be picked.
        if (HiddenClassB(t, rules.hideInactiveClassB) && !dangerous) continue;
        // A dangerous target and kind 8 can be picked with all the buttons up. Kinds 4 and 7 need
        // the AIS button, and kinds below 4 need the button of the ARPA that OfArpa1 assigns them
        // to.
        const bool selectable =
            (rules.aisDown && (t.kind == 4 || t.kind == 7)) || dangerous ||
            (t.kind < 4 && (targetkind::OfArpa1(t.kind, t.key) ? rules.arpa1Down : rules.arpa2Down)) || t.kind == 8;
        // Skipping instead of stopping lets another target under the same click be picked in place
        // of the one the camera follows.
        if (!selectable || slot == rules.cameraTargetSlot) continue;
        return slot;
    }
    return -1;
}

int PickTargetTrailAt(std::span<const Arpa_typ> table, IntPoint click, bool hideInactiveClassB) {
    const int count = std::min<int>(static_cast<int>(table.size()), kTargetSlots);
    for (int slot = 0; slot < count; ++slot) {
        const Arpa_typ& t = table[static_cast<std::size_t>(slot)];
        if (t.key == -1 || t.trackShown == 0 || HiddenClassB(t, hideInactiveClassB)) continue;
        // The clamp makes a negative count examine nothing and keeps the index at 118 or below. A
        // count of 5 tests points 1 to 4; point 0 is never tested.
        const int points = std::clamp<int>(t.trackCount, 0, 119);
        for (int i = 1; i < points; ++i) {
            if (WithinPickReach({t.trackPixel[i].x, t.trackPixel[i].y}, click)) return slot;
        }
    }
    return -1;
}

// With 200 records and a last pick of 5, the walk goes 6 to 199 and then 0 to 5, so a lone marker
// can be picked again by the next click.
int PickNavtexMessage(std::span<const navtexmsgtyp> ring, int lastPicked, IntPoint click,
                      const std::function<void(int)>& examined) {
    const int size = std::min<int>(static_cast<int>(ring.size()), kNavtexRingSize);
    if (size <= 0) return -1;
    // Start after the last pick so that markers lying on each other come in turn; the
    // count, not the index, ends the walk, so every record is looked at exactly once.
    const int start = (lastPicked >= 0 && lastPicked < size) ? (lastPicked + 1) % size : 0;
    for (int n = 0; n < size; ++n) {
        const int i = (start + n) % size;
        // Called before the filters, so it also reports records that are unlisted or have no
        // position.
        if (examined) examined(i);
        const navtexmsgtyp& m = ring[static_cast<std::size_t>(i)];
        if (m.inCurrentList == 0 || m.coordinate2 == 0) continue;
        if (WithinPickReach({m.receptionMarks[0], m.receptionMarks[1]}, click)) return i;
    }
    return -1;
}

// Unlike the pick functions this does not stop at the first hit, so overlapping stations all
// change together. Without a pixelOf callback, or when it returns no pixel, a station is left
// alone.
int ToggleNavtexStationsAt(std::span<NavtexStation> stations, IntPoint click,
                           const std::function<std::optional<IntPoint>(const NavtexStation&)>& pixelOf) {
    int toggled = 0;
    for (NavtexStation& s : stations) {
        if (s.number == 0) continue;
        const std::optional<IntPoint> p = pixelOf ? pixelOf(s) : std::nullopt;
        if (!p || !WithinPickReach(*p, click)) continue;
        s.selected = s.selected != 0 ? 0 : 1;
        ++toggled;
    }
    return toggled;
}

int FindHoverLight(std::span<const ChartLight> lights, IntPoint pointer) {
    int hover = -1;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const ChartLight& l = lights[i];
        if (!CloserThan(l.pixel, pointer, 20)) continue;
        // The first light in reach is taken, then replaced by each later one whose sector holds
        // the observer. If lights 2, 5 and 7 are in reach and only 5 holds the observer, the
        // result is 5.
        if (hover < 0 || l.observerInSector != 0) hover = static_cast<int>(i);
    }
    return hover;
}

// The limits are checked before the step changes, so a left click takes 3 to 2 and a right click
// 11 to 12, but neither goes further.
std::optional<int> MiniMapClickStep(int button, int step, int panelHeight) {
    if (panelHeight < 11) return std::nullopt;
    if (button == kMouseRight && step >= 12) return std::nullopt;
    if (button == kMouseLeft && step <= 2) return std::nullopt;
    if (button == kMouseLeft) return step - 1;
    if (button == kMouseRight) return step + 1;
    return step;
}

// The 10 pixel gap stops the bar from flickering at its edge. At a height of 60 it hides below row
// 60 and returns above row 50; from 50 to 60 it stays as it is.
std::optional<bool> ToolBarAutoHide(int y, int toolBarHeight, bool visible) {
    if (visible && y > toolBarHeight) return false;
    if (!visible && y < toolBarHeight - 10) return true;
    return std::nullopt;
}

// The same kind of gap applies here: at a width of 1000 the panel hides left of column 970 and
// shows right of 980. An active alarm banner forces it visible and blocks hiding wherever the
// pointer is.
std::optional<bool> SidePanelAutoHide(int x, int screenWidth, bool mainPanelVisible, bool alarmBannerActive) {
    if (x < screenWidth - 30 && mainPanelVisible && !alarmBannerActive) return false;
    if ((x > screenWidth - 20 && !mainPanelVisible) || (alarmBannerActive && !mainPanelVisible)) return true;
    return std::nullopt;
}
