// The alarm port, the monitor-control port and the autopilot port as the running main
// window drives them: ports opened by the start-up (in-memory ports), the relay and its
// break for a further alarm, the DTR pulse, the monitor buzzer, backlight, keep-alive and
// calibration, the alarm sentences of the ALR/ACK mode and the track steering.
#include <gtest/gtest.h>
#include <algorithm>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>

#include "FakeDisplayViews.h"
#include "ProgramFolderLibraries.h"
#include "alarms/AlarmManager.h"
#include "frame/app/MainLoop.h"
#include "frame/app/SetupPageValues.h"
#include "frame/core/AlarmState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/serial/MemorySerialPort.h"
#include "sensors/AlarmOutputs.h"
#include "sensors/MonitorOutput.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorCounters.h"
#include "sensors/SerialInput.h"
#include "sensors/TrackControlOutput.h"

namespace {

constexpr int kAlarmPort = 3;    // COM4
constexpr int kMonitorPort = 2;  // COM3
constexpr int kAutopilotPort = 6;

class AlarmOutputsWiringTest : public ::testing::Test {
protected:
    // Prepares the record the start-up loads, with the setup program's "ALR/ACK" box as
    // `alrAckBox`.
    void Start(bool alrAckBox, const std::function<void(SettingsRecordData&)>& more = {}) {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        MakeSerialPort = [this](int index) {
            auto port = std::make_unique<platform::MemorySerialPort>();
            ports[std::size_t(index)] = port.get();
            return port;
        };
        SetChartCoreFactory([this] { return std::make_unique<RecordingViewsCore>(main, mini); });
        ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
            s.port_alarm = kAlarmPort;
            s.port_active[kAlarmPort] = 1;
            s.port_active[kMonitorPort] = 1;
            s.port_xmit[kAutopilotPort] = 1;
            s.sensor_port[kSlotMonitorControl] = kMonitorPort + 1;
            s.sensor_port[kSlotTrackControl] = kAutopilotPort + 1;
            s.AlarmSoundOutput = 1;  // the monitor's buzzer
            s.remote_silence = 0;
            s.remoteAcknowledge = alrAckBox ? 1 : 0;
            if (more) more(s);
        }));
        ASSERT_TRUE(RunStartup(OpenMainWindow(form)));
        // The test runs the ticks itself.
        StopLoopTimers(*form);
        ASSERT_NE(Port(kAlarmPort), nullptr) << "the start-up opens the alarm port";
        ASSERT_NE(Port(kMonitorPort), nullptr) << "the start-up opens the monitor port";
        ASSERT_NE(Port(kAutopilotPort), nullptr) << "the start-up opens the autopilot port";
        ASSERT_NE(TheAlarmManager, nullptr);
        SensorTimeouts[kCounterOutsideAlarmSystem] = -1;
        for (int index : {kAlarmPort, kMonitorPort, kAutopilotPort}) Port(index)->written.clear();
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        AutopilotSetCourse = -1.0f;
        ResetAppGlobals();
    }
    // The opened in-memory port of an index, or null.
    platform::MemorySerialPort* Port(int index) const {
        return OpenedComPort(index) != nullptr ? ports[std::size_t(index)] : nullptr;
    }
    void DisplayTicks(int n) {
        for (int i = 0; i < n; ++i) form->iTimers1Timer1();
    }
    // Everything written to the monitor since the last call.
    std::string TakeMonitorBytes() {
        std::string out;
        std::swap(out, Port(kMonitorPort)->written);
        return out;
    }
    static std::string Frame(int number) { return BuildMonitorFrame(number, MonitorValues::FromSettings()); }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    RecordingView main;
    RecordingView mini;
    std::unique_ptr<TForm1> form;
    std::array<platform::MemorySerialPort*, kComPortCount> ports{};
};

TEST_F(AlarmOutputsWiringTest, RelayHoldsWhileAlarmsAreListedAndBreaksForAFurtherOne) {
    Start(false);
    platform::MemorySerialPort& relay = *Port(kAlarmPort);
    EXPECT_FALSE(relay.dtrOn) << "the relay rests released";
    EXPECT_FALSE(relay.breakOn);

    TheAlarmManager->RaiseAlarm(1263, 263, "");
    EXPECT_TRUE(relay.breakOn) << "an alarm closes the relay";
    EXPECT_TRUE(AlarmState.relayOn);

    // A further alarm opens the contact for 25 display ticks, then it closes again.
    TheAlarmManager->RaiseAlarm(1274, 274, "");
    EXPECT_FALSE(relay.breakOn);
    DisplayTicks(24);
    EXPECT_FALSE(relay.breakOn);
    DisplayTicks(1);
    EXPECT_TRUE(relay.breakOn);

    // Acknowledged and gone: the relay is released.
    TheAlarmManager->AcknowledgeNext();
    TheAlarmManager->AcknowledgeNext();
    TheAlarmManager->ClearAlarm(1263, 263);
    EXPECT_TRUE(relay.breakOn) << "one alarm still listed";
    TheAlarmManager->ClearAlarm(1274, 274);
    EXPECT_EQ(AlarmState.alarmCount, 0);
    EXPECT_FALSE(relay.breakOn);
    EXPECT_EQ(relay.written, "") << "the relay port carries no sentences";
}

TEST_F(AlarmOutputsWiringTest, SilencedAlarmPulsesDtrAndTheMonitorBuzzerFollowsTheSound) {
    Start(false);
    platform::MemorySerialPort& alarmPort = *Port(kAlarmPort);
    TheAlarmManager->RaiseAlarm(1263, 263, "");  // audible
    ASSERT_TRUE(AlarmState.buzzerOn);

    // The alarm sound of the banner's blink goes to the monitor's buzzer.
    AlarmSoundRequest = 0;
    DisplayTicks(1);
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorBuzzerOn));
    AlarmSoundRequest = 1;
    DisplayTicks(1);
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorBuzzerOff));
    // An outside alarm system that reports itself keeps the buzzer quiet.
    SensorTimeouts[kCounterOutsideAlarmSystem] = 5;
    AlarmSoundRequest = 0;
    DisplayTicks(1);
    EXPECT_EQ(TakeMonitorBytes(), "");

    // The navigator acknowledges: the buzzer goes off, and as nothing sounds any more the
    // alarm port's DTR gives a 2.5 s pulse.
    EXPECT_TRUE(form->AcknowledgeAlarm(false, false, 0));
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorBuzzerOff));
    EXPECT_TRUE(alarmPort.dtrOn);
    DisplayTicks(24);
    EXPECT_TRUE(alarmPort.dtrOn);
    DisplayTicks(1);
    EXPECT_FALSE(alarmPort.dtrOn);
    EXPECT_EQ(DtrPulseTicks, -1);

    // The remote silence button on the alarm port silences the monitor's buzzer too.
    SettingsRecord.remote_silence = 1;
    TheAlarmManager->RaiseAlarm(1264, 264, "");
    TakeMonitorBytes();
    alarmPort.Inject("x");
    DisplayTicks(1);
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorBuzzerOff));
    EXPECT_FALSE(AlarmState.buzzerOn);
}

// The alarm sounds on the control keyboard: an audible alarm switches the keyboard's
// buzzer on at the alarm volume, and the remote silence button on the alarm port switches
// it off, both through the keyboard's library.
TEST_F(AlarmOutputsWiringTest, TheControlKeyboardsBuzzerSoundsTheAlarmUntilTheRemoteSilence) {
    KeyboardLibraryCopy library(folder.Path());
    Start(false, [](SettingsRecordData& s) {
        s.sensor_port[27] = 5;  // the setup program gave the control keyboard a port
        s.AlarmSoundOutput = 2;
        s.remote_silence = 1;
    });
    ASSERT_TRUE(form->ControlKeyboardConnected()) << "the library answered it is connected";
    FakeKeyboardState* keyboard = library.State();
    ASSERT_NE(keyboard, nullptr);
    keyboard->sentCount = 0;
    const std::string buzzerOn = "A02,5" + std::to_string(SettingsRecord.AlarmVolume);

    TheAlarmManager->RaiseAlarm(1264, 264, "");
    ASSERT_TRUE(AlarmState.buzzerOn);
    EXPECT_EQ(SentToKeyboard(*keyboard), std::vector<std::string>{buzzerOn}) << "the buzzer goes on once";
    // A further alarm while it sounds sends nothing new.
    TheAlarmManager->RaiseAlarm(1274, 274, "");
    EXPECT_EQ(SentToKeyboard(*keyboard).size(), 1u);
    keyboard->sentCount = 0;

    Port(kAlarmPort)->Inject("x");
    DisplayTicks(1);
    const std::vector<std::string> sent = SentToKeyboard(*keyboard);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "A02,60") << "the buzzer is left off";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), buzzerOn), 0);
    EXPECT_FALSE(AlarmState.buzzerOn);
    EXPECT_EQ(TakeMonitorBytes(), "") << "the monitor's buzzer is not the one sounding";
}

TEST_F(AlarmOutputsWiringTest, MonitorBacklightKeepAliveAndCalibrationReachTheMonitor) {
    Start(false);
    form->iTimers1Timer4();
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorKeepAlive));

    struct Case {
        int scheme;
        int command;
    };
    for (const Case& c :
         {Case{2, kMonitorBacklightNight}, Case{1, kMonitorBacklightDusk}, Case{0, kMonitorBacklightDay}}) {
        form->Daylight->setCurrentIndex(c.scheme);
        EXPECT_EQ(TakeMonitorBytes(), Frame(c.command)) << "scheme " << c.scheme;
    }
    EXPECT_EQ(Frame(kMonitorBacklightNight).back(), static_cast<char>(0xFF - 85)) << "BackNight 85 of the monitor file";

    // The service action sends the calibration, 100 ms apart, from its timer.
    form->cmbAux->setCurrentIndex(kServiceMonitorCommands);
    ASSERT_TRUE(WaitFor([&] { return !form->MonitorCommandsPending(); }));
    std::string calibration;
    for (int n = kMonitorBrightness; n <= kMonitorCalibrationEnd; ++n) calibration += Frame(n);
    EXPECT_EQ(TakeMonitorBytes(), calibration);

    // At the ordered exit the monitor is left at its night backlight.
    form->ExitExecute(nullptr);
    EXPECT_EQ(TakeMonitorBytes(), Frame(kMonitorBacklightNight));
}

TEST_F(AlarmOutputsWiringTest, AlrAckModeSendsTheListWithinASecondAndLeavesTheLineAlone) {
    Start(true);
    platform::MemorySerialPort& alarmPort = *Port(kAlarmPort);
    const int breaks = alarmPort.breakChanges, dtrs = alarmPort.dtrChanges;

    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    TheAlarmManager->RaiseAlarm(1525, 525, "");  // a warning: not sent
    EXPECT_EQ(SensorTimeouts[kCounterAlarmSentences], 1);
    EXPECT_EQ(alarmPort.written, "");
    form->iTimers1Timer3();  // the 1 s supervision
    // The list may hold indications of the start (no draught yet, the shipped password).
    const auto& list = TheAlarmManager->List();
    const auto lost = std::find_if(list.begin(), list.end(), [](const TAlarm& a) { return a.code == 263; });
    ASSERT_NE(lost, list.end());
    char number[8];
    std::snprintf(number, sizeof number, "%03d", static_cast<int>(lost->sequence));
    const std::string& sent = alarmPort.written;
    ASSERT_EQ(sent.rfind("$EIALR,", 0), 0u) << sent;
    EXPECT_EQ(sent.find("$EIALR,", 1), std::string::npos) << "one sentence: the warning is not sent";
    EXPECT_NE(sent.find(std::string(",") + number + ",A,V,Position 1 lost*"), std::string::npos) << sent;
    EXPECT_EQ(SensorTimeouts[kCounterAlarmSentences], kAlarmSentencePeriodSeconds);

    // Acknowledged: the change goes out at the next second, with the acknowledged state.
    alarmPort.written.clear();
    form->AcknowledgeAlarm(false, false, 0);
    form->iTimers1Timer3();
    EXPECT_NE(alarmPort.written.find(std::string(",") + number + ",A,A,"), std::string::npos) << alarmPort.written;

    // Neither break nor DTR moved on the alarm port.
    EXPECT_EQ(alarmPort.breakChanges, breaks);
    EXPECT_EQ(alarmPort.dtrChanges, dtrs);
}

// "Position 1 lost" cleared but not yet acknowledged, while the position input clears it
// again at every fix: on a 4800-baud alarm port the list goes out when it changes and at
// its repeat, never every second.
TEST_F(AlarmOutputsWiringTest, AlrAckModeSendsAnUnchangedListOnlyAtItsRepeat) {
    Start(true);
    platform::MemorySerialPort& alarmPort = *Port(kAlarmPort);
    // One second of the workstation with a fix: ten display ticks and the 1 s supervision.
    // True when the alarm list went out in that second.
    const auto second = [&] {
        alarmPort.written.clear();
        TheAlarmManager->ClearAlarm(1263, 263);
        DisplayTicks(10);
        form->iTimers1Timer3();
        return alarmPort.written.find("$EIALR,") != std::string::npos;
    };
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    form->iTimers1Timer3();
    ASSERT_NE(alarmPort.written.find("Position 1 lost"), std::string::npos) << "the new alarm did not go out";

    // Cleared: the change goes out at once, then the list waits for its repeat.
    EXPECT_TRUE(second()) << "the cleared alarm did not go out within a second";
    std::vector<int> sentAt;
    for (int n = 1; n <= 60; ++n)
        if (second()) sentAt.push_back(n);
    EXPECT_EQ(sentAt, std::vector<int>{kAlarmSentencePeriodSeconds}) << "seconds at which the list went out";

    // The officer acknowledges: the change goes out at once.
    form->AcknowledgeAlarm(false, false, 0);
    EXPECT_TRUE(second()) << "the acknowledged list did not go out within a second";
}

// With the "ALR/ACK" box the alarm port carries sentences both ways: the panel's
// heartbeat and its acknowledgements are read as sentences, never as a press of the
// remote button.
TEST_F(AlarmOutputsWiringTest, AlrAckModeTakesTheHeartbeatAndTheAcknowledgeFromTheAlarmPort) {
    Start(true);
    platform::MemorySerialPort& alarmPort = *Port(kAlarmPort);
    TheAlarmManager->RaiseAlarm(1263, 263, "Position 1 lost");
    const auto& list = TheAlarmManager->List();
    const auto lost = std::find_if(list.begin(), list.end(), [](const TAlarm& a) { return a.code == 263; });
    ASSERT_NE(lost, list.end());
    const int sequence = static_cast<int>(lost->sequence);
    const AlarmCode code = static_cast<AlarmCode>(263);
    const int purges = alarmPort.purgeInputCount;

    alarmPort.Inject(Sentence("IIACK,"));
    DisplayTicks(1);
    EXPECT_EQ(SensorTimeouts[kCounterOutsideAlarmSystem], 59) << "the heartbeat tells that the panel is there";
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(code)) << "a heartbeat acknowledges nothing";
    EXPECT_EQ(alarmPort.purgeInputCount, purges) << "the input is read, not dropped as a button press";

    alarmPort.Inject(Sentence("IIACK," + std::to_string(sequence + 1)));
    DisplayTicks(1);
    EXPECT_TRUE(TheAlarmManager->HasUnacknowledged(code)) << "another alarm's number";
    alarmPort.Inject(Sentence("IIACK," + std::to_string(sequence)));
    DisplayTicks(1);
    EXPECT_FALSE(TheAlarmManager->HasUnacknowledged(code)) << "the panel acknowledged it";
}

TEST_F(AlarmOutputsWiringTest, CourseToSteerGoesToTheAutopilotWhileItsPanelIsShown) {
    Start(false);
    platform::MemorySerialPort& autopilot = *Port(kAutopilotPort);
    AutopilotSetCourse = 45.0f;
    form->iTimers1Timer3();
    EXPECT_EQ(autopilot.written, "") << "the autopilot panel is hidden";
    APForm->show();
    form->iTimers1Timer3();
    EXPECT_EQ(autopilot.written, BuildTrackControlSentence(kTrackControlHeadingSteering, 45.0f));
    autopilot.written.clear();
    AutopilotSetCourse = -1.0f;  // no course set
    form->iTimers1Timer3();
    EXPECT_EQ(autopilot.written, "");
    APForm->hide();
}

// The monitor stops talking on its control port: after 15 s of silence alarm 273 is
// raised, unless the settings file's monitor_alarm turns it off.
TEST_F(AlarmOutputsWiringTest, ASilentMonitorPortRaisesItsAlarmWhenWanted) {
    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted);
        if (form) TearDown();
        std::ofstream(folder.Path() / "Zavivu.ini") << "[Setup]\nmonitor_alarm=" << (wanted ? 1 : 0) << "\n";
        Start(false);
        Port(kMonitorPort)->Inject("x");
        DisplayTicks(1);
        for (int second = 0; second < 14; ++second) form->iTimers1Timer3();
        EXPECT_FALSE(TheAlarmManager->HasUnacknowledged(static_cast<AlarmCode>(sensoralarm::kMonitorLost)));
        form->iTimers1Timer3();
        EXPECT_EQ(TheAlarmManager->HasUnacknowledged(static_cast<AlarmCode>(sensoralarm::kMonitorLost)), wanted);
    }
}

}  // namespace

// On a Norwegian workstation the alarm texts hold letters outside ASCII ("NAVIGATØR"): the
// alarm port sends them spelt in ASCII, every byte of the sentences printable ASCII and the
// checksum over what is sent.
TEST_F(AlarmOutputsWiringTest, NorwegianAlarmTextsGoOutAsValidAsciiSentences) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    Start(true, [](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk"));
    platform::MemorySerialPort& alarmPort = *Port(kAlarmPort);

    TheAlarmManager->RaiseAlarm(1269, 269, "");  // the navigator alarm with its banner text
    form->iTimers1Timer3();
    const std::string sent = alarmPort.written;
    ASSERT_NE(sent.find(",NAVIGATOR*"), std::string::npos) << sent;
    std::size_t start = 0;
    while (start < sent.size()) {
        const std::size_t end = sent.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << sent;
        const std::string sentence = sent.substr(start, end - start);
        start = end + 2;
        EXPECT_LE(sentence.size() + 2, 82u) << sentence;
        for (const char c : sentence)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(static_cast<unsigned char>(c)) << " in " << sentence;
        const std::size_t star = sentence.rfind('*');
        ASSERT_NE(star, std::string::npos) << sentence;
        unsigned sum = 0;
        for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        EXPECT_EQ(sentence.substr(star + 1), hex) << sentence;
    }
}
