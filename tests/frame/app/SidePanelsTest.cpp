// The side panel's cursor, bearing and range, wind, mini-map speed and dead-reckoning
// controls, driven by their object names on a main window over a scripted chart core.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "AppTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TUpDown.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorCounters.h"

using namespace std::chrono_literals;

namespace {

// Drives a main window's side-panel controls by object name and checks what they show and what
// they leave in process-wide state such as OwnShipState, SettingsRecord and the dead-reckoning
// sources. The fixture builds a new form over a scripted chart core for each test, and its helpers
// stand in for an officer clicking, stepping an up-down or typing in a box. The dead-reckoning
// tests follow a value from the control through the own-ship state to the published snapshot.
// Because that state outlives the form, it is reset before the form is built and again after it is
// destroyed. Tests that need a visible window or completed start-up ask for it themselves.
class SidePanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        ResetOwnShipState();
        // Zero is neither 'X' (entered by hand) nor 'D' (sensor plus correction), so a test that
        // finds one of those letters knows it was chosen during the test.
        DrCourseSource = DrSpeedSource = 0;
        // The lambda captures the fixture and reads script when the factory is called, not here.
        // It is installed before the form exists, and TearDown must replace it before the fixture
        // goes away.
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
    }
    void TearDown() override {
        // The form goes first, while the chart core factory and the globals it was built with are
        // still in place.
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
        ResetOwnShipState();
        DrCourseSource = DrSpeedSource = 0;
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    void Click(const char* name) { ClickControl(form.get(), name); }
    // Looks for a label, then a line edit, then a tool button, and takes the first with that name.
    // An unknown name records a failure but lets the test go on with an empty string.
    QString Text(const char* name) {
        if (auto* label = form->findChild<QLabel*>(QString::fromUtf8(name))) return label->text();
        if (auto* edit = form->findChild<QLineEdit*>(QString::fromUtf8(name))) return edit->text();
        if (auto* button = form->findChild<QToolButton*>(QString::fromUtf8(name))) return button->text();
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    // Steps an up-down with its arrow buttons (+n up, -n down).
    void Step(const char* upDown, int steps) {
        // The up-down's two arrows are child buttons named "up" and "down", so -3 becomes three
        // clicks on "down". Zero steps click nothing, which lets table cases that only type text
        // share the same loop.
        auto* ud = Find<TUpDown>(upDown);
        if (ud == nullptr) return;
        QToolButton* arrow = ud->findChild<QToolButton*>(steps >= 0 ? QStringLiteral("up") : QStringLiteral("down"));
        ASSERT_NE(arrow, nullptr);
        for (int i = 0; i < std::abs(steps); ++i) arrow->click();
    }
    void Type(const char* edit, const QString& text) {
        auto* e = Find<QLineEdit>(edit);
        if (e == nullptr) return;
        e->setText(text);
        // QLineEdit::setText does not emit textEdited, which Qt keeps for changes by the user. The
        // signal is sent by hand so that handlers of typed input run.
        emit e->textEdited(text);
    }
    // Dead reckoning with (true) or without the heading and log sensors.
    void StartDeadReckoning(bool sensors) {
        // A count of 10 makes a sensor count as present and -1 as absent. Both must be set before
        // ShowDrPanel, which picks the sources: 'D' with the sensors, 'X' without them.
        SensorTimeouts[kCounterHeading1] = sensors ? 10 : -1;
        SensorTimeouts[kCounterWaterSpeed] = sensors ? 10 : -1;
        form->ShowDrPanel();
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

// The cases run in order on one form, and one with no typed text steps on from the course the case
// before left. So "up from 0 gives 1" relies on 359 having just stepped to 0. Typed 400 gives 0,
// not the 40 that a plain wrap by 360 would leave. Rubbish stays in the box as typed while the
// course keeps its old value.
TEST_F(SidePanelsTest, HandEnteredCourseGoesRoundTheCompassAndReachesTheSnapshot) {
    OwnShipState.cog1 = 0.0f;
    StartDeadReckoning(false);
    ASSERT_EQ(DrCourseSource, 'X');
    EXPECT_EQ(Text("txDRcrs"), "COG");
    EXPECT_EQ(Text("edDRcrs"), "0");

    struct Case {
        const char* name;
        QString typed;  // typed into the box first (empty: none)
        int steps;
        float course;
        const char* text;
    } cases[] = {
        {"down from 0 gives 359", "", -1, 359.0f, "359"},
        {"up from 359 gives 0", "359", 1, 0.0f, "0"},
        {"up from 0 gives 1", "", 1, 1.0f, "1"},
        {"typed 400 wraps to 0", "400", 0, 0.0f, "0"},
        {"typed rubbish changes nothing", "abc", 0, 0.0f, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.typed.isEmpty()) Type("edDRcrs", c.typed);
        Step("udDRcrs", c.steps);
        EXPECT_FLOAT_EQ(OwnShipState.cog1, c.course);
        EXPECT_EQ(Text("edDRcrs"), c.text);
        // The change must reach the published snapshot as well as the global, both as the ship's
        // course and as the course the chart is turned by.
        const OwnShipSnapshot snapshot = ReadOwnShipSnapshot();
        EXPECT_FLOAT_EQ(snapshot.state.cog1, c.course) << "published with the change";
        EXPECT_FLOAT_EQ(snapshot.courseUsed, c.course) << "the chart turns by the same course";
    }
}

TEST_F(SidePanelsTest, HandEnteredSpeedIsLimitedAndTypedInTenths) {
    StartDeadReckoning(false);
    ASSERT_EQ(DrSpeedSource, 'X');
    Type("edDRspd", "12.5");
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 12.5f);
    // One click is a tenth of a knot: 12.5 becomes 12.6. Below, three clicks down from 0 stay at
    // 0.0, and a typed 250 is held at 99.9.
    Step("udDRspd", 1);
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 12.6f);
    EXPECT_EQ(Text("edDRspd"), "12.6");
    Type("edDRspd", "0");
    Step("udDRspd", -3);
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 0.0f);
    EXPECT_EQ(Text("edDRspd"), "0.0");
    Type("edDRspd", "250");
    EXPECT_NEAR(OwnShipState.sog1, 99.9f, 1e-4);
    EXPECT_NEAR(ReadOwnShipSnapshot().state.sog1, 99.9f, 1e-4);
}

TEST_F(SidePanelsTest, CorrectionsToTheSensorsStopAtThirtyDegreesAndTenKnots) {
    OwnShipState.speedThroughWater = 5.0f;
    OwnShipState.heading1 = 100.0f;
    StartDeadReckoning(true);
    ASSERT_EQ(DrCourseSource, 'D');
    ASSERT_EQ(DrSpeedSource, 'D');
    EXPECT_EQ(Text("txDRcrs"), "HDT");
    EXPECT_EQ(Text("txDRspd"), "STW");
    EXPECT_EQ(Text("edDRcrs"), "+0.0") << "the panel opens with no correction";
    EXPECT_EQ(Text("edDRspd"), "+0.0");
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 100.0f) << "the heading with no correction";

    // Forty clicks of one degree stop at 30, and the sum is then brought into the compass: 350 +
    // 30 = 380 gives 20, and 10 - 30 = -20 gives 340. The box shows the signed correction, not the
    // resulting course.
    struct CourseCase {
        float heading;
        int steps;
        float course;
        const char* text;
    } courses[] = {
        {100.0f, 40, 130.0f, "+30"},
        {100.0f, -40, 70.0f, "-30"},
        {350.0f, 40, 20.0f, "+30"},
        {10.0f, -40, 340.0f, "-30"},
    };
    for (const CourseCase& c : courses) {
        SCOPED_TRACE(c.text + std::string(" from ") + std::to_string(c.heading));
        OwnShipState.heading1 = c.heading;
        // Choosing the source again clears the correction, so a case starts from zero. Without it
        // the second case would step down 40 from +30 and end at -10 instead of -30.
        form->SetDrCourseSource('D');
        Step("udDRcrs", c.steps);
        EXPECT_FLOAT_EQ(OwnShipState.cog1, c.course);
        EXPECT_EQ(Text("edDRcrs"), c.text);
    }

    // A click is 0.1 kn, so 150 clicks ask for 15 kn and stop at the limit of 10: 5 + 10 = 15. The
    // lower limit applies to the speed and not to the shown correction, which stays at -10.0 while
    // the ship stands at 0.
    struct SpeedCase {
        int steps;
        float speed;
        const char* text;
    } speeds[] = {
        {150, 15.0f, "+10.0"},
        {-150, 0.0f, "-10.0"},  // 5 kn through the water less 10: the ship stops
        {-3, 4.7f, "-0.3"},
    };
    for (const SpeedCase& c : speeds) {
        SCOPED_TRACE(c.text);
        // As with the course, this puts the correction back to zero. Otherwise the last case would
        // begin at -10.0 and could not show -0.3.
        form->SetDrSpeedSource('D');
        Step("udDRspd", c.steps);
        EXPECT_NEAR(OwnShipState.sog1, c.speed, 1e-4);
        EXPECT_EQ(Text("edDRspd"), c.text);
        EXPECT_NEAR(ReadOwnShipSnapshot().state.sog1, c.speed, 1e-4);
    }
}

TEST_F(SidePanelsTest, TheSupervisionKeepsTheCorrectionAndFollowsTheHeading) {
    form->show();
    ASSERT_TRUE(RunStartup(*form));
    OwnShipState.heading1 = 100.0f;
    OwnShipState.speedThroughWater = 8.0f;
    StartDeadReckoning(true);
    // Five clicks give +5 degrees and ten give -1.0 kn. After the sensors are read again the
    // results are 120 + 5 = 125 and 8.0 - 1.0 = 7.0.
    Step("udDRcrs", 5);
    Step("udDRspd", -10);
    // Both counters are set again just before the supervision runs, so that it finds the two
    // sensors present.
    SensorTimeouts[kCounterHeading1] = 10;
    SensorTimeouts[kCounterWaterSpeed] = 10;
    OwnShipState.heading1 = 120.0f;
    form->iTimers1Timer3();
    EXPECT_EQ(Text("edDRcrs"), "+5") << "the correction stays shown";
    EXPECT_EQ(Text("edDRspd"), "-1.0");
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 125.0f) << "the new heading plus the correction";
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 7.0f);

    // The heading sensor goes: the course is entered by hand from where it stands.
    SensorTimeouts[kCounterHeading1] = -1;
    // Only the heading has gone. The course switches to hand entry and takes over 125, the
    // corrected course, so it does not jump; the box now shows the course itself, without a sign.
    form->iTimers1Timer3();
    EXPECT_EQ(DrCourseSource, 'X');
    EXPECT_EQ(Text("txDRcrs"), "COG");
    EXPECT_EQ(Text("edDRcrs"), "125");
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 125.0f);
}

TEST_F(SidePanelsTest, DeadReckoningOfAnUnknownSourceChangesNothing) {
    OwnShipState.cog1 = 45.0f;
    OwnShipState.sog1 = 6.0f;
    // The sequence number tells whether a snapshot was published. A rejected entry must return no
    // value, leave course and speed alone and publish nothing.
    const std::uint64_t before = ReadOwnShipSnapshot().sequence;
    EXPECT_FALSE(EnterDeadReckoningCourse(0, 90).has_value());
    EXPECT_FALSE(EnterDeadReckoningSpeed('Q', 50).has_value());
    EXPECT_FLOAT_EQ(OwnShipState.cog1, 45.0f);
    EXPECT_FLOAT_EQ(OwnShipState.sog1, 6.0f);
    EXPECT_EQ(ReadOwnShipSnapshot().sequence, before);
    // Values beyond every limit are limited, never wrapped into nonsense.
    EXPECT_EQ(EnterDeadReckoningCourse('X', -1), 359.0f);
    // 725 - 2 x 360 = 5. The returned optional is compared directly with a float, so an empty
    // result would fail as well.
    EXPECT_EQ(EnterDeadReckoningCourse('X', 725), 5.0f);
    EXPECT_NEAR(*EnterDeadReckoningSpeed('X', 100000), 99.9f, 1e-4);
    EXPECT_EQ(EnterDeadReckoningSpeed('X', -5), 0.0f);
}

TEST_F(SidePanelsTest, BearingCaptionsFollowTheReferenceAndTheBearingTool) {
    EXPECT_EQ(Text("btnBearTR"), "BRG T");
    // Two independent switches make the caption: btnBearTR turns T into R and back, BearingBtn
    // turns BRG into EBL and back. The cases build on one another, and after the four clicks both
    // switches are back where they began.
    struct Case {
        const char* click;
        const char* caption;
        bool compactCursorPanel;
    } cases[] = {
        {"btnBearTR", "BRG R", false},
        {"BearingBtn", "EBL R", true},
        {"btnBearTR", "EBL T", true},
        {"BearingBtn", "BRG T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.click) + " -> " + c.caption);
        Click(c.click);
        EXPECT_EQ(Text("btnBearTR"), c.caption);
        EXPECT_EQ(Text("txCursEBL"), "---");
        // The form is not shown in this test, so isVisible would be false for both panels.
        // isVisibleTo asks whether the panel would show if MainPanel did, and just one of the two
        // may.
        EXPECT_EQ(form->CursPanelX->isVisibleTo(form->MainPanel), c.compactCursorPanel);
        EXPECT_NE(form->CursPanel->isVisibleTo(form->MainPanel), c.compactCursorPanel);
    }
    EXPECT_FALSE(CursorPanelSwapped);
    EXPECT_FALSE(form->CrossPanel->isVisible());
}

TEST_F(SidePanelsTest, BearingToolShowsItsHintsAndEtaPanelOnlyWhileOn) {
    form->show();
    SettingsRecord.hints = 1;
    OwnShipState.sog1 = 6.0f;
    // The cross panel is shown and filled by hand so that switching the tool off has something to
    // hide and clear.
    form->CrossPanel->show();
    form->edCross->setText(QStringLiteral("123"));
    Click("BearingBtn");
    EXPECT_TRUE(form->pnBrgHint->isVisible());
    EXPECT_EQ(Text("txBrgHintC"), "Pan");
    EXPECT_EQ(Text("txBrgHintR"), "Target");
    EXPECT_TRUE(form->EtaPanel->isVisible()) << "the ship makes way";
    Click("BearingBtn");
    EXPECT_FALSE(form->pnBrgHint->isVisible());
    EXPECT_FALSE(form->EtaPanel->isVisible());
    EXPECT_FALSE(form->CrossPanel->isVisible());
    EXPECT_TRUE(form->edCross->text().isEmpty());
    EXPECT_TRUE(Text("txBrgHintC").isEmpty());

    // Without help hints and under way at 1 kn or less neither panel shows.
    SettingsRecord.hints = 0;
    OwnShipState.sog1 = 1.0f;
    Click("BearingBtn");
    EXPECT_FALSE(form->pnBrgHint->isVisible());
    EXPECT_FALSE(form->EtaPanel->isVisible());
}

TEST_F(SidePanelsTest, VrmUnitsLetTheFormatterKeepShortRangesInMetres) {
    // With 1852 m to the nautical mile, 0.05 NM is 92.6 m, shown as 93, and 1.5 NM is 2778 m. In
    // the second case the flag is back on miles but text and caption stay in metres, so the
    // caption follows the unit shown and not the flag.
    struct Case {
        float range;
        const char* text;
        const char* caption;
    } cases[] = {
        {0.05f, "93", "m."},   // to metres
        {0.05f, "93", "m."},   // back to NM: below 0.1 NM it stays in metres
        {1.5f, "2778", "m."},  // metres
        {1.5f, "1.50", "NM"},  // nautical miles
    };
    // Each click toggles the unit of VRM 1; VRM 2 keeps its own.
    bool metric = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + " " + c.text);
        // The range is set before the click because the click is what formats the readout.
        form->Vrm1Range = c.range;
        Click("btnVRM1");
        metric = !metric;
        EXPECT_EQ(form->Vrm1Metric, metric);
        EXPECT_EQ(Text("txVRM1"), c.text);
        EXPECT_EQ(Text("btnVRM1"), c.caption);
    }
    EXPECT_FALSE(form->Vrm2Metric);
    EXPECT_EQ(Text("btnVRM2"), "NM");
}

TEST_F(SidePanelsTest, MiniMapSpeedStaysWithinOneToSix) {
    struct Case {
        const char* name;
        QString typed;
        int steps;
        int speed;
    } cases[] = {
        {"0 gives 1", "0", 0, 1},
        {"9 gives 6", "9", 0, 6},
        {"up from 6 stays 6", "", 1, 6},
        {"4 is taken", "4", 0, 4},
        {"down from 1 stays 1", "1", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.typed.isEmpty()) Type("edMiniSpeed", c.typed);
        Step("udMiniSpeed", c.steps);
        // The settings record, the box and the up-down's position must agree after a limited entry
        // too; otherwise the next step would start from another number than the one shown. The
        // unary plus promotes a narrow integer, so that a failure prints a number and not a
        // character.
        EXPECT_EQ(+SettingsRecord.MiniMapSpeed, c.speed);
        EXPECT_EQ(Text("edMiniSpeed"), QString::number(c.speed));
        EXPECT_EQ(Find<TUpDown>("udMiniSpeed")->Position(), c.speed);
    }
}

TEST_F(SidePanelsTest, UnitButtonsSwitchTheirFlagsAndClearTheReadouts) {
    Click("btnBearNm");
    EXPECT_TRUE(form->DistanceMetric);
    EXPECT_EQ(Text("txXTEXnm"), "mtr");
    EXPECT_EQ(Text("txCursVRM"), "---");
    // btnBearNm and btnBearNm2 switch the same flag, so the second button undoes what the first
    // one did.
    Click("btnBearNm2");
    EXPECT_FALSE(form->DistanceMetric);
    EXPECT_EQ(Text("txXTEXnm"), "NM");

    EXPECT_EQ(Text("btnWindKnot"), "m/s");
    Click("btnWindKnot");
    EXPECT_TRUE(form->WindKnots);
    EXPECT_EQ(Text("btnWindKnot"), "knot");
    EXPECT_EQ(Text("txWndSpd"), "---");
    Click("btnWindKnot");
    EXPECT_EQ(Text("btnWindKnot"), "m/s");
}

TEST_F(SidePanelsTest, PositionButtonsAreDownExactlyWhileThePositionWindowShows) {
    ASSERT_NE(PositionDlg, nullptr);
    // Three buttons toggle one window: this click opens it, btnPosition closes it and btnPosition2
    // opens it again. The checked state must follow the window, not the button that was clicked.
    Click("btnPositionX");
    EXPECT_TRUE(PositionDlg->isVisible());
    EXPECT_TRUE(form->btnPosition->isChecked());
    EXPECT_TRUE(form->btnPosition2->isChecked());
    Click("btnPosition");
    EXPECT_FALSE(PositionDlg->isVisible());
    EXPECT_FALSE(form->btnPosition->isChecked());
    // Closed by other means, the buttons come up too.
    Click("btnPosition2");
    ASSERT_TRUE(PositionDlg->isVisible());
    PositionDlg->close();
    EXPECT_FALSE(form->btnPosition->isChecked());
    EXPECT_FALSE(form->btnPosition2->isChecked());
}

TEST_F(SidePanelsTest, TideButtonStaysUpWithoutATideStation) {
    Click("btnTide");
    // The button must come up again after a click that opened nothing, so its state agrees with
    // the hidden tide window. The trace line shows that the click did reach the handler.
    EXPECT_FALSE(form->btnTide->isChecked());
    EXPECT_FALSE(TideWin->isVisible());
    EXPECT_GE(traces.IndexOf("<TForm1::btnTideClick> No tide station"), 0);
}

TEST_F(SidePanelsTest, CursorPanelIsOnTheSidePanelAndSwitchesToItsCompactForm) {
    // The stored mini-map speed comes to its up-down when the settings are applied.
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 211000001;
    SettingsRecord.chartset[0] = 1;
    SettingsRecord.MiniMapSpeed = 4;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    form->show();
    ASSERT_TRUE(RunStartup(*form));
    EXPECT_EQ(Text("edMiniSpeed"), "4");
    EXPECT_EQ(Find<TUpDown>("udMiniSpeed")->Position(), 4);
    EXPECT_TRUE(form->CursPanel->isVisible());
    EXPECT_EQ(form->CursPanel->parentWidget(), form->MainPanel);
    EXPECT_EQ(Text("btnBearTR"), "BRG T");
    // The bearing readout's unit follows its range: metres while ship and cursor are
    // still at one place in the first frames, miles once a frame has measured more.
    EXPECT_TRUE(Text("btnBearNm") == "m" || Text("btnBearNm") == "NM") << Text("btnBearNm").toStdString();
    EXPECT_EQ(Text("btnBearNmX"), Text("btnBearNm"));
    // A click on a label of either panel switches to the other.
    const auto clickOn = [](QWidget* w) {
        // A release without a press is enough to switch the panels. sendEvent delivers it before
        // returning, so the event can live on the stack and the result can be checked at once.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    };
    clickOn(form->txCursLat);
    EXPECT_TRUE(form->CursPanelX->isVisible());
    EXPECT_FALSE(form->CursPanel->isVisible());
    clickOn(form->txCursVRMX);
    EXPECT_TRUE(form->CursPanel->isVisible());

    // The wind readout takes the unit at the next second.
    WindSpeedMs = 10.0f;
    WindValid = true;  // as after a wind sentence
    WindAngle = 45.0f;
    form->iTimers1Timer3();
    EXPECT_EQ(Text("txWndSpd"), "10.0");
    Click("btnWindKnot");
    // Changing the unit blanks the old figure, so that a number in m/s is not read as knots. The
    // next tick fills it again: 10 m/s x 3600 / 1852 = 19.4 kn.
    EXPECT_EQ(Text("txWndSpd"), "---");
    form->iTimers1Timer3();
    EXPECT_EQ(Text("txWndSpd"), "19.4");
}

TEST_F(SidePanelsTest, NoPanelCoversAButtonOfTheSidePanel) {
    // A panel laid over a button takes its clicks although the button shows through.
    QWidget* panel = form->MainPanel;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        // Only direct children are checked, because their geometry is in the panel's coordinates,
        // which childAt expects. isHidden is used because the form is not shown here, and
        // isVisible would rule out every button.
        if (button->parentWidget() != panel || button->isHidden()) continue;
        QWidget* hit = panel->childAt(button->geometry().center());
        // The hit may also be a widget inside the button, which does not cover it. Finding no
        // widget at the centre fails too and is reported as "nothing".
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
            << button->objectName().toStdString() << " is covered by "
            << (hit != nullptr ? hit->objectName().toStdString() : std::string("nothing"));
    }
}

}  // namespace
