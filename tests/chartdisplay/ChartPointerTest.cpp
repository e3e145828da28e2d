// The pointer rules of the main chart: pointer shapes, the click order, the pick
// reaches, target and NAVTEX picks, the mini-map click and the auto-hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "chartdisplay/ChartPointer.h"

namespace {

// Checks the chart's pointer decisions as plain functions: each test fills an input struct or a
// small table, calls one decision function and compares the answer, with no window and no mouse
// events. Most tests walk a table of named rows, where a row changes just the fields it is about
// and leans on the struct defaults for the rest. The pick functions answer with an index, or -1
// for a miss, while the mini-map and auto-hide functions use an empty optional to say that nothing
// changes. Each test builds its own data, so the tests can run in any order.
constexpr int kW = 1000, kH = 700;

// Leaves every tool, bar and button field at its struct default. The tests count on those defaults
// meaning "no tool active, no bar shown", so a new field in PointerShapeInputs needs a default
// that keeps this true.
PointerShapeInputs At(int x, int y) {
    PointerShapeInputs in;
    in.x = x;
    in.y = y;
    in.width = kW;
    in.height = kH;
    return in;
}

// The rows sit on both sides of each limit. On the 1000 x 700 chart the left zone is x below 20.
// Its upper part ends at y 199, the middle runs from 200 to 500, and 501 already gives the lower
// corner shape. The top zone splits the same way by x: 266 is the left corner, 267 to 733 the
// middle, 734 the right corner.
TEST(ChartPointerTest, EdgeZonesAndCornersChooseTheMoveShapes) {
    using namespace chartcursor;
    struct Case {
        const char* name;
        int x, y;
        int want;
    } cases[] = {
        {"top-left corner", 10, 10, kMoveNW},
        {"left, upper 200 px", 5, 199, kMoveNW},
        {"left, middle", 5, 200, kMoveW},
        {"left, H - 200 still middle", 19, kH - 200, kMoveW},
        {"left, lower part", 19, kH - 199, kMoveSW},
        {"x = 20 is inside the chart", 20, kH / 2, kChart},
        {"right middle", kW - 10, kH / 2, kMoveE},
        {"right at W - 20 is inside", kW - 20, kH / 2, kChart},
        {"right upper", kW - 1, 50, kMoveNE},
        {"right lower", kW - 1, kH - 10, kMoveSE},
        {"top left part", 266, 5, kMoveNW},
        {"top middle", 267, 5, kMoveN},
        {"top at W - 267", kW - 267, 5, kMoveN},
        {"top right part", kW - 266, 5, kMoveNE},
        {"top at y = 20 is inside", 500, 20, kChart},
        {"bottom left part", 100, kH - 5, kMoveSW},
        {"bottom middle", 500, kH - 5, kMoveS},
        {"bottom right part", kW - 100, kH - 5, kMoveSE},
        {"bottom at H - 20 is inside", 500, kH - 20, kChart},
    };
    // All rows run inside one test body, so the row name is added to each expectation to tell
    // which row failed. EXPECT rather than ASSERT lets the later rows run after a failure.
    for (const Case& c : cases) {
        const PointerShapeDecision d = ChoosePointerShape(At(c.x, c.y));
        EXPECT_EQ(d.shape, c.want) << c.name;
        EXPECT_FALSE(d.keepShape) << c.name;
        // The expected value comes from the numeric order of the constants: this holds only while
        // the move shapes form one unbroken run from kMoveN to kMoveNW and no other shape has a
        // value between them.
        EXPECT_EQ(IsEdgeShape(d.shape), c.want >= kMoveN && c.want <= kMoveNW) << c.name;
    }
}

// A shown bar widens the left pan zone from 20 to 48 px, but only down to the bar's lower end: 420
// for the route bar and 488 for the line bar. The symbol bar's 804 lies below this 700 px chart,
// so its row uses y 650, which is past 500 and therefore gives the south-west shape.
TEST(ChartPointerTest, DrawingBarsWidenTheLeftZoneAndTheRouteButtonBringsItsBarBack) {
    using namespace chartcursor;
    struct Case {
        const char* name;
        bool routeBar, symbolBar, lineBar, routeBtn;
        int x, y;
        // Compared only when showRouteBar is false. In the row that brings the bar back, kChart is
        // just a filler.
        int want;
        bool showRouteBar;
    } cases[] = {
        {"no bar: x 30 is chart", false, false, false, false, 30, 300, kChart, false},
        {"route bar: x 30 y 300 pans", true, false, false, false, 30, 300, kMoveW, false},
        {"route bar: x 47 pans", true, false, false, false, 47, 300, kMoveW, false},
        {"route bar: x 48 is chart", true, false, false, false, 48, 300, kChart, false},
        {"route bar: below 420 is chart", true, false, false, false, 30, 420, kChart, false},
        {"symbol bar reaches 804", false, true, false, false, 30, 650, kMoveSW, false},
        {"line bar reaches 488", false, false, true, false, 30, 487, kMoveW, false},
        {"line bar: 488 is chart", false, false, true, false, 30, 488, kChart, false},
        {"route button, no bar, high: bar back", false, false, false, true, 10, 100, kChart, true},
        {"route button, no bar, at 390: pans", false, false, false, true, 10, 390, kMoveW, false},
        {"route button with its bar shown: pans", true, false, false, true, 10, 100, kMoveNW, false},
    };
    for (const Case& c : cases) {
        PointerShapeInputs in = At(c.x, c.y);
        in.routeBarVisible = c.routeBar;
        in.symbolBarVisible = c.symbolBar;
        in.lineBarVisible = c.lineBar;
        in.routeBtnDown = c.routeBtn;
        const PointerShapeDecision d = ChoosePointerShape(in);
        EXPECT_EQ(d.showRouteBar, c.showRouteBar) << c.name;
        // Bringing the bar back and keeping the current shape go together: the decision then
        // carries no new shape, so d.shape must not be read as one.
        EXPECT_EQ(d.keepShape, c.showRouteBar) << c.name << ": the shape stays for this tick";
        if (!c.showRouteBar) {
            EXPECT_EQ(d.shape, c.want) << c.name;
        }
    }
}

// Each row is tried twice, first at the chart centre, where the tool decides, and then in the left
// edge zone, where the tool must no longer matter. Rows that set two tools fix which one is looked
// at first.
TEST(ChartPointerTest, ToolStatesChooseTheShapeInsideTheChart) {
    using namespace chartcursor;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything. They
        // can change only the inputs they are handed.
        void (*set)(PointerShapeInputs&);
        int want;
    } cases[] = {
        {"nothing", [](PointerShapeInputs&) {}, kChart},
        {"pointer moved", [](PointerShapeInputs& i) { i.pointerMoved = true; }, kChartAlternate},
        {"area pick", [](PointerShapeInputs& i) { i.areaPickArmed = true; }, kDrag},
        {"area pick to delete",
         [](PointerShapeInputs& i) {
             // The area pick alone gives kDrag. Copy mode 3 on top of it turns the same pick into
             // the delete shape.
             i.areaPickArmed = true;
             i.dataCopyMode = 3;
         },
         kDeleteArea},
        {"route-draft position pick", [](PointerShapeInputs& i) { i.routeDraftPickState = 2; }, kDeleteArea},
        {"query", [](PointerShapeInputs& i) { i.queryDown = true; }, kHelp},
        {"area pick beats query",
         [](PointerShapeInputs& i) {
             // Alone, queryDown gives kHelp and areaPickArmed gives kDrag. With both set the
             // result is kDrag, so the area pick has to be tested before the query.
             i.queryDown = true;
             i.areaPickArmed = true;
         },
         kDrag},
        {"delete symbols", [](PointerShapeInputs& i) { i.objectDeleteMode = 5; }, kDelete},
        {"delete route from the list", [](PointerShapeInputs& i) { i.objectDeleteMode = 2; }, kHook},
        {"track cut", [](PointerShapeInputs& i) { i.trackCutMode = true; }, kCut},
        {"track colour", [](PointerShapeInputs& i) { i.trackColourMode = true; }, kDrag},
        {"symbol draw", [](PointerShapeInputs& i) { i.symbolDrawMode = true; }, kArrow},
        {"symbol move, none held", [](PointerShapeInputs& i) { i.symbolMoveMode = true; }, kArrow},
        {"symbol move, held",
         [](PointerShapeInputs& i) {
             // The mode alone shows the arrow, as in the row above; the drag shape needs a symbol
             // in hand as well.
             i.symbolMoveMode = true;
             i.symbolHeld = true;
         },
         kDrag},
        {"select route without pick button", [](PointerShapeInputs& i) { i.objectSelectMode = 2; }, kChart},
        {"select route with pick button",
         [](PointerShapeInputs& i) {
             // Select mode 2 by itself leaves the normal chart shape, as the row above shows. The
             // hook appears only while the pick button is down too.
             i.objectSelectMode = 2;
             i.pickRouteButtonDown = true;
         },
         kHook},
        {"route drawing, no point yet", [](PointerShapeInputs& i) { i.routeMode = 2; }, kArrow},
        {"route drawing with a point: rubber band",
         [](PointerShapeInputs& i) {
             // Mode 2 with no point gives the arrow. The first point is enough to switch to the
             // drag shape, because from then on there is a line to stretch to the pointer.
             i.routeMode = 2;
             i.editPointCount = 1;
         },
         kDrag},
        {"route editing, nothing held",
         [](PointerShapeInputs& i) {
             // movingPointIndex stays at its default here, which has to mean that no waypoint is
             // held. The next row sets it to 2 and the arrow becomes the drag shape, so the number
             // of points does not decide this in mode 3.
             i.routeMode = 3;
             i.editPointCount = 4;
         },
         kArrow},
        {"route editing, waypoint held",
         [](PointerShapeInputs& i) {
             i.routeMode = 3;
             i.editPointCount = 4;
             i.movingPointIndex = 2;
         },
         kDrag},
        {"moved pointer keeps a tool shape",
         [](PointerShapeInputs& i) {
             // pointerMoved swaps only the plain chart shape for its alternate. With a tool shape
             // chosen it has no effect, so the result stays kHelp.
             i.queryDown = true;
             i.pointerMoved = true;
         },
         kHelp},
    };
    for (const Case& c : cases) {
        PointerShapeInputs in = At(kW / 2, kH / 2);
        c.set(in);
        EXPECT_EQ(ChoosePointerShape(in).shape, c.want) << c.name;
        // An edge zone wins over every tool.
        in.x = 5;
        // Only x changes. y is still 350, between 200 and 500, so the answer is the plain west
        // shape and not one of the corners.
        EXPECT_EQ(ChoosePointerShape(in).shape, kMoveW) << c.name << " at the edge";
    }
}

// The left and right buttons are decided separately from the same tool state, so one state can
// lead to steps of two different tools. Rows with one tool fix what that tool does; rows with two
// fix the order between them.
TEST(ChartPointerTest, ClickOrderTakesTheFirstToolThatApplies) {
    using L = LeftClickStep;
    using R = RightClickStep;
    struct Case {
        const char* name;
        void (*set)(ChartClickTools&);
        L left;
        R right;
    } cases[] = {
        {"no tool", [](ChartClickTools&) {}, L::NoTool, R::LightsAndZoom},
        {"area select beats query",
         [](ChartClickTools& t) {
             // The two buttons part here: the left click goes to the area selection, while the
             // right click ends the query.
             t.areaSelect = true;
             t.queryDown = true;
         },
         L::AreaSelect, R::QueryEnd},
        {"query beats delete",
         [](ChartClickTools& t) {
             // Delete mode 1 alone gives Delete on the left and TrackModesEnd on the right. The
             // query displaces it on both buttons.
             t.queryDown = true;
             t.objectDeleteMode = 1;
         },
         L::Query, R::QueryEnd},
        {"delete track", [](ChartClickTools& t) { t.objectDeleteMode = 1; }, L::Delete, R::TrackModesEnd},
        {"delete route from the list", [](ChartClickTools& t) { t.objectDeleteMode = 2; }, L::NoTool, R::RouteOk},
        {"delete line", [](ChartClickTools& t) { t.objectDeleteMode = 3; }, L::Delete, R::LightsAndZoom},
        {"delete symbol", [](ChartClickTools& t) { t.objectDeleteMode = 5; }, L::Delete, R::SymbolOk},
        {"track colour", [](ChartClickTools& t) { t.trackColourMode = true; }, L::TrackCutOrColour, R::TrackModesEnd},
        {"symbol place", [](ChartClickTools& t) { t.symbolDrawMode = true; }, L::SymbolPlace, R::SymbolOk},
        {"symbol move", [](ChartClickTools& t) { t.symbolMoveMode = true; }, L::SymbolMove, R::SymbolOk},
        {"route select", [](ChartClickTools& t) { t.objectSelectMode = 2; }, L::ObjectSelect, R::RouteSelect},
        {"line select", [](ChartClickTools& t) { t.objectSelectMode = 3; }, L::ObjectSelect, R::LineOk},
        {"track select", [](ChartClickTools& t) { t.objectSelectMode = 1; }, L::ObjectSelect, R::SelectEnd},
        {"restriction line beats everything on the right",
         [](ChartClickTools& t) {
             // Select mode 2 alone gives RouteSelect on the right. The restriction pick replaces
             // that with RestrictionEnd, while the left click still selects an object.
             t.restrictionPickState = 1;
             t.objectSelectMode = 2;
         },
         L::ObjectSelect, R::RestrictionEnd},
        {"line of position", [](ChartClickTools& t) { t.lopPickSlot = 7; }, L::LineOfPosition, R::LightsAndZoom},
        {"bearing tool beats route drawing",
         [](ChartClickTools& t) {
             t.bearingDown = true;
             t.routeMode = 2;
         },
         L::BearingTool, R::BearingTool},
        {"bearing tool with the calculator",
         [](ChartClickTools& t) {
             // The calculator changes only the right click, which falls through to LightsAndZoom.
             // The left click stays with the bearing tool.
             t.bearingDown = true;
             t.calcDown = true;
         },
         L::BearingTool, R::LightsAndZoom},
        {"place name", [](ChartClickTools& t) { t.placeNameWaiting = true; }, L::PlaceName, R::LightsAndZoom},
        {"circle on the line bar",
         [](ChartClickTools& t) {
             // All three fields are set together: kind 2, with the line bar shown and editing
             // active, goes to the two-click step and not to the point-by-point Drawing step that
             // the route row below reaches.
             t.lineBarVisible = true;
             t.editingActive = true;
             t.lineKind = 2;
         },
         L::TwoClickShape, R::LineOk},
        {"route drawing",
         [](ChartClickTools& t) {
             t.routeMode = 2;
             t.editingActive = true;
         },
         L::Drawing, R::RouteOk},
        {"route editing, nothing held", [](ChartClickTools& t) { t.routeMode = 3; }, L::PointEditing,
         R::WaypointDelete},
        {"route editing, waypoint held",
         [](ChartClickTools& t) {
             // A held waypoint takes the delete step away from the right button, which would
             // otherwise be WaypointDelete. The left click stays PointEditing in both cases.
             t.routeMode = 3;
             t.movingPointIndex = 2;
         },
         L::PointEditing, R::LightsAndZoom},
        {"line editing", [](ChartClickTools& t) { t.lineEditState = 3; }, L::PointEditing, R::LinePointDelete},
        {"data copy delete", [](ChartClickTools& t) { t.dataCopyMode = 3; }, L::NoTool, R::DataCopyDelete},
    };
    for (const Case& c : cases) {
        // A fresh state for each row, so no tool set by one row is still active in the next.
        ChartClickTools t;
        c.set(t);
        EXPECT_EQ(ChooseLeftClickStep(t), c.left) << c.name;
        EXPECT_EQ(ChooseRightClickStep(t), c.right) << c.name;
    }
    // The middle button re-centres the chart even with the bearing tool down, until an origin
    // exists. Only then is there a bearing line to keep. The same object is used for both checks,
    // so the origin flag is the sole difference.
    ChartClickTools bearing;
    bearing.bearingDown = true;
    EXPECT_EQ(ChooseMiddleClickStep(bearing), MiddleClickStep::Centre) << "no origin set";
    bearing.bearingOriginSet = true;
    EXPECT_EQ(ChooseMiddleClickStep(bearing), MiddleClickStep::KeepBearingLine);
}

// The two reaches treat their limit differently: the pick reach includes its limit of 10, while
// the target reach excludes 12. Both test each axis on its own, so the area is a square and not a
// circle: 10 px off in both axes is about 14 px away and still a hit.
TEST(ChartPointerTest, PickReachIncludesTenAndTargetsNeedLessThanTwelve) {
    struct Case {
        const char* name;
        int dx, dy;
        bool pick, target;
    } cases[] = {
        {"same pixel", 0, 0, true, true},  {"10 right", 10, 0, true, true},   {"10 up-left", -10, -10, true, true},
        {"11 down", 0, 11, false, true},   {"12 right", 12, 0, false, false}, {"12 left", -12, 3, false, false},
        {"11 both", -11, 11, false, true},
    };
    const IntPoint click{400, 300};
    for (const Case& c : cases) {
        const IntPoint p{click.x + c.dx, click.y + c.dy};
        EXPECT_EQ(WithinPickReach(p, click), c.pick) << c.name;
        EXPECT_EQ(CloserThan(p, click, kTargetPickReach), c.target) << c.name;
    }
}

// A small target table: slots not set up are free.
std::vector<Arpa_typ> Targets(int count) {
    std::vector<Arpa_typ> table(static_cast<std::size_t>(count));
    for (Arpa_typ& t : table) {
        // Clears every field to zero, including anything the constructor has set. This is valid
        // only while Arpa_typ stays a plain, trivially copyable struct.
        std::memset(&t, 0, sizeof t);
        // The free mark is -1 and not zero, so it has to be written after the memset.
        t.key = -1;
    }
    return table;
}

// Returns the slot itself so that a row can set one more field on the same line, such as .state =
// 1. The slot must be inside the table, as it is not checked, and the reference holds only while
// the vector is not resized.
Arpa_typ& Target(std::vector<Arpa_typ>& table, int slot, int key, int kind, int x, int y) {
    Arpa_typ& t = table[static_cast<std::size_t>(slot)];
    t.key = key;
    t.kind = static_cast<std::int8_t>(kind);
    t.pixel = {x, y};
    // Near enough to pass the default range rule. The range row overwrites it with its own
    // distance.
    t.distance = 1.0f;
    return t;
}

// The expected number is the slot in the table, not the target's key: the first row stores key 10
// in slot 3 and wants 3. Rows that put two targets on the click pixel show which of them the rules
// rule out.
TEST(ChartPointerTest, TargetPickFollowsTheShownLayersAndTheTwelvePixelRule) {
    const IntPoint click{500, 500};
    struct Case {
        const char* name;
        void (*set)(std::vector<Arpa_typ>&, TargetPickRules&);
        int want;
    } cases[] = {
        {"AIS vessel 11 px away, AIS shown",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             // The target is 11 px off in both axes, the furthest whole-pixel offset that still
             // hits.
             Target(t, 3, 10, 4, 511, 489);
             r.aisDown = true;
         },
         3},
        {"AIS vessel 12 px away",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             Target(t, 3, 10, 4, 512, 500);
             r.aisDown = true;
         },
         -1},
        {"AIS vessel, AIS not shown", [](std::vector<Arpa_typ>& t, TargetPickRules&) { Target(t, 3, 10, 4, 500, 500); },
         -1},
        {"dangerous AIS vessel, AIS not shown",
         [](std::vector<Arpa_typ>& t, TargetPickRules&) { Target(t, 3, 10, 4, 500, 500).state = 1; }, 3},
        {"radar 2 target needs Arpa2",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             // Both targets lie exactly on the click, so only the layer decides. The one with key
             // 3005 is not covered by arpa1Down, which leaves key 5 in slot 2.
             Target(t, 1, 3005, 0, 500, 500);
             Target(t, 2, 5, 0, 500, 500);
             r.arpa1Down = true;
         },
         2},
        {"survey target always", [](std::vector<Arpa_typ>& t, TargetPickRules&) { Target(t, 7, 1, 8, 500, 500); }, 7},
        {"beyond the AIS range",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             // The distance equals the limit of 6.0, and that already counts as beyond the range.
             Target(t, 3, 10, 4, 500, 500).distance = 6.0f;
             r.aisDown = true;
             r.aisRangeLimitNm = 6.0f;
         },
         -1},
        {"inactive class B hidden",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             // Both targets have status 9 and the same pixel. Slot 3 keeps activated at zero and
             // is hidden; slot 4 is activated and stays pickable.
             Target(t, 3, 10, 4, 500, 500).ais.navStatus = 9;
             Target(t, 4, 11, 4, 500, 500).ais.navStatus = 9;
             t[4].activated = 1;
             r.aisDown = true;
             r.hideInactiveClassB = true;
         },
         4},
        {"the camera's target is skipped",
         [](std::vector<Arpa_typ>& t, TargetPickRules& r) {
             // Two equal targets under the click: leaving out the camera's slot 3 must still let
             // the search go on to slot 5 and not end it.
             Target(t, 3, 10, 4, 500, 500);
             Target(t, 5, 12, 4, 500, 500);
             r.aisDown = true;
             r.cameraTargetSlot = 3;
         },
         5},
    };
    for (const Case& c : cases) {
        std::vector<Arpa_typ> table = Targets(10);
        // Default rules have to mean that no layer is switched on, no slot belongs to the camera
        // and a target at distance 1.0 is in range. The rows depend on all three.
        TargetPickRules rules;
        c.set(table, rules);
        EXPECT_EQ(PickTargetAt(table, click, rules), c.want) << c.name;
    }
}

TEST(ChartPointerTest, TrailPickSkipsTheOldestPointAndHiddenTrails) {
    std::vector<Arpa_typ> table = Targets(5);
    Arpa_typ& t = Target(table, 2, 10, 4, 0, 0);
    t.trackCount = 3;
    t.trackPixel[0] = {100, 100};  // the oldest point is never drawn joined: not picked
    t.trackPixel[1] = {200, 200};
    t.trackPixel[2] = {300, 300};
    EXPECT_EQ(PickTargetTrailAt(table, {100, 100}, false), -1);
    EXPECT_EQ(PickTargetTrailAt(table, {310, 290}, false), -1) << "trail not shown";
    t.trackShown = 1;
    EXPECT_EQ(PickTargetTrailAt(table, {310, 290}, false), 2) << "10 px in both axes";
    EXPECT_EQ(PickTargetTrailAt(table, {311, 300}, false), -1);
    // activated is still zero from the memset, so status 9 now makes the target inactive. The
    // click lies exactly on trail point 1, which leaves the hide flag as the reason for the miss.
    t.ais.navStatus = 9;
    EXPECT_EQ(PickTargetTrailAt(table, {200, 200}, true), -1) << "inactive class B hidden";
}

// A ring with a listed, positioned message drawn at `pixel` in each of `indexes`.
std::vector<navtexmsgtyp> Ring(std::initializer_list<int> indexes, IntPoint pixel) {
    std::vector<navtexmsgtyp> ring(kNavtexRingSize);
    for (int s : indexes) {
        navtexmsgtyp& m = ring[static_cast<std::size_t>(s)];
        m.inCurrentList = 1;
        // Any non-zero pair will do: it only marks the message as having a position. The click is
        // compared with the pixel in receptionMarks, not with these coordinates.
        m.coordinate1 = 1000;
        m.coordinate2 = 2000;
        m.receptionMarks = {pixel.x, pixel.y};
    }
    return ring;
}

// Each pick is passed back as the starting point of the next, so repeated clicks step through
// markers lying on one spot: -1 gives 5, then 50, then 199. As 199 is the last record of the ring,
// the fourth call also proves that the search wraps round to 5.
TEST(ChartPointerTest, OverlappingNavtexMarkersCycle) {
    const IntPoint marker{300, 200};
    const std::vector<navtexmsgtyp> ring = Ring({5, 50, 199}, marker);
    const IntPoint click{310, 190};  // 10 px off in both axes still hits
    int last = -1;
    std::vector<int> picks;
    for (int i = 0; i < 4; ++i) {
        last = PickNavtexMessage(ring, last, click);
        picks.push_back(last);
    }
    EXPECT_EQ(picks, (std::vector<int>{5, 50, 199, 5}));
    EXPECT_EQ(PickNavtexMessage(ring, -1, {311, 200}), -1);

    // Unlisted messages and messages without a position are passed by.
    std::vector<navtexmsgtyp> other = Ring({7, 8}, marker);
    // Each record fails for one reason only: 7 has a position but is not listed, 8 is listed but
    // has a zero coordinate.
    other[7].inCurrentList = 0;
    other[8].coordinate2 = 0;
    EXPECT_EQ(PickNavtexMessage(other, -1, marker), -1);
}

// The click is far from both markers, so the search has to go through the whole ring. It starts
// one after the last pick and wraps: for 42 it runs 43 to 199, then 0 to 42. The start values
// cover no earlier pick, both ends of the ring and places between.
TEST(ChartPointerTest, NavtexMissExaminesEachRecordOnce) {
    const std::vector<navtexmsgtyp> ring = Ring({5, 50}, {300, 200});
    for (int last : {-1, 0, 42, 198, 199}) {
        std::vector<int> seen;
        EXPECT_EQ(PickNavtexMessage(ring, last, {10, 10}, [&](int i) { seen.push_back(i); }), -1) << last;
        // ASSERT, because front() and back() below are undefined on an empty vector. A failure
        // ends the whole test, including the start values still to come.
        ASSERT_EQ(seen.size(), 200u) << last;
        // 200 calls with 200 different indexes together mean that no record was left out and none
        // came twice.
        EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 200u) << last << ": no record twice";
        EXPECT_EQ(seen.front(), last < 0 ? 0 : (last + 1) % 200) << last;
        // With -1 there is no last-picked record, so the end of the order is not checked against
        // it.
        if (last >= 0) {
            EXPECT_EQ(seen.back(), last) << "the last-picked record comes last";
        }
    }
}

TEST(ChartPointerTest, NavtexStationsWithinReachToggle) {
    std::vector<NavtexStation> stations(4);
    // Zeroing makes every station unselected and puts it at lon 0, which the projection below maps
    // onto the click pixel. The lines that follow set only what differs.
    std::memset(stations.data(), 0, stations.size() * sizeof(NavtexStation));
    stations[0].number = 1;  // at the click
    stations[1].number = 2;  // 10 px away
    stations[1].lon = 10;
    stations[2].number = 3;  // 11 px away
    stations[2].lon = 11;
    stations[3].number = 0;  // not in use
    stations[1].selected = 1;
    const auto pixelOf = [](const NavtexStation& s) -> std::optional<IntPoint> { return IntPoint{100 + s.lon, 100}; };
    // The result counts the stations that were switched: station 1 goes on and station 2 goes off.
    // Station 3 at 11 px keeps its state, and the unused entry is not counted although it lies
    // exactly on the click.
    EXPECT_EQ(ToggleNavtexStationsAt(stations, {100, 100}, pixelOf), 2);
    EXPECT_EQ(stations[0].selected, 1);
    EXPECT_EQ(stations[1].selected, 0);
    EXPECT_EQ(stations[2].selected, 0);
    EXPECT_EQ(ToggleNavtexStationsAt(stations, {500, 500}, pixelOf), 0);
}

// The reach is 20 px, not included. A light whose sector holds the observer wins over an earlier
// one that is even closer: light 1 at 19 px beats light 0 right under the pointer.
TEST(ChartPointerTest, HoverLightPrefersOneWhoseSectorHoldsTheObserver) {
    std::vector<ChartLight> lights(4);
    lights[0].pixel = {100, 100};
    lights[1].pixel = {119, 81};  // 19 px: still under the pointer
    lights[1].observerInSector = 1;
    lights[2].pixel = {120, 100};  // 20 px: not
    lights[2].observerInSector = 1;
    lights[3].pixel = {105, 95};
    EXPECT_EQ(FindHoverLight(lights, {100, 100}), 1);
    lights[1].observerInSector = 0;
    // Light 2 still has its sector flag set. It would win here if 20 px counted as a hit, so this
    // line also guards the limit.
    EXPECT_EQ(FindHoverLight(lights, {100, 100}), 0) << "the first found";
    EXPECT_EQ(FindHoverLight(lights, {300, 300}), -1);
    EXPECT_EQ(FindHoverLight(std::span<const ChartLight>(), {100, 100}), -1);
}

// The left button lowers the step down to 2 and the right button raises it up to 12. An empty
// result means that the click is ignored, which differs from the middle button's answer: that
// returns the step unchanged and still counts as a click. A panel height of 10 is treated as
// collapsed, 11 is not.
TEST(ChartPointerTest, MiniMapClickStepsAndLimits) {
    struct Case {
        const char* name;
        int button, step, height;
        std::optional<int> want;
    } cases[] = {
        {"left finer", kMouseLeft, 5, 200, 4},
        {"right coarser", kMouseRight, 5, 200, 6},
        {"middle only re-centres", kMouseMiddle, 2, 200, 2},
        {"right at 12 does nothing", kMouseRight, 12, 200, std::nullopt},
        {"right at 11", kMouseRight, 11, 200, 12},
        {"left at 2 does nothing", kMouseLeft, 2, 200, std::nullopt},
        {"left at 3", kMouseLeft, 3, 200, 2},
        {"collapsed panel", kMouseMiddle, 5, 10, std::nullopt},
        {"panel of 11 px", kMouseLeft, 5, 11, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(MiniMapClickStep(c.button, c.step, c.height), c.want) << c.name;
}

// An empty result leaves the bar or panel as it is, false hides it and true shows it. The limits
// for hiding and showing are apart on purpose of stability: with an edge at 40 the tool bar hides
// from 41 but returns only at 29, so a pointer resting between 30 and 40 cannot make it flicker.
TEST(ChartPointerTest, AutoHideOfToolBarAndSidePanel) {
    EXPECT_EQ(ToolBarAutoHide(41, 40, true), std::optional<bool>(false));
    EXPECT_EQ(ToolBarAutoHide(40, 40, true), std::nullopt);
    EXPECT_EQ(ToolBarAutoHide(30, 40, false), std::nullopt) << "within 10 px of its edge it stays hidden";
    EXPECT_EQ(ToolBarAutoHide(29, 40, false), std::optional<bool>(true));

    // The side panel works from the other side: with a width of 1280 it hides at 900, stays hidden
    // at 1255 and returns at 1261. An alarm overrides the pointer position both ways, keeping a
    // shown panel and bringing a hidden one back even at 100.
    EXPECT_EQ(SidePanelAutoHide(900, 1280, true, false), std::optional<bool>(false));
    EXPECT_EQ(SidePanelAutoHide(900, 1280, true, true), std::nullopt) << "an alarm keeps it";
    EXPECT_EQ(SidePanelAutoHide(1255, 1280, false, false), std::nullopt);
    EXPECT_EQ(SidePanelAutoHide(1261, 1280, false, false), std::optional<bool>(true));
    EXPECT_EQ(SidePanelAutoHide(100, 1280, false, true), std::optional<bool>(true)) << "an alarm brings it back";
}

}  // namespace
