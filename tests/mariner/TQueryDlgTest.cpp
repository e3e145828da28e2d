// The object information window over a real store: names and depth marks, the fill of
// lines and areas, texts and pictures, the warnings before route points (critical points
// added on a leg, deleted when switched off), the past-track point, the keyboards.
#include "mariner/TQueryDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "mariner/StoredRoutes.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Objects are stored with this time and the host's clock runs 60 seconds ahead, so a changed time
// stamp shows that the window wrote the header. It falls at 22:13:20 UTC, which leaves room for
// the hour added in the time test without passing midnight.
constexpr std::uint32_t kNow = 1700000000u;
// 600 pixels per degree around 10 N 20 E, which lies at pixel (500, 500).
constexpr double kLat0 = 10.0, kLon0 = 20.0, kPixelsPerDegree = 600.0;

// A flat projection with round numbers: one minute of latitude is 10 pixels. 10.1 N 20 E lies at
// (500, 440), as y grows downwards and latitude upwards. Longitude is not narrowed with latitude,
// so only north-south distances match real ones on the screen.
class LinearView : public ProjectionOnlyView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = static_cast<int>(std::lround(500.0 + (geodesy::UnitsToDegrees(p.lon) - kLon0) * kPixelsPerDegree));
        pixel.y = static_cast<int>(std::lround(500.0 - (geodesy::UnitsToDegrees(p.lat) - kLat0) * kPixelsPerDegree));
        return true;
    }
    float GetScale() const override { return 50000.0f; }
    // Gives no geographic extent for the screen.
    bool ScreenRectToGeo(ViewExtent&) const override { return false; }
};

// Store units (1/600000 degree) of degrees.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 600000.0)); }

// Stands in for the program around the window. Requests are recorded or counted instead of opening
// anything, and the answers are plain fields a test sets beforehand.
class RecordingHost : public IQueryDlgHost {
public:
    geodesy::UnitPoint ClickPosition() const override { return click; }
    void QueryChartAt(const geodesy::UnitPoint& p) override { queried.push_back(p); }
    void ShowPicture(const QString& file) override { pictures.push_back(file); }
    int KeypadMode() const override { return keypad; }
    // Writes the same field that KeypadMode reads, so the window can save a mode and later put it
    // back.
    void SetKeypadMode(int mode) override { keypad = mode; }
    std::string LanguageEntry() const override { return language; }
    int ScreenWidth() const override { return screenWidth; }
    bool SecondPastTrackShown() const override { return secondTrack; }
    int TransferCountdown() const override { return transfer; }
    void SetTransferCountdown(int ticks) override { transfer = ticks; }
    void RouteReloaded(R_typ&) override { ++reloads; }
    std::uint32_t Now() const override { return kNow + 60; }

    geodesy::UnitPoint click{};
    std::vector<geodesy::UnitPoint> queried;
    std::vector<QString> pictures;
    int keypad = 0;
    std::string language = "english";
    int screenWidth = 1920;
    bool secondTrack = false;
    int transfer = 0;
    int reloads = 0;
};

class TQueryDlgTest : public MarinerStoreFixture {
protected:
    // When the test is skipped SetUp returns at once, before the base fixture is set up and before
    // the window exists. TearDown relies on this.
    void SetUp() override {
        // A test run before in the same process may have made a GUI-less application.
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application in this process";
        // Times are shown in local time: the tests read them at UTC.
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        // The C library reads TZ again on tzset. In a zone one hour ahead the stored time would
        // show as 23:13, and adding an hour would wrap to the start of the day and break the time
        // test.
        setenv("TZ", "UTC", 1);
        tzset();
        MarinerStoreFixture::SetUp();
        ResetChartToolState();
        PrimaryRoute = R_typ{};
        SecondaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
        scene.view = &view;
        scene.clientRect = QRect(0, 0, 1000, 1000);
        scene.scale = view.GetScale();
        scene.scaleStep = 10;
        // Hands the store a copy of the fixed scene whenever it asks where it is drawing; loading
        // a route through DrawObject needs one.
        store.drawScene = [this](MarinerDrawScene& s) {
            s = scene;
            return true;
        };
        dlg = std::make_unique<TQueryDlg>();
        dlg->SetStore(&store);
        dlg->SetHost(host);
    }
    // gtest runs TearDown after a skipped SetUp too. Without a window nothing was set up, neither
    // the base fixture nor the time zone, so there is nothing to undo.
    void TearDown() override {
        if (!dlg) return;
        // The window holds a pointer to the store, so it goes before the base fixture ends.
        dlg.reset();
        PrimaryRoute = R_typ{};
        SecondaryRoute = R_typ{};
        MarinerStoreFixture::TearDown();
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Empty when TZ was not set before, in which case it is removed again instead of set to an
    // empty text.
    std::optional<std::string> savedTz;

    // The id is added to the start latitude, one unit per id, so no two objects share a start
    // position: id 101 starts at 6000101. The end lies 0.1 degree east. The result is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    MarinerObjectHeader Add(std::uint16_t type, std::uint32_t id, std::uint16_t colour, std::uint16_t count = 0,
                            std::uint16_t length = 0, const char* name = "") {
        MarinerObjectHeader h = Header(type, id, Units(10.0) + static_cast<std::int32_t>(id), Units(20.0));
        h.endLat = h.startLat;
        h.endLon = h.startLon + Units(0.1);
        h.colour = colour;
        h.count = count;
        h.length = length;
        h.time = kNow;
        std::strncpy(h.name, name, sizeof h.name - 1);
        EXPECT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        return h;
    }
    // A missing object fails the test and gives back a zeroed header, so the caller's comparisons
    // still run.
    MarinerObjectHeader Read(std::uint32_t id) {
        MarinerObjectHeader h{};
        EXPECT_TRUE(store.ReadHeader(id, h));
        return h;
    }
    // Point counts from 0 and waypoint from 1, so waypoint 3 is passed as 2 and 3. With pointHit
    // false on a route, the pick is the leg that begins at that point; -1 means the object as a
    // whole.
    void Show(const MarinerObjectHeader& h, int point = -1, bool pointHit = false, int waypoint = 0,
              R_typ* route = nullptr) {
        QueryPick pick;
        pick.header = h;
        pick.point = point;
        pick.pointHit = pointHit;
        pick.waypointNumber = waypoint;
        pick.route = route;
        dlg->ShowPick(pick);
        ASSERT_TRUE(dlg->isVisible());
    }

    // Route 7 in the store: waypoints along 20 E at 10.0, 10.1 and 10.2 N (lane 10,
    // default lane 12 and speed 105 in the first point), and, when asked, critical point
    // 501 before waypoint 2 with a 10 minute warning and a text. Loaded into PrimaryRoute.
    void StoreRoute(bool criticalPoint) {
        // Waypoints 0.1 degree apart make two legs of 6 NM each, hence the length 120 in tenths.
        MarinerObjectHeader h = Add(kObjectRoute, 7, kRouteColourOrdinary, 3, 120, "Fjord");
        for (std::uint16_t n = 1; n <= 3; ++n) {
            MarinerObjectPoint p{};
            p.id = 7;
            p.number = n;
            p.lat = Units(10.0 + 0.1 * (n - 1));
            p.lon = Units(20.0);
            p.values[kRouteLane] = 10;
            // The same two values have two meanings. In point 1 they are the route's default lane
            // and speed; in the other points they are the unit and the amount of a warning, and 0
            // means none.
            p.values[kRouteDefaultLane] = n == 1 ? 12 : 0;
            p.values[kRouteDefaultSpeed] = n == 1 ? 105 : 0;
            ASSERT_TRUE(store.WritePoint(p));
        }
        if (criticalPoint) {
            MarinerObjectPoint cp{};
            cp.id = 7;
            cp.number = 501;
            cp.lat = Units(10.05);
            cp.lon = Units(20.0);
            // In hundredths of a mile, and in step with the position: 10.05 N is 0.05 degree, or 3
            // NM, short of waypoint 2 at 10.1 N.
            cp.values[kRouteLane] = 300;      // 3 NM before its waypoint
            cp.values[kRouteCheckValue] = 1;  // waypoint 2 (index 1)
            cp.values[kRouteTurnRadius] = 501;
            // Unit 1 is minutes and unit 2 is nautical miles; the next value is the amount, here
            // 10 minutes.
            cp.values[kRouteDefaultLane] = 1;
            cp.values[kRouteDefaultSpeed] = 10;
            ASSERT_TRUE(store.WritePoint(cp));
            ASSERT_EQ(store.WriteText(7, 501, "shoal ahead"), ctree::kOk);
        }
        (void)h;
        // The loading fills the buffer that carries this id and a pending load, so these are set
        // before DrawObject. No painter is given: the call is made for the loading alone.
        PrimaryRoute.id = 7;
        PrimaryRoute.mode = kRouteReady;
        PrimaryRoute.loadPending = 1;
        store.DrawObject(nullptr, kDrawRouteAndLoad, 7);
        ASSERT_EQ(+PrimaryRoute.count, 3);
        // Critical points are counted apart from the waypoints, so the count stays 3 with or
        // without one.
        ASSERT_EQ(+PrimaryRoute.extraCount, criticalPoint ? 1 : 0);
    }

    LinearView view;
    MarinerDrawScene scene;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::unique_ptr<TQueryDlg> dlg;
};

// A symbol whose name begins with "@" becomes a depth mark: colour 6, count 0, and the whole
// number after the sign times ten as its length, so "@15" gives 150 and "@2.5" gives 20. Without
// readable digits right after the sign the depth is 0. Other kinds keep their colour, but a
// renamed track or line has its count and length set to 0.
TEST_F(TQueryDlgTest, ANameIsStoredAndADepthMarkNameMakesASymbolADepthMark) {
    struct Case {
        const char* what;
        std::uint16_t type, colour, count, length;
        const char* text;
        std::uint16_t wantColour, wantCount, wantLength;
    } cases[] = {
        {"@15 depth mark", kObjectSymbol, 3, 12, 7, "@15", 6, 0, 150},
        {"decimals ignored", kObjectSymbol, 3, 12, 7, "@2.5", 6, 0, 20},
        {"no number", kObjectSymbol, 2, 12, 7, "@", 6, 0, 0},
        {"no sign", kObjectSymbol, 2, 12, 7, "@-3", 6, 0, 0},
        {"ordinary name", kObjectSymbol, 3, 12, 7, "Buoy", 3, 12, 7},
        {"renamed track", kObjectTrack, 4, 40, 123, "Harbour run", 4, 0, 0},
        {"renamed line", kObjectLine, 13, 5, 80, "Cable", 13, 0, 0},
        {"a zone stays a zone", kObjectZone, 23, 0, 0, "@5", 23, 0, 0},
    };
    // Raised before each use, so every case has an object and start position of its own.
    std::uint32_t id = 100;
    for (const Case& c : cases) {
        const MarinerObjectHeader h = Add(c.type, ++id, c.colour, c.count, c.length);
        Show(h);
        dlg->Text->setText(QString::fromUtf8(c.text));
        dlg->OKBtn->click();
        EXPECT_FALSE(dlg->isVisible()) << c.what;
        const MarinerObjectHeader after = Read(id);
        EXPECT_STREQ(after.name, c.text) << c.what;
        EXPECT_EQ(+after.colour, c.wantColour) << c.what;
        EXPECT_EQ(+after.count, c.wantCount) << c.what;
        EXPECT_EQ(+after.length, c.wantLength) << c.what;
        // The host's clock, not the time the object was added with.
        EXPECT_EQ(+after.time, kNow + 60) << c.what;
    }
    // A name longer than the field keeps its first 29 characters.
    const MarinerObjectHeader h = Add(kObjectSymbol, 200, 1, 12);
    Show(h);
    // Lifts the limit of the input field, so the cut has to come from the storing: 29 characters
    // and the closing zero.
    dlg->Text->setMaxLength(100);
    dlg->Text->setText(QString(40, QLatin1Char('x')));
    dlg->OKBtn->click();
    EXPECT_EQ(std::string(Read(200).name), std::string(29, 'x'));
}

// Unfilled is colour 23 for lines and areas alike, but filling gives a different result by kind: a
// line goes to 13, a zone or field to 3. The box shows the present state, so one click always
// means the other.
TEST_F(TQueryDlgTest, FillSwitchesLinesAndAreasBetweenHatchedAndOutline) {
    struct Case {
        const char* what;
        std::uint16_t type, colour;
        bool fillShown, fillChecked;
        std::uint16_t wantColour;
    } cases[] = {
        {"hatched line unfilled", kObjectLine, 13, true, true, 23},
        {"outline line filled", kObjectLine, 23, true, false, 13},
        {"filled zone unfilled", kObjectZone, 3, true, true, 23},
        {"outline field filled", kObjectField, 23, true, false, 3},
    };
    std::uint32_t id = 300;
    for (const Case& c : cases) {
        const MarinerObjectHeader h = Add(c.type, ++id, c.colour);
        Show(h);
        EXPECT_FALSE(dlg->ckFill->isHidden()) << c.what;
        EXPECT_EQ(dlg->ckFill->isChecked(), c.fillChecked) << c.what;
        dlg->ckFill->click();
        dlg->OKBtn->click();
        EXPECT_EQ(Read(id).colour, c.wantColour) << c.what;
    }
    // A plain line and a symbol have no fill to choose.
    for (const auto& [type, colour] : {std::pair{kObjectLine, 3}, std::pair{kObjectSymbol, 3}}) {
        Show(Add(type, ++id, static_cast<std::uint16_t>(colour)));
        EXPECT_TRUE(dlg->ckFill->isHidden()) << type;
        dlg->OKBtn->click();
    }
}

// Currents keep their rate in the count, in tenths of a knot, and their direction in the length,
// in tenths of a degree: 15 is 1.5 kt. and 900 is 090.0°.
TEST_F(TQueryDlgTest, TheTimeOfPositionLinesAndTheRateOfCurrentsAreStored) {
    const MarinerObjectHeader current = Add(kObjectActualCurrent, 401, 2, 15, 900);
    Show(current);
    EXPECT_FALSE(dlg->dtTime->isHidden());
    EXPECT_FALSE(dlg->udSpd->isHidden());
    EXPECT_EQ(dlg->edSpd->text(), QStringLiteral("1.5 kt."));
    EXPECT_NE(dlg->ObjData->toPlainText().indexOf(QStringLiteral(" Setting: 090.0 °")), -1);
    dlg->udSpd->setValue(23);
    EXPECT_EQ(dlg->edSpd->text(), QStringLiteral("2.3 kt."));
    // The offset is taken from the time on display, so the test does not depend on how the stored
    // time is converted.
    const QTime shown = dlg->dtTime->time();
    dlg->dtTime->setTime(shown.addSecs(3600));
    dlg->OKBtn->click();
    const MarinerObjectHeader after = Read(401);
    // Here the time typed by the user is stored, not the host's clock, which would give kNow + 60.
    EXPECT_EQ(+after.count, 23);
    // The same day, an hour later (the seconds of the old time stay).
    EXPECT_EQ(+after.time, kNow + 3600);

    // A length of 450 is a bearing of 045.0°; the reciprocal in brackets is that plus 180.
    const MarinerObjectHeader line = Add(kObjectPositionLine, 402, 1, 0, 450);
    Show(line);
    EXPECT_TRUE(dlg->udSpd->isHidden());
    EXPECT_NE(dlg->ObjData->toPlainText().indexOf(QStringLiteral(" Bearing: 045.0 °  (225.0 °)")), -1);
    dlg->OKBtn->click();
}

// Texts live in records of their own, keyed by object id and point number, with 0 for the object
// itself. A picture is named in angle brackets on the first line of the text.
TEST_F(TQueryDlgTest, TextsAndPictureFilesOfObjectsAndWaypoints) {
    const MarinerObjectHeader symbol = Add(kObjectSymbol, 501, 3, 12);
    Show(symbol);
    EXPECT_TRUE(dlg->ObjInfo->toPlainText().isEmpty());
    dlg->ObjInfo->setPlainText(QStringLiteral("<pier.jpg>\nSeen from the north"));
    dlg->OKBtn->click();
    EXPECT_EQ(store.ReadText(501, 0), "<pier.jpg>\nSeen from the north");
    // Shown again: the text is there and names the picture.
    Show(Read(501));
    EXPECT_EQ(dlg->ObjInfo->toPlainText(), QStringLiteral("<pier.jpg>\nSeen from the north"));
    dlg->FileBtn->click();
    ASSERT_EQ(host->pictures.size(), 1u);
    EXPECT_EQ(host->pictures[0], QStringLiteral("pier.jpg"));
    // Emptied, the text record goes.
    dlg->ObjInfo->clear();
    dlg->OKBtn->click();
    EXPECT_EQ(store.ReadText(501, 0), "");
    // Without a picture name the file dialog asks, and the name goes in front.
    Show(Read(501));
    // Replaces the file dialog, which would otherwise wait for a user.
    dlg->choosePictureFile = [] { return QStringLiteral("/data/info/rock.jpg"); };
    dlg->ObjInfo->setPlainText(QStringLiteral("rock"));
    dlg->FileBtn->click();
    EXPECT_EQ(dlg->ObjInfo->toPlainText(), QStringLiteral("</data/info/rock.jpg>\nrock"));
    // Choosing a file only puts its name into the text; the picture is not shown until the button
    // is pressed again.
    EXPECT_TRUE(host->pictures.size() == 1u);
    dlg->OKBtn->click();
    // The name from the file button reaches the store with OK like any typed text.
    EXPECT_EQ(store.ReadText(501, 0), "</data/info/rock.jpg>\nrock");
    // A text longer than a record holds is cut to 4800 bytes.
    Show(Read(501));
    dlg->ObjInfo->setPlainText(QString(5000, QLatin1Char('y')));
    dlg->OKBtn->click();
    EXPECT_EQ(store.ReadText(501, 0), std::string(4800, 'y'));

    // A waypoint's text goes to its own record and into the route buffer; "Info WP 1"
    // stores what was typed for the shown waypoint before it shows waypoint 1.
    StoreRoute(false);
    // Index 2 is waypoint 3, whose text belongs to record (7, 3).
    Show(Read(7), 2, true, 3, &PrimaryRoute);
    EXPECT_EQ(dlg->windowTitle().left(9), QStringLiteral("ROUTE WP "));
    EXPECT_FALSE(dlg->WpBtn->isHidden());
    dlg->ObjInfo->setPlainText(QStringLiteral("pilot boards"));
    dlg->WpBtn->click();
    EXPECT_EQ(store.ReadText(7, 3), "pilot boards");
    // The loaded route holds its own copy of the text, which must change together with the record.
    EXPECT_EQ(PrimaryRoute.wp[2].text.Str(), "pilot boards");
    EXPECT_EQ(dlg->ShownWaypoint, 1);
    dlg->ObjInfo->setPlainText(QStringLiteral("departure"));
    dlg->OKBtn->click();
    EXPECT_EQ(store.ReadText(7, 1), "departure");
    // Moving to waypoint 1 must also move the target of the next store, or "departure" would
    // overwrite the text of waypoint 3.
    EXPECT_EQ(store.ReadText(7, 3), "pilot boards");
}

// Follows one route through four situations: a critical point changed and then removed, a warning
// on a later waypoint, the first waypoint, and a joined route. Each step builds on what the one
// before left in the store and in the buffer.
TEST_F(TQueryDlgTest, WarningsBeforeWaypointsAndCriticalPoints) {
    StoreRoute(true);
    // Critical points sit in the same array as the waypoints, from this slot on, so the index of
    // the first is not 3 although the route has three waypoints.
    const int cpSlot = FirstCriticalPointSlot;
    // The critical point: its warning and text shown.
    Show(Read(7), cpSlot, true, PrimaryRoute.wp[cpSlot].pointNumber + 1, &PrimaryRoute);
    EXPECT_NE(dlg->windowTitle().indexOf(QStringLiteral("ROUTE Critical Point")), -1);
    EXPECT_TRUE(dlg->ckWarning->isChecked());
    EXPECT_TRUE(dlg->rbMinutes->isChecked());
    EXPECT_EQ(dlg->seMinutes->value(), 10);
    EXPECT_EQ(dlg->ObjInfo->toPlainText(), QStringLiteral("shoal ahead"));
    EXPECT_NE(dlg->ObjData->toPlainText().indexOf(QStringLiteral(" Cp 1: ")), -1);
    // A new value is stored in the point.
    dlg->seMinutes->setValue(25);
    dlg->OKBtn->click();
    MarinerObjectPoint cp{};
    ASSERT_TRUE(store.ReadPoint(7, 501, cp));
    // The unit is still minutes; only the amount changed, from 10 to 25.
    EXPECT_EQ(+cp.values[kRouteDefaultLane], 1);
    EXPECT_EQ(+cp.values[kRouteDefaultSpeed], 25);

    // Switched off, the critical point goes with its text and the route is loaded again.
    Show(Read(7), cpSlot, true, 2, &PrimaryRoute);
    dlg->ckWarning->click();
    EXPECT_TRUE(dlg->seMinutes->isHidden());
    dlg->OKBtn->click();
    // A critical point exists for its warning, so switching that off deletes the point and its
    // text. A waypoint would stay.
    EXPECT_FALSE(store.ReadPoint(7, 501, cp));
    EXPECT_EQ(store.ReadText(7, 501), "");
    EXPECT_EQ(+PrimaryRoute.extraCount, 0);
    EXPECT_EQ(+PrimaryRoute.count, 3);
    // The first OK changed only a value and needed no reload; removing a point does, and the host
    // is told once.
    EXPECT_EQ(host->reloads, 1);

    // Waypoint 3: a warning of 5 NM.
    Show(Read(7), 2, true, 3, &PrimaryRoute);
    EXPECT_FALSE(dlg->ckWarning->isChecked());
    EXPECT_TRUE(dlg->ckWarning->isEnabled());
    dlg->ckWarning->click();
    dlg->rbNm->click();
    dlg->seMinutes->setValue(5);
    dlg->OKBtn->click();
    MarinerObjectPoint wp3{};
    ASSERT_TRUE(store.ReadPoint(7, 3, wp3));
    // Unit 2 for miles, then the amount of 5. The buffer's copy is checked as well, since no
    // reload would bring it up to date.
    EXPECT_EQ(+wp3.values[kRouteDefaultLane], 2);
    EXPECT_EQ(+wp3.values[kRouteDefaultSpeed], 5);
    EXPECT_EQ(+PrimaryRoute.wp[2].cpUnit, 2);

    // The first waypoint's record holds the route's defaults: no warning there.
    Show(Read(7), 0, true, 1, &PrimaryRoute);
    EXPECT_FALSE(dlg->ckWarning->isEnabled());
    dlg->OKBtn->click();
    MarinerObjectPoint wp1{};
    ASSERT_TRUE(store.ReadPoint(7, 1, wp1));
    // Still 12 and 105: a warning written here would have replaced the route's default lane and
    // speed.
    EXPECT_EQ(+wp1.values[kRouteDefaultLane], 12);
    EXPECT_EQ(+wp1.values[kRouteDefaultSpeed], 105);

    // A joined route takes no warnings.
    PrimaryRoute.secondNameShown = 1;
    Show(Read(7), 1, true, 2, &PrimaryRoute);
    EXPECT_FALSE(dlg->ckWarning->isEnabled());
    EXPECT_NE(dlg->windowTitle().indexOf(QStringLiteral("(extended)")), -1);
    dlg->OKBtn->click();
}

// A leg has no record that could hold a warning, so a critical point is made at the clicked
// position and tied to the waypoint at the leg's end.
TEST_F(TQueryDlgTest, AWarningOnALegAddsACriticalPointBeforeTheLegsEnd) {
    StoreRoute(false);
    // The leg from waypoint 1 to 2, clicked 2 NM before waypoint 2 (10.1 N).
    host->click = {geodesy::LonToUnits(20.0), geodesy::LatToUnits(10.1 - 2.0 / 60.0)};
    Show(Read(7), 0, false, 1, &PrimaryRoute);
    EXPECT_NE(dlg->windowTitle().indexOf(QStringLiteral("ROUTE LEG")), -1);
    EXPECT_FALSE(dlg->ckWarning->isChecked());
    // Looked at only: nothing is added.
    dlg->OKBtn->click();
    MarinerObjectPoint cp{};
    EXPECT_FALSE(store.ReadPoint(7, 501, cp));

    // Opened afresh, as the first OK closed the window. This time the box is ticked, which is what
    // makes OK add the point.
    Show(Read(7), 0, false, 1, &PrimaryRoute);
    dlg->ckWarning->click();
    dlg->seMinutes->setValue(12);
    dlg->OKBtn->click();
    ASSERT_TRUE(store.ReadPoint(7, 501, cp));
    EXPECT_EQ(+cp.values[kRouteCheckValue], 1);  // before waypoint 2 (index 1)
    // The distance is worked out from the clicked position, so rounding may shift it a little; 2
    // is 0.02 NM.
    EXPECT_NEAR(cp.values[kRouteLane], 200, 2);  // 2 NM in 0.01 NM
    EXPECT_EQ(+cp.values[kRouteDefaultLane], 1);
    EXPECT_EQ(+cp.values[kRouteDefaultSpeed], 12);
    // The window moves on from the leg to the point it has just made, the first critical point
    // number.
    EXPECT_EQ(dlg->ShownWaypoint, 501);
    // Loaded again, the route has the critical point on the leg.
    ASSERT_EQ(+PrimaryRoute.extraCount, 1);
    // The position comes from the reloaded route, not from the click. The tolerance of 0.0002
    // degree is about 0.012 NM.
    EXPECT_NEAR(geodesy::UnitsToDegrees(PrimaryRoute.wp[FirstCriticalPointSlot].lat), 10.1 - 2.0 / 60.0, 2e-4);
}

// Goes through a zone, a track point and a route waypoint, since the data text is put together
// differently for each. Only fragments are searched for, so other lines may be added without
// breaking the test.
TEST_F(TQueryDlgTest, ObjectDataByKind) {
    MarinerObjectHeader zone = Add(kObjectZone, 601, 3);
    // One minute of latitude north at 45 N: 1.0 NM.
    zone.startLat = Units(45.0);
    // 10000 units are one minute, so the radius is 1.00 NM or 1.85 km. The area is pi times the
    // radius squared: 3.14 in miles and 10.78 in kilometres.
    zone.endLat = zone.startLat + 10000;
    zone.endLon = zone.startLon;
    ASSERT_TRUE(store.RewriteHeader(zone));
    Show(zone);
    EXPECT_EQ(dlg->windowTitle().left(30), QStringLiteral("Mariner object: ZONE  (id: 601"));
    EXPECT_NE(dlg->ObjData->toPlainText().indexOf(QStringLiteral(" Rad.: 1.00 Nm (1.85 km.)")), -1);
    EXPECT_NE(dlg->ObjData->toPlainText().indexOf(QStringLiteral(" Area: 3.14 Nm (10.78 km.)")), -1);
    dlg->OKBtn->click();

    // A track point: its time, position, course, speed, depth and temperature.
    const MarinerObjectHeader track = Add(kObjectTrack, 602, 2, 2, 15);
    MarinerObjectPoint p{};
    p.id = 602;
    p.number = 2;
    p.lat = Units(59.5);
    p.lon = Units(10.5);
    p.time = kNow;
    // Course, speed and depth appear with one decimal place: 455 as 045.5°, 123 as 12.3 kts. and
    // 87 as 8.7 mtr.
    p.values[kTrackCourse] = 455;
    p.values[kTrackSpeed] = 123;
    p.values[kTrackDepth] = 87;
    p.values[kTrackDepthScale] = 1;
    // The field is unsigned, so a negative temperature is stored as its 16-bit pattern, 65386 for
    // -150. It must be read back as signed and divided by 100 to show -1.5°.
    p.values[kTrackTemperature] = static_cast<std::uint16_t>(-150);
    ASSERT_TRUE(store.WritePoint(p));
    // Index 1 picks point 2, the one written above.
    Show(track, 1);
    const QString data = dlg->ObjData->toPlainText();
    EXPECT_EQ(dlg->windowTitle().left(10), QStringLiteral("PAST TRACK"));
    for (const char* line : {" Length: 1.5 Nm.  2 points", " Point: 2", " 59° 30.000' N  010° 30.000' E",
                             " Course: 045.5 ° Speed:  12.3 kts.", " Depth:   8.7 mtr.", " Temp:    -1.5 ° "})
        EXPECT_NE(data.indexOf(QString::fromUtf8(line)), -1) << line << "\n" << data.toStdString();
    dlg->OKBtn->click();

    // A route waypoint: its leg.
    StoreRoute(false);
    // The data describe the leg from waypoint 1 to 2: 0.1 degree of latitude is 6.0 NM, and a lane
    // of 10 hundredths reads 0.10 Nm.
    Show(Read(7), 0, true, 1, &PrimaryRoute);
    const QString wp = dlg->ObjData->toPlainText();
    for (const char* line :
         {" Length: 12.0 Nm.  3 points", " Wp 1: ", " Course: ", "   Dist.: 6.0 Nm.", " Lane: 0.10 Nm."})
        EXPECT_NE(wp.indexOf(QString::fromUtf8(line)), -1) << line << "\n" << wp.toStdString();
    dlg->OKBtn->click();
}

TEST_F(TQueryDlgTest, APastTrackPointIsShownAndNothingIsStored) {
    // A reference into the global settings, so the point is visible to the window at once. It has
    // to be cleared at the end, or later tests would find it in the ring.
    PastTrackPoint& p = SettingsRecord.PastTrackRing[3];
    p.lat = geodesy::LatToUnits(59.5);
    p.lon = geodesy::LonToUnits(10.5);
    p.cog10 = 450;
    p.sog10 = 87;
    p.time = static_cast<std::int32_t>(kNow);
    // The ring is indexed from 0 and the window counts from 1, so index 3 is shown as point 4.
    dlg->ShowPastTrackPoint(3);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Past Track"));
    // A past-track point has no object in the store to take a name or text, so both inputs are
    // closed.
    EXPECT_FALSE(dlg->Text->isEnabled());
    EXPECT_FALSE(dlg->ObjInfo->isEnabled());
    const QString data = dlg->ObjData->toPlainText();
    for (const char* line : {" Point: 4", " Course: 045.0 °", " Speed:  8.7 kts.", " 59° 30.000' N  010° 30.000' E"})
        EXPECT_NE(data.indexOf(QString::fromUtf8(line)), -1) << line;
    dlg->OKBtn->click();
    // Closing leaves this mode: the index returns to -1 and the inputs open again, so the next
    // object can be edited.
    EXPECT_EQ(dlg->PastTrackIndex, -1);
    EXPECT_TRUE(dlg->Text->isEnabled());
    host->secondTrack = true;
    dlg->ShowPastTrackPoint(3);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Secondary Past Track"));
    dlg->OKBtn->click();
    p = PastTrackPoint{};
}

// Which keyboard appears depends on language and screen width together. From 1200 pixels a
// keyboard fits; at 1199 and 1024 neither is shown.
TEST_F(TQueryDlgTest, KeyboardsFollowTheLanguageAndTheScreenAndTheKeypadModeComesBack) {
    const MarinerObjectHeader h = Add(kObjectSymbol, 701, 3, 12);
    struct Case {
        const char* language;
        int screenWidth;
        bool english, norwegian;
    } cases[] = {
        {"english", 1200, true, false},
        {"norsk", 1920, false, true},
        {"norsk", 1199, false, false},
        {"english", 1024, false, false},
    };
    for (const Case& c : cases) {
        host->language = c.language;
        host->screenWidth = c.screenWidth;
        // Any mode other than the 2 the window sets will do; it must be back after closing.
        host->keypad = 3;
        Show(h);
        EXPECT_EQ(dlg->iKeyBoard1->isVisible(), c.english) << c.language << c.screenWidth;
        EXPECT_EQ(dlg->iKeyBoard2->isVisible(), c.norwegian) << c.language << c.screenWidth;
        EXPECT_EQ(host->keypad, 2);
        // The language switch shows it again while shown: the first mode is the one kept.
        dlg->FormShow();
        dlg->OKBtn->click();
        EXPECT_EQ(host->keypad, 3);
        EXPECT_FALSE(dlg->iKeyBoard1->isVisible());
        EXPECT_FALSE(dlg->iKeyBoard2->isVisible());
    }
    // On a 1920 screen the window is about as wide as the chart: the keys lie at its
    // right, and each key, memo and button is what lies at its centre in the window.
    host->language = "norsk";
    host->screenWidth = 1920;
    dlg->resize(1600, dlg->height());
    Show(h);
    ASSERT_TRUE(dlg->iKeyBoard2->isVisible());
    // Widgets that must stay reachable; the keys of the keyboard are added below.
    std::vector<QWidget*> seen{dlg->OKBtn, dlg->QueryBtn, dlg->FileBtn, dlg->ObjData, dlg->ObjInfo, dlg->Text};
    for (QPushButton* key : dlg->iKeyBoard2->Keys()) seen.push_back(key);
    for (QWidget* w : seen) {
        const QPoint centre = w->mapTo(dlg.get(), w->rect().center());
        // childAt gives the topmost visible child at a point, the one a click would reach. For the
        // text boxes that is an inner viewport, which is why an ancestor is accepted too.
        QWidget* there = dlg->childAt(centre);
        EXPECT_TRUE(there == w || w->isAncestorOf(there))
            << w->objectName().toStdString() << " is covered by "
            << (there != nullptr ? there->objectName().toStdString() : "nothing");
    }
    dlg->OKBtn->click();
    // The keys type into the name.
    host->language = "english";
    host->screenWidth = 1200;
    Show(h);
    dlg->Text->clear();
    dlg->Text->setFocus();
    // Ties the keys to the name field explicitly, so the result does not depend on the focus
    // change being noticed.
    dlg->iKeyBoard1->TieTo(dlg->Text);
    dlg->iKeyBoard1->Type(Qt::Key_A, QStringLiteral("a"));
    // Lets anything the key press posted arrive before the text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->Text->text(), QStringLiteral("a"));
    dlg->OKBtn->click();
    EXPECT_STREQ(Read(701).name, "a");
}

// Both ways of asking hide the window first and then hand the clicked position to the host.
TEST_F(TQueryDlgTest, QueryChartAndEscapeHideAndAskForTheChartObjects) {
    const MarinerObjectHeader h = Add(kObjectSymbol, 801, 3, 12);
    host->click = {1234, 5678};
    Show(h);
    dlg->QueryBtn->click();
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_EQ(host->queried.size(), 1u);
    EXPECT_EQ(host->queried[0].lon, 1234);
    // Escape is the same button.
    Show(h);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the window itself, as if no child had used the key.
    QCoreApplication::sendEvent(dlg.get(), &escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host->queried.size(), 2u);
    // A route waiting for the other station: a rename restarts the transfer count-down.
    const MarinerObjectHeader route = Add(kObjectRoute, 802, kRouteColourInStep, 4, 50);
    Show(route);
    dlg->Text->setText(QStringLiteral("Outbound"));
    dlg->OKBtn->click();
    // A route marked as in step with the other station no longer matches it after a rename, so its
    // colour changes and the count-down starts at 6.
    EXPECT_EQ(Read(802).colour, kRouteColourChanged);
    EXPECT_EQ(host->transfer, 6);
    // An object that is gone by the time the window hides is not written back.
    const MarinerObjectHeader gone = Add(kObjectSymbol, 803, 3, 12);
    Show(gone);
    // Deleted behind the window's back while it still holds the header it was shown with. Storing
    // on close must look the object up again; writing the held copy would bring it back under the
    // name "ghost".
    store.DeleteObject(kObjectSymbol, 803);
    dlg->Text->setText(QStringLiteral("ghost"));
    dlg->OKBtn->click();
    MarinerObjectHeader none{};
    EXPECT_FALSE(store.ReadHeader(803, none));
}

}  // namespace
