// The alarm port (relay by line break, DTR pulse, ALR sentences), the monitor-control
// frames and the track-control sentences: built texts, what reaches a port, and what
// must not (ALR/ACK mode, missing or closed ports, numbers outside the table).
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/MemorySerialPort.h"
#include "platform/serial/SerialPortMap.h"
#include "sensors/AlarmOutputs.h"
#include "sensors/MonitorOutput.h"
#include "sensors/SensorCounters.h"
#include "sensors/SerialInput.h"
#include "sensors/TrackControlOutput.h"
#include "tests/platform/serial/SocatPty.h"
#include "tests/sensors/SensorTestSupport.h"

namespace {

// Bytes of a hex text "07 FF 42".
std::string Bytes(const char* hex) {
    std::string out;
    for (const char* p = hex; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

// A memory port that also counts its writes (the alarm list must go out in one).
struct CountingPort : platform::MemorySerialPort {
    int writes = 0;
    long Write(const void* data, std::size_t length, int timeoutMs) override {
        ++writes;
        return MemorySerialPort::Write(data, length, timeoutMs);
    }
};

// Local date-time of a day at hh:mm:ss.
double At(int h, int m, int s) { return 45000.0 + (h * 3600 + m * 60 + s) / 86400.0; }

AlarmSentenceEntry Alarm(int sequence, bool active, bool acknowledged, std::string text, double time = At(13, 5, 9)) {
    AlarmSentenceEntry e;
    e.time = time;
    e.sequence = sequence;
    e.isAlarm = true;
    e.active = active;
    e.acknowledged = acknowledged;
    e.text = std::move(text);
    return e;
}

AlarmSentenceEntry Warning(int sequence) {
    AlarmSentenceEntry e = Alarm(sequence, true, false, "Course 1 lost");
    e.isAlarm = false;
    return e;
}

class AlarmOutputsTest : public SensorTest {
protected:
    SettingsRecordData savedSettings{};
    std::array<CountingPort*, kComPortCount> fakes{};
    std::vector<AlarmSentenceEntry> listed;  // what the alarm list hands out
    int copies = 0;

    void SetUp() override {
        SensorTest::SetUp();
        std::memcpy(&savedSettings, &SettingsRecord, sizeof SettingsRecord);
        SettingsRecord.port_alarm = kNoAlarmPortIndex;
        SettingsRecord.remoteAcknowledge = 0;
        DtrPulseTicks = -1;
        fakes.fill(nullptr);
        MakeSerialPort = [this](int index) {
            auto port = std::make_unique<CountingPort>();
            fakes[std::size_t(index)] = port.get();
            return port;
        };
        AlarmSentenceList.copyAlarms = [this](std::vector<AlarmSentenceEntry>& out) {
            ++copies;
            out = listed;
            return true;
        };
    }
    void TearDown() override {
        CloseComPorts();
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        platform::ResetSerialPortMap();
        AlarmSentenceList = AlarmListSource{};
        SettingsRecord.remoteAcknowledge = 0;
        DtrPulseTicks = -1;
        std::memcpy(&SettingsRecord, &savedSettings, sizeof SettingsRecord);
        SensorTest::TearDown();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Monitor-control frames.

TEST(MonitorFrameTest, FramesOfTheCommandTable) {
    MonitorValues v;  // the monitor file's defaults
    v.backNight = 85;
    struct Case {
        const char* name;
        int number;
        const char* frame;
    };
    const Case cases[] = {
        {"0 buzzer on", 0, "07 FF 42 5A 5A 01 02 FF 00"},
        {"1 buzzer off", 1, "07 FF 42 5A 5A 01 02 00 FF"},
        {"2 backlight day 255", 2, "07 FF 42 52 54 01 10 FF 00"},
        {"3 backlight dusk 240", 3, "07 FF 42 52 54 01 10 F0 0F"},
        {"4 backlight night 85", 4, "07 FF 42 52 54 01 10 55 AA"},
        // MCC: header check 0xFF - (0x07+0xFF+'M'+'C'+'C'+N); data levels as "%02x".
        {"12 brightness 128 as \"80\"", 12, "07 FF 4D 43 43 03 23 81 38 30 16"},
        {"13 contrast 82 as 'A' \"52\"", 13, "07 FF 4D 43 43 04 22 82 41 35 32 D5"},
        {"14 colour temperature '0'+1", 14, "07 FF 4D 43 43 02 24 B3 31 1B"},
        {"15 red 128", 15, "07 FF 4D 43 43 03 23 B4 38 30 E3"},
        {"16 green 128", 16, "07 FF 4D 43 43 03 23 B5 38 30 E2"},
        {"17 blue 128", 17, "07 FF 4D 43 43 03 23 B6 38 30 E1"},
        {"18 closes the calibration", 18, "07 FF 4D 43 43 01 25 D7 28"},
        {"19 keep-alive has no data check", 19, "07 FF 4D 41 4E 00 1D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildMonitorFrame(c.number, v), Bytes(c.frame));
    }
    // Levels are lower-case hexadecimal.
    v.redLevel = 0xAB;
    EXPECT_EQ(BuildMonitorFrame(15, v).substr(8, 2), "ab");
    for (int outside : {-1, 5, 11, 20, 255}) EXPECT_EQ(BuildMonitorFrame(outside, v), "") << outside;
}

TEST_F(AlarmOutputsTest, MonitorCommandsReachTheMonitorPortOnly) {
    SettingsRecord.BackNight = 85;
    // No monitor port configured: nothing is written anywhere.
    ASSERT_TRUE(OpenComPort(2));
    SendMonitorCommand(kMonitorKeepAlive);
    EXPECT_EQ(fakes[2]->written, "");
    // Configured but not open: nothing, and no port is opened for it.
    Slot(kSlotMonitorControl, 4);
    SendMonitorCommand(kMonitorKeepAlive);
    EXPECT_EQ(fakes[3], nullptr);
    // A network input as the monitor's port is not a serial port: nothing.
    Slot(kSlotMonitorControl, 13);
    SendMonitorCommand(kMonitorKeepAlive);

    Slot(kSlotMonitorControl, 3);  // COM3, index 2
    SendMonitorCommand(kMonitorBuzzerOff);
    SendMonitorCommand(7);  // not in the table
    SendMonitorCommand(kMonitorBacklightNight);
    EXPECT_EQ(fakes[2]->written, Bytes("07 FF 42 5A 5A 01 02 00 FF 07 FF 42 52 54 01 10 55 AA"));
    EXPECT_EQ(fakes[2]->writes, 2);
}

TEST_F(AlarmOutputsTest, MonitorFramesReadFromAPseudoTerminal) {
    SocatPty pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
        return std::make_unique<platform::TermiosSerialPort>();
    };
    ASSERT_TRUE(platform::SetSerialDevicePath(6, pty.end1()));
    SettingsRecord.port_baud[5] = 2;  // 9600
    SettingsRecord.BackNight = 85;
    Slot(kSlotMonitorControl, 6);
    ASSERT_TRUE(OpenComPort(5));
    platform::TermiosSerialPort monitor;
    ASSERT_TRUE(monitor.Open(pty.end2(), 9600)) << monitor.LastError();

    SendMonitorCommand(kMonitorBuzzerOff);
    SendMonitorCommand(kMonitorKeepAlive);
    SendMonitorCommand(kMonitorBacklightNight);
    const std::string expected = Bytes("07 FF 42 5A 5A 01 02 00 FF  07 FF 4D 41 4E 00 1D  07 FF 42 52 54 01 10 55 AA");
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        char buffer[64];
        const long n = monitor.Read(buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, std::size_t(n));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------------------------
// Alarm sentences.

TEST(AlarmSentenceTest, TimeOfListingAsHhnnss) {
    struct Case {
        const char* name;
        double time;
        const char* text;
    };
    const Case cases[] = {
        {"afternoon", At(13, 5, 9), "130509"},
        {"midnight", 45000.0, "000000"},
        {"last second of the day", At(23, 59, 59), "235959"},
        {"a hair before midnight is the next midnight", 45000.9999999999, "000000"},
        {"not a number", std::nan(""), "000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(AlarmSentenceTime(c.time), c.text) << c.name;
}

TEST(AlarmSentenceTest, StateTextNumberAndTheEmptyList) {
    struct Case {
        const char* name;
        bool active;
        bool acknowledged;
        const char* state;
    };
    const Case cases[] = {
        {"active, unacknowledged", true, false, "A,V"},
        {"active, acknowledged", true, true, "A,A"},
        {"cleared, unacknowledged", false, false, "V,V"},
        {"cleared, acknowledged", false, true, "V,A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = std::string("$EIALR,130509,007,") + c.state + ",Position 1 lost";
        EXPECT_EQ(FormatAlarmSentences({Alarm(7, c.active, c.acknowledged, "Position 1 lost")}), Nmea(body));
    }
    EXPECT_EQ(FormatAlarmSentences({Alarm(123, true, false, "x")}).substr(0, 22), "$EIALR,130509,123,A,V,");

    // Warnings and indications are never sent: only they listed gives the empty sentence.
    EXPECT_EQ(FormatAlarmSentences({Warning(3), Warning(4)}), Nmea("$EIALR,,,V,V,"));
    EXPECT_EQ(FormatAlarmSentences({}), Nmea("$EIALR,,,V,V,"));
    // The order of the list (newest first) is kept; warnings between alarms are skipped.
    EXPECT_EQ(FormatAlarmSentences({Alarm(9, true, false, "B"), Warning(8), Alarm(2, false, true, "A")}),
              Nmea("$EIALR,130509,009,A,V,B") + Nmea("$EIALR,130509,002,V,A,A"));
}

TEST(AlarmSentenceTest, LongTextIsCutSoTheSentenceKeepsTo82Characters) {
    const std::string text(120, 'x');
    const std::string sent = FormatAlarmSentences({Alarm(7, true, false, text)});
    EXPECT_EQ(sent.size(), 82u);
    const std::string body = sent.substr(0, sent.size() - 5);
    EXPECT_EQ(body.size(), kAlarmSentenceCut);
    EXPECT_EQ(sent, Nmea(body));
    EXPECT_EQ(body, "$EIALR,130509,007,A,V," + text.substr(0, 77 - 22));

    // A text that fits is not touched; one that ends just at 77 is sent whole.
    const std::string exact(77 - 22, 'y');
    EXPECT_EQ(FormatAlarmSentences({Alarm(7, true, false, exact)}), Nmea("$EIALR,130509,007,A,V," + exact));
    // The cut never splits a character of more than one byte ("°" is two).
    const std::string degrees = std::string(54, 'z') + "\xC2\xB0" + "tail";
    const std::string cut = FormatAlarmSentences({Alarm(7, true, false, degrees)});
    EXPECT_EQ(cut, Nmea("$EIALR,130509,007,A,V," + std::string(54, 'z')));
}

TEST(AlarmSentenceTest, LineEndsAndSentenceCharactersInATextCannotForgeASentence) {
    const std::string sent = FormatAlarmSentences({Alarm(7, true, false, "Target\r\n$GPGGA,1*00\r\n!AIVDM ok")});
    EXPECT_EQ(sent, Nmea("$EIALR,130509,007,A,V,Target   GPGGA 1 00   AIVDM ok"));
    // A comma would add fields, '\' open a tag block, '^' and '~' are reserved: the text
    // stays the one last field.
    const std::string marks = FormatAlarmSentences({Alarm(7, true, false, "Depth 5,2 m \\s:x^2A~")});
    EXPECT_EQ(marks, Nmea("$EIALR,130509,007,A,V,Depth 5 2 m  s:x 2A "));
}

TEST_F(AlarmOutputsTest, TheListGoesOutInOneWriteOnlyInTheAlrAckMode) {
    SettingsRecord.port_alarm = 1;
    ASSERT_TRUE(OpenComPort(1));
    listed = {Alarm(7, true, false, "Position 1 lost"), Warning(6)};

    // Relay mode: nothing, and the list is not even copied (a copy marks it as shown).
    SendAlarmSentences();
    EXPECT_EQ(fakes[1]->written, "");
    EXPECT_EQ(copies, 0);

    SettingsRecord.remoteAcknowledge = 1;
    SensorTimeouts[kCounterAlarmSentences] = 0;
    SendAlarmSentences();
    EXPECT_EQ(fakes[1]->written, Nmea("$EIALR,130509,007,A,V,Position 1 lost"));
    EXPECT_NE(fakes[1]->written.find("A,V"), std::string::npos);
    EXPECT_NE(fakes[1]->written.find("007"), std::string::npos);
    EXPECT_EQ(SensorTimeouts[kCounterAlarmSentences], kAlarmSentencePeriodSeconds);

    // A hundred alarms and more: every sentence, whole, in a single write.
    listed.clear();
    for (int n = 1; n <= 120; ++n) listed.push_back(Alarm(n, true, false, std::string(70, 'a' + n % 26)));
    fakes[1]->written.clear();
    fakes[1]->writes = 0;
    SendAlarmSentences();
    EXPECT_EQ(fakes[1]->writes, 1);
    EXPECT_EQ(fakes[1]->written.size(), 120u * 82u);
    EXPECT_EQ(fakes[1]->written, FormatAlarmSentences(listed));

    // Only warnings listed: the single empty sentence.
    listed = {Warning(3)};
    fakes[1]->written.clear();
    SendAlarmSentences();
    EXPECT_EQ(fakes[1]->written, Nmea("$EIALR,,,V,V,"));
}

TEST_F(AlarmOutputsTest, AlarmSentencesNeedAnOpenedAlarmPortAndAList) {
    SettingsRecord.remoteAcknowledge = 1;
    listed = {Alarm(7, true, false, "x")};
    ASSERT_TRUE(OpenComPort(1));
    SendAlarmSentences();  // "port_alarm" 255
    SettingsRecord.port_alarm = 3;
    SendAlarmSentences();  // configured, not opened
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(fakes[1]->written, "");

    // A list that cannot be had now (not the GUI thread): nothing goes out, and the
    // list is tried again after the period.
    SettingsRecord.port_alarm = 1;
    AlarmSentenceList.copyAlarms = [](std::vector<AlarmSentenceEntry>&) { return false; };
    SendAlarmSentences();
    EXPECT_EQ(fakes[1]->written, "");
    EXPECT_EQ(SensorTimeouts[kCounterAlarmSentences], kAlarmSentencePeriodSeconds);
}

// ---------------------------------------------------------------------------------------
// Relay and DTR.

TEST_F(AlarmOutputsTest, RelayAndDtrDriveTheAlarmPortOutsideTheAlrAckMode) {
    SettingsRecord.port_alarm = 4;
    ASSERT_TRUE(OpenComPort(4));
    ASSERT_TRUE(OpenComPort(0));
    CountingPort& alarm = *fakes[4];
    ASSERT_FALSE(alarm.dtrOn) << "the relay rests released after the open";

    SetAlarmRelay(4, true);
    EXPECT_TRUE(alarm.breakOn);
    SetAlarmRelay(4, false);
    EXPECT_FALSE(alarm.breakOn);
    SetAlarmPortDtr(true);
    EXPECT_TRUE(alarm.dtrOn);
    EXPECT_EQ(DtrPulseTicks, kDtrPulseTicks);
    SetAlarmPortDtr(false);
    EXPECT_FALSE(alarm.dtrOn);
    EXPECT_FALSE(fakes[0]->breakOn);
    EXPECT_EQ(fakes[0]->breakChanges + fakes[0]->dtrChanges, 0) << "another port is not touched";
    EXPECT_EQ(alarm.written, "");

    // Indices that name no open port change nothing.
    for (int index : {255, -1, 12, 7}) SetAlarmRelay(index, true);

    // ALR/ACK mode: neither break nor DTR move, and the pulse does not start.
    SettingsRecord.remoteAcknowledge = 1;
    const int breaks = alarm.breakChanges, dtrs = alarm.dtrChanges;
    DtrPulseTicks = -1;
    SetAlarmRelay(4, true);
    SetAlarmPortDtr(true);
    SetAlarmPortDtr(false);
    EXPECT_EQ(alarm.breakChanges, breaks);
    EXPECT_EQ(alarm.dtrChanges, dtrs);
    EXPECT_EQ(DtrPulseTicks, -1);

    // No alarm port: the DTR pulse does not start either.
    SettingsRecord.remoteAcknowledge = 0;
    SettingsRecord.port_alarm = kNoAlarmPortIndex;
    SetAlarmPortDtr(true);
    EXPECT_EQ(DtrPulseTicks, -1);
    EXPECT_EQ(alarm.dtrChanges, dtrs);
}

// ---------------------------------------------------------------------------------------
// Track control.

TEST(TrackControlSentenceTest, HeadingSteeringAndRateOfTurn) {
    struct Case {
        const char* name;
        int kind;
        float value;
        std::string sentence;  // "" for none
    };
    const Case cases[] = {
        {"course padded to five", 2, 5.0f, Nmea("$IIHSC,005.0,T")},
        {"course rounded to a tenth", 2, 123.46f, Nmea("$IIHSC,123.5,T")},
        {"course 359.9", 2, 359.9f, Nmea("$IIHSC,359.9,T")},
        {"rate of turn", 3, 12.34f, Nmea("$IIHTR,12.3")},
        {"negative rate of turn", 3, -3.0f, Nmea("$IIHTR,-3.0")},
        {"other kind", 1, 10.0f, ""},
        {"not a number", 2, std::nanf(""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildTrackControlSentence(c.kind, c.value), c.sentence) << c.name;

    // A locale with a decimal comma does not reach the sentence.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(BuildTrackControlSentence(2, 5.5f), Nmea("$IIHSC,005.5,T"));
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST_F(AlarmOutputsTest, TrackControlGoesToTheAutopilotPortOnly) {
    ASSERT_TRUE(OpenComPort(7));
    SendTrackControlSentence(kTrackControlHeadingSteering, 0, 90.0f);  // slot 28 empty
    Slot(kSlotTrackControl, 14);                                       // a network input
    SendTrackControlSentence(kTrackControlHeadingSteering, 0, 90.0f);
    EXPECT_EQ(fakes[7]->written, "");
    Slot(kSlotTrackControl, 8);
    SendTrackControlSentence(kTrackControlHeadingSteering, 'x', 90.0f);
    SendTrackControlSentence(9, 0, 90.0f);
    SendTrackControlSentence(kTrackControlRateOfTurn, 0, 20.0f);
    EXPECT_EQ(fakes[7]->written, Nmea("$IIHSC,090.0,T") + Nmea("$IIHTR,20.0"));
}

TEST(AlarmSentenceTest, TextsOutsideAsciiAreSpeltInPrintableAscii) {
    struct Case {
        const char *text, *sent;
    } cases[] = {
        {"Grunnst\xC3\xB8tingsalarm", "Grunnstotingsalarm"},
        {"\xC3\x86rf\xC3\xA6 \xC3\x85s \xC3\xA5 \xC3\x98y", "AErfae As a Oy"},
        {"Dybde 5\xC2\xB0", "Dybde 5^B0"},           // a Latin-1 sign: its escape
        {"Pil \xE2\x86\x92 ut", "Pil ? ut"},         // beyond Latin-1
        {"Brutt \xC3 tegn \xB8", "Brutt ? tegn ?"},  // broken sequences
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAlarmSentences({Alarm(7, true, false, c.text)}),
                  Nmea(std::string("$EIALR,130509,007,A,V,") + c.sent))
            << c.text;
    // The cut never splits an escape: "^B0" across the 77th character goes out whole or not at all.
    const std::string degrees = std::string(53, 'z') + "\xC2\xB0" + "tail";
    EXPECT_EQ(FormatAlarmSentences({Alarm(7, true, false, degrees)}),
              Nmea("$EIALR,130509,007,A,V," + std::string(53, 'z')));
}
