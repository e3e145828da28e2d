// The autopilot panel offscreen on a fake clock: the course from the knob and the arrows,
// the heading-steering sentences after 0.7 s left alone, the rate of turn from the
// slider, the digit and knob colours of each colour scheme, the autopilot's reports
// through the sentence parser (shown or hidden panel), and the shape from the mask.
#include "routes/TAPForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QToolButton>
#include <QWheelEvent>

#include "frame/core/SkinArchive.h"
#include "platform/widgets/ArrowButton.h"
#include "platform/widgets/DigitDisplay.h"
#include "platform/widgets/InstrumentKnob.h"
#include "platform/widgets/InstrumentSlider.h"
#include "platform/win/ProgramFolder.h"
#include "routes/AutopilotLayout.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/NmeaParser.h"
#include "sensors/SensorConfig.h"
#include "sensors/TrackControlOutput.h"
#include "tests/routes/FakeTimerClock.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

namespace {

constexpr int kAutopilotCom = 5;  // the autopilot on COM5: channel 4

// A sentence handed to the autopilot, with the fake clock's time at that moment, so tests can
// check intervals exactly.
struct Sent {
    std::int64_t ms;
    std::string sentence;
};

void Mouse(QWidget* w, QEvent::Type type, QPointF at = {}) {
    // A point of (0, 0) counts as not given and becomes the centre, so the top left corner cannot
    // be hit with this helper.
    if (at.isNull()) at = QRectF(w->rect()).center();
    // The buttons still down after the event: none after a release, the left one during a press or
    // a move, which is what makes a move a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Wheel(QWidget* w, int notches) {
    const QPointF at = QRectF(w->rect()).center();
    // One notch is 120 in Qt's angle units. The event goes straight to the widget, without the
    // event queue.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// A sentence as the autopilot receives it, its checksum worked out here.
std::string Framed(const std::string& body) {
    // Starts at index 1 because body includes the $, which is not part of the checksum. Working it
    // out here keeps the expected text independent of the program's own checksum function.
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) sum ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

// One sentence received on the autopilot's port.
void FromAutopilot(std::string body) {
    // Port numbers count from 1 and channels from 0, so COM5 is parsed as channel 4. The body is
    // taken by value because the checksum is appended to it.
    AppendNmeaChecksum(body);
    ParseNmeaChannel(kAutopilotCom - 1, body.data(), body.size());
}

// Connects the panel to the test through AutopilotPanelHooks, the sensor tables and a fake clock.
// The first two are global, so they are set before and cleared after each test; the clock moves
// only when a test advances it, which makes the count-downs exact.
class TAPFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "another test made a GUI-less application";
        ResetSensorInput();
        SensorSlot.fill(SensorSlotEntry{});
        SensorSlot[kSlotTrackControl].port = kAutopilotCom;
        AutopilotPanelHooks = AutopilotPanelLinks{};
        // Read anew at each call, so a test changes the colour scheme by assigning the member.
        AutopilotPanelHooks.colourScheme = [this] { return scheme; };
        // Takes the place of the serial port: the sentence is built by the program's own function
        // and kept with its time.
        AutopilotPanelHooks.sendTrackControl = [this](int kind, char, float value) {
            sent.push_back({clock.Now(), BuildTrackControlSentence(kind, value)});
        };
        const auto assets = platform::AssetsFolder();
        ASSERT_TRUE(assets.has_value());
        const std::filesystem::path shipped = *assets / kSkinArchiveName;
        ASSERT_TRUE(std::filesystem::exists(shipped)) << "assets/osv2.dat is made by tools/mkskins";
        // The panel finds its pictures in the temporary program folder, so a test may delete this
        // copy without touching the shipped archive.
        std::filesystem::copy_file(shipped, folder.Path() / kSkinArchiveName);
    }
    void TearDown() override {
        // The hooks hold the fixture's this pointer and must not survive it.
        AutopilotPanelHooks = AutopilotPanelLinks{};
        SensorSlot.fill(SensorSlotEntry{});
        ResetSensorInput();
    }
    // A shown panel with the autopilot's course reported and the count-down run out.
    std::unique_ptr<TAPForm> ShownPanel(float reportedCourse) {
        // The report is sent after show, and the 1000 ms outlast the 0.7 s count-down. Clearing
        // sent at the end lets a test count its own sentences from zero.
        auto panel = std::make_unique<TAPForm>(nullptr, &clock);
        panel->show();
        FromAutopilot("$IICTS," + std::to_string(reportedCourse));
        clock.Advance(1000);
        sent.clear();
        return panel;
    }
    std::vector<std::string> SentTexts() const {
        std::vector<std::string> texts;
        for (const Sent& s : sent) texts.push_back(s.sentence);
        return texts;
    }

    testsupport::TempProgramFolder folder{"zavivu-autopilot"};
    FakeTimerClock clock;
    int scheme = 0;
    std::vector<Sent> sent;
};

// The set course is the reported course plus the knob position, kept within the circle: 355 + 10 =
// 365 becomes 5, and 30 - 60 = -30 becomes 330.
TEST_F(TAPFormTest, KnobTurnsTheSetCourseRoundTheReportedCourse) {
    struct Case {
        const char* name;
        float reported;
        int steps;  // wheel notches, one at a time
        int course;
    } cases[] = {
        {"355 + 10 wraps to 5", 355.0f, 10, 5},
        {"30 - 60 wraps to 330", 30.0f, -60, 330},
        {"0 + 5 gives 5", 0.0f, 5, 5},
        {"a whole number of the reported 12.6", 12.6f, 3, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = ShownPanel(c.reported);
        // Sixty notches to port bring the knob to -60, the end of its range, so a larger case
        // could not be reached this way.
        for (int i = 0; i < std::abs(c.steps); ++i) Wheel(panel->iKnob, c.steps > 0 ? 1 : -1);
        EXPECT_EQ(panel->iKnob->Position(), c.steps);
        EXPECT_EQ(AutopilotSetCourse, float(c.course));
        EXPECT_EQ(panel->iSetCourse->Value(), c.course);
        EXPECT_EQ(panel->iSetCourse->DigitColour(), panel->ActiveColour()) << "a change shows green";
        // Lets the sends and the knob's return to 0 finish before the next case builds its panel.
        clock.Advance(3000);
    }
}

TEST_F(TAPFormTest, KnobDraggedRoundHoldsTheSendUntilLetGo) {
    auto panel = ShownPanel(200.0f);
    InstrumentKnob* knob = panel->iKnob;
    const QPointF c = QRectF(knob->rect()).center();
    // A third of the width keeps the pointer inside the knob at any angle.
    const double r = knob->width() / 3.0;
    auto at = [&](double degrees) {  // clockwise from twelve o'clock
        const double a = degrees * 3.14159265358979323846 / 180.0;
        // Widget y grows downwards, so the cosine is subtracted to put 0 degrees at the top.
        return QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    };
    Mouse(knob, QEvent::MouseButtonPress, at(0));
    EXPECT_FALSE(panel->Idle());
    EXPECT_EQ(knob->IndicatorColour(), panel->ActiveColour()) << "held: the active colour";
    // 30 degrees clockwise in small moves: 2.5 degrees a position over the 300 degree arc.
    for (int d = 3; d <= 30; d += 3) Mouse(knob, QEvent::MouseMove, at(d));
    // The extra degree moves the pointer off the exact step: 31 / 2.5 = 12.4, which still means
    // position 12 and so 200 + 12 = 212.
    Mouse(knob, QEvent::MouseMove, at(31));
    EXPECT_EQ(knob->Position(), 12);
    EXPECT_EQ(AutopilotSetCourse, 212.0f);
    // Far longer than the 0.7 s delay, so a count-down running during the drag would show here.
    clock.Advance(2000);
    EXPECT_TRUE(sent.empty()) << "nothing while held";
    Mouse(knob, QEvent::MouseButtonRelease, at(31));
    EXPECT_TRUE(panel->Idle());
    // The delay counts from the release. The repeat would follow 700 ms later still, hence exactly
    // one sentence.
    clock.Advance(700);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sentence, Framed("$IIHSC,212.0,T"));
}

TEST_F(TAPFormTest, KnobLetGoSendsTheCourseTwiceThenFollowsTheReportsAgain) {
    auto panel = ShownPanel(100.0f);
    for (int i = 0; i < 4; ++i) Wheel(panel->iKnob, 1);
    // The wheel has no release event, so the last notch is the moment the knob counts as let go.
    const std::int64_t letGo = clock.Now();
    clock.Advance(600);
    EXPECT_TRUE(sent.empty()) << "nothing before 0.7 s";
    // Together with the 600 ms before this makes 2600 ms: enough for the sends at 700 and 1400 ms,
    // and long enough to show that no third one follows.
    clock.Advance(2000);
    ASSERT_EQ(sent.size(), 2u);
    for (const Sent& s : sent) EXPECT_EQ(s.sentence, Framed("$IIHSC,104.0,T"));
    EXPECT_EQ(sent[0].ms - letGo, 700);
    EXPECT_EQ(sent[1].ms - sent[0].ms, 700) << "the knob springs back to 0 and the course goes once more";
    EXPECT_EQ(panel->iKnob->Position(), 0);
    EXPECT_EQ(panel->iSetCourse->DigitColour(), panel->InactiveColour());
    EXPECT_FALSE(panel->CourseChangePending());

    // The autopilot's report shows again once the change is over.
    FromAutopilot("$IICTS,104.5");
    // The display takes the report with its decimal, while the global set course keeps the ordered
    // 104.
    EXPECT_EQ(panel->iSetCourse->Value(), 104.5);
    EXPECT_EQ(AutopilotSetCourse, 104.0f) << "a report while shown does not set the course";
}

TEST_F(TAPFormTest, ReportsWhileACourseChangeIsPendingDoNotOverwriteIt) {
    auto panel = ShownPanel(50.0f);
    Wheel(panel->iKnob, 1);
    Wheel(panel->iKnob, 1);
    FromAutopilot("$IICTS,50.0");
    // The report is stored as the reported course, but the display keeps the pending 50 + 2 until
    // the change has gone out.
    EXPECT_EQ(panel->iSetCourse->Value(), 52.0);
    EXPECT_EQ(AutopilotReportedCourse, 50.0f);
}

TEST_F(TAPFormTest, StarboardArrowHeldTwoSecondsTurnsSixDegreesAndSendsAfterRelease) {
    auto panel = ShownPanel(90.0f);
    Mouse(panel->iLedStbd, QEvent::MouseButtonPress);
    EXPECT_FALSE(panel->Idle());
    EXPECT_EQ(panel->iKnob->IndicatorInactiveColour(), panel->ActiveColour()) << "the knob shows green";
    // One step on the press and 2000 / 400 = 5 repeats give position 6, hence 90 + 6 = 96.
    clock.Advance(2000);
    Mouse(panel->iLedStbd, QEvent::MouseButtonRelease);
    EXPECT_TRUE(panel->Idle());
    EXPECT_EQ(panel->iKnob->Position(), 6) << "1 on the press and 1 every 400 ms";
    EXPECT_EQ(AutopilotSetCourse, 96.0f);
    EXPECT_TRUE(sent.empty()) << "nothing while held";
    clock.Advance(600);
    EXPECT_TRUE(sent.empty()) << "nothing until 0.7 s after the release";
    // Brings the time since the release to exactly 700 ms.
    clock.Advance(100);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sentence, Framed("$IIHSC,096.0,T"));
    EXPECT_EQ(panel->iKnob->IndicatorInactiveColour(), panel->InactiveColour()) << "red again once sent";
}

TEST_F(TAPFormTest, PortArrowTurnsToPortAndHidingWhileHeldStopsIt) {
    auto panel = ShownPanel(2.0f);
    Mouse(panel->iLedPort, QEvent::MouseButtonPress);
    clock.Advance(800);
    // One step on the press and 800 / 400 = 2 repeats; 2 - 3 = -1 wraps to 359.
    EXPECT_EQ(panel->iKnob->Position(), -3);
    EXPECT_EQ(AutopilotSetCourse, 359.0f);
    // No release event is sent: hiding alone has to end the repeat, or the knob would keep turning
    // and not be back at 0 below.
    panel->hide();
    clock.Advance(2000);
    EXPECT_EQ(panel->iKnob->Position(), 0) << "the knob stopped turning and sprang back after the send";
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].sentence, Framed("$IIHSC,359.0,T"));
}

TEST_F(TAPFormTest, SliderReleaseSendsTheRateOfTurnWithOneDecimal) {
    auto panel = ShownPanel(0.0f);
    panel->SetRotScale(100, 3, 4);
    InstrumentSlider* slider = panel->iSlider1;
    // Asks the slider for the pixel of position 25, so the click does not depend on the scale's
    // width.
    const QPointF at(slider->XOfPosition(25), slider->height() / 2.0);
    Mouse(slider, QEvent::MouseButtonPress, at);
    EXPECT_FALSE(panel->Idle());
    EXPECT_EQ(slider->Position(), 25) << "the thumb jumps to the click";
    EXPECT_EQ(panel->iSetRot->Value(), 25.0);
    EXPECT_EQ(panel->iSetRot->DigitColour(), panel->ActiveColour());
    clock.Advance(2000);
    EXPECT_TRUE(sent.empty()) << "nothing while held";
    Mouse(slider, QEvent::MouseButtonRelease, at);
    // Unlike the knob, the slider sends on the release itself: the clock has not moved since, and
    // there is just one sentence.
    EXPECT_EQ(SentTexts(), std::vector<std::string>{Framed("$IIHTR,25.0")});
    EXPECT_EQ(AutopilotSetRot, 25.0f);
    EXPECT_EQ(panel->iSetRot->DigitColour(), panel->InactiveColour());
    EXPECT_FALSE(panel->RotChangePending());
}

TEST_F(TAPFormTest, SliderKeysMoveByStepAndPage) {
    auto panel = ShownPanel(0.0f);
    panel->iSlider1->SetPosition(50);
    // Drops whatever setting the start position sent, so that the three key presses are counted
    // alone.
    sent.clear();
    // Each key starts where the last one ended: 50 + 1 = 51, a page of 10 down to 41, then 40.
    for (const auto& [key, expected] : {std::pair{Qt::Key_Right, 51}, {Qt::Key_PageDown, 41}, {Qt::Key_Left, 40}}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(panel->iSlider1, &e);
        EXPECT_EQ(panel->iSlider1->Position(), expected);
    }
    ASSERT_EQ(sent.size(), 3u) << "each key move is finished at once";
    EXPECT_EQ(sent.back().sentence, Framed("$IIHTR,40.0"));
}

TEST_F(TAPFormTest, ColoursOfEachScheme) {
    struct Case {
        int scheme;
        int digitRed;
        int knobGreen;
        QColor labels;
        int knobStyle;
    } cases[] = {
        {0, 255, 240, QColor(0, 0, 0), 1},
        {1, 178, 168, QColor(206, 103, 0), 0},
        {2, 204, 192, QColor(255, 128, 64), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        // Set before the panel is built, so the colours are checked as they stand at the first
        // showing.
        scheme = c.scheme;
        TAPForm panel(nullptr, &clock);
        panel.show();
        EXPECT_EQ(panel.SkinScheme(), c.scheme);
        EXPECT_TRUE(panel.SkinPictureLoaded());
        for (DigitDisplay* d : {panel.iHdg, panel.iSetCourse, panel.iSetRot})
            EXPECT_EQ(d->DigitColour(), QColor(c.digitRed, 0, 0)) << d->objectName().toStdString();
        EXPECT_EQ(panel.iKnob->IndicatorActiveColour(), QColor(0, c.knobGreen, 0));
        EXPECT_EQ(panel.iKnob->IndicatorInactiveColour(), QColor(c.digitRed, 0, 0));
        EXPECT_EQ(panel.iLabel2->palette().color(QPalette::WindowText), c.labels);
        EXPECT_EQ(panel.iSlider1->LabelColour(), c.labels);
        EXPECT_EQ(panel.iKnob->KnobStyle(), c.knobStyle);
    }
    // A scheme change while shown takes effect on the next paint.
    scheme = 0;
    TAPForm panel(nullptr, &clock);
    panel.show();
    scheme = 2;
    // Sent directly, so the panel looks up the scheme again here without waiting for the event
    // loop.
    QPaintEvent paint(panel.rect());
    QApplication::sendEvent(&panel, &paint);
    EXPECT_EQ(panel.SkinScheme(), 2);
    EXPECT_EQ(panel.iHdg->DigitColour(), QColor(204, 0, 0));
}

TEST_F(TAPFormTest, HiddenPanelTakesTheReportsAndShowsThemWhenShown) {
    TAPForm panel(nullptr, &clock);
    // The value -1 means that no course has been set yet.
    EXPECT_EQ(AutopilotSetCourse, -1.0f);
    FromAutopilot("$IICTS,123.4");
    FromAutopilot("$PADRT,12.6");
    FromAutopilot("$IIHDT,77.0,T");
    EXPECT_EQ(AutopilotReportedCourse, 123.4f);
    // With the panel hidden a report also becomes the set value; while it is shown, a course
    // report changes just the display and the reported value.
    EXPECT_EQ(AutopilotSetCourse, 123.4f);
    EXPECT_EQ(AutopilotReportedRot, 12.6f);
    EXPECT_EQ(AutopilotSetRot, 12.6f);
    panel.show();
    // Compared with the float 123.4f on purpose: widened to double it differs from 123.4.
    EXPECT_DOUBLE_EQ(panel.iSetCourse->Value(), 123.4f);
    // The slider has whole positions, so 12.6 is shown at 13 although the set rate above kept its
    // decimal.
    EXPECT_EQ(panel.iSlider1->Position(), 13);
    EXPECT_FALSE(panel.RotChangePending()) << "following the autopilot starts no change";
    clock.Advance(3000);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TAPFormTest, ShownPanelFollowsTheAutopilot) {
    auto panel = ShownPanel(10.0f);
    FromAutopilot("$IIHDT,77.5,T");
    EXPECT_EQ(panel->iHdg->Value(), 77.5);
    FromAutopilot("$HEHDT,80.0,T");
    EXPECT_EQ(panel->iHdg->Value(), 80.0) << "any talker but a magnetic compass";
    FromAutopilot("$PADRT,20.4");
    EXPECT_EQ(panel->iSlider1->Position(), 20);
    // While shown, the set rate follows the slider's whole position, so 20.4 becomes 20.0 here.
    EXPECT_EQ(AutopilotSetRot, 20.0f);
    EXPECT_FALSE(panel->RotChangePending());

    // While the slider is being changed the reports do not move it.
    panel->iSlider1->SetPosition(30);
    FromAutopilot("$PADRT,5.0");
    EXPECT_EQ(panel->iSlider1->Position(), 30);
    EXPECT_EQ(AutopilotReportedRot, 5.0f);

    // A heading from another port is not the autopilot's.
    std::string other = "$IIHDT,1.0,T";
    AppendNmeaChecksum(other);
    // Channel 5 is the port after the autopilot's, so the same kind of sentence must leave the
    // heading at 80.
    ParseNmeaChannel(kAutopilotCom, other.data(), other.size());
    EXPECT_EQ(panel->iHdg->Value(), 80.0);
}

TEST_F(TAPFormTest, ControlKeyboardStepsTheKnobOnlyWhileShown) {
    TAPForm panel(nullptr, &clock);
    // A hidden panel refuses the step and says so by its result, and the knob stays at 0.
    EXPECT_FALSE(panel.StepKnob(1));
    EXPECT_EQ(panel.iKnob->Position(), 0);
    panel.show();
    EXPECT_TRUE(panel.StepKnob(1));
    EXPECT_TRUE(panel.StepKnob(-1));
    EXPECT_TRUE(panel.StepKnob(-1));
    // The three accepted steps add up to 1 - 1 - 1 = -1.
    EXPECT_EQ(panel.iKnob->Position(), -1);
}

TEST_F(TAPFormTest, ShapeFromTheMaskAndPlainWithoutTheArchive) {
    namespace al = autopilot_layout;
    {
        TAPForm panel(nullptr, &clock);
        EXPECT_EQ(panel.objectName(), QStringLiteral("APForm"));
        EXPECT_EQ(panel.size(), QSize(137, 370));
        EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        const QRegion& r = panel.WindowRegion();
        // The points probe the mask: a corner, the middle of the 137 by 370 panel, and two in the
        // bottom rows, of which just the middle one belongs to the grip.
        EXPECT_FALSE(r.contains(QPoint(0, 0))) << "rounded corner";
        EXPECT_TRUE(r.contains(QPoint(68, 180)));
        EXPECT_FALSE(r.contains(QPoint(2, 366))) << "beside the grip";
        EXPECT_TRUE(r.contains(QPoint(68, 366))) << "the grip";
        EXPECT_EQ(panel.mask(), r);
        EXPECT_EQ(panel.iLabel1->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel.iLabel1->text(), QStringLiteral("Heading"));
        EXPECT_EQ(panel.iLabel2->text(), QStringLiteral("Set Course"));
        EXPECT_EQ(panel.iLabel3->text(), QStringLiteral("Set ROT"));
        EXPECT_EQ(panel.iSetRot->Unit(), QStringLiteral("\u00B0/m"));
        EXPECT_EQ(panel.iKnob->Minimum(), -60);
        EXPECT_EQ(panel.iKnob->Maximum(), 60);
        EXPECT_FALSE(panel.LoadSkinRegion(folder.Path() / kSkinArchiveName, "nothing.bmp"));
        EXPECT_EQ(panel.WindowRegion(), r) << "a missing entry keeps the shape";
    }
    // Removed after the first panel is gone, so the second one starts without any archive.
    std::filesystem::remove(folder.Path() / kSkinArchiveName);
    TAPForm plain(nullptr, &clock);
    plain.show();
    EXPECT_TRUE(plain.WindowRegion().isEmpty());
    EXPECT_TRUE(plain.mask().isEmpty()) << "rectangular";
    EXPECT_FALSE(plain.SkinPictureLoaded());
    FromAutopilot("$IICTS,10.0");
    Wheel(plain.iKnob, 1);
    Wheel(plain.iKnob, 1);
    // Covers the first send at 700 ms but not the repeat at 1400 ms, hence one sentence.
    clock.Advance(1000);
    EXPECT_EQ(sent.size(), 1u) << "the panel works without its pictures";
}

TEST_F(TAPFormTest, CloseHidesAndKeepsTheShape) {
    bool hiddenCalled = false;
    // Captures a local variable, which is good until TearDown clears the hooks because no panel
    // outlives the test body.
    AutopilotPanelHooks.panelHidden = [&] { hiddenCalled = true; };
    TAPForm panel(nullptr, &clock);
    panel.show();
    // A copy, so the shape after showing again is compared with the one from before the close.
    const QRegion shape = panel.WindowRegion();
    Mouse(panel.btnClose, QEvent::MouseButtonPress);
    Mouse(panel.btnClose, QEvent::MouseButtonRelease);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(hiddenCalled);
    panel.show();
    EXPECT_EQ(panel.mask(), shape);
    // Escape has to hide the panel just as the close button does.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&panel, &esc);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(TAPFormTest, ASingleKnobStepSendsNoCourseThatWasNeverSet) {
    TAPForm panel(nullptr, &clock);
    panel.show();
    clock.Advance(1000);
    Wheel(panel.iKnob, 1);  // only starts the count-down: no course yet
    clock.Advance(3000);
    // With nothing reported there is no course to add the step to, so the set course stays at -1;
    // the knob still returns to 0 after the count-down.
    EXPECT_EQ(AutopilotSetCourse, -1.0f);
    EXPECT_TRUE(sent.empty()) << "a negative course is no order";
    EXPECT_EQ(panel.iKnob->Position(), 0);
}

// Checks which value the first step is added to: the reported course if there is one, else the
// heading, so 137 + 1 = 138 wins over 120 + 1 = 121. With neither, the display shows dashes.
TEST_F(TAPFormTest, AStarboardClickStartsFromTheReportedCourseElseTheHeadingElseSendsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> reports;  // received on the autopilot's port before the click
        std::string sent;                  // empty: nothing goes to the autopilot
        const char* shown;                 // the set course display after the click
    } cases[] = {
        {"no report: dashes, nothing sent", {}, "", "---"},
        {"heading only: a step from the heading", {"$IIHDT,120.0,T"}, "$IIHSC,121.0,T", "121"},
        {"the autopilot's course", {"$IICTS,137.0"}, "$IIHSC,138.0,T", "138"},
        {"the course wins over the heading", {"$IIHDT,120.0,T", "$IICTS,137.0"}, "$IIHSC,138.0,T", "138"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are global, so without this a course from the case before would serve as the
        // starting point of the next.
        ResetAutopilotValues();
        sent.clear();
        TAPForm panel(nullptr, &clock);
        panel.show();
        for (const std::string& report : c.reports) FromAutopilot(report);
        // Clicks the arrow as a user would; a failed click ends the test, since the checks below
        // depend on it.
        ASSERT_TRUE(testsupport::ClickVisible(panel.iLedStbd));
        EXPECT_EQ(panel.iSetCourse->DigitText(), QString::fromLatin1(c.shown));
        clock.Advance(3000);
        if (c.sent.empty()) {
            // The message is evaluated only when the check fails, so front is not called on an
            // empty list.
            EXPECT_TRUE(SentTexts().empty()) << SentTexts().front();
            EXPECT_EQ(AutopilotSetCourse, -1.0f);
        } else {
            ASSERT_FALSE(SentTexts().empty());
            // The course is repeated after the knob springs back, so just the first sentence is
            // compared.
            EXPECT_EQ(SentTexts().front(), Framed(c.sent));
        }
        panel.hide();
    }
}

}  // namespace
