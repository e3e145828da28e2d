// The main window's display and view commands on recording views: overlays that exclude
// each other, the orientation, the radar panel, the window buttons, hiding the panels,
// the close request and the screen-shot hot key from any window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "RunningWorkstation.h"
#include "chartview/MapView.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RadarControl.h"
#include "frame/app/WeatherControl.h"
#include "frame/core/AlarmState.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipState.h"

namespace {

// Works the main window's buttons, boxes and sliders and compares the settings, the windows shown
// and the calls that reach the chart views, the radar and the weather. The fakes here do nothing
// but keep the last values handed to them, and a test that needs one hooks it to the form before
// the first click. Most tests run a table of cases on one form, so each case first puts back the
// state that the previous one changed. The last test uses the running workstation with a real
// chart instead, because it follows the rotation through redrawn pictures and moving fixes.
class FakeRadar : public IRadarControl {
public:
    bool displayOn = false;
    bool running = false;
    std::string address, port;
    int radarNumber = 0;
    bool highlight = false, multiColour = false;
    // No expected transparency is negative, so -1 shows that the setter was never called.
    double transparency = -1.0;
    double heading = -1.0;
    void EnableDisplay(bool on) override { displayOn = on; }
    void Start(IChartViewForDisplay*, const std::string& a, int n, const std::string& p) override {
        running = true;
        address = a;
        radarNumber = n;
        port = p;
    }
    // Only the running flag falls; address, number and port keep the values of the last Start.
    void Stop() override { running = false; }
    void SetHeading(double radians) override { heading = radians; }
    void SetHighlight(bool on) override { highlight = on; }
    void SetMultiColour(bool on) override { multiColour = on; }
    void SetTransparency(double t) override { transparency = t; }
};

class FakeWeather : public IWeatherControl {
public:
    double offsetDays = 0.0;
    void SetTimeZoneOffset(double days) override { offsetDays = days; }
};

// The form is given the addresses of these two, so they are members that outlive the test body. A
// test that does not hook them leaves the form with whatever controls it already has.
class ViewCommandsTest : public RecordingViewsFixture {
protected:
    FakeRadar radar;
    FakeWeather weather;
};

TEST_F(ViewCommandsTest, WeatherAndRadarOverlaysExcludeEachOther) {
    form->RadarControl = &radar;
    form->WeatherControl = &weather;
    std::snprintf(SettingsRecord.radarAddress, sizeof SettingsRecord.radarAddress, "172.31.254.9");
    SettingsRecord.radar_select = 2;
    SettingsRecord.time_zone = -12;  // local time 2 h ahead of UTC
    QToolButton* radarBtn = ShownButton("RadarBtn");
    QToolButton* weatherBtn = ShownButton("WeatherBtn");

    radarBtn->click();
    EXPECT_TRUE(radar.displayOn && radar.running);
    EXPECT_EQ(radar.address, "172.31.254.9");
    EXPECT_EQ(radar.radarNumber, 2);
    EXPECT_EQ(radar.port, "4567");
    EXPECT_FALSE(form->pnRadar->isHidden());

    // The radar button is not touched here: this one click has to release it, stop the radar, hide
    // its panel and open the weather window.
    weatherBtn->click();
    EXPECT_FALSE(radarBtn->isChecked());
    EXPECT_FALSE(radar.displayOn || radar.running) << "weather on switched the radar overlay off";
    EXPECT_TRUE(form->pnRadar->isHidden());
    EXPECT_TRUE(WeatherDlg2->isVisible());
    // The setting counts steps of ten minutes with the sign turned round, and 144 such steps make
    // a day: -12 becomes 12 / 144 of a day, which is 2 hours ahead.
    EXPECT_DOUBLE_EQ(weather.offsetDays, 12 / 144.0);

    radarBtn->click();
    EXPECT_FALSE(weatherBtn->isChecked()) << "radar on switched the weather overlay off";
    EXPECT_FALSE(WeatherDlg2->isVisible());
    EXPECT_TRUE(radar.running);

    radarBtn->click();
    EXPECT_FALSE(radar.running);
    EXPECT_TRUE(form->pnRadar->isHidden());
}

// With the weather window open, a radar click would normally close it. Without a radar control the
// click must leave the weather button and window alone as well as its own panel.
TEST_F(ViewCommandsTest, RadarWithoutRadarManagerDoesNothing) {
    form->RadarControl = nullptr;  // start-up made one: take it away
    QToolButton* weatherBtn = ShownButton("WeatherBtn");
    weatherBtn->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    ShownButton("RadarBtn")->click();
    EXPECT_TRUE(form->pnRadar->isHidden());
    EXPECT_TRUE(weatherBtn->isChecked());
    EXPECT_TRUE(WeatherDlg2->isVisible());
}

TEST_F(ViewCommandsTest, RadarColourSwitchAndTransparency) {
    form->RadarControl = &radar;
    // The slider hiLi chooses the colours: 2 high-light, 1 normal, 0 multi-colour, the last only
    // with INT 1 symbols on. The stored step is passed on in tenths with high-light, so 7 gives
    // 0.7, and in twentieths in the other rows, so 6 gives 0.3 and 12 gives 0.6.
    struct Case {
        const char* name;
        int int1, hiLi, trans;
        bool multi, high;
        int stored;
        double transparency;
    } cases[] = {
        {"high-light", 0, 2, 3, false, true, 7, 0.7},
        {"normal", 0, 1, 0, false, false, 6, 0.3},
        {"multi-colour with INT 1", 1, 0, 6, true, false, 12, 0.6},
        {"multi-colour needs INT 1", 0, 0, 6, false, false, 12, 0.6},
    };
    for (const Case& c : cases) {
        SettingsRecord.Int1Symbols = static_cast<std::uint8_t>(c.int1);
        form->slRadarTrans->setValue(c.trans);
        form->slRadarHiLi->setValue(c.hiLi);
        // Called once both sliders stand at their new values, so the result rests on the pair and
        // not on one new and one old value.
        form->slRadarHiLiPositionChangeUser();
        EXPECT_EQ(SettingsRecord.radar_multicol != 0, c.multi) << c.name;
        EXPECT_EQ(SettingsRecord.radar_hicol != 0, c.high) << c.name;
        EXPECT_EQ(radar.multiColour, c.multi) << c.name;
        EXPECT_EQ(radar.highlight, c.high) << c.name;
        EXPECT_EQ(+SettingsRecord.radar_transp, c.stored) << c.name;
        EXPECT_NEAR(radar.transparency, c.transparency, 1e-9) << c.name;
    }
}

TEST_F(ViewCommandsTest, OrientationModesGiveTheRotation) {
    // Heading and course over ground differ on purpose of the table: 45 in a result can only be
    // the heading and 30 only the course over ground. The letter counts in the external modes
    // alone; "north up" gives 0 even with the letter C.
    OwnShipState.heading1 = 45.0f;
    OwnShipState.cog1 = 30.0f;
    QComboBox* box = Control<QComboBox>("DispMode");
    ASSERT_EQ(box->count(), 5);
    struct Case {
        const char* name;
        int mode;
        char letter;
        float rotation;
        bool external;
    } cases[] = {
        {"north up", 0, 'C', 0.0f, false},
        {"course up", 1, 'N', 45.0f, false},
        {"head up", 2, 'N', 45.0f, false},
        {"external, letter N", 3, 'N', 0.0f, true},
        {"external, letter C", 3, 'C', 30.0f, true},
        {"external, letter H", 3, 'H', 45.0f, true},
        {"second cursor, letter N", 4, 'N', 0.0f, true},
    };
    for (const Case& c : cases) {
        form->Frame().radarRotationLetter = c.letter;
        // A combo box signals only a change of index, so the box is first moved to another entry.
        // Without this the second and third external cases, which all use index 3, would trigger
        // nothing.
        box->setCurrentIndex(c.mode == 0 ? 1 : 0);
        // Forgets the rotation sent by that move, so that the last one recorded belongs to the
        // case.
        main.Clear();
        box->setCurrentIndex(c.mode);
        EXPECT_FLOAT_EQ(form->ChartRotation, c.rotation) << c.name;
        ASSERT_FALSE(main.rotations.empty()) << c.name;
        EXPECT_FLOAT_EQ(main.rotations.back(), c.rotation) << c.name;
        EXPECT_EQ(form->ExternalOrientation, c.external) << c.name;
        EXPECT_TRUE(form->ForceRecentre) << c.name;
        // The setting tells the two external modes apart, 1 for the second cursor and 0 for the
        // first; for the other modes it is not checked.
        if (c.mode >= 3) {
            EXPECT_EQ(+SettingsRecord.radar_cursor2, c.mode == 4 ? 1 : 0) << c.name;
        }
    }
}

TEST_F(ViewCommandsTest, WindowButtonsShowTheirWindowWhileDown) {
    struct Case {
        const char* button;
        QWidget* window;
    } cases[] = {{"ConningBtn", DockingForm}, {"CalcBtn", MarCalc}, {"NavtexBtn", NavtexDlg}};
    for (const Case& c : cases) {
        QToolButton* b = ShownButton(c.button);
        b->click();
        EXPECT_TRUE(c.window->isVisible()) << c.button;
        b->click();
        EXPECT_FALSE(c.window->isVisible()) << c.button;
    }
    // The alarm list follows its button; releasing it hides the alerts window too.
    form->btnAlert->setEnabled(true);
    form->btnAlert->click();
    EXPECT_TRUE(AlarmList->isVisible());
    // Shown by hand, so that its disappearance can only come from releasing the button.
    AlarmDlg->show();
    form->btnAlert->click();
    EXPECT_FALSE(AlarmList->isVisible());
    EXPECT_FALSE(AlarmDlg->isVisible());
    // Releasing the query tool closes the object inspector and the query dialog.
    KV93Inspector->show();
    QueryDlg->show();
    QToolButton* query = ShownButton("QueryBtn");
    // The first click presses the tool and the second releases it; the windows are judged only
    // after the release.
    query->click();
    query->click();
    EXPECT_FALSE(KV93Inspector->isVisible());
    EXPECT_FALSE(QueryDlg->isVisible());
}

TEST_F(ViewCommandsTest, TargetSwitchesCloseTheTargetWindowOfTheirKind) {
    // A window closes only when both kind and id fit the button: of the radar targets, kind 1, id
    // 12 goes with the first button and 3012 with the second. Id 40 closes with the AIS button as
    // kind 4 but not as kind 1.
    struct Case {
        const char* button;
        int id, kind;
        bool hides;
    } cases[] = {
        {"Arpa1Btn", 12, 1, true},  {"Arpa1Btn", 3012, 1, false}, {"Arpa2Btn", 3012, 1, true},
        {"Arpa2Btn", 12, 1, false}, {"AisBtn", 40, 4, true},      {"AisBtn", 40, 1, false},
    };
    for (const Case& c : cases) {
        ArpaDlg->show();
        form->SelectedTargetId = c.id;
        form->SelectedTargetKind = c.kind;
        // Cleared for each case because the click must set it again, also where the target window
        // stays open.
        OverlayRedrawPending = false;
        ShownButton(c.button)->click();
        EXPECT_EQ(!ArpaDlg->isVisible(), c.hides) << c.button << " " << c.id;
        EXPECT_TRUE(OverlayRedrawPending) << c.button;
        ArpaDlg->hide();
    }
}

TEST_F(ViewCommandsTest, HidingTheSidePanelKeepsItForTheBannerAndTheCourseDeviation) {
    QCheckBox* hide = Control<QCheckBox>("ckHide2");
    form->SetScreenSize(1280, 1024);
    struct Case {
        const char* name;
        bool ticked;
        int banner;
        bool wpPanel;
        bool sidePanel;
    } cases[] = {
        {"unticked", false, 0, false, true},
        {"ticked", true, 0, false, false},
        {"ticked, banner shows an alarm", true, 3, false, true},
        {"ticked, course deviation shown", true, 0, true, true},
    };
    for (const Case& c : cases) {
        BannerState = c.banner;
        form->WpPanel->setVisible(c.wpPanel);
        // The box is set to the opposite state so that the click is a real change and ends at
        // c.ticked. Banner and waypoint panel are set before it, as the click decides from them
        // whether the side panel stays.
        hide->setChecked(!c.ticked);
        hide->click();
        // isHidden() asks only for the widget's own state, while isVisible() would also depend on
        // its parents being shown.
        EXPECT_EQ(!form->MainPanel->isHidden(), c.sidePanel) << c.name;
        EXPECT_EQ(form->SlavePanel->isHidden(), c.sidePanel) << c.name;
        // The chart's width follows the box and not the panel: ticked, it is the full 1280 even
        // while an alarm or the course deviation keeps the side panel up.
        EXPECT_EQ(form->MapPanel->width(), c.ticked ? 1280 : 1280 - form->MainPanel->width()) << c.name;
        EXPECT_EQ(form->Frame().Size().width(), form->MapPanel->width()) << c.name;
    }
    BannerState = 0;
    form->WpPanel->hide();

    // The tool bar box: the chart takes the whole screen height or starts under the bar.
    QCheckBox* hideBar = Control<QCheckBox>("ckHide");
    // Starting unticked, the first click hides the bar and the second brings it back. A bar 40
    // pixels high, for instance, would leave the chart 984 of the 1024.
    hideBar->setChecked(false);
    hideBar->click();
    EXPECT_EQ(form->MapPanel->y(), 0);
    EXPECT_EQ(form->MapPanel->height(), 1024);
    hideBar->click();
    EXPECT_EQ(form->MapPanel->y(), form->ToolBar1->height());
    EXPECT_EQ(form->MapPanel->height(), 1024 - form->ToolBar1->height());
}

TEST_F(ViewCommandsTest, ClickOnTheReadoutsFollowsTheShipWhenItMoves) {
    QWidget* panel = Control<QWidget>("GpsPanel");
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("txLat")), form->txLat);
    QToolButton* autoBtn = Control<QToolButton>("AutoBtn");
    // Following is asked for only when the ship makes way and Auto is not already down: 5 kn does
    // it, 0.5 kn does not, and neither does 5 kn with the button down.
    struct Case {
        float sog;
        bool autoDown;
        bool follows;
    } cases[] = {{5.0f, false, true}, {0.5f, false, false}, {5.0f, true, false}};
    for (const Case& c : cases) {
        // The first case leaves this set, which would hide a wrong result in the next two.
        form->AutoPressPending = false;
        autoBtn->setChecked(c.autoDown);
        OwnShipState.sog1 = c.sog;
        PressMouse(form->txSOG, Qt::LeftButton);
        EXPECT_EQ(form->AutoPressPending, c.follows) << c.sog << " " << c.autoDown;
    }
}

TEST_F(ViewCommandsTest, CloseQueryNeverRefuses) {
    // Asking must not start the exit by itself; only close() does, and so the flag is checked
    // between the two.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_FALSE(Exiting);
    form->close();
    EXPECT_TRUE(Exiting) << "closing the window runs the exit";
}

TEST_F(ViewCommandsTest, ScreenShotHotKeyWorksFromAToolWindow) {
    MarCalc->show();
    QWidget* inner = new QLabel(MarCalc);
    inner->show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Print, Qt::ControlModifier);
    // The key goes to a label inside another window, not to the main window. sendEvent delivers it
    // before returning and does not take ownership, so the event may live on the stack and the
    // picture can be looked for at once.
    QCoreApplication::sendEvent(inner, &key);
    const auto screens = folder.Path() / "Screens";
    ASSERT_TRUE(std::filesystem::exists(screens));
    int shots = 0;
    for (const auto& e : std::filesystem::directory_iterator(screens)) shots += e.path().extension() == ".jpg";
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(form->HotKeyRegistered);
}

}  // namespace

namespace {

TEST_F(ViewCommandsTest, ToolsButtonShowsThePagesAndSkipsASwitchedOffPage) {
    // A page the language file switched off carries the caption "- - - -".
    QTabWidget* pages = form->ToolDlg;
    pages->setTabText(2, QStringLiteral("- - - -"));
    // The switched-off page is made the current one before the window opens, so opening has to
    // move off it, from index 2 to 1.
    pages->setCurrentIndex(2);
    QToolButton* tools = ShownButton("ToolBtn");
    tools->click();
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->currentIndex(), 1) << "a page the language file switched off is not shown";
    EXPECT_TRUE(form->PanelsChanged);
    tools->click();
    EXPECT_FALSE(pages->isVisible());
}

}  // namespace

namespace {

using namespace runningworkstation;

// The orientation commands on the running workstation over the shipped chart.
class ViewCommandsOnTheChartTest : public RunningWorkstationFixture {};

TEST_F(ViewCommandsOnTheChartTest, CourseUpHoldsForChartAndOverlaysWhileTheChartFollowsTheShip) {
    TForm1& f = Start(WithHeadingSensor);
    ASSERT_TRUE(FirstFix(kStartLat, kStartLon));
    // The first fix starts the chart; this one brings the heading of 45 degrees that the rotation
    // is measured against.
    ASSERT_TRUE(Fix(kStartLat, kStartLon, 45.0, 12.0, 45.0));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_TRUE(AutoBtn()->isChecked()) << "start-up lets the chart follow the ship";
    ASSERT_FLOAT_EQ(OwnShipState.heading1, 45.0f);

    // The navigator opens the orientation box with a click and picks "Course up" by keys.
    QComboBox* box = f.DispMode;
    QTest::mouseClick(box, Qt::LeftButton);
    // The keys are sent to the list's own view, so it has to be open first. From "north up" at
    // index 0, Down reaches index 1 and Return takes it.
    ASSERT_TRUE(WaitFor([&] { return box->view()->isVisible(); }));
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("Course up"));

    MapView* view = Core().View(ChartViewId::Main);
    const auto viewRotation = [&] {
        // If GetView left the value alone, -1 would fail the comparison with 45.
        double r = -1.0;
        view->GetView(nullptr, nullptr, nullptr, &r, nullptr);
        return r;
    };
    // The turned picture comes; from then on every display tick keeps the heading chosen.
    ASSERT_TRUE(NextPicture());
    int ticks = 0;
    // One display tick, after which the chart's own rotation and the one the frame uses for the
    // overlays must both still be 45 degrees. The number in the message tells at which tick they
    // parted.
    const auto tick = [&] {
        f.iTimers1Timer1();
        ++ticks;
        EXPECT_NEAR(viewRotation(), 45.0, 0.01) << "tick " << ticks;
        EXPECT_NEAR(f.Frame().chartRotation, 45.0, 0.01) << "tick " << ticks;
    };
    tick();

    // The ship steams on at 12 kn; the fixes take it past the follow margin again and
    // again, and each follow step moves the chart.
    geodesy::LatLon ship{kStartLat, kStartLon};
    std::int32_t lastLon = 0, lastLat = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lastLon, lastLat));
    int follows = 0;
    for (int i = 0; i < 16; ++i) {
        // Each step is 0.4 NM along the heading, two minutes' sailing at 12 kn, and the 16 steps
        // add up to 6.4 NM. The test does not wait for that time to pass.
        ship = geodesy::RhumbDirect(ship, 45.0, 0.4);
        ASSERT_TRUE(Fix(ship.lat, ship.lon, 45.0, 12.0, 45.0));
        tick();
        // A follow step's picture, when one was asked for.
        WaitFor(
            [&] {
                // Ticking inside the wait checks the rotation on every poll, also while the new
                // picture is still on its way. With no view change pending the wait ends after a
                // single tick.
                tick();
                return !f.Frame().autoFollow.viewChangePending;
            },
            20000);
        std::int32_t lon = 0, lat = 0;
        ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon, lat));
        // The centre is compared once for each fix, so several moves within one fix count as one
        // follow step.
        if (lon != lastLon || lat != lastLat) ++follows;
        lastLon = lon;
        lastLat = lat;
    }
    // Unless the chart really moved, the ticks would only have shown that the rotation holds on a
    // chart standing still.
    EXPECT_GE(follows, 2) << "the chart followed the ship";
    EXPECT_TRUE(AutoBtn()->isChecked());
    EXPECT_TRUE(f.Frame().clientRect.contains(OwnShipPixel.x, OwnShipPixel.y)) << "the ship is in view";
    EXPECT_EQ(box->currentIndex(), 1);
}

}  // namespace
