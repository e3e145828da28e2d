// The control keyboard on the main window, driven by a simulated keyboard: typing by
// multi-tap into our own focused box, the EBL rotary, the backlight limits, the target
// key, and the 25 ms tick that drains the keyboard only while it is connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/ControlKeyboard.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/core/AlarmState.h"
#include "frame/core/SettingsRecord.h"

namespace {

// Drives the main window's control keyboard handling through a simulated keyboard, so that key
// codes, rotary steps and the commands sent back can be checked without a device. A test queues
// commands, a poll or a tick of the form takes them, and the results are read from the form's
// widgets, its chart state or the keyboard's sent list. Repeat and multi-tap timing runs on the
// keypad's own clock, which the tests move on with Elapse instead of waiting. Options,
// SettingsRecord and AlarmState are shared globals, so a test sets the fields it depends on before
// it presses a key.
class ControlKeyboardWiringTest : public RecordingViewsFixture {
protected:
    void SetUp() override {
        RecordingViewsFixture::SetUp();
        auto simulated = std::make_unique<SimulatedControlKeyboard>();
        // The raw pointer is taken before the move: the form owns the keyboard from then on, and
        // the tests may use the pointer only while the form keeps it.
        keyboard = simulated.get();
        form->SetControlKeyboard(std::move(simulated));
        Options.remoteKeyboard = true;
    }
    // One command through the poll, and the key strokes it posted delivered.
    void Press(int code, int value = 0) {
        // The poll only handles the command. Key strokes meant for a text box are posted as
        // events, so without the delivery at the end the box would still show its old text.
        keyboard->Press(code, value);
        ASSERT_TRUE(form->PollControlKeyboard());
        QCoreApplication::sendPostedEvents();
    }
    SimulatedControlKeyboard* keyboard = nullptr;
};

TEST_F(ControlKeyboardWiringTest, MultiTapTypesIntoTheFocusedBox) {
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    // Typed keys go to the application's focus widget, and there is none in this dialog until its
    // window is active.
    ASSERT_TRUE(WaitFor([&] { return (&dialog)->isActiveWindow(); }));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    struct Case {
        const char* name;
        int code;
        // One entry shorter than the shown texts, hence the index i - 1 below.
        std::vector<int> pauses;  // ms before each press but the first
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {"key 2 five times", 19, {375, 600, 800, 1000 - 26}, {"2", "A", "B", "C", "2"}},
        {"key 0 three times", 28, {400, 400}, {"0", " ", "0"}},
    };
    for (const Case& c : cases) {
        edit->clear();
        // A new keypad forgets the last key and its time, so the first press of a case cannot
        // continue the cycle of the case before.
        form->Keypad = MultiTapKeypad{};
        form->Keypad.KeypadMode = 2;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            if (i > 0) form->Keypad.Elapse(c.pauses[i - 1]);
            Press(c.code);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown[i])) << c.name << " press " << i + 1;
        }
    }
}

TEST_F(ControlKeyboardWiringTest, RotaryTurnsTheActiveEbl) {
    Press(11);  // EBL on
    ASSERT_FALSE(form->pnEBL1->isHidden());
    EXPECT_EQ(form->txEBL1->text(), QStringLiteral("0.0"));
    EXPECT_EQ(form->FEblVrmSelected, 1);
    struct Case {
        int step;
        const char* shown;
    };
    // The steps add up on one bearing and grow faster than the turn: 10 steps give 10.0 degrees, 3
    // give 0.9 and 1 gives 0.1. From 9.1, ten steps back pass north: 9.1 - 10 + 360 = 359.1.
    const Case cases[] = {{10, "10.0"}, {-3, "9.1"}, {-10, "359.1"}};
    for (const Case& c : cases) {
        Press(40, c.step);
        EXPECT_EQ(form->txEBL1->text(), QString::fromUtf8(c.shown)) << c.step;
    }
    EXPECT_NEAR(form->Frame().items.ebl[0].value, 359.1, 1e-4);
    EXPECT_TRUE(form->Frame().items.ebl[0].visible);

    // A second EBL on (after the repeat time) switches the rotary to it; off gives it
    // back to EBL 1.
    form->Keypad.Elapse(400);
    Press(11);
    ASSERT_FALSE(form->pnEBL2->isHidden());
    EXPECT_EQ(form->FEblVrmSelected, 2);
    // Only the selected line turns: EBL 2 goes from 0.0 to 0.1 while EBL 1 keeps 359.1.
    Press(40, 1);
    EXPECT_EQ(form->txEBL2->text(), QStringLiteral("0.1"));
    EXPECT_EQ(form->txEBL1->text(), QStringLiteral("359.1"));
    Press(10);
    EXPECT_TRUE(form->pnEBL2->isHidden());
    EXPECT_EQ(form->FEblVrmSelected, 1);
}

TEST_F(ControlKeyboardWiringTest, BacklightStopsAtItsLimits) {
    struct Case {
        int level, code, step;
        const char* sent;
    };
    // The level goes out as three digits and is held within 0 to 255. One step is worth several
    // levels: from 5 a single step down already reaches 000, and from 250 three steps up end at
    // 255. A level already at its limit is still sent.
    const Case cases[] = {{5, 41, -1, "A01,000"}, {0, 42, -5, "A01,000"}, {250, 43, 3, "A01,255"}};
    for (const Case& c : cases) {
        form->MonitorBacklight = c.level;
        keyboard->sent.clear();
        Press(c.code, c.step);
        ASSERT_EQ(keyboard->sent.size(), 1u) << c.sent;
        EXPECT_EQ(keyboard->sent[0], c.sent);
    }
}

TEST_F(ControlKeyboardWiringTest, TargetKeySwitchesBothLayersAndIgnoresItsRepeat) {
    QToolButton* radar = ShownButton("Arpa1Btn");
    QToolButton* ais = ShownButton("AisBtn");
    radar->setChecked(false);
    ais->setChecked(false);
    Press(37);
    EXPECT_TRUE(radar->isChecked());
    EXPECT_TRUE(ais->isChecked());
    // Were this repeat not ignored, it would find both layers on and switch them off.
    Press(37);  // a repeat within 375 ms
    EXPECT_TRUE(radar->isChecked() && ais->isChecked());
    form->Keypad.Elapse(400);
    Press(37);
    EXPECT_FALSE(radar->isChecked());
    EXPECT_FALSE(ais->isChecked());
    form->Keypad.Elapse(400);
    ais->setChecked(true);
    Press(37);  // one on: the other follows
    EXPECT_TRUE(radar->isChecked() && ais->isChecked());
}

TEST_F(ControlKeyboardWiringTest, ChartKeysInChartMode) {
    std::vector<int> monitorCommands;
    form->SendMonitorCommand = [&monitorCommands](int command) { monitorCommands.push_back(command); };
    struct Case {
        const char* name;
        int code;
        std::function<void()> before;
        std::function<void()> check;
    };
    // The cases share one form, so each sets the state it starts from. A higher scale step is a
    // coarser chart.
    const Case cases[] = {
        {"2 steps night to day", 19,
         [&] {
             form->Daylight->setCurrentIndex(2);
             monitorCommands.clear();  // the night backlight of the set-up
         },
         [&] {
             EXPECT_EQ(form->Daylight->currentIndex(), 0);
             EXPECT_EQ(monitorCommands, std::vector<int>{2});
         }},
        {"3 wraps the orientation after the last", 20,
         [&] { form->DispMode->setCurrentIndex(form->DispMode->count() - 1); },
         [&] { EXPECT_EQ(form->DispMode->currentIndex(), 0); }},
        {"zoom out is one step coarser", 35, [&] { form->Scale.scaleStep = 9; },
         [&] { EXPECT_EQ(form->Scale.scaleStep, 10); }},
        {"zoom out stops at the coarsest step", 35, [&] { form->Scale.scaleStep = kMaxScaleStep; },
         [&] { EXPECT_EQ(form->Scale.scaleStep, kMaxScaleStep); }},
        {"zoom in stops at step 0", 36, [&] { form->Scale.scaleStep = 0; },
         [&] { EXPECT_EQ(form->Scale.scaleStep, 0); }},
        {"F1 runs its function: preset Crossing", 12, [] { SettingsRecord.F1Function = 4; },
         [&] { EXPECT_EQ(form->PresetIndex, 3); }},
        {"F2 steps the autopilot knob while its window is shown", 13,
         [&] {
             // Function 4 would select preset index 3, as in the F1 case. The knob callback
             // accepts the step by returning true, so the preset must stay at 0.
             SettingsRecord.F2Function = 4;
             form->PresetIndex = 0;
             form->AutopilotKnob = [](double step) { return step == 1.0; };
         },
         [&] {
             EXPECT_EQ(form->PresetIndex, 0);
             // Removed again so that the callback cannot take the keys of later cases.
             form->AutopilotKnob = nullptr;
         }},
        {"5 opens the scroll panel", 22, [&] { form->pnScroll->hide(); },
         [&] { EXPECT_FALSE(form->pnScroll->isHidden()); }},
        {"with the scroll panel 2 scrolls north in any mode", 19,
         [&] {
             form->pnScroll->show();
             // Mode 2 is the typing mode of the multi-tap test; the open scroll panel takes the
             // key before it.
             form->Keypad.KeypadMode = 2;
             main.centredOnPixel.clear();
         },
         [&] {
             ASSERT_EQ(main.centredOnPixel.size(), 1u);
             EXPECT_EQ(main.centredOnPixel[0].x, form->ChartCentrePixel().x);
             // Pixel rows count downwards, so a centre further north has a smaller y.
             EXPECT_LT(main.centredOnPixel[0].y, form->ChartCentrePixel().y);
             EXPECT_TRUE(form->pnScroll->isHidden());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the case's own preparation, which may choose another keypad mode.
        form->Keypad = MultiTapKeypad{};
        monitorCommands.clear();
        c.before();
        Press(c.code);
        c.check();
    }
}

TEST_F(ControlKeyboardWiringTest, TickDrainsTheKeyboardOnlyWhileConnected) {
    keyboard->Press(11);
    keyboard->Press(40, 10);
    Options.remoteKeyboard = false;
    form->ControlKeyboardTick();
    // While disconnected, the tick leaves both commands queued. The next connected tick takes them
    // in order, so EBL 1 is on before the rotary turns it to 10.0.
    EXPECT_EQ(keyboard->commands.size(), 2u);
    Options.remoteKeyboard = true;
    form->ControlKeyboardTick();
    EXPECT_TRUE(keyboard->commands.empty());
    EXPECT_EQ(form->txEBL1->text(), QStringLiteral("10.0"));
}

TEST_F(ControlKeyboardWiringTest, AcknowledgingAnAudibleAlarmSilencesTheKeyboardsBuzzer) {
    SettingsRecord.AlarmSoundOutput = soundoutput::kKeyboard;
    struct Case {
        const char* name;
        bool buzzerOn;
        bool connected;
        bool silenced;
    } cases[] = {{"buzzer sounding", true, true, true},
                 {"buzzer quiet", false, true, false},
                 {"keyboard not connected", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard->sent.clear();
        AlarmState.buzzerOn = c.buzzerOn;
        Options.remoteKeyboard = c.connected;
        form->AcknowledgeAlarm(false, false, 0);
        // The silencing command is searched for among everything sent, so other commands do not
        // disturb the check.
        const bool sent = std::find(keyboard->sent.begin(), keyboard->sent.end(), "A02,60") != keyboard->sent.end();
        EXPECT_EQ(sent, c.silenced);
    }
    // The alarm state is global and would carry a sounding buzzer into later tests.
    AlarmState.buzzerOn = false;
}

TEST_F(ControlKeyboardWiringTest, ToolPagesTakeAnArmedDeleteBackToIn) {
    form->rbDataOut->setChecked(false);
    SettingsRecord.DataCopyMode = 3;  // "Delete" armed
    QToolButton* tools = form->ToolButton(QStringLiteral("ToolBtn"));
    ASSERT_NE(tools, nullptr);
    tools->setChecked(true);
    // Setting the button's checked state emits no clicked signal, so the handler is called
    // directly.
    form->ToolsExecute();
    // The unary plus passes a plain integer value instead of a reference to the record's field.
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 1);
    EXPECT_TRUE(form->rbDataIn->isChecked());
    tools->setChecked(false);
    form->ToolsExecute();
}

}  // namespace
