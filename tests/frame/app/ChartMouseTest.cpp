// The mouse on the main window's chart and mini map, on recording views with a linear
// projection: edge panning, zoom by click, the picks at their reach, NAVTEX cycling,
// the mini-map limits, the pointer shapes of the display tick and the cursor pictures.
#include <gtest/gtest.h>
#include <cmath>

#include <cstring>
#include <string>
#include <vector>

#include <QDialog>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/PastTrack.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/Navtex.h"
#include "frame/core/StaticLayerGlobals.h"
#include "routes/TWpDlg.h"
#include "tests/support/VisibleClick.h"

namespace {

// One pixel is 1000 engine units east and north.
class LinearView : public RecordingView {
public:
    // Screen y grows downward and latitude grows northward, so the latitude changes sign. The
    // integer division drops anything below 1000 units: lon 340500 and lon 340000 both land on
    // pixel x 340.
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {p.lon / 1000, -p.lat / 1000};
        return true;
    }
    // The exact inverse of PositionToPixel for whole pixels: pixel (300, 200) becomes (300000,
    // -200000) and converts back to (300, 200). Both conversions report success for any input, so
    // a failing projection is not covered by these tests.
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {pixel.x * 1000, -pixel.y * 1000};
        return true;
    }
};

// The key has to be written after the memset, which leaves 0 in it. These tests use key -1 for a
// slot without a target, matching the -1 that SelectedTargetId holds when nothing is selected.
void ClearTargets() {
    for (Arpa_typ& t : TargetTable) {
        std::memset(static_cast<void*>(&t), 0, sizeof t);
        t.key = -1;
    }
}

// The targets, the route, the NAVTEX messages and the tool state are globals that outlive a test.
// The fixture therefore clears them both before and after, and a test sets just what its own click
// needs.
class ChartMouseTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    // The base fixture has to run first, because everything from the panel size on reads the form
    // it provides.
    void SetUp() override {
        RecordingViewsFixtureOf<LinearView>::SetUp();
        ResetChartToolState();
        ClearTargets();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        // CurrentRoute is a pointer, so it is aimed at the route the tests fill in; otherwise it
        // could still refer to whatever an earlier test left there.
        CurrentRoute = &PrimaryRoute;
        for (navtexmsgtyp& m : NavtexMessages) m = navtexmsgtyp{};
        NavtexOnChart = false;
        w = form->MapPanel->width();
        h = form->MapPanel->height();
        // The tests click and place things up to 150 pixels beside the centre and at y 300. With a
        // width of at least 301 the centre lies at x 150 or more, so centre.x - 150 cannot become
        // negative.
        ASSERT_GT(w, 300);
        ASSERT_GT(h, 300);
        ASSERT_GE(ScreenWidth, w) << "clicks beyond the screen width are ignored";
        centre = {w / 2, h / 2};
        autoBtn = ShownButton("AutoBtn");
        // Qt ignores setChecked() on a button that is not checkable, so without this the checks on
        // the Auto button would say nothing.
        autoBtn->setCheckable(true);
    }
    // The globals are cleared while the form still belongs to the fixture; the base's own TearDown
    // comes last, in the reverse order of SetUp.
    void TearDown() override {
        ClearTargets();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        for (navtexmsgtyp& m : NavtexMessages) m = navtexmsgtyp{};
        NavtexOnChart = false;
        ResetChartToolState();
        RecordingViewsFixtureOf<LinearView>::TearDown();
    }

    // The pointer goes to (x, y) and a display tick's pointer shape follows.
    void PointTo(int x, int y) {
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, x, y);
        // Called directly instead of through iTimers1Timer1(), so the rest of the display tick
        // does not run between the move and the press.
        form->UpdateChartCursor();
    }
    // The records are cleared between the pointer move and the press, so whatever `main` holds
    // afterwards was caused by the press alone. A null sender marks a simulated click; ClickByHand
    // passes the map box as sender, as a real press does.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton, QObject* sender = nullptr) {
        PointTo(x, y);
        main.Clear();
        form->MapBoxMouseDown(sender, button, Qt::NoModifier, x, y);
    }
    void ClickByHand(int x, int y, Qt::MouseButton button = Qt::LeftButton) { Click(x, y, button, form->MapBox); }
    // Tells about the last click only, since Click clears the records each time. After a loop of
    // clicks it says nothing of the earlier ones.
    bool Zoomed() const { return !main.scales.empty(); }

    int w = 0, h = 0;
    IntPoint centre;
    QToolButton* autoBtn = nullptr;
};

TEST_F(ChartMouseTest, EdgeZonePansWhateverToolIsActiveAndDoesNothingElse) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, so a row can arm its
        // tool through the globals.
        void (*set)();
        Qt::MouseButton button;
    } cases[] = {
        {"no tool, left", [] {}, Qt::LeftButton},
        {"no tool, right", [] {}, Qt::RightButton},
        {"symbol delete, left", [] { ObjectDeleteMode = kDeleteSymbol; }, Qt::LeftButton},
        {"track cut, right", [] { TrackCutMode = true; }, Qt::RightButton},
        {"route drawing, left", [] { PrimaryRoute.mode = kRouteDrawing; }, Qt::LeftButton},
    };
    for (const Case& c : cases) {
        // The tool state and the route mode are both put back before c.set(), otherwise a row
        // would start with the tool of the row before it still armed.
        ResetChartToolState();
        PrimaryRoute.mode = 0;
        c.set();
        // Read after c.set(), so the later comparison is with the armed state and not with the
        // cleared one.
        const int deleteMode = ObjectDeleteMode;
        const bool cut = TrackCutMode;
        form->Scale.scaleStep = 10;
        form->FChartMovedByHand = false;
        autoBtn->setChecked(true);
        // x 10 lies inside the left edge zone, and half the height keeps the point away from the
        // corners, so the expected shape is plain west and not a diagonal.
        ClickByHand(10, h / 2, c.button);
        EXPECT_EQ(form->MapBoxCursorNumber(), chartcursor::kMoveW) << c.name;
        ASSERT_EQ(main.centredOnPixel.size(), 1u) << c.name;
        // The shift is added to x alone: if the side panel called for a shift of 120 pixels, the
        // view would be centred on pixel (130, h / 2).
        EXPECT_EQ(main.centredOnPixel[0], (IntPoint{10 + form->VisibleCentreShift(), h / 2}))
            << c.name << ": the clicked point becomes the centre of the chart the side panel leaves visible";
        EXPECT_FALSE(Zoomed()) << c.name;
        EXPECT_EQ(form->Scale.scaleStep, 10) << c.name;
        EXPECT_EQ(ObjectDeleteMode, deleteMode) << c.name << ": the tool stays armed";
        EXPECT_EQ(TrackCutMode, cut) << c.name;
        // The unary plus hands gtest a temporary value instead of a reference to the struct's
        // field, and promotes a type narrower than int so that a failure prints a number.
        EXPECT_EQ(+PrimaryRoute.count, 0) << c.name;
        EXPECT_FALSE(autoBtn->isChecked()) << c.name << ": the chart no longer follows the ship";
        EXPECT_TRUE(form->FChartMovedByHand) << c.name;
    }
}

TEST_F(ChartMouseTest, LeftClickWithoutToolZoomsOneStepCentredOnTheClick) {
    struct Case {
        const char* name;
        // A lower step is a finer scale. Step 1 must still reach 0, while step 0 has nowhere to
        // go; even then the click releases Auto and marks the chart as moved by hand, as the
        // checks after the branch show.
        int step;
        bool byHand;
        bool wantZoom;
    } cases[] = {
        {"step 10 by hand", 10, true, true},
        {"step 1 by hand", 1, true, true},
        {"step 0: nothing finer", 0, true, false},
        {"simulated click never zooms", 10, false, false},
    };
    // Off the centre in both axes and by different amounts, so a click that kept the old centre or
    // mixed up x and y would give another pixel.
    const IntPoint at{centre.x + 40, centre.y - 30};
    for (const Case& c : cases) {
        // The click changes the step, the Auto button and the moved flag, so each row sets them
        // again.
        form->Scale.scaleStep = c.step;
        form->AutoBtnImage = 16;
        form->FChartMovedByHand = false;
        autoBtn->setChecked(true);
        if (c.byHand)
            ClickByHand(at.x, at.y);
        else
            Click(at.x, at.y);
        EXPECT_EQ(Zoomed(), c.wantZoom) << c.name;
        if (c.wantZoom) {
            EXPECT_EQ(form->Scale.scaleStep, c.step - 1) << c.name;
            EXPECT_EQ(main.scales.back().first, ScaleSteps[static_cast<std::size_t>(c.step - 1)]) << c.name;
            // Pixels keep naming the shown picture's places until the new one is drawn: the
            // centre goes, after the scale change, to the place the visible centre's shift
            // (in pixels of the new scale) right of the click. The fake view's scale before
            // the click is its empty record's 1:20 000 000.
            const int shift = form->VisibleCentreShift();
            // New scale over shown scale. A new scale of 1:1 000 000 would give 0.05, so a shift
            // of 100 pixels would put the centre 5 pixels right of the click; std::lround rounds
            // to the nearest whole pixel.
            const double ratio = ScaleSteps[static_cast<std::size_t>(c.step - 1)] / 20000000.0;
            ASSERT_EQ(main.centredOnPixel.size(), 1u) << c.name;
            EXPECT_EQ(main.centredOnPixel[0], (IntPoint{at.x + static_cast<int>(std::lround(shift * ratio)), at.y}))
                << c.name;
            // The scale and the centre change together: a second picture here would mean that the
            // chart was drawn once between the two changes.
            EXPECT_EQ(main.pictures, 1) << c.name << ": one update bracket";
        } else {
            EXPECT_EQ(form->Scale.scaleStep, c.step) << c.name;
            EXPECT_TRUE(main.centredOnPixel.empty()) << c.name;
        }
        // Auto showing picture 16 is released by every click that reaches the end.
        EXPECT_FALSE(autoBtn->isChecked()) << c.name;
        EXPECT_TRUE(form->FChartMovedByHand) << c.name;
    }

    // The window system's press reaches the dispatcher.
    form->Scale.scaleStep = 8;
    // The event sent below is a press without a move before it, so the pointer is first brought to
    // the same place by hand.
    PointTo(centre.x, centre.y);
    main.Clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre.x, centre.y),
                      form->MapBox->mapToGlobal(QPointF(centre.x, centre.y)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent() delivers the event before it returns, so the step can be checked right away.
    // This goes through the map box's own event handling, where the clicks above call
    // MapBoxMouseDown directly.
    QCoreApplication::sendEvent(form->MapBox, &press);
    EXPECT_EQ(form->Scale.scaleStep, 7);
}

TEST_F(ChartMouseTest, RightClickZoomsOutAndAutoWithPicture34KeepsFollowing) {
    form->Scale.scaleStep = 10;
    // The button picture decides what the click does to Auto. With 34 the step goes from 10 to 11,
    // the centre is left alone and Auto stays down; with 16, further below, the chart is
    // re-centred and Auto is released.
    form->AutoBtnImage = 34;
    autoBtn->setChecked(true);
    ClickByHand(centre.x, centre.y, Qt::RightButton);
    EXPECT_EQ(form->Scale.scaleStep, 11);
    EXPECT_TRUE(main.centredOnPixel.empty()) << "the zoom-out button's left press keeps the centre";
    EXPECT_TRUE(autoBtn->isChecked());

    form->AutoBtnImage = 16;
    ClickByHand(centre.x + 20, centre.y, Qt::RightButton);
    EXPECT_EQ(form->Scale.scaleStep, 12);
    ASSERT_FALSE(main.centredOnPixel.empty());
    // The second click goes from step 11 to 12, so the new scale is ScaleSteps[12]. The divisor is
    // still 20 000 000 despite the earlier zoom, because the expected value rests on the fake
    // view's empty record.
    const double ratio = ScaleSteps[12] / 20000000.0;
    EXPECT_EQ(main.centredOnPixel[0],
              (IntPoint{centre.x + 20 + static_cast<int>(std::lround(form->VisibleCentreShift() * ratio)), centre.y}));
    EXPECT_FALSE(autoBtn->isChecked());

    form->Scale.scaleStep = kMaxScaleStep;
    ClickByHand(centre.x, centre.y, Qt::RightButton);
    EXPECT_FALSE(Zoomed()) << "nothing coarser";
}

// Armed (the navigator declined to steer back to the lane), a click on a waypoint of the
// monitored route starts the route again from the own ship at that waypoint.
TEST_F(ChartMouseTest, AnArmedClickOnAMonitoredWaypointRestartsTheRouteFromTheShip) {
    form->Scale.scaleStep = 10;
    PrimaryRoute.mode = kRouteReady;
    PrimaryRoute.id = 7;
    PrimaryRoute.count = 4;
    // The waypoints stand at centre.x - 150, - 50, + 50 and + 150, each 40 pixels higher than the
    // one before. They are far enough apart that a click near one cannot also reach its neighbour.
    for (int i = 0; i < 4; ++i) {
        WP_typ& wp = PrimaryRoute.wp[i];
        wp.screenX = centre.x - 150 + 100 * i;
        wp.screenY = centre.y - 40 * i;
        wp.lon = wp.screenX * 1000;
        wp.lat = -wp.screenY * 1000;
        // Speeds 100 to 103 tell the waypoints apart once they have moved to other slots.
        wp.speed = static_cast<std::uint16_t>(100 + i);
    }
    // Copies, because the restart moves the waypoints down in the same array.
    const WP_typ third = PrimaryRoute.wp[2], fourth = PrimaryRoute.wp[3];
    OwnShipPixel = {centre.x - 60, centre.y + 80};
    // The active waypoint is 1 and the click goes to 2, so the test shows that the clicked
    // waypoint, not the active one, becomes the first after the ship.
    ActiveWaypoint = 1;
    RouteRestartPending = true;

    // Three pixels off in each axis: the pick has to work by reach, not by an exact hit.
    ClickByHand(third.screenX + 3, third.screenY - 3);
    EXPECT_FALSE(Zoomed()) << "a pick ends the click";
    EXPECT_FALSE(RouteRestartPending) << "one restart per arming";
    // Four waypoints become three: the own ship, the old third and the old fourth. The first two
    // are dropped.
    ASSERT_EQ(+PrimaryRoute.count, 3);
    const geodesy::UnitPoint own{geodesy::LonToUnits(form->DrawnPosition().lon),
                                 geodesy::LatToUnits(form->DrawnPosition().lat)};
    EXPECT_EQ(+PrimaryRoute.wp[0].lon, own.lon);
    EXPECT_EQ(+PrimaryRoute.wp[0].lat, own.lat);
    EXPECT_EQ(+PrimaryRoute.wp[0].screenX, OwnShipPixel.x);
    EXPECT_EQ(+PrimaryRoute.wp[0].screenY, OwnShipPixel.y);
    double distanceNm = 0.0, bearingDeg = 0.0;
    // The first leg now runs between the ship and the clicked waypoint, and its values sit in the
    // slot of the leg's start. The expected figures come from the same BearingDistance and are
    // narrowed to float like the fields.
    BearingDistance(distanceNm, bearingDeg, geodesy::UnitPoint{third.lon, third.lat}, own);
    EXPECT_FLOAT_EQ(PrimaryRoute.wp[0].legDistance, static_cast<float>(distanceNm));
    EXPECT_FLOAT_EQ(PrimaryRoute.wp[0].legCourse, static_cast<float>(bearingDeg));
    EXPECT_EQ(+PrimaryRoute.wp[1].lon, +third.lon);
    EXPECT_EQ(+PrimaryRoute.wp[1].speed, +third.speed);
    EXPECT_EQ(+PrimaryRoute.wp[2].lon, +fourth.lon);
    EXPECT_EQ(+PrimaryRoute.wp[3].lon, 0) << "the slot after the last waypoint is free";
    EXPECT_EQ(EtaTargetWaypoint, 2) << "the last waypoint";
    EXPECT_TRUE(RouteChanged);
    ASSERT_NE(WpDlg, nullptr);
    EXPECT_EQ(WpDlg->TemporaryChange, 2) << "the table keeps the restart out of the store";
    // The display tick starts monitoring the new route without asking again.
    EXPECT_TRUE(RouteActivationPending);
    form->iTimers1Timer1();
    EXPECT_FALSE(RouteActivationPending);
    EXPECT_TRUE(form->WpPanel->isVisible());

    // Not armed, the same click only chooses the waypoint for the ETA readout.
    const int count = PrimaryRoute.count;
    // The old third waypoint is now in slot 1. The arming was used up by the first click, so this
    // one leaves the three waypoints alone and moves the ETA target from 2 to 1.
    ClickByHand(PrimaryRoute.wp[1].screenX, PrimaryRoute.wp[1].screenY);
    EXPECT_EQ(+PrimaryRoute.count, count);
    EXPECT_EQ(EtaTargetWaypoint, 1);
    PrimaryRoute.mode = 0;
}

TEST_F(ChartMouseTest, PicksAtTenPixelsHitAndATargetTwelvePixelsAwayDoesNot) {
    form->Scale.scaleStep = 10;
    const IntPoint at = centre;

    // Monitored route: a waypoint 10 px off in both axes is selected for the ETA.
    PrimaryRoute.mode = kRouteReady;
    PrimaryRoute.count = 2;
    // Ten pixels in both axes is about 14 pixels in a straight line, so a hit here shows that the
    // reach is measured per axis, as a square and not as a circle. Waypoint 0 stays at pixel (0,
    // 0), well out of reach.
    PrimaryRoute.wp[1].screenX = at.x + 10;
    PrimaryRoute.wp[1].screenY = at.y - 10;
    ActiveWaypoint = 0;
    ClickByHand(at.x, at.y);
    EXPECT_EQ(EtaTargetWaypoint, 1);
    EXPECT_FALSE(Zoomed()) << "a pick ends the click";
    PrimaryRoute.mode = 0;

    // Targets: AIS shown; 12 px is too far (the click zooms instead), 11 px selects.
    QToolButton* ais = ShownButton("AisBtn");
    ais->setChecked(true);
    // The slot (3) and the key (77) differ on purpose in value: the selection must hold the key,
    // not the index.
    Arpa_typ& t = TargetTable[3];
    t.key = 77;
    t.kind = 4;
    t.distance = 1.0f;
    t.pixel = {at.x + 12, at.y};
    ClickByHand(at.x, at.y);
    EXPECT_EQ(form->SelectedTargetId, -1);
    EXPECT_TRUE(Zoomed());
    // The missed click zoomed and changed the step, so it is put back before the next one.
    form->Scale.scaleStep = 10;
    // One pixel nearer than the miss, and in both axes. Targets are thus picked at 11 pixels and
    // not at 12, while the past-track points further down are picked at 10 and not at 11.
    t.pixel = {at.x + 11, at.y - 11};
    ClickByHand(at.x, at.y);
    EXPECT_EQ(form->SelectedTargetId, 77);
    EXPECT_FALSE(Zoomed());
    // The selection and the slot are freed so that this target cannot answer the trail clicks that
    // follow at the same place.
    form->SelectedTargetId = -1;
    t.key = -1;

    // Target trails under the query tool: a trail point 10 px away opens the target.
    QToolButton* query = ShownButton("QueryBtn");
    query->setCheckable(true);
    query->setChecked(true);
    // The target's own pixel is still (0, 0) from ClearTargets, so only its trail point can be
    // hit. trackCount has to be 2 for index 1 to count as part of the trail.
    Arpa_typ& trail = TargetTable[4];
    trail.key = 88;
    trail.kind = 4;
    trail.trackShown = 1;
    trail.trackCount = 2;
    trail.trackPixel[1] = {at.x - 10, at.y + 10};
    ClickByHand(at.x, at.y);
    EXPECT_EQ(form->SelectedTargetId, 88);
    EXPECT_FALSE(Zoomed());

    // Own past-track points, shown with the Track button, come before the trails.
    QToolButton* track = ShownButton("TrackBtn");
    track->setCheckable(true);
    track->setChecked(true);
    const std::uint8_t mode = PastTrackMode;
    PastTrackMode = 1;
    const int slot = 17;
    // The past-track ring and its latitudes belong to global records that this fixture does not
    // clear, so the slot is saved here and put back at the end.
    const PastTrackPoint savedPoint = SettingsRecord.PastTrackRing[slot];
    const double savedLat = DisplayStateRecord.pastTrackLat[slot];
    // Through LinearView this position falls on pixel (at.x - 10, at.y + 10), exactly where the
    // trail point of target 88 lies. Which of the two is picked then depends on the order of the
    // tests alone.
    SettingsRecord.PastTrackRing[slot].lon = (at.x - 10) * 1000;
    SettingsRecord.PastTrackRing[slot].lat = -(at.y + 10) * 1000;
    DisplayStateRecord.pastTrackLat[slot] = 38.5;  // the slot is in use
    form->SelectedTargetId = -1;
    ClickByHand(at.x, at.y);
    EXPECT_EQ(form->QueryPastTrackIndex, slot);
    EXPECT_EQ(form->SelectedTargetId, -1);
    SettingsRecord.PastTrackRing[slot].lon -= 1000;  // 11 px away now: the trail is next
    ClickByHand(at.x, at.y);
    EXPECT_EQ(form->QueryPastTrackIndex, -1);
    EXPECT_EQ(form->SelectedTargetId, 88);
    SettingsRecord.PastTrackRing[slot] = savedPoint;
    DisplayStateRecord.pastTrackLat[slot] = savedLat;
    PastTrackMode = mode;
    track->setChecked(false);
    query->setChecked(false);
}

TEST_F(ChartMouseTest, NavtexMarkersCycleAndAMissGoesOnToTheZoom) {
    QDialog navtexWindow;
    navtexWindow.setObjectName(QStringLiteral("TNavtexDlg"));
    navtexWindow.show();
    NavtexOnChart = true;
    std::vector<std::string> opened;
    // Replaces the opening of a message by a note of its code, so the order of the picks can be
    // compared as a list.
    form->OpenNavtexMessage = [&](const std::string& code) {
        opened.push_back(code);
        return true;
    };
    const IntPoint at = centre;
    // Every marker placed this way gets the same pixel, so a click reaches all of them and the
    // cycling has to choose between them.
    const auto place = [&](int slot, const char* id) {
        navtexmsgtyp& m = NavtexMessages[slot];
        std::memcpy(m.id, id, std::strlen(id) + 1);  // ids here are 4 letters: they fit with their end
        m.inCurrentList = 1;
        m.coordinate1 = 5;
        m.coordinate2 = 6;
        m.receptionMarks = {at.x + 10, at.y + 10};
    };
    place(7, "AB12");
    place(120, "CD34");
    form->Scale.scaleStep = 10;
    NavtexLastPicked = -1;
    // The search goes on from the last pick: from -1 it finds slot 7, from 7 slot 120, and from
    // 120 it runs past the end of the ring and comes back to 7.
    for (int i = 0; i < 3; ++i) ClickByHand(at.x, at.y);
    EXPECT_EQ(opened, (std::vector<std::string>{"AB12", "CD34", "AB12"}));
    EXPECT_EQ(NavtexLastPicked, 7);
    EXPECT_FALSE(Zoomed());

    // Far from every marker, with the last pick in the ring's last slot.
    NavtexMessages[199] = NavtexMessages[7];
    // With the last pick in slot 199 the search has to wrap at once, go round the whole ring and
    // still stop when nothing matches.
    NavtexLastPicked = 199;
    opened.clear();
    ClickByHand(at.x + 100, at.y + 100);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(NavtexLastPicked, 199) << "a miss keeps the last pick";
    EXPECT_TRUE(Zoomed()) << "the tests go on to the zoom";
}

TEST_F(ChartMouseTest, NavtexStationsToggleAtCoarseScalesAndKeepTheirSelection) {
    QDialog navtexWindow;
    navtexWindow.setObjectName(QStringLiteral("TNavtexDlg"));
    navtexWindow.show();
    NavtexOnChart = true;
    const NavtexStation saved = NavtexStations[4];
    NavtexStations[4] = NavtexStation{};
    // The number (12) differs from the index (4), and the checks below look at index 4: the stored
    // selection goes by the place in the table.
    NavtexStations[4].number = 12;
    // Drawn 10 px right of the click and 10 px above it.
    NavtexStations[4].lon = (centre.x + 10) * 1000;
    NavtexStations[4].lat = -(centre.y - 10) * 1000;
    SettingsRecord.navtexStationSelected[4] = 0;
    form->Scale.scaleStep = 17;
    // Cleared first, so a true value afterwards comes from the click.
    OverlayRedrawPending = false;
    ClickByHand(centre.x, centre.y);
    EXPECT_EQ(NavtexStations[4].selected, 1);
    EXPECT_EQ(SettingsRecord.navtexStationSelected[4], 1);
    EXPECT_TRUE(OverlayRedrawPending);
    EXPECT_FALSE(Zoomed());
    // The station is now 9 pixels away in x and 10 in y, still within reach, so this click undoes
    // the first one.
    ClickByHand(centre.x + 1, centre.y);
    EXPECT_EQ(SettingsRecord.navtexStationSelected[4], 0) << "a second click takes the selection back";

    // No station there: the click goes on and zooms.
    ClickByHand(centre.x + 40, centre.y);
    EXPECT_TRUE(Zoomed());
    NavtexStations[4] = saved;
}

TEST_F(ChartMouseTest, MiniMapLimitsDoNothingNotEvenRecentre) {
    // The mini map is clicked where it is seen on the shown window.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    OwnPositionKnown = true;
    // `acts` says whether a re-centring is expected at all. Left goes one step finer down to 2 and
    // right one step coarser up to 12; at those limits the click must leave both scale and centre
    // alone.
    struct Case {
        const char* name;
        Qt::MouseButton button;
        int step;
        int wantStep;
        bool acts;
    } cases[] = {
        {"right at 12", Qt::RightButton, 12, 12, false},
        {"left at 2", Qt::LeftButton, 2, 2, false},
        {"left at 5", Qt::LeftButton, 5, 4, true},
        {"right at 11", Qt::RightButton, 11, 12, true},
        {"middle re-centres only", Qt::MiddleButton, 2, 2, true},
    };
    const QPoint at(20, 20);
    for (const Case& c : cases) {
        form->Scale.miniMapScaleStep = c.step;
        mini.Clear();
        // QTest::mouseClick sends the event straight to the widget it is given, even if another
        // one covers it, so it is checked first that the navigator could see and reach the point.
        ASSERT_TRUE(testsupport::SeenAt(form->MiniBox, at)) << c.name;
        QTest::mouseClick(form->MiniBox, c.button, Qt::NoModifier, at);
        EXPECT_EQ(form->Scale.miniMapScaleStep, c.wantStep) << c.name;
        EXPECT_EQ(mini.centredOn.size(), c.acts ? 1u : 0u) << c.name;
        // A scale is sent only where the step changes: the middle button re-centres with the step
        // left at 2, so its row expects a centre but no scale.
        EXPECT_EQ(!mini.scales.empty(), c.acts && c.step != c.wantStep) << c.name;
    }
}

TEST_F(ChartMouseTest, DisplayTickSetsThePointerShapeOfTheChart) {
    struct Case {
        const char* name;
        bool routeBar;
        // A negative x counts from the right edge, so -10 means w - 10, and y 0 stands for half
        // the height. The panel's size is not known until the form exists.
        int x, y;
        int want;
    } cases[] = {
        {"top-left corner", false, 10, 10, chartcursor::kMoveNW},
        {"right edge, middle", false, -10, 0, chartcursor::kMoveE},
        {"route bar's wider left zone", true, 30, 300, chartcursor::kMoveW},
        {"beside it without the bar", false, 40, 300, chartcursor::kChartAlternate},
    };
    for (const Case& c : cases) {
        form->RouteBar->setVisible(c.routeBar);
        const int x = c.x < 0 ? w + c.x : c.x;
        const int y = c.y == 0 ? h / 2 : c.y;
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, x, y);
        // The whole display tick is run here, unlike in PointTo, to show that the tick itself sets
        // the shape.
        form->iTimers1Timer1();
        EXPECT_EQ(form->MapBoxCursorNumber(), c.want) << c.name;
        // QCursor::pixmap() is null for the system's standard shapes, so a picture here proves
        // that the chart's own cursor is set.
        EXPECT_FALSE(form->MapBox->cursor().pixmap().isNull()) << c.name << ": our own picture";
    }
    // The alternate shape lasts one tick after a move.
    form->iTimers1Timer1();
    EXPECT_EQ(form->MapBoxCursorNumber(), chartcursor::kChart);
    form->RouteBar->hide();
}

TEST_F(ChartMouseTest, EveryChartCursorHasItsPicture) {
    for (int number : {5, 6, 7, 8, 9, 10, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
        const QPixmap picture = form->ChartCursor(number).pixmap();
        // An assertion, so the loop ends at the first cursor without a picture and names its
        // number.
        ASSERT_FALSE(picture.isNull()) << number;
        EXPECT_EQ(picture.size(), QSize(32, 32)) << number;
    }
    // -1 means that the text was not found: none of the requests above left a trace of a missing
    // picture.
    EXPECT_EQ(traces.IndexOf("Missing cursor picture"), -1);
}

}  // namespace
