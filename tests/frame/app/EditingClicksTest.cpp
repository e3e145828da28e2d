// Clicks on the main chart that edit the navigator's own objects, through the click
// dispatcher on recording views with a linear projection and a store in memory whose
// picks are scripted: route selection (reversed by a simulated click, points
// renumbered), route and line drawing, point editing and deleting, the bearing tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/win/TextCodec.h"

namespace {

// One pixel is 1000 engine units east and north; a position goes to its nearest pixel,
// as in a chart view.
class LinearView : public RecordingView {
public:
    // Rounding matters for positions between pixels: longitude 100600 falls on pixel 101, where
    // integer division would give 100. A position that lost a little in a conversion to store
    // units and back still meets its own pixel.
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {static_cast<int>(std::lround(p.lon / 1000.0)), static_cast<int>(std::lround(-p.lat / 1000.0))};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {pixel.x * 1000, -pixel.y * 1000};
        return true;
    }
};

// The position under a pixel, by the same rule as LinearView::PixelToPosition; the two must stay
// in step. At(200, 150) is longitude 200000, latitude -150000.
geodesy::UnitPoint At(int x, int y) { return {x * 1000, -y * 1000}; }

// The fake store with a scripted pick answer and the renumbering of points in key order.
class PickingStore : public FakeMarinerStore {
public:
    // Gives the scripted answer whatever the place, and notes code and place so that a test can
    // check what was asked. The answer stays in force: a second click hits the same object again
    // unless the test changes it.
    MarinerPick PickAt(int code, const MarinerPickPlace& place) override {
        picks.push_back(code);
        places.push_back(place);
        return answer;
    }
    // Closes gaps in the point numbers and returns the first number it had to give anew, or 0 when
    // nothing changed. With points 1, 2, 4, 5 the first two match, 4 becomes 3 and 5 becomes 4,
    // and the result is 3.
    int RenumberPoints(std::uint32_t id) override {
        int first = 0;
        std::uint16_t expected = 1;
        for (MarinerObjectPoint p : PointsOf(id)) {
            const std::uint16_t number = p.number;
            if (number != expected) {
                // Keeps the first repaired number, counted in the new numbering; the window names
                // it in its notice as the waypoint to check from.
                if (first == 0) first = expected;
                // The number is part of the key, so a point is moved by erasing it and storing it
                // again. With numbers from 1 upwards the new one is lower than the old, and its
                // key is already free.
                points.erase({id, number});
                p.number = expected;
                points[{id, expected}] = p;
            }
            ++expected;
        }
        return first;
    }
    // A freshly made pick has no hit, so a test that leaves this alone clicks on empty chart.
    MarinerPick answer;
    // Entry n here and entry n of places belong to the same call.
    std::vector<int> picks;
    std::vector<MarinerPickPlace> places;
};

// Clicks go through the window's own mouse handlers, while the store, the pick answers and the
// message boxes are the test's. Results are read from the global route and tool state, from the
// store and from the recorded boxes, so all of these have to start clean in each test.
class EditingClicksTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    void SetUp() override {
        RecordingViewsFixtureOf<LinearView>::SetUp();
        ResetChartToolState();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        CurrentRoute = &PrimaryRoute;
        auto owned = std::make_unique<PickingStore>();
        // The plain pointer is taken before the move empties `owned`. The store belongs to the
        // program from then on, and `store` stays usable until TearDown replaces it.
        store = owned.get();
        SetMarinerStore(std::move(owned));
        // The own ship far from every click.
        OwnShipPixel = {-500, -500};
    }
    void TearDown() override {
        SetMarinerStore(nullptr);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        ResetChartToolState();
        RecordingViewsFixtureOf<LinearView>::TearDown();
    }

    // Moves the pointer to the place before pressing, as a real mouse does, so the cursor position
    // is up to date when the press is handled. In route selection a null sender counts as a
    // simulated click; tests that mean a click by hand pass the MapBox. No release is sent.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton, QObject* sender = nullptr) {
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, x, y);
        form->UpdateChartCursor();
        form->MapBoxMouseDown(sender, button, Qt::NoModifier, x, y);
    }
    // Appends a waypoint without a click. The screen pixel is filled in together with the
    // position, so a click can find the waypoint before any frame has been composed.
    // EditPointCount is not touched; a test that needs it sets it.
    void AddWaypoint(int x, int y, std::uint8_t checkBits = 0) {
        WP_typ& wp = PrimaryRoute.wp[PrimaryRoute.count++];
        const geodesy::UnitPoint p = At(x, y);
        wp.lon = p.lon;
        wp.lat = p.lat;
        wp.screenX = x;
        wp.screenY = y;
        wp.checkBits = checkBits;
    }
    // Stores a point with its key fields alone; position and values stay 0, so anything else found
    // there later was written by the code under test.
    void StorePoint(std::uint32_t id, std::uint16_t number) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = number;
        store->points[{id, number}] = p;
    }
    // The name fields have a fixed size and may be filled to the last byte with no terminator, so
    // the length is bounded by the field.
    std::string Name(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

    PickingStore* store = nullptr;
};

// ---------------------------------------------------------------------------------------
// Route selection.

TEST_F(EditingClicksTest, RouteSelectReversedBySimulatedClickAndRepairsPointNumbers) {
    // byHand decides the sender: the MapBox, or null for a simulated click. secondNameShown stands
    // for a route appended to another, where the direction mark belongs to the second name.
    struct Case {
        const char* what;
        Qt::MouseButton button;
        bool byHand;
        bool secondNameShown;
        const char* name;
        const char* secondName;
        bool forward;
    };
    // The right click ends as a simulated left click and so gives the same result as the null
    // sender: the route is reversed and its name marked. The plain left click leaves it forward.
    const Case cases[] = {
        {"right click: simulated left click", Qt::RightButton, true, false, "HOME(<--)", "", false},
        {"null sender left click", Qt::LeftButton, false, false, "HOME(<--)", "", false},
        {"left click by hand", Qt::LeftButton, true, false, "HOME", "", true},
        {"appended route takes the mark", Qt::RightButton, true, true, "FIRST", "HOME(<--)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        std::strcpy(PrimaryRoute.name, c.secondNameShown ? "FIRST" : "");
        PrimaryRoute.secondNameShown = c.secondNameShown ? 1 : 0;
        store->points.clear();
        // Each pass expects exactly one box, so those of the pass before have to go.
        boxes.boxes.clear();
        ObjectSelectMode = kSelectRoute;
        EditingActive = true;
        store->answer = MarinerPick{};
        store->answer.hit = true;
        store->answer.header.id = 7;
        store->answer.header.type = kObjectRoute;
        std::strcpy(store->answer.header.name, "HOME");
        // For an appended route the pick brings neither name nor id; both are already in
        // PrimaryRoute, and the checks below see that the click keeps them.
        if (c.secondNameShown) store->answer.header.name[0] = '\0';
        if (c.secondNameShown) {
            // The pick of an appended route keeps the first route's name.
            store->answer.header.id = 0;
            PrimaryRoute.id = 7;
            std::strcpy(PrimaryRoute.secondName, "HOME");
        }
        // Points 1, 2, 4, 5: from the third on they are renumbered.
        for (std::uint16_t n : {1, 2, 4, 5}) StorePoint(7, n);

        Click(300, 200, c.button, c.byHand ? form->MapBox : nullptr);

        // The unary plus makes a plain value of the field, so the macro binds no reference to a
        // member of the record, and a byte is printed as a number and not as a character.
        EXPECT_EQ(+PrimaryRoute.id, 7u);
        EXPECT_EQ(Name(PrimaryRoute.name, sizeof PrimaryRoute.name), c.name);
        EXPECT_EQ(Name(PrimaryRoute.secondName, sizeof PrimaryRoute.secondName), c.secondName);
        EXPECT_EQ(RouteForward, c.forward);
        EXPECT_TRUE(RouteChanged);
        // A successful pick ends the selection; the miss is tested further down and keeps the
        // mode.
        EXPECT_EQ(ObjectSelectMode, kSelectNone);
        EXPECT_FALSE(EditingActive);
        EXPECT_FALSE(ObjectHit);
        ASSERT_FALSE(store->picks.empty());
        // A pick code is the sum of the action and the object type, here selecting and route.
        EXPECT_EQ(store->picks.back(), kPickSelect + kObjectRoute);
        std::vector<int> numbers;
        for (const auto& p : store->PointsOf(7)) numbers.push_back(p.number);
        // All four points are still there; the gap was closed by renumbering, not by dropping
        // points.
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "WP 3 is repaired. Check route onward from this wp!");
        EXPECT_EQ(boxes.boxes[0].caption, "Warning !");
        EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Warning);
    }
}

// The repair notice and the full-route notice speak the language in use, as the shipped
// Norwegian file words them.
TEST_F(EditingClicksTest, TheRepairAndFullRouteNoticesFollowTheLanguage) {
    SetAlarmTextFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
    ObjectSelectMode = kSelectRoute;
    EditingActive = true;
    store->answer.hit = true;
    store->answer.header.id = 7;
    store->answer.header.type = kObjectRoute;
    std::strcpy(store->answer.header.name, "HOME");
    for (std::uint16_t n : {1, 2, 4, 5}) StorePoint(7, n);
    Click(300, 200, Qt::LeftButton, form->MapBox);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "VP 3 er reparert. Kontroller ruten videre fra dette VP!");

    boxes.boxes.clear();
    // The selection above has loaded a route, so the drawing part starts again from an empty one.
    std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
    EditingActive = true;
    PrimaryRoute.mode = kRouteDrawing;
    // Lays the waypoints out in rows of 50, each on a pixel of its own between (10, 10) and (59,
    // 19), far from the click at (340, 250).
    for (int i = 0; i < 499; ++i) AddWaypoint(10 + i % 50, 10 + i / 50);
    // The waypoints did not come through clicks, so the count is brought into line by hand. The
    // next click is then the 500th and completes the route.
    EditPointCount = 499;
    Click(340, 250);
    // The text file is taken away once the click is done; the box has already recorded its
    // wording.
    SetAlarmTextFile({});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "En rute tar høyst 500 veipunkter. Ruten er ferdig.");
}

TEST_F(EditingClicksTest, RouteSelectMissKeepsTheModeAndTheName) {
    ObjectSelectMode = kSelectRoute;
    std::strcpy(PrimaryRoute.name, "OLD");
    // The scripted answer is left without a hit. The mode has to stay on, so that the navigator
    // can try again, and the old route name must not be lost.
    Click(300, 200, Qt::RightButton, form->MapBox);
    EXPECT_EQ(ObjectSelectMode, kSelectRoute);
    EXPECT_EQ(Name(PrimaryRoute.name, sizeof PrimaryRoute.name), "OLD");
    EXPECT_TRUE(boxes.boxes.empty());
}

// ---------------------------------------------------------------------------------------
// Drawing.

TEST_F(EditingClicksTest, DrawingTakesOnePointForClicksUnderFivePixelsApart) {
    // dx and dy place the second click relative to the first; points is the number kept after
    // both.
    struct Case {
        const char* what;
        bool route;
        int dx, dy;
        int points;
    };
    // The second click is swallowed only when it is under 5 pixels away in both directions. 4 and
    // 4 leave one point, 4 and 5 make two, and for a route 5 across with 0 down is already enough.
    const Case cases[] = {
        {"line, 4 px both ways", false, 4, 4, 1},  {"line, 4 px and 5 px", false, 4, 5, 2},
        {"route, 3 px both ways", true, 3, -3, 1}, {"route, 6 px across", true, 6, 0, 2},
        {"route, 5 px across", true, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the tool state back before each case; a count or a drawing mode left by the case
        // before would change how many points are expected.
        ResetChartToolState();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        store->points.clear();
        EditingActive = true;
        // The id under which the points of a drawn line are stored. The route case checks its
        // waypoints in PrimaryRoute instead.
        EditedLineId = 40;
        if (c.route)
            PrimaryRoute.mode = kRouteDrawing;
        else
            LineEditState = kLineDrawing;
        Click(200, 150);
        Click(200 + c.dx, 150 + c.dy);
        EXPECT_EQ(EditPointCount, c.points);
        if (c.route) {
            EXPECT_EQ(+PrimaryRoute.count, c.points);
            EXPECT_EQ(+PrimaryRoute.wp[0].lon, At(200, 150).lon);
            // With one point the index is 0 and the pixel that of the first click; with two it is
            // the second click that must be found at index 1.
            EXPECT_EQ(+PrimaryRoute.wp[c.points - 1].screenX, 200 + (c.points == 2 ? c.dx : 0));
        } else {
            EXPECT_EQ(store->PointsOf(40).size(), static_cast<std::size_t>(c.points));
            EXPECT_EQ(+FirstLinePoint.lon, At(200, 150).lon);
        }
    }
}

TEST_F(EditingClicksTest, TheFiveHundredthClickEndsALineAndAFullRouteEndsWithAMessage) {
    // A line: point 499 is taken, the next click ends the drawing without a point.
    SettingsRecord.LineType = 0;  // an open line: line OK adds no closing point
    EditingActive = true;
    LineEditState = kLineDrawing;
    EditedLineId = 40;
    // The count is set without storing 498 points: the next click takes its number from it, 498 +
    // 1 = 499.
    EditPointCount = 498;
    Click(200, 150);
    EXPECT_EQ(EditPointCount, 499);
    // The store notes its calls as text, here the line id and the point number.
    EXPECT_TRUE(store->Called("WritePoint 40 499"));
    Click(260, 150);
    EXPECT_EQ(LineEditState, kLineToolNone);
    EXPECT_FALSE(EditingActive);
    EXPECT_FALSE(store->Called("WritePoint 40 500"));
    // A line ends silently at its limit; the route below ends with a message.
    EXPECT_TRUE(boxes.boxes.empty());

    // A route takes its 499th and 500th waypoints and is then complete.
    EditingActive = true;
    // The line drawing was ended by the click above, so the following clicks go to the route.
    PrimaryRoute.mode = kRouteDrawing;
    for (int i = 0; i < 498; ++i) AddWaypoint(10 + i % 50, 10 + i / 50);
    EditPointCount = 498;
    Click(300, 250);
    EXPECT_EQ(+PrimaryRoute.count, 499);
    EXPECT_EQ(+PrimaryRoute.mode, kRouteDrawing);
    EXPECT_TRUE(boxes.boxes.empty());
    // The waypoint count goes from 499 to 500 with this click, and the drawing ends with it, not
    // with one click more.
    Click(340, 250);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "A route takes at most 500 waypoints. The route is complete.");
    EXPECT_NE(+PrimaryRoute.mode, kRouteDrawing);
    EXPECT_FALSE(EditingActive);
}

// ---------------------------------------------------------------------------------------
// Point editing.

TEST_F(EditingClicksTest, HeldWaypointIsStoredAtTheClickWithItsCheckByte) {
    // The held number counts along the route as it is sailed, from 1, while the stored number
    // keeps the order of the store. The two differ as soon as the route is reversed.
    struct Case {
        const char* what;
        bool forward;
        IntPoint pick;         // the waypoint clicked to hold it
        int held;              // MovingPointIndex
        std::uint16_t number;  // stored point written
        std::uint8_t bits;     // its check byte
    };
    // Reversed, the first of three waypoints is the last stored point: 3 - 1 + 1 = 3. The middle
    // one would be number 2 either way, which is why the reversed case takes the first.
    const Case cases[] = {
        {"forward, middle waypoint", true, {150, 100}, 2, 2, 0x22},
        {"reversed, first waypoint", false, {100, 100}, 1, 3, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        store->points.clear();
        PrimaryRoute.mode = kRouteEditing;
        PrimaryRoute.id = 9;
        // Three different check bytes, so a byte taken from the wrong waypoint cannot go
        // unnoticed.
        AddWaypoint(100, 100, 0x11);
        AddWaypoint(150, 100, 0x22);
        AddWaypoint(200, 100, 0x33);
        for (std::uint16_t n = 1; n <= 3; ++n) StorePoint(9, n);
        RouteForward = c.forward;
        // -1 means that no point is held; 0 would not be the same.
        MovingPointIndex = -1;

        // Three pixels off in both directions: the click has to be near the waypoint, not on it.
        // This first click only holds the point.
        Click(c.pick.x + 3, c.pick.y - 3);
        ASSERT_EQ(MovingPointIndex, c.held);
        // The second click puts the held point down.
        Click(320, 240);

        EXPECT_EQ(MovingPointIndex, -1);
        // The map makes an empty point when the key is missing; its zeros would then fail the
        // checks that follow.
        MarinerObjectPoint p = store->points[{9, c.number}];
        EXPECT_EQ(+p.lat, StoreUnitsFromEngine(At(320, 240).lat));
        EXPECT_EQ(+p.lon, StoreUnitsFromEngine(At(320, 240).lon));
        EXPECT_EQ(+p.values[4], c.bits);
        // held counts from 1, the waypoint array from 0.
        EXPECT_EQ(+PrimaryRoute.wp[c.held - 1].screenX, 320);
        EXPECT_EQ(+PrimaryRoute.wp[c.held - 1].lon, At(320, 240).lon);
        if (c.forward) {
            // The stored point before it takes the check byte of the waypoint before it.
            EXPECT_EQ(+store->points[(std::pair<std::uint32_t, std::uint16_t>{9, 1})].values[4], 0x11);
        }
    }
}

TEST_F(EditingClicksTest, ClickOnTheEditedRouteHoldsItsPointOrInsertsOneOnALeg) {
    // held, count and selected are the values after a single click; SelectedWaypoint is 1 before
    // it.
    struct Case {
        const char* what;
        bool forward;
        bool legHit;
        int held;
        int count;
        int selected;
    };
    // The pick names point 0 each time. On a leg the new waypoint goes in behind it and is held as
    // number 2 of 3. On a point it is number 1 itself, or, with the route reversed, number 2 - 0 =
    // 2.
    const Case cases[] = {
        {"leg: a new point after the picked one", true, true, 2, 3, 2},
        {"point: the picked one", true, false, 1, 2, 1},
        {"point of a reversed route: counted from its end", false, false, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        PrimaryRoute.mode = kRouteEditing;
        PrimaryRoute.id = 9;
        AddWaypoint(100, 100);
        // The click at x 200 lies halfway between the two waypoints, 100 pixels from each, so no
        // waypoint is in reach and the store's answer decides.
        AddWaypoint(300, 100);
        SelectedWaypoint = 1;
        RouteForward = c.forward;
        MovingPointIndex = -1;
        store->answer.hit = true;
        store->answer.legHit = c.legHit;
        // The index in the pick counts from 0, the held number from 1.
        store->answer.pointIndex = 0;
        Click(200, 102);
        EXPECT_EQ(store->picks.back(), kPickSelect + kObjectRoute);
        // The store is told which route is being edited, so that it can answer for that one.
        EXPECT_EQ(store->places.back().editedId, 9u);
        EXPECT_EQ(+PrimaryRoute.count, c.count);
        EXPECT_EQ(MovingPointIndex, c.held);
        EXPECT_EQ(SelectedWaypoint, c.selected);
        // The held waypoint is under the pointer.
        EXPECT_EQ(+PrimaryRoute.wp[c.held - 1].screenX, 200);
        // The insertion has moved the former second waypoint up one place.
        if (c.legHit) {
            EXPECT_EQ(+PrimaryRoute.wp[2].screenX, 300);
        }
        // The outcome of the pick is cleared once used, so it cannot act on the next click.
        EXPECT_FALSE(ObjectHit);
        EXPECT_EQ(PickedPointIndex, -1);
    }
}

// The same click is made on a stored route and on the temporary one that the bearing tool makes.
// The first loses both waypoints near the pointer, the second keeps all three.
TEST_F(EditingClicksTest, RightClickDeletesEveryWaypointInReachButNotOnABearingRoute) {
    for (const std::uint32_t id : {9u, TemporaryRouteId}) {
        SCOPED_TRACE(id);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        PrimaryRoute.mode = kRouteEditing;
        PrimaryRoute.id = id;
        AddWaypoint(100, 100);
        AddWaypoint(106, 100);  // also in reach: moves into slot 0 and goes too
        AddWaypoint(300, 300);
        // Has to match the waypoints added by hand, as the deletion counts it down as well: 3 - 2
        // = 1.
        EditPointCount = 3;
        MovingPointIndex = -1;
        Click(100, 100, Qt::RightButton, form->MapBox);
        if (id == TemporaryRouteId) {
            EXPECT_EQ(+PrimaryRoute.count, 3);
            continue;
        }
        EXPECT_EQ(+PrimaryRoute.count, 1);
        EXPECT_EQ(EditPointCount, 1);
        // The far waypoint has moved down to the first place, so no gap is left in the array.
        EXPECT_EQ(+PrimaryRoute.wp[0].screenX, 300);
        EXPECT_EQ(MovingPointIndex, -1);
    }
}

// ---------------------------------------------------------------------------------------
// Bearing tool.

TEST_F(EditingClicksTest, BearingRightClickMakesARouteOfTwoOrThreeWaypoints) {
    // count is the number of waypoints afterwards; 0 stands for the navigator answering No.
    struct Case {
        const char* what;
        IntPoint end;
        BoxAnswer answer;
        int count;
    };
    // The route starts at the own ship and goes to the bearing's origin. An end point somewhere
    // else adds a third waypoint; an end on the origin would only repeat the second and is left
    // out.
    const Case cases[] = {
        {"end on the origin", {200, 150}, BoxAnswer::Yes, 2},
        {"end elsewhere", {260, 210}, BoxAnswer::Yes, 3},
        {"refused", {260, 210}, BoxAnswer::No, 0},
    };
    QToolButton* bearing = ShownButton("BearingBtn");
    ASSERT_NE(bearing, nullptr);
    // Qt ignores setChecked on a button that is not checkable, and the tool would then never be
    // switched on.
    bearing->setCheckable(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        // Both flags start false, so finding them true later proves that the right click set them.
        RouteForward = false;
        RouteChanged = false;
        boxes.answer_ = c.answer;
        bearing->setChecked(true);
        // The left click fixes the origin; the right click after it asks the question that
        // c.answer replies to.
        Click(200, 150);
        ASSERT_TRUE(form->FBearingOriginSet);
        Click(c.end.x, c.end.y, Qt::RightButton, form->MapBox);
        EXPECT_EQ(+PrimaryRoute.count, c.count);
        // After No the tool stays on and the route does not become the temporary one.
        if (c.count == 0) {
            EXPECT_NE(+PrimaryRoute.id, TemporaryRouteId);
            EXPECT_TRUE(bearing->isChecked());
            continue;
        }
        EXPECT_EQ(+PrimaryRoute.id, TemporaryRouteId);
        EXPECT_TRUE(RouteForward);
        EXPECT_TRUE(RouteChanged);
        EXPECT_FALSE(bearing->isChecked());
        // The own ship's pixel from SetUp, far outside the clicks, so the first waypoint cannot be
        // mistaken for one of them.
        EXPECT_EQ(+PrimaryRoute.wp[0].screenX, OwnShipPixel.x);
        EXPECT_EQ(+PrimaryRoute.wp[1].lon, At(200, 150).lon);
        // The legs are already calculated when the click returns; the test asks for no calculation
        // itself.
        EXPECT_GT(+PrimaryRoute.wp[0].legDistance, 0.0f);
        if (c.count == 3) {
            EXPECT_EQ(+PrimaryRoute.wp[2].lat, At(c.end.x, c.end.y).lat);
            EXPECT_GT(+PrimaryRoute.wp[1].legDistance, 0.0f);
        }
        EXPECT_FALSE(form->FBearingEndFixed);
    }
}

// Three lines are kept. The new one takes the first place, the others move down by one and the
// oldest, the one of nines, drops out.
TEST_F(EditingClicksTest, MiddleClickKeepsTheBearingLineNewestFirst) {
    QToolButton* bearing = ShownButton("BearingBtn");
    ASSERT_NE(bearing, nullptr);
    bearing->setCheckable(true);
    bearing->setChecked(true);
    // A line is its origin and then its end, each as longitude and latitude, with numbers that
    // tell the lines apart.
    BearingLines[0] = BearingLine{{1, 2}, {3, 4}};
    BearingLines[1] = BearingLine{{5, 6}, {7, 8}};
    BearingLines[2] = BearingLine{{9, 9}, {9, 9}};
    Click(200, 150);
    // The end of the line is put into the frame items by hand, as this test composes no frame
    // between the clicks.
    form->Frame().items.secondPos = At(250, 180);
    Click(250, 180, Qt::MiddleButton, form->MapBox);
    EXPECT_EQ(+BearingLines[0].origin.lon, At(200, 150).lon);
    EXPECT_EQ(+BearingLines[0].end.lat, At(250, 180).lat);
    EXPECT_EQ(+BearingLines[1].origin.lon, 1);
    // 8 is the end latitude of the line that was second before the click.
    EXPECT_EQ(+BearingLines[2].end.lat, 8);
    // The kept lines are global, so they are emptied for the tests that follow.
    for (auto& line : BearingLines) line = BearingLine{};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Delete, symbols, shapes.

TEST_F(EditingClicksTest, DeleteModesAskTheStoreWithTheirCode) {
    // Each delete mode has to ask for its own object type; a wrong code would delete an object of
    // another kind.
    const struct {
        int mode;
        int code;
    } cases[] = {{kDeleteTrack, kPickDelete + kObjectTrack},
                 {kDeleteLine, kPickDelete + kObjectLine},
                 {kDeleteSymbol, kPickDelete + kObjectSymbol}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ObjectDeleteMode = c.mode;
        store->answer.hit = true;
        // Cleared in each pass, so that the redraw asked for by this click is the one seen.
        OverlayRedrawPending = false;
        Click(200, 150);
        ASSERT_FALSE(store->picks.empty());
        EXPECT_EQ(store->picks.back(), c.code);
        // The place carries the position in the store's units and the pixel as well.
        EXPECT_EQ(store->places.back().lat, StoreUnitsFromEngine(At(200, 150).lat));
        EXPECT_EQ(store->places.back().x, 200);
        EXPECT_FALSE(ObjectHit);
        EXPECT_TRUE(OverlayRedrawPending);
    }
}

TEST_F(EditingClicksTest, SymbolMoveHoldsThePickedSymbolAndStoresItAtTheNextClick) {
    QToolButton* symbol = ShownButton("SymbolBtn");
    ASSERT_NE(symbol, nullptr);
    symbol->setCheckable(true);
    // The second pass takes the symbol out of the store between the two clicks, as when it is
    // deleted meanwhile. The move then ends without writing anything, so the symbol does not come
    // back.
    for (const bool stillStored : {true, false}) {
        SCOPED_TRACE(stillStored);
        store->headers.clear();
        store->calls.clear();
        MarinerObjectHeader h{};
        h.id = 55;
        h.type = kObjectSymbol;
        // For a symbol this field holds the symbol number, not a number of points: 3 here, and 51
        // from the settings after the move.
        h.count = 3;
        h.colour = 1;
        store->headers[55] = h;
        // Colour and number differ from those of the stored symbol, which shows that a move also
        // gives it the current settings.
        SettingsRecord.SymbolColour = 4;
        SettingsRecord.SymbolNumber = 51;
        symbol->setChecked(true);
        SymbolMoveMode = true;
        MovingSymbolId = 0;
        store->answer = MarinerPick{};
        store->answer.hit = true;
        store->answer.header = h;
        Click(200, 150);
        ASSERT_EQ(MovingSymbolId, 55u);
        EXPECT_EQ(store->picks.back(), kPickObject + kObjectSymbol);
        EXPECT_TRUE(store->headers[55].startLat == h.startLat) << "only held, not moved yet";

        if (!stillStored) store->headers.clear();
        // The second click puts the symbol down and has no need of a hit.
        store->answer = MarinerPick{};
        Click(260, 190);
        EXPECT_EQ(MovingSymbolId, 0u);
        EXPECT_FALSE(ObjectHit);
        if (!stillStored) {
            EXPECT_FALSE(store->Called("RewriteHeader 55"));
            continue;
        }
        const MarinerObjectHeader moved = store->headers[55];
        EXPECT_EQ(+moved.startLat, StoreUnitsFromEngine(At(260, 190).lat));
        EXPECT_EQ(+moved.startLon, StoreUnitsFromEngine(At(260, 190).lon));
        EXPECT_EQ(+moved.colour, 4);
        EXPECT_EQ(+moved.count, 51);
        // The time was 0 in the header made above, so the move has stamped it.
        EXPECT_GT(+moved.time, 0u);
    }
}

TEST_F(EditingClicksTest, TwoClickShapeIsStoredFromTheSecondClickFiveOrMorePixelsAway) {
    form->LineBar->show();
    // Qt calls a widget visible only when its parents are shown too, so this also checks the
    // window around the bar.
    ASSERT_TRUE(form->LineBar->isVisible());
    EditingActive = true;
    // The line kind and the stored type are numbered differently: kind 2 is found in the header as
    // type 6.
    LineKind = 2;  // circle
    SettingsRecord.LineColour = 3;
    Click(200, 150);
    EXPECT_EQ(EditPointCount, 1);
    Click(203, 146);  // under 5 px both ways: the same click
    EXPECT_EQ(EditPointCount, 1);
    EXPECT_TRUE(store->headers.empty());
    // 60 pixels from the first point make 60000 engine units, about 0.005 degree of latitude or
    // 0.3 of a mile, so a stored length of about 3 is expected.
    Click(200, 210);
    // Back at 0, so that the next click begins a new shape.
    EXPECT_EQ(EditPointCount, 0);
    ASSERT_EQ(store->headers.size(), 1u);
    const MarinerObjectHeader shape = store->headers.begin()->second;
    EXPECT_TRUE(store->Called("AllocateObjectId 3"));
    EXPECT_EQ(+shape.type, 6);
    EXPECT_EQ(+shape.startLat, StoreUnitsFromEngine(At(200, 150).lat));
    EXPECT_EQ(+shape.endLat, StoreUnitsFromEngine(At(200, 210).lat));
    EXPECT_EQ(+shape.colour, 3);
    // 60 000 engine units north: 60000 * 90 / 2^30 degrees, in tenths of a mile.
    EXPECT_NEAR(shape.length, 60000.0 * 90.0 / 1073741824.0 * 600.0, 1.0);
}

TEST_F(EditingClicksTest, LineOfPositionTakesItsOriginThenItsEnd) {
    QToolButton* bearing = ShownButton("BearingBtn");
    ASSERT_NE(bearing, nullptr);
    bearing->setCheckable(true);
    // Slot 2 waits for its origin. After the first click it is 2 + 6 = 8 and waits for the end,
    // and after the second it is 0, nothing being picked.
    LopPickSlot = 2;
    Click(200, 150);
    EXPECT_EQ(LopPickSlot, 8);
    // The bearing tool is switched on by the pick itself and its button locked, so it cannot be
    // turned off between the two clicks; the second click undoes both.
    EXPECT_TRUE(bearing->isChecked());
    EXPECT_FALSE(bearing->isEnabled());
    EXPECT_TRUE(form->FBearingOriginSet);
    EXPECT_EQ(form->Frame().items.anchorPos.lon, At(200, 150).lon);
    EXPECT_TRUE(form->CrossPanel->isVisible());
    Click(260, 150);
    EXPECT_EQ(LopPickSlot, 0);
    EXPECT_FALSE(bearing->isChecked());
    EXPECT_TRUE(bearing->isEnabled());
    EXPECT_FALSE(form->CrossPanel->isVisible());
}

// ---------------------------------------------------------------------------------------
// Frame items of the editing tools.

class EditingFrameItemsTest : public EditingClicksTest {
protected:
    void SetUp() override {
        EditingClicksTest::SetUp();
        StartupComplete = true;
        // The size fixes the pixel area the tests look into; all the places they examine lie
        // within 800 by 600.
        form->Frame().Resize(QSize(800, 600));
        form->Frame().scaleDenominator = 50000.0f;
        form->Frame().items.ownPositionKnown = true;  // the pointer label needs it
    }
    // The frame composed at the pointer (x, y).
    QImage Compose(int x, int y, bool newData = true) {
        // Pixel and position of the pointer are set together and agree by At, as they would after
        // a real mouse move.
        CursorPixel = {x, y};
        form->Frame().items.cursorPos = At(x, y);
        form->Frame().ComposeChartFrame(newData);
        // A copy of its own is needed, since the next composition draws into the frame again and
        // the tests compare two frames.
        return form->Frame().FrameBitmap().copy();
    }
    // True as soon as one pixel differs. QRect's bottom and right are the last row and column
    // inside the area, hence the <= in both loops; the area must lie within both images.
    static bool Differs(const QImage& a, const QImage& b, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) return true;
        return false;
    }
};

TEST_F(EditingFrameItemsTest, ToolItemsAreDrawnOnlyWhileTheirToolIsAtWork) {
    // arm puts the tool into the state that should draw its item; where is a patch in which
    // nothing else is expected to change.
    struct Case {
        const char* what;
        std::function<void()> arm;
        QRect where;  // where the item shows
    };
    // In the first two cases the line runs from the anchor (100, 300) to the pointer at (300,
    // 300), straight through the patch. In the third the number stands just above waypoint 2 at
    // (500, 200).
    const Case cases[] = {
        {"restriction line between its clicks",
         [this] {
             RestrictionPickState = 2;
             form->Frame().items.anchorPixel = {100, 300};
         },
         QRect(150, 298, 100, 5)},
        {"rubber band of a line being drawn",
         [this] {
             LineEditState = kLineDrawing;
             EditPointCount = 1;
             form->Frame().items.anchorPixel = {100, 300};
         },
         QRect(150, 298, 100, 5)},
        {"number of a held waypoint",
         [this] {
             PrimaryRoute.mode = kRouteEditing;
             AddWaypoint(500, 100);
             AddWaypoint(500, 200);
             AddWaypoint(600, 200);
             MovingPointIndex = 2;
         },
         QRect(490, 180, 20, 20)},
    };
    // The frame without any tool, composed at the same pointer as the others, so the pointer's own
    // label cancels out in the comparison.
    const QImage idle = Compose(300, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the case before; it has to come ahead of arm, which it would otherwise undo.
        ResetChartToolState();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        c.arm();
        const QImage armed = Compose(300, 300);
        EXPECT_TRUE(Differs(idle, armed, c.where));
    }
}

TEST_F(EditingFrameItemsTest, PickedObjectLabelOnlyTestsTheStoreAndGrowsTheFrameByTheLabel) {
    ObjectSelectMode = kSelectRoute;
    store->answer.hit = true;
    store->answer.header.id = 31;
    std::strcpy(store->answer.header.name, "<b>Home");
    Compose(300, 300);
    // The label's bounds reach past the name's width right of the pointer.
    const int namedRight = RedrawBounds.right;
    // The pointer is at x 300; a redraw area that stopped close to it would leave parts of the
    // label behind on the chart.
    EXPECT_GT(namedRight, 300 + 20);
    ASSERT_FALSE(store->picks.empty());
    EXPECT_EQ(store->picks.back(), kPickSelect + kObjectRoute);
    // Marks the pick as a mere question, so that moving the pointer across a route does not select
    // it.
    EXPECT_TRUE(store->places.back().hoverOnly);
    EXPECT_FALSE(ObjectHit);
    EXPECT_EQ(+PrimaryRoute.id, 0u) << "the label loads nothing";

    // Without new data the store is not asked; with nothing hit no label is drawn.
    store->picks.clear();
    Compose(300, 300, false);
    EXPECT_TRUE(store->picks.empty());
    store->answer = MarinerPick{};
    Compose(300, 300);
    // With no label the redraw area ends left of the pointer, so the width seen before came from
    // the label.
    EXPECT_LT(RedrawBounds.right, 300);

    // The label reads the name as the store keeps it: UTF-8, or Windows-1252 in records
    // of older files; its width is that of the name read right.
    const struct {
        const char* stored;
        QString shown;
    } names[] = {{"\xC3\xA6r\xC3\xB8 rute", QStringLiteral("\u00E6r\u00F8 rute")},
                 {"\xE6r\xF8 rute", QStringLiteral("\u00E6r\u00F8 rute")},
                 {"", QStringLiteral("id.31")}};
    // The first two names are the same words in the two encodings and have to give the same width;
    // read in the wrong one, a letter would become two or be lost. The empty name falls back to
    // the object's id.
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown.toStdString());
        store->answer.hit = true;
        store->answer.header.id = 31;
        platform::CopyToSlot(store->answer.header.name, sizeof store->answer.header.name, n.stored);
        Compose(300, 300);
        // The right edge is the pointer's x plus the label's width, less 4 and plus 10: a label 60
        // pixels wide ends at 366.
        EXPECT_EQ(RedrawBounds.right, 300 + OverlayPainter::LabelRect(0, n.shown, 0).width() - 4 + 10);
    }
    ObjectSelectMode = kSelectNone;
}

TEST_F(EditingFrameItemsTest, TypedBearingPutsThePointerOnItsLineThroughTheFirstPoint) {
    form->LineBar->show();
    EditingActive = true;
    LineKind = 4;  // bearing line
    // A reference, not a copy: the composition reads and changes these same items.
    FrameItemState& items = form->Frame().items;
    // The pointer keeps its distance of 100 pixels from the first point and swings round it until
    // the line from the pointer to that point has the typed bearing. For 90 that is 100 pixels to
    // the west, (100, 150); for 180 it is 100 to the north, (200, 50), as y grows downwards.
    const struct {
        const char* typed;
        IntPoint expected;  // the pointer at (300, 150), the first point at (200, 150)
    } cases[] = {
        {"90", {100, 150}},   // the line to the first point runs east: the pointer west of it
        {"180", {200, 50}},   // ... runs south: the pointer north of it
        {"0", {300, 150}},    // nothing typed: the pointer stays
        {"400", {300, 150}},  // above 360: emptied, the pointer stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Anchor and typed text are set anew for each case; Compose puts the pointer back to (300,
        // 150).
        items.anchorPos = At(200, 150);
        items.anchorPixel = {200, 150};
        items.crossText = c.typed;
        Compose(300, 150);
        EXPECT_NEAR(CursorPixel.x, c.expected.x, 1);
        EXPECT_NEAR(CursorPixel.y, c.expected.y, 1);
        // The position may lie between pixels, so the tolerance is one and a half pixels, 1500
        // units.
        EXPECT_NEAR(items.cursorPos.lon, At(c.expected.x, c.expected.y).lon, 1500);
    }
    // Holds for the last case, 400, whose text had to be thrown away.
    EXPECT_TRUE(items.crossText.empty());
}

namespace {

TEST_F(EditingFrameItemsTest, InvalidTurnShowsItsPanelOnlyWhileTheRouteIsEdited) {
    PrimaryRoute.mode = kRouteEditing;
    PrimaryRoute.defaultTurnRadius = 30000;  // 300 NM: no turn fits between these legs
    AddWaypoint(400, 100);
    AddWaypoint(400, 200);
    // The three waypoints make a right angle at the second, which is the one held; its first leg
    // is 100 pixels or about half a mile long.
    AddWaypoint(500, 200);
    MovingPointIndex = 2;
    Compose(300, 300);
    ASSERT_NE(form->WpErrPanel, nullptr);
    EXPECT_TRUE(form->WpErrPanel->isVisible());

    // The route still has its impossible turn; the change of mode and the released point are what
    // hide the panel.
    PrimaryRoute.mode = kRouteReady;
    MovingPointIndex = 0;
    Compose(300, 300);
    EXPECT_FALSE(form->WpErrPanel->isVisible());
}

// A held point of a stored line being edited: the line is drawn through it, following
// the pointer, until the click that stores it.
TEST_F(EditingFrameItemsTest, TheEditedLineFollowsItsHeldPointUntilItIsStored) {
    constexpr std::uint32_t kLine = 5;
    MarinerObjectHeader header{};
    header.type = kObjectLine;
    header.id = kLine;
    header.count = 3;
    store->headers[kLine] = header;
    // All three corners lie on the row y 100, so any line pixel found further down comes from the
    // moved point.
    const IntPoint corners[3] = {{100, 100}, {300, 100}, {500, 100}};
    for (std::uint16_t n = 1; n <= 3; ++n) {
        MarinerObjectPoint p{};
        p.id = kLine;
        p.number = n;
        const geodesy::UnitPoint at = At(corners[n - 1].x, corners[n - 1].y);
        p.lat = StoreUnitsFromEngine(at.lat);
        p.lon = StoreUnitsFromEngine(at.lon);
        store->points[{kLine, n}] = p;
    }
    SettingsRecord.LineColour = 3;
    // The line is recognised by its colour, taken from the same palette as the drawing.
    const QRgb colour = OverlayColour(3).rgb();
    // Searches two pixels up and down from the given place, as a slanting line need not pass
    // through exactly that pixel. The mask leaves the alpha byte out of the comparison.
    auto lineAt = [&](const QImage& frame, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            if ((frame.pixel(x, y + dy) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return true;
        return false;
    };
    EditingActive = true;
    LineEditState = kLineEditing;
    EditedLineId = kLine;
    MovingPointIndex = -1;
    store->answer.hit = true;
    store->answer.legHit = false;
    // Index 1 is the middle point, which is then held as number 2.
    store->answer.pointIndex = 1;
    Click(300, 100);
    ASSERT_EQ(MovingPointIndex, 2) << "the middle point is held";

    // The pointer takes the point south: the line runs through it, not along its old way.
    form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, 300, 250);
    // Composed without new data: the line has to follow the pointer even when nothing else has
    // changed.
    QImage frame = Compose(300, 250, false);
    // Halfway from (100, 100) to (300, 250) is (200, 175); on the other leg, down from (500, 100),
    // it is (400, 175).
    EXPECT_TRUE(lineAt(frame, 200, 175)) << "first leg to the held point";
    EXPECT_TRUE(lineAt(frame, 400, 175)) << "second leg from the held point";
    EXPECT_FALSE(lineAt(frame, 200, 100)) << "the old leg";
    // Point 1 is the neighbour before the held point 2.
    EXPECT_EQ(form->Frame().items.anchorPixel, (IntPoint{100, 100})) << "the rubber band starts at the point before";

    // The click stores the point there; the frame no longer draws the line.
    Click(300, 250);
    EXPECT_EQ(MovingPointIndex, -1);
    MarinerObjectPoint stored{};
    // Read back from the store, as the new place must be kept there and not just on the screen.
    ASSERT_TRUE(store->ReadPoint(kLine, 2, stored));
    EXPECT_EQ(+stored.lat, StoreUnitsFromEngine(At(300, 250).lat));
    frame = Compose(300, 250, false);
    EXPECT_FALSE(lineAt(frame, 200, 175));
}

}  // namespace
