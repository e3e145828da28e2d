// The route commands of the main window, driven through the route bar's controls by
// object name with a store in memory and recorded route operations.
#include <gtest/gtest.h>

#include <cstring>

#include <QMouseEvent>
#include <QToolButton>

#include "AppTestSupport.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

namespace {

// Route operations that count what the commands asked for; the rest as in the program.
class RecordingRouteOperations : public IRouteOperations {
public:
    // Keeps a reference, not a copy, so the vector must outlive the object. The fixture's
    // `operations` member does, and TearDown uninstalls the recorder before the fixture goes.
    explicit RecordingRouteOperations(std::vector<std::string>& calls) : calls_(calls) {}
    void ActivateRoute() override { calls_.push_back("ActivateRoute"); }
    void ShowObjectInfo(const MarinerObjectHeader&) override { calls_.push_back("ShowObjectInfo"); }

private:
    std::vector<std::string>& calls_;
};

// Fills every slot and the header with values derived from `seed`.
void FillRoute(R_typ& route, int seed) {
    // Fills all slots, not just the first `count`, so that a whole-buffer copy can be checked to
    // the last one. With seed 2, slot 3 gets lon 200003, lat -200003 and the text "wp 2/3".
    for (int i = 0; i < RouteSlotCount; ++i) {
        route.wp[i].Clear();
        route.wp[i].lon = seed * 100000 + i;
        route.wp[i].lat = -(seed * 100000 + i);
        route.wp[i].speed = static_cast<std::uint16_t>(seed + i);
        route.wp[i].text.Assign("wp " + std::to_string(seed) + "/" + std::to_string(i));
    }
    route.id = static_cast<std::uint32_t>(seed);
    std::snprintf(route.name, sizeof route.name, "route %d", seed);
    std::snprintf(route.secondName, sizeof route.secondName, "second %d", seed);
    route.loadPending = 0;
    route.checkPending = static_cast<std::uint8_t>(seed);
    route.secondNameShown = static_cast<std::uint8_t>(seed % 2);
    route.startPointInserted = 0;
    // The count is derived from the seed as well, so tests can predict it: seed 4 gives 14
    // waypoints, which the edit test expects in EditPointCount.
    route.count = 10 + seed;
    route.mode = kRouteReady;
    route.checkTimer = seed * 3;
    route.defaultSpeed = static_cast<std::int16_t>(100 + seed);
    route.defaultLane = static_cast<std::int16_t>(10 + seed);
    route.defaultTurnRadius = static_cast<std::int16_t>(20 + seed);
    route.extraCount = static_cast<std::int16_t>(seed);
    route.scaleStep = static_cast<std::int16_t>(seed % 19);
}

// True when `route` holds what FillRoute(seed) wrote.
bool HoldsRoute(const R_typ& route, int seed) {
    // Looks at the position and text of every slot whatever `count` says. The slots' speed and the
    // route's mode, flags such as loadPending, and scaleStep are not compared, so a true result
    // says nothing about them.
    for (int i = 0; i < RouteSlotCount; ++i) {
        if (route.wp[i].lon != seed * 100000 + i || route.wp[i].lat != -(seed * 100000 + i)) return false;
        if (route.wp[i].text.Str() != "wp " + std::to_string(seed) + "/" + std::to_string(i)) return false;
    }
    return route.id == static_cast<std::uint32_t>(seed) && std::string(route.name) == "route " + std::to_string(seed) &&
           std::string(route.secondName) == "second " + std::to_string(seed) && route.count == 10 + seed &&
           route.checkTimer == seed * 3 && route.defaultSpeed == 100 + seed && route.defaultLane == 10 + seed &&
           route.defaultTurnRadius == 20 + seed && route.extraCount == seed && route.checkPending == seed;
}

// Assigns a value-initialised route over the whole buffer. The empty one is static, so this large
// object is built once and not on each call.
void ClearRoute(R_typ& route) {
    static const R_typ empty{};
    route = empty;
}

// Gives each test a fresh main window over global state that is shared by the whole program. SetUp
// resets the globals, installs the fake store and the recorder and only then builds the window;
// TearDown takes the windows down first and then uninstalls the fakes, so no window outlives what
// it works on.
class RouteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetMainLoopState();
        ResetChartToolState();
        SettingsRecord = SettingsRecordData{};
        // The texts a language file gives the route questions and the ETA button.
        LanguageTexts[28] = "Delete the selected route?";
        // This is the text AskRouteQuestion(13, ...) puts up, as the last test checks; the
        // question number is not the index in this table.
        LanguageTexts[33] = "Copy the route into the store?";
        LanguageTexts[37] = "The monitored route will be dropped. Continue?";
        LanguageTexts[40] = "planned spd.";
        LanguageTexts[41] = "current spd.";
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        // CurrentRoute is a global pointer to one of the two buffers. It is set here and again in
        // TearDown, because a test that switches to route 2 would otherwise leave it there for the
        // next one.
        CurrentRoute = &PrimaryRoute;
        store = InstallFakeMarinerStore();
        SetRouteOperations(std::make_unique<RecordingRouteOperations>(operations));
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        FormsReady = true;
        form->show();
    }
    void TearDown() override {
        // The other windows were created with the form as argument, so they go before it, in the
        // reverse of SetUp's order.
        DestroyAppWindows();
        form.reset();
        SetMarinerStore(nullptr);
        SetRouteOperations(nullptr);
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        ResetChartToolState();
        ResetAppGlobals();
    }

    // Presses a button as the program's own signal would. Qt ignores click() on a disabled button,
    // so such a press passes silently and shows only in the checks that follow. A failed ASSERT
    // here leaves this helper only; the test itself goes on.
    void Click(const char* name) {
        QToolButton* b = form->BarButton(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Counts exact matches since the start of the test; the list is not emptied between the steps
    // of one test.
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(operations.begin(), operations.end(), call));
    }

    TempProgramFolder folder;
    FakeMarinerStore* store = nullptr;
    // Declared before `form`, so it is destroyed after it; the installed recorder writes into this
    // vector.
    std::vector<std::string> operations;
    std::unique_ptr<TForm1> form;
};

TEST_F(RouteCommandsTest, OpeningTheRouteBarFinishesSymbolAndLineWork) {
    form->SymbBar->show();
    form->LineBar->show();
    form->SyChange();
    Click("btnSyDraw");
    // These two must hold before the route bar opens, otherwise the checks for false further down
    // would pass without the command having done anything.
    ASSERT_TRUE(EditingActive);
    ASSERT_TRUE(SymbolDrawMode);
    PrimaryRoute.id = 12;  // stored, not monitored: activation is asked for
    Click("RouteBtn");
    EXPECT_TRUE(form->RouteBar->isVisible());
    EXPECT_FALSE(form->SymbBar->isVisible());
    EXPECT_FALSE(form->SymbSelection->isVisible());
    EXPECT_FALSE(form->LineBar->isVisible());
    EXPECT_FALSE(EditingActive);
    EXPECT_FALSE(SymbolDrawMode);
    EXPECT_TRUE(form->ToolButton(QStringLiteral("RouteBtn"))->isChecked());
    EXPECT_EQ(RouteBarIdleCountdown, 60);
    EXPECT_TRUE(RouteActivationPending);
}

TEST_F(RouteCommandsTest, ClosingWithRoute2StoredDropsItAndKeepsTheBar) {
    Click("RouteBtn");
    ASSERT_TRUE(form->RouteBar->isVisible());
    Click("btnR2");
    EXPECT_EQ(CurrentRoute, &SecondaryRoute);
    SecondaryRoute.id = 5;
    SecondaryRoute.mode = kRouteReady;
    // Set so that the drop is seen to cancel a pending load too, and not just to clear the id and
    // the mode.
    SecondaryRoute.loadPending = 1;
    Click("RouteBtn");
    // The unary plus hands the macro a promoted value and not a reference to the member; a
    // one-byte member would otherwise be printed as a character.
    EXPECT_EQ(+SecondaryRoute.id, 0u);
    EXPECT_EQ(+SecondaryRoute.mode, kRouteEmpty);
    EXPECT_EQ(SecondaryRoute.loadPending, 0);
    EXPECT_EQ(CurrentRoute, &PrimaryRoute);
    EXPECT_TRUE(form->RouteBar->isVisible());
    // A click toggles a checkable button by itself, so a command that leaves the bar open has to
    // see that the button ends up checked.
    EXPECT_TRUE(form->ToolButton(QStringLiteral("RouteBtn"))->isChecked());
    // The second press closes it.
    Click("RouteBtn");
    EXPECT_FALSE(form->RouteBar->isVisible());
    EXPECT_FALSE(form->ToolButton(QStringLiteral("RouteBtn"))->isChecked());
}

TEST_F(RouteCommandsTest, ClosingWithAMonitoredRouteAsksBeforeDroppingIt) {
    struct Case {
        const char* name;
        BoxAnswer answer;
        bool barOpen;
    };
    for (const Case& c : {Case{"No keeps route and bar", BoxAnswer::No, true},
                          Case{"Yes drops the route and closes", BoxAnswer::Yes, false}}) {
        SCOPED_TRACE(c.name);
        BoxRecorder boxes(c.answer);
        PrimaryRoute.id = 12;
        PrimaryRoute.mode = kRouteReady;
        // The "No" case leaves the bar open. Hidden here, it makes the next press an opening one
        // in both cases and the press after that the closing one.
        form->RouteBar->hide();
        Click("RouteBtn");
        // The visible waypoint panel is what makes the route count as monitored, so it is shown
        // between the opening and the closing press.
        form->WpPanel->show();
        Click("RouteBtn");
        // The recorder covers both presses, so a single box means that opening asked nothing and
        // closing asked once.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "The monitored route will be dropped. Continue?");
        EXPECT_EQ(form->RouteBar->isVisible(), c.barOpen);
        EXPECT_EQ(form->WpPanel->isVisible(), c.barOpen);
        EXPECT_EQ(+PrimaryRoute.id, c.barOpen ? 12u : 0u);
        EXPECT_EQ(form->ToolButton(QStringLiteral("RouteBtn"))->isChecked(), c.barOpen);
    }
}

TEST_F(RouteCommandsTest, SwapExchangesWholeBuffersOnlyAfterYes) {
    FillRoute(PrimaryRoute, 1);
    FillRoute(SecondaryRoute, 2);
    // The panel decides whether the swap asks: it is visible for the first two presses and hidden
    // by the accepted swap, so the third press asks nothing.
    form->WpPanel->show();  // route 1 is monitored
    {
        BoxRecorder boxes(BoxAnswer::No);
        Click("btnRx");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Route");
        EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Question);
    }
    EXPECT_TRUE(HoldsRoute(PrimaryRoute, 1));
    EXPECT_TRUE(HoldsRoute(SecondaryRoute, 2));
    EXPECT_EQ(Count("ActivateRoute"), 0);
    EXPECT_TRUE(form->WpPanel->isVisible());
    {
        BoxRecorder boxes(BoxAnswer::Yes);
        Click("btnRx");
    }
    EXPECT_TRUE(HoldsRoute(PrimaryRoute, 2));
    EXPECT_TRUE(HoldsRoute(SecondaryRoute, 1));
    EXPECT_EQ(Count("ActivateRoute"), 1);
    EXPECT_FALSE(form->WpPanel->isVisible());
    EXPECT_EQ(RouteBarIdleCountdown, 60);
    // Not monitored: no question.
    BoxRecorder boxes(BoxAnswer::No);
    // The recorder would answer "No" if it were asked, so the buffers changing back here shows
    // that the swap did not depend on an answer.
    Click("btnRx");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(HoldsRoute(PrimaryRoute, 1));
}

TEST_F(RouteCommandsTest, EditDropsTheInsertedStartPoint) {
    struct Case {
        const char* name;
        int count;
    };
    // 551: every slot holds a waypoint; the move must not read past the last slot.
    for (const Case& c : {Case{"three waypoints", 3}, Case{"every slot", RouteSlotCount}}) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, because the edit of the case before has shifted the slots.
        FillRoute(PrimaryRoute, 1);
        PrimaryRoute.id = TemporaryRouteId;  // not in the store: nothing is reloaded
        PrimaryRoute.count = c.count;
        // Marks slot 0 as the inserted start point. The edit has to remove it by moving the later
        // slots down by one.
        PrimaryRoute.startPointInserted = 1;
        Click("btnChangeRt");
        EXPECT_EQ(PrimaryRoute.startPointInserted, 0);
        EXPECT_EQ(+PrimaryRoute.count, c.count - 1);
        EXPECT_EQ(+PrimaryRoute.wp[0].lon, 100001);
        // The last waypoint kept is the old last one, one slot lower. With three waypoints slot 1
        // now holds 100002, which was in slot 2; with all 551 slots in use, slot 549 holds 100550.
        EXPECT_EQ(+PrimaryRoute.wp[c.count - 2].lon, 100000 + c.count - 1);
        EXPECT_EQ(PrimaryRoute.wp[c.count - 2].text.Str(), "wp 1/" + std::to_string(c.count - 1));
        EXPECT_EQ(+PrimaryRoute.mode, kRouteEditing);
        EXPECT_EQ(EditPointCount, c.count - 1);
        EXPECT_TRUE(EditingActive);
        EXPECT_TRUE(store->calls.empty());
    }
    // A stored route is reloaded from the store.
    FillRoute(PrimaryRoute, 4);
    Click("btnChangeRt");
    EXPECT_TRUE(store->Called("DrawObject 502 4"));
    // The buffer is emptied for the reload while EditPointCount keeps the old number of points, 10
    // + 4 = 14, so the count is not lost while the load is pending.
    EXPECT_EQ(+PrimaryRoute.count, 0);
    EXPECT_EQ(PrimaryRoute.loadPending, 1);
    EXPECT_EQ(EditPointCount, 14);
}

TEST_F(RouteCommandsTest, OkAfterDrawingKeepsARouteOfTwoPointsOrMore) {
    struct Case {
        const char* name;
        int storedPoints;
        bool kept;
    };
    for (const Case& c : {Case{"one point deletes the route", 1, false}, Case{"three points keep it", 3, true}}) {
        SCOPED_TRACE(c.name);
        // The store's call list grows over the whole test, so it is emptied here; a delete
        // recorded in the first case would otherwise be found in the second.
        store->calls.clear();
        Click("btnDrawRt");
        ASSERT_EQ(+PrimaryRoute.mode, kRouteDrawing);
        ASSERT_TRUE(EditingActive);
        // The chart input stores the waypoints as they are placed.
        PrimaryRoute.id = 30;
        for (int i = 0; i < c.storedPoints; ++i) {
            PrimaryRoute.wp[i].checkBits = static_cast<std::uint8_t>(i + 1);
            MarinerObjectPoint p{};
            p.id = 30;
            p.number = static_cast<std::uint16_t>(i + 1);
            // The store's point numbers start at 1 and the buffer's slots at 0, so slot 0 goes
            // with the key {30, 1}. The point itself is left zeroed, so any check bits found in it
            // later were written by OK.
            store->points[{30, +p.number}] = p;
        }
        PrimaryRoute.count = c.storedPoints;
        EditPointCount = c.storedPoints;
        Click("btnRtOk");
        EXPECT_EQ(store->Called("DeleteObject 2 30"), !c.kept);
        EXPECT_EQ(+PrimaryRoute.id, c.kept ? 30u : 0u);
        EXPECT_EQ(+PrimaryRoute.mode, c.kept ? kRouteReady : kRouteEmpty);
        EXPECT_EQ(store->Called("DrawObject 502 30"), c.kept);
        EXPECT_EQ(RouteActivationPending, c.kept);
        EXPECT_EQ(form->RouteTableRefreshDelay, c.kept ? 1 : 0);
        if (c.kept) {
            // The stored points carry the waypoints' check bits.
            for (int n = 1; n <= c.storedPoints; ++n) {
                // The pair is built with the exact integer types so that it matches the map's key.
                // operator[] would insert a zeroed point for a missing key, and the check for `n`
                // would then fail.
                const auto key = std::make_pair(std::uint32_t{30}, static_cast<std::uint16_t>(n));
                EXPECT_EQ(+store->points[key].values[4], n);
            }
        }
        EXPECT_FALSE(EditingActive);
        EXPECT_EQ(EditPointCount, 0);
        store->points.clear();
        // OK sets this flag and the refresh delay only for a route that is kept, and the checks
        // compare both in either case. Cleared here, they let the cases run in any order.
        RouteActivationPending = false;
        form->RouteTableRefreshDelay = 0;
    }
}

TEST_F(RouteCommandsTest, EditOfARouteOutsideTheStoreFinishesWithoutIt) {
    FillRoute(PrimaryRoute, 1);
    // With this id, both starting the edit and finishing it with OK must leave the store's call
    // list empty.
    PrimaryRoute.id = TemporaryRouteId;
    Click("btnChangeRt");
    Click("btnRtOk");
    EXPECT_TRUE(store->calls.empty());
    EXPECT_EQ(+PrimaryRoute.mode, kRouteReady);
    EXPECT_EQ(+PrimaryRoute.id, TemporaryRouteId);
    EXPECT_TRUE(RouteActivationPending);

    // A stored route: its header takes the count, and "in step" becomes "changed".
    MarinerObjectHeader header{};
    header.type = kObjectRoute;
    header.id = 8;
    // Starts as "in step" and with a length other than 0, so that both changes made by OK can be
    // seen.
    header.colour = kRouteColourInStep;
    header.length = 55;
    store->headers[8] = header;
    FillRoute(PrimaryRoute, 8);
    Click("btnChangeRt");
    // Starting the edit of a stored route sets its count to 0 until the load is done. The count is
    // put in by hand here, and OK must write this 6 into the header, not the 18 that FillRoute
    // gave.
    PrimaryRoute.count = 6;
    Click("btnRtOk");
    EXPECT_EQ(+store->headers[8].count, 6);
    EXPECT_EQ(+store->headers[8].length, 0);
    EXPECT_EQ(+store->headers[8].colour, kRouteColourChanged);
    // The edited route is checked against the chart.
    EXPECT_EQ(+PrimaryRoute.checkTimer, 60);
}

TEST_F(RouteCommandsTest, CopyRetriesAnExistingKeyABoundedNumberOfTimes) {
    FillRoute(PrimaryRoute, 3);
    PrimaryRoute.count = 4;
    {
        BoxRecorder boxes(BoxAnswer::Yes);
        // Three refusals followed by success stay within the retry limit, so the only box is the
        // question and no warning follows.
        store->refuseAdds = 3;
        Click("btnCopyRt");
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    ASSERT_EQ(store->headers.size(), 1u);
    const MarinerObjectHeader& h = store->headers.begin()->second;
    EXPECT_EQ(+h.type, kObjectRoute);
    EXPECT_EQ(+h.startLon, 3);  // moved one unit per refused add
    EXPECT_EQ(+h.colour, kRouteColourOrdinary);
    // The buffer takes over the id of the stored copy, so later commands work on the copy and not
    // on route 3.
    EXPECT_EQ(+PrimaryRoute.id, +h.id);
    const auto points = store->PointsOf(h.id);
    ASSERT_EQ(points.size(), 4u);
    // The first point also carries the route's defaults, here 23 for the turn radius and 103 for
    // the speed, while each point has its own speed in values[5], such as 5 for slot 2.
    EXPECT_EQ(+points[0].values[3], +PrimaryRoute.defaultTurnRadius);
    EXPECT_EQ(+points[0].values[8], +PrimaryRoute.defaultSpeed);
    EXPECT_EQ(+points[2].values[5], +PrimaryRoute.wp[2].speed);
    EXPECT_EQ(Count("ShowObjectInfo"), 1);

    // A store that always answers "key exists" is given up with a warning.
    store->headers.clear();
    store->points.clear();
    // Far more refusals than any sensible limit, so the command can only end by giving up on its
    // own.
    store->refuseAdds = 1000000;
    const std::uint32_t before = PrimaryRoute.id;
    BoxRecorder boxes(BoxAnswer::Yes);
    Click("btnCopyRt");
    EXPECT_TRUE(store->headers.empty());
    // A copy that was given up must leave no points behind without a header, and the buffer must
    // keep the id it had before.
    EXPECT_TRUE(store->points.empty());
    EXPECT_EQ(+PrimaryRoute.id, before);
    // The first box is the question and the second the warning.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Warning);
    EXPECT_FALSE(form->BarButton(QStringLiteral("btnCopyRt"))->isChecked());
}

TEST_F(RouteCommandsTest, DeleteAsksWithTheRouteNameAsCaption) {
    // The order matters: the store's call list is not emptied in between, so a delete recorded for
    // "Yes" would spoil the check for "No". Ending with "Yes" also leaves the id at 0, which the
    // part after the loop needs.
    for (BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        FillRoute(PrimaryRoute, 6);
        BoxRecorder boxes(answer);
        Click("btnDelRt");
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "route 6");
        EXPECT_EQ(store->Called("DeleteObject 2 6"), answer == BoxAnswer::Yes);
        EXPECT_EQ(+PrimaryRoute.id, answer == BoxAnswer::Yes ? 0u : 6u);
        EXPECT_FALSE(EditingActive);
    }
    // Without a route the store's list opens to pick the route to delete.
    BoxRecorder boxes(BoxAnswer::Yes);
    Click("btnDelRt");
    EXPECT_EQ(ObjectDeleteMode, kDeleteRoutePending);
    EXPECT_EQ(ObjectSelectMode, kSelectRoute);
    EXPECT_TRUE(DbObj->isVisible());
    EXPECT_FALSE(DbObj->property("retourEnabled").toBool());
    // OK closes the list without a choice.
    Click("btnRtOk");
    EXPECT_EQ(ObjectSelectMode, kSelectNone);
    EXPECT_FALSE(DbObj->isVisible());
}

TEST_F(RouteCommandsTest, EtaButtonCyclesStopWaypointRouteEndSelectedWaypoint) {
    PrimaryRoute.count = 10;
    PrimaryRoute.wp[5].stopTime = 30;
    ActiveWaypoint = 2;
    SelectedWaypoint = 7;
    // The active waypoint is 2, so the stop at 5 lies ahead; then come the last waypoint, 10 - 1 =
    // 9, and the selected one, 7. The second round shows that the cycle starts again with the
    // stop.
    const int expected[] = {5, 9, 7, 5, 9, 7};
    for (int want : expected) {
        Click("btnWpEta");
        EXPECT_EQ(EtaTargetWaypoint, want);
    }
}

TEST_F(RouteCommandsTest, SpeedButtonAndPanelSwitch) {
    QToolButton* speed = form->BarButton(QStringLiteral("btnWpSpd"));
    EXPECT_EQ(speed->text(), "planned spd.");
    speed->click();
    EXPECT_EQ(+SettingsRecord.wp_eta_curr, 1);
    EXPECT_EQ(speed->text(), "current spd.");
    speed->click();
    EXPECT_EQ(speed->text(), "planned spd.");

    // In Qt a child counts as visible only while its parents are, so the panel is shown before its
    // two halves are checked.
    form->WpPanel->show();
    auto* full = form->WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCts"));
    auto* compact = form->WpPanel->findChild<QWidget*>(QStringLiteral("pnWpCtsX"));
    ASSERT_NE(full, nullptr);
    ASSERT_NE(compact, nullptr);
    for (bool compactShown : {true, false}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers the press before it returns, so the result can be checked at once.
        // The press goes to the half that is showing now: the full one brings up the compact one,
        // and the compact one switches back.
        QCoreApplication::sendEvent(compactShown ? full : compact, &press);
        EXPECT_EQ(compact->isVisible(), compactShown);
        EXPECT_EQ(full->isVisible(), !compactShown);
    }
}

TEST_F(RouteCommandsTest, IdleRouteBarClosesItself) {
    Click("RouteBtn");
    ASSERT_TRUE(form->RouteBar->isVisible());
    // An armed tool keeps the bar open.
    EditingActive = true;
    // Low but not yet run out, so one call tells the two outcomes apart: 60 when the armed tool
    // restarts the countdown, 1 if it merely went on.
    RouteBarIdleCountdown = 2;
    form->DrawingBarsSupervision();
    EXPECT_EQ(RouteBarIdleCountdown, 60);
    EXPECT_FALSE(form->BarButton(QStringLiteral("btnPickRt"))->isEnabled());
    EditingActive = false;
    int seconds = 0;
    // Each pass stands for one second of supervision. The limit of 100 ends the loop should the
    // bar never close, and the check for exactly 60 then fails.
    while (form->RouteBar->isVisible() && seconds < 100) {
        form->DrawingBarsSupervision();
        ++seconds;
    }
    EXPECT_EQ(seconds, 60);
    EXPECT_FALSE(form->RouteBar->isVisible());
    EXPECT_FALSE(form->ToolButton(QStringLiteral("RouteBtn"))->isChecked());
}

TEST_F(RouteCommandsTest, QuestionBoxesSkipThePointerMoveOffscreen) {
    // Offscreen has no pointer to move: the move is skipped and the question still asked.
    EXPECT_FALSE(form->MovePointer(10, 10));
    BoxRecorder boxes(BoxAnswer::Yes);
    // Returns true for the recorder's "Yes", although the pointer could not be moved to the box
    // beforehand.
    EXPECT_TRUE(form->AskRouteQuestion(13, "Route"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Copy the route into the store?");
}

}  // namespace
