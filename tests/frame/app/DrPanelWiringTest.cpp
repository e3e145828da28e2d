// The running main window's cursor readouts and dead-reckoning panel: a mouse move over
// the chart fills the readouts, the 1 s supervision's DR start shows the panel, and the
// bearing readout reaches its labels and the calculator's value panels by name.
#include <gtest/gtest.h>

#include <cstring>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/TextFormat.h"
#include "routes/CursorReadouts.h"
#include "routes/RouteCalculation.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

namespace {

// One pixel is 1000 engine units east and north.
class LinearView : public RecordingView {
public:
    // Latitude is negated because pixel y grows downwards while engine units grow northwards.
    // Integer division cuts toward zero: units (120999, -80000) still give pixel (120, 80).
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {p.lon / 1000, -p.lat / 1000};
        return true;
    }
    // Gives a position for any pixel, so no test here meets a pointer off the chart. Pixel (120,
    // 80) becomes units (120000, -80000), which PositionToPixel turns back into the same pixel.
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {pixel.x * 1000, -pixel.y * 1000};
        return true;
    }
};

class DrPanelWiringTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    void SetUp() override {
        RecordingViewsFixtureOf<LinearView>::SetUp();
        ResetChartToolState();
        // The form comes from the base SetUp, so this has to follow it. With the loop timers
        // stopped, the tests run the supervision's tick themselves and know how many seconds have
        // passed.
        StopLoopTimers(*form);
    }
    void TearDown() override {
        ResetChartToolState();
        // The bearing test shows the calculator, so it is hidden before the base fixture is taken
        // down. The pointer can be null, as Text also allows for.
        if (MarCalc != nullptr) MarCalc->hide();
        // The tests write heading, speed and position source into this global record; a heading of
        // 10 left here would reach the relative bearings of a later test.
        OwnShipState = OwnShipStateRecord{};
        RecordingViewsFixtureOf<LinearView>::TearDown();
    }
    // Finds a control by object name and gives its text: first a label of the main window, then a
    // label of the calculator, then an edit field and last a button of the main window. An unknown
    // name adds a failure and gives an empty string, but the test runs on.
    QString Text(const char* name) {
        auto* label = form->findChild<QLabel*>(QString::fromUtf8(name));
        if (label == nullptr)
            label = MarCalc != nullptr ? MarCalc->findChild<QLabel*>(QString::fromUtf8(name)) : nullptr;
        if (label != nullptr) return label->text();
        if (auto* edit = form->findChild<QLineEdit*>(QString::fromUtf8(name))) return edit->text();
        if (auto* button = form->findChild<QAbstractButton*>(QString::fromUtf8(name))) return button->text();
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    static QString Expected(const std::string& s) { return QString::fromStdString(s); }
};

TEST_F(DrPanelWiringTest, MouseMoveOverTheChartShowsTheCursorPosition) {
    form->show();
    // Without mouse tracking Qt reports moves only while a button is held. The event below is
    // handed straight to the widget and would arrive either way, so the setting has a check of its
    // own.
    ASSERT_TRUE(form->MapBox->hasMouseTracking());
    const QPointF at(120, 80);
    QMouseEvent move(QEvent::MouseMove, at, form->MapBox->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent returns after the handler has run, so the readouts can be read at once without an
    // event loop.
    QApplication::sendEvent(form->MapBox, &move);

    // The position LinearView gives for pixel (120, 80): 120000 units east and 80000 south.
    const geodesy::UnitPoint cursor{120 * 1000, -80 * 1000};
    const QString lon = Expected(FormatLatLon(PositionTextUnits(cursor.lon), true));
    const QString lat = Expected(FormatLatLon(PositionTextUnits(cursor.lat), false));
    EXPECT_EQ(Text("txCursLon"), lon);
    EXPECT_EQ(Text("txCursLonX"), lon);
    EXPECT_EQ(Text("txCursLatX"), lat);
    // Two labels can carry the latitude: when txCursLat is hidden, txCursLat2 is the one that has
    // to show it.
    EXPECT_EQ(form->txCursLat->isHidden() ? Text("txCursLat2") : Text("txCursLat"), lat);
    // The bearing and distance from the own ship follow the same move.
    EXPECT_NE(Text("txCursEBLX"), "---");
    EXPECT_NE(Text("txCursVRMX"), "---");
}

TEST_F(DrPanelWiringTest, LongitudeLabelMovesSevenPixelsOnceEachWay) {
    QLabel* label = form->txCursLon;
    ASSERT_NE(label, nullptr);
    // Taken before the first readout, so the expected places are relative to the layout and not
    // fixed pixels.
    const int x0 = label->x();
    // 0 00.010' is 100 of 1/600000 degree.
    const std::int32_t tenThousandths = geodesy::LonToUnits(100 / 600000.0);
    // The cases build on each other, because the label remembers which side it is on. Exactly 0
    // keeps the place of the side it came from: x0 + 7 after a western longitude, x0 after an
    // eastern one. Their order must therefore stay.
    struct Case {
        const char* name;
        std::int32_t lon;
        int x;
    } cases[] = {
        {"east", tenThousandths, x0}, {"west", -tenThousandths, x0 + 7},  {"further west", -2 * tenThousandths, x0 + 7},
        {"exactly 0", 0, x0 + 7},     {"east again", tenThousandths, x0}, {"exactly 0 again", 0, x0},
    };
    for (const Case& c : cases) {
        form->ShowCursorPosition(c.lon, 0);
        EXPECT_EQ(label->x(), c.x) << c.name;
    }
    EXPECT_EQ(Text("txCursLon"), Expected(FormatLatLon(0, true)));
}

TEST_F(DrPanelWiringTest, BearingReadoutReachesItsLabelsAndTheCalculator) {
    const geodesy::UnitPoint origin = geodesy::ToUnits({0, 0});
    // The target lies 2.0 NM from the origin on a rhumb line of 5.3 degrees, so the expected texts
    // follow directly from these two numbers.
    const geodesy::UnitPoint target = geodesy::ToUnits(geodesy::RhumbDirect({0, 0}, 5.3, 2.0));
    form->show();
    MarCalc->show();
    // lopMode says which value of the calculator is being picked. 11 sends the range to pnVal5; 7
    // sends the bearing to pnVal1 turned round, 5.3 + 180 = 185.3. A null panel means that the
    // calculator is not checked.
    struct Case {
        const char* name;
        bool relative;
        int lopMode;
        const char* bearing;
        const char* panel;
        const char* value;
    } cases[] = {
        {"range 2, second point", false, 11, "005.3\u00B0", "pnVal5", " 2.0 NM"},
        {"bearing 1, second point", false, 7, "005.3\u00B0", "pnVal1", " 185.3 \u00B0"},
        {"relative to heading 10", true, 0, "355.3\u00B0", nullptr, nullptr},
    };
    // Set for all cases, but it shows only in the relative one: 5.3 - 10 is below zero, so 360 is
    // added and 355.3 is shown.
    OwnShipState.heading1 = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->BearingRelative = c.relative;
        LopPickSlot = c.lopMode;
        form->ShowBearingDistance(origin, target);
        EXPECT_EQ(Text("txCursEBLX"), QString::fromUtf8(c.bearing));
        EXPECT_EQ(Text("txCursVRMX"), "2.00");
        if (c.panel != nullptr) {
            EXPECT_EQ(Text(c.panel), QString::fromUtf8(c.value));
        }
    }
    form->BearingRelative = false;

    // The ETA at the cursor follows only above 1.0 kn.
    form->EtaPanel->show();
    QLabel* eta = form->EtaReadout();
    ASSERT_NE(eta, nullptr);
    // A marker that no time of arrival can equal: it survives the call at 0.9 kn and has to be
    // gone after the one at 12 kn.
    eta->setText(QStringLiteral("kept"));
    OwnShipState.sog1 = 0.9f;
    form->ShowBearingDistance(origin, target);
    EXPECT_EQ(eta->text(), "kept");
    OwnShipState.sog1 = 12.0f;
    form->ShowBearingDistance(origin, target);
    EXPECT_NE(eta->text(), "kept");
    // The time itself depends on the clock at the moment of the run, so the length of the text is
    // checked instead.
    EXPECT_EQ(eta->text().size(), 5) << "hh:mm";
}

// The unit button and the unit beside the distance say the same unit as the distance:
// a short distance is given in metres, a longer one in nautical miles.
TEST_F(DrPanelWiringTest, TheDistanceUnitsFollowTheDistanceShown) {
    form->show();
    const geodesy::UnitPoint origin = geodesy::ToUnits({0, 0});
    // 33 m is about 0.018 NM and 0.05 NM about 93 m, so both are shown in metres. The third case
    // proves that the unit goes back after a distance in miles.
    struct Case {
        const char* name;
        double nm;
        const char* unit;
    } cases[] = {{"33 m", 33.0 / 1852.0, "m"}, {"2 NM", 2.0, "NM"}, {"short again", 0.05, "m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->ShowBearingDistance(origin, geodesy::ToUnits(geodesy::RhumbDirect({0, 0}, 45.0, c.nm)));
        EXPECT_EQ(Text("btnBearNm"), QString::fromLatin1(c.unit));
        EXPECT_EQ(Text("txXTEXnm"), QString::fromLatin1(c.unit));
    }
}

TEST_F(DrPanelWiringTest, SupervisionStartsDeadReckoningWhenThePositionTimesOut) {
    form->show();
    ASSERT_FALSE(form->pnDR->isVisible());
    PositionReceived = true;
    // One step is left on this counter, so the single tick below is enough to lose the position.
    SensorTimeouts[kCounterPosition1] = 1;
    SensorTimeouts[kCounterHeading1] = 5;     // the heading keeps arriving
    SensorTimeouts[kCounterWaterSpeed] = -1;  // the log does not
    form->iTimers1Timer3();
    EXPECT_TRUE(form->pnDR->isVisible());
    EXPECT_EQ(OwnShipState.positionSource, 11);
    EXPECT_TRUE(OwnPositionKnown);
    // With the heading alive and the log at -1, the panel takes the heading as its course and the
    // speed over ground as its speed.
    EXPECT_EQ(Text("txDRcrs"), "HDT");
    EXPECT_EQ(Text("edDRcrs"), "+0.0");
    EXPECT_EQ(Text("txDRspd"), "SOG");
    EXPECT_EQ(form->edDRcrs->height(), 25);
    EXPECT_EQ(form->pnDR->palette().color(QPalette::Window), OverlayColour(7));
}

TEST_F(DrPanelWiringTest, RouteCommandsAndTheDelayedRefreshRecalculateTheRoute) {
    // The route is a global that outlives a test, so it is cleared before use and again at the
    // end. The cast to void* tells the compiler that clearing the record byte by byte is intended.
    std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
    CurrentRoute = &PrimaryRoute;
    PrimaryRoute.wp[0].lon = geodesy::LonToUnits(5.0);
    PrimaryRoute.wp[0].lat = geodesy::LatToUnits(10.0);
    PrimaryRoute.wp[1].lon = geodesy::LonToUnits(5.0);
    PrimaryRoute.wp[1].lat = geodesy::LatToUnits(10.5);
    PrimaryRoute.count = 2;
    PrimaryRoute.id = 12;
    PrimaryRoute.mode = 1;
    PrimaryRoute.defaultSpeed = 100;
    ASSERT_TRUE(RouteOperations().RecalculateRoute(true));
    // The waypoints lie half a degree apart on one meridian. That is 30 minutes of latitude, but
    // near 10 degrees north a minute is slightly shorter than a nautical mile, hence 29.86.
    EXPECT_NEAR(PrimaryRoute.wp[0].legDistance, 29.86, 0.01);
    EXPECT_EQ(RouteTableCalculation().Rows().size(), 3u);

    // The 1 s supervision's delayed refresh of the shown route table.
    PrimaryRoute.wp[0].legDistance = 0;
    // The leg distance was set to 0 just before, so 29.86 can come back only if the tick
    // calculates the route again.
    WpDlg->show();
    // A delay of 1 runs out in one tick; it then rests at 0.
    form->RouteTableRefreshDelay = 1;
    form->iTimers1Timer3();
    EXPECT_NEAR(PrimaryRoute.wp[0].legDistance, 29.86, 0.01);
    EXPECT_EQ(form->RouteTableRefreshDelay, 0);
    WpDlg->hide();
    std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
}

}  // namespace
