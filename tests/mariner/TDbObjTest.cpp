// The object selection window on a real store: its list lines, OK with nothing chosen
// giving the route back, Retour loading a route reversed, an unnamed object chosen by
// its id, tracks highlighted and the important line chosen, and the keys.
#include "mariner/TDbObj.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>

#include <cstring>
#include <string>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/GlobalTables.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Replaces the whole global record instead of single fields, so a name, count or pending flag left
// by one test cannot reach the next. SetUp and TearDown call it, and the Retour test calls it
// again before each of its cases.
void EmptyRoute() {
    static const R_typ empty{};
    PrimaryRoute = empty;
}

// sendEvent delivers the event at once and does not take ownership, so the event can live on the
// stack and the widget has finished handling the key when this returns.
void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class TDbObjTest : public MarinerStoreFixture {
protected:
    // The base fixture is set up before the window is given its store. The globals come next,
    // because the window reads and writes them as soon as a test opens it.
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        MarinerStoreFixture::SetUp();
        ResetChartToolState();
        EmptyRoute();
        CurrentRoute = &PrimaryRoute;
        // Starts false so that the first close in the OK test has to raise it.
        OverlayRedrawPending = false;
        window.store = &store;
        // The two callbacks only count, which lets a test tell "called once per close" from "not
        // called at all".
        window.recalculateRoute = [this] { ++recalculated; };
        window.releaseRouteButtons = [this] { ++released; };
    }
    // The window is hidden first, while the store it points to and the globals its hiding changes
    // are still in place.
    void TearDown() override {
        window.hide();
        ResetChartToolState();
        EmptyRoute();
        MarinerStoreFixture::TearDown();
    }

    // The id doubles as the start latitude, so objects with different ids never share a start
    // position. Length is in tenths of a nautical mile: 123 is listed as 12.3 NM. A failed ASSERT
    // leaves only this helper, not the calling test.
    void Store(std::uint16_t type, std::uint32_t id, const char* name, std::uint16_t length, std::uint16_t colour = 2) {
        MarinerObjectHeader h = Header(type, id, static_cast<std::int32_t>(id), 100);
        std::strncpy(h.name, name, sizeof h.name - 1);
        h.length = length;
        h.colour = colour;
        ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    }
    // Opens the window for a kind as its openers do.
    void Open(int kind) {
        // Both globals are set before show(), and the tests read the list as soon as show()
        // returns. The kinds used here are 1 for tracks, 2 for routes and 3 for lines.
        StoreSelectKind = kind;
        ObjectSelectMode = kind;
        window.show();
    }
    // Matches the start of the line only, since length and id follow the name. Returns -1 when no
    // line fits; passed on to setCurrentIndex, that would mean nothing chosen.
    int Row(const QString& startsWith) const {
        for (int i = 0; i < window.lbListObj->count(); ++i)
            if (window.lbListObj->itemText(i).startsWith(startsWith)) return i;
        return -1;
    }

    // The application first: the window below is a widget.
    const bool applicationReady = testsupport::EnsureWidgetApplication();
    // Members are initialised in the order they are declared, so this must stay below
    // applicationReady: Qt aborts when a widget is built before the application.
    TDbObj window;
    int recalculated = 0;
    int released = 0;
};

// Checks the text of the lines character by character, since the id is later read back out of it.
TEST_F(TDbObjTest, ListLinesAreNamedOrNumberedSortedAndCompleteTheKind) {
    Store(kObjectRoute, 5, "Harbour run", 123);
    Store(kObjectRoute, 20001, "", 7);
    Store(kObjectRoute, 7, "Atlantic", 7000, 30);  // whole NM
    Store(kObjectTrack, 1001, "Not a route", 10);
    Open(2);
    // The kind is raised by 100 once the list is filled, so 2 becomes 102; hiding the window sets
    // it to 0.
    EXPECT_EQ(StoreSelectKind, 102) << "the list is complete";
    ASSERT_EQ(window.lbListObj->count(), 3);
    // The unnamed route comes first because "#" sorts before letters. Its id is right-aligned in
    // nine places, four blanks before 20001, and its length of 7 reads 0.7 NM.
    EXPECT_EQ(window.lbListObj->itemText(0), QStringLiteral("#    20001                        0.7 NM"));
    // Colour 30 marks a length in whole miles: 7000 is shown as 7000.0 NM, where an ordinary route
    // would show 700.0.
    EXPECT_EQ(window.lbListObj->itemText(1), QStringLiteral("Atlantic                       7000.0 NM #      7"));
    EXPECT_EQ(window.lbListObj->itemText(2), QStringLiteral("Harbour run                      12.3 NM #      5"));
    EXPECT_EQ(window.lbListObj->currentIndex(), -1) << "nothing is chosen until the navigator chooses";
    EXPECT_TRUE(window.Retour->isEnabled());
    window.hide();
    EXPECT_EQ(StoreSelectKind, 0);
}

// RestoreRouteId decides the outcome: 77 gives the route its id and the ready mode back, while 0
// leaves it empty. Either way the pending load, the editing and the selection mode end.
TEST_F(TDbObjTest, OkWithNothingChosenGivesTheRouteBack) {
    struct Case {
        const char* name;
        std::uint32_t before;
        std::int32_t mode;
    };
    const Case cases[] = {{"a route was loaded", 77, kRouteReady}, {"no route before", 0, kRouteEmpty}};
    for (const Case& c : cases) {
        RestoreRouteId = c.before;
        // The state while a route is being chosen: the old id is gone, a load is pending and
        // editing is on. OK has to undo each of these.
        PrimaryRoute.id = 0;
        PrimaryRoute.mode = kRouteEmpty;
        PrimaryRoute.loadPending = 1;
        EditingActive = true;
        Open(2);
        // Nothing was stored in this test, so OK cannot find a choice.
        ASSERT_EQ(window.lbListObj->count(), 0) << c.name;
        window.OK->click();
        // The unary plus passes a plain value, so the macro does not bind a reference to the
        // record's own field.
        EXPECT_EQ(+PrimaryRoute.id, c.before) << c.name;
        EXPECT_EQ(+PrimaryRoute.mode, c.mode) << c.name;
        EXPECT_EQ(+PrimaryRoute.loadPending, 0) << c.name;
        EXPECT_FALSE(EditingActive) << c.name;
        EXPECT_EQ(ObjectSelectMode, kSelectNone) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_TRUE(OverlayRedrawPending) << c.name;
    }
    // Two cases, one call each.
    EXPECT_EQ(recalculated, 2);
    EXPECT_EQ(released, 2);
}

// The waypoint count at the moment of choosing decides where the name goes. With 0 the chosen
// route replaces "First"; with 2 that name stays and the chosen one becomes the second name, shown
// beside it. Retour appends "(<--)" and clears RouteForward.
TEST_F(TDbObjTest, RetourLoadsTheRouteReversedAndOkForward) {
    Store(kObjectRoute, 3, "Fjord", 40);
    struct Case {
        const char* name;
        bool retour;
        int waypointsBefore;  // a route chosen onto waypoints is joined
        const char* expectedName;
        const char* expectedSecond;
    };
    const Case cases[] = {
        {"Retour", true, 0, "Fjord(<--)", ""},
        {"OK", false, 0, "Fjord", ""},
        {"Retour joined", true, 2, "First", "Fjord(<--)"},
    };
    for (const Case& c : cases) {
        EmptyRoute();
        std::strcpy(PrimaryRoute.name, "First");
        PrimaryRoute.count = c.waypointsBefore;
        // Lowered before each case so that every choice must raise it anew.
        RouteActivationPending = false;
        Open(2);
        const int row = Row(QStringLiteral("Fjord"));
        ASSERT_GE(row, 0) << c.name;
        window.lbListObj->setCurrentIndex(row);
        (c.retour ? window.Retour : window.OK)->click();
        EXPECT_EQ(+PrimaryRoute.id, 3u) << c.name;
        EXPECT_STREQ(PrimaryRoute.name, c.expectedName) << c.name;
        EXPECT_STREQ(PrimaryRoute.secondName, c.expectedSecond) << c.name;
        EXPECT_EQ(+PrimaryRoute.secondNameShown, c.waypointsBefore > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(RouteForward, !c.retour) << c.name;
        EXPECT_EQ(+PrimaryRoute.loadPending, 1) << c.name << ": the drawing loads it";
        EXPECT_TRUE(RouteActivationPending) << c.name;
    }
}

TEST_F(TDbObjTest, AnUnnamedObjectIsChosenByTheIdAfterTheHash) {
    // Nine digits fill the whole number field, so no blank follows the "#".
    Store(kObjectRoute, 123456789, "", 15);
    // A name holding a "#" of its own must not give its number.
    Store(kObjectRoute, 12, "Leg #99", 15);
    Open(2);
    const int unnamed = Row(QStringLiteral("#123456789"));
    ASSERT_GE(unnamed, 0);
    window.lbListObj->setCurrentIndex(unnamed);
    window.OK->click();
    EXPECT_EQ(+PrimaryRoute.id, 123456789u);
    // The route has no name to take over, so one is made from the id.
    EXPECT_STREQ(PrimaryRoute.name, "id: 123456789");

    Open(2);
    window.lbListObj->setCurrentIndex(Row(QStringLiteral("Leg #99")));
    window.OK->click();
    // The line for this route holds two "#" signs. The number after the first is 99, part of the
    // name; the id 12 follows the last one.
    EXPECT_EQ(+PrimaryRoute.id, 12u);
}

TEST_F(TDbObjTest, TracksAreHighlightedAndLinesBecomeTheImportantLine) {
    Store(kObjectTrack, 1001, "Morning", 55);
    Store(kObjectLine, 10001, "Reef edge", 20);
    // A loaded route with RestoreRouteId at 0: were a track list to give the route back on
    // closing, the id would drop from 44 to 0 and the checks at the end would see it.
    PrimaryRoute.id = 44;
    PrimaryRoute.mode = kRouteReady;
    RestoreRouteId = 0;

    Open(1);
    EXPECT_FALSE(window.Retour->isEnabled()) << "reversing is for routes";
    ASSERT_EQ(window.lbListObj->count(), 1);
    window.lbListObj->setCurrentIndex(0);
    // Enter acts as OK.
    Press(window.lbListObj, Qt::Key_Return);
    EXPECT_TRUE(store.IsSelected(1001));
    EXPECT_FALSE(window.isVisible());

    Open(3);
    ASSERT_EQ(window.lbListObj->count(), 1);
    window.lbListObj->setCurrentIndex(0);
    // The right arrow acts as OK, here for a line.
    Press(window.lbListObj, Qt::Key_Right);
    EXPECT_EQ(store.importantLineId, 10001u);

    // A track list closed without a choice leaves the current route alone.
    Open(1);
    window.OK->click();
    EXPECT_EQ(+PrimaryRoute.id, 44u);
    EXPECT_EQ(+PrimaryRoute.mode, kRouteReady);
    EXPECT_EQ(released, 0) << "the route buttons are the route selection's";
}

TEST_F(TDbObjTest, AnOpenListFollowsTheStoreAndKeepsTheChoice) {
    // Both lengths start at 0, so "5.7 NM" can only appear after the rewrite below.
    Store(kObjectRoute, 3, "Fjord", 0);
    Store(kObjectRoute, 4, "Sound", 0);
    Open(2);
    window.lbListObj->setCurrentIndex(0);
    ASSERT_TRUE(window.lbListObj->currentText().startsWith(QStringLiteral("Fjord")));
    // The drawing repairs the length after the window opened.
    MarinerObjectHeader h{};
    ASSERT_TRUE(store.ReadHeader(3, h));
    h.length = 57;
    ASSERT_TRUE(store.RewriteHeader(h));
    QElapsedTimer waited;
    waited.start();
    // The list is refreshed through the event loop, so events are pumped until the text changes.
    // The 30 second limit only stops a hang; the check after the loop reports the failure.
    while (!window.lbListObj->currentText().contains(QStringLiteral("5.7 NM")) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // currentText is the text of the chosen line, so this shows both the new length, 57 as 5.7 NM,
    // and that the choice survived the refresh.
    EXPECT_EQ(window.lbListObj->currentText(), QStringLiteral("Fjord                             5.7 NM #      3"));
}

TEST_F(TDbObjTest, LeftArrowActsAsRetourOnlyWhereRetourIsAllowed) {
    Store(kObjectRoute, 3, "Fjord", 40);
    // Set before the window is opened, as the button is expected to be disabled once it shows.
    window.setProperty("retourEnabled", false);  // the route to delete is being chosen
    Open(2);
    EXPECT_FALSE(window.Retour->isEnabled());
    window.lbListObj->setCurrentIndex(0);
    Press(window.lbListObj, Qt::Key_Left);
    // The key must obey the same permission as the button, even with a valid line chosen.
    EXPECT_TRUE(window.isVisible()) << "a refused Retour does nothing";
    window.setProperty("retourEnabled", true);
    window.hide();
    Open(2);
    window.lbListObj->setCurrentIndex(0);
    Press(window.lbListObj, Qt::Key_Left);
    EXPECT_FALSE(window.isVisible());
    EXPECT_STREQ(PrimaryRoute.name, "Fjord(<--)");
}

}  // namespace
