// The serial and network input channels: ports, the alarm relay port, the network text
// buffers and sockets, end to end from a pseudo-terminal, a UDP sender, nmeasim and a TCP
// sensor server on loopback to the own-ship state.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "frame/core/SettingsRecord.h"
#include "platform/serial/MemorySerialPort.h"
#include "platform/serial/SerialPortMap.h"
#include "sensors/NetworkInput.h"
#include "sensors/SerialInput.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/platform/serial/SocatPty.h"
#include "tests/sensors/SensorTestSupport.h"

namespace {

// Gives each test empty input channels and settings it may change freely. Serial ports are made
// through a replaceable factory: here it hands out in-memory ports and remembers them, so a test
// can inject bytes behind OpenComPort and PollComPort. Network tests switch single inputs on with
// NetInput and run the display tick themselves.
class InputChannelsTest : public SensorTest {
protected:
    SettingsRecordData savedSettings{};
    // Not owned: the port table holds the ports, so an entry may be used only until CloseComPorts.
    // Indexed like the port table, from 0.
    std::array<platform::MemorySerialPort*, kComPortCount> fakes{};

    void SetUp() override {
        SensorTest::SetUp();
        // Saved before the first change below, so that TearDown returns the settings as they were
        // found.
        std::memcpy(&savedSettings, &SettingsRecord, sizeof SettingsRecord);
        // 255 matches no port index, so every port is an ordinary one until a test names an alarm
        // port.
        SettingsRecord.port_alarm = 255;
        SettingsRecord.remote_silence = 0;
        SettingsRecord.AlarmSoundOutput = 0;
        // Switches all inputs off, so that only those a test turns on through NetInput are
        // connected.
        std::memset(SettingsRecord.port_active, 0, sizeof SettingsRecord.port_active);
        for (auto& b : NetChannelText) b = NetTextBuffer{};
        PendingSonarBlock.clear();
        InputRequests = InputPollRequests{};
        InputHooks = InputPollHooks{};
        SettingsRecord.remoteAcknowledge = 0;
        fakes.fill(nullptr);
        // The factory captures this fixture, which is why TearDown must replace it.
        MakeSerialPort = [this](int index) {
            auto port = std::make_unique<platform::MemorySerialPort>();
            // The plain pointer is taken before ownership passes to the caller.
            fakes[std::size_t(index)] = port.get();
            return port;
        };
    }
    // Ports go first. Then the factory, the device paths and the hooks are put back, since the
    // factory and hooks may refer to the fixture or to locals of a test body, and the settings are
    // restored before the base class cleans up.
    void TearDown() override {
        CloseComPorts();
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        platform::ResetSerialPortMap();
        InputHooks = InputPollHooks{};
        std::memcpy(&SettingsRecord, &savedSettings, sizeof SettingsRecord);
        SensorTest::TearDown();
    }

    // Sets up network input k, counted from 1. The tables start at different places: input 1 is
    // port_active[12], but tcp_adr[0] and tcp_port[0]. An address longer than its field is cut by
    // snprintf.
    static void NetInput(int k, const char* address, int port) {
        SettingsRecord.port_active[11 + k] = 1;
        std::snprintf(SettingsRecord.tcp_adr[k - 1], sizeof SettingsRecord.tcp_adr[0], "%s", address);
        SettingsRecord.tcp_port[k - 1] = port;
    }
    // Runs display ticks (socket receive, then parse) until `done` or 3 s.
    static bool TickUntil(NetworkInputs& inputs, const std::function<bool()>& done) {
        // The steady clock keeps the limit at three seconds even if the system time is changed
        // during the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            inputs.ReceiveNetworkInputs();
            PollNetChannels();
            // Asked after parsing, so text received in this tick already counts.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// Builds a GGA sentence at 40 degrees south plus the given minutes, so 30.0 reads back as -40.5.
// The width in %07.4f pads minutes below 10 with a zero, which keeps the two-digit minutes of the
// format. The time can be chosen to tell successive fixes apart.
std::string Gga(double latMinutes, const char* time = "120000.00") {
    char body[128];
    std::snprintf(body, sizeof body, "$GPGGA,%s,40%07.4f,S,02004.0000,W,1,08,0.9,1.0,M,0.0,M,,", time, latMinutes);
    return Nmea(body);
}

}  // namespace

// ---- Serial ports -------------------------------------------------------------------

TEST_F(InputChannelsTest, OpenUsesTheStoredSpeedAndRepairsBadCodes) {
    // Codes 1 to 4 each have a speed. The codes outside that range, 0 and 5, open at 4800 and are
    // written back to the settings as 1.
    struct Case {
        const char* name;
        std::uint8_t code;
        int baud;
        std::uint8_t storedCode;
    };
    const Case cases[] = {
        {"code 1", 1, 4800, 1},  {"code 2", 2, 9600, 2}, {"code 3", 3, 38400, 3},
        {"code 4", 4, 19200, 4}, {"code 0", 0, 4800, 1}, {"code 5", 5, 4800, 1},
    };
    // Device paths are numbered from 1 and the port table from 0, so path 3 belongs to port index
    // 2.
    platform::SetSerialDevicePath(3, "/dev/ttyUSB7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.port_baud[2] = c.code;
        ASSERT_TRUE(OpenComPort(2));
        EXPECT_TRUE(ComPorts[2].opened);
        EXPECT_EQ(fakes[2]->openedBaud, c.baud);
        EXPECT_EQ(fakes[2]->openedPath, "/dev/ttyUSB7");
        EXPECT_EQ(SettingsRecord.port_baud[2], c.storedCode);
        // Closing lets the next case open a new fake with the next code.
        CloseComPorts();
    }
    EXPECT_FALSE(OpenComPort(-1));
    // 12 is the first network channel, so it is no serial port index.
    EXPECT_FALSE(OpenComPort(12));
}

TEST_F(InputChannelsTest, PortThatCannotOpenStaysClosedAndUnpolled) {
    MakeSerialPort = [](int) {
        auto port = std::make_unique<platform::MemorySerialPort>();
        port->failOpen = true;
        return port;
    };
    EXPECT_FALSE(OpenComPort(0));
    EXPECT_FALSE(ComPorts[0].opened);
    EXPECT_EQ(OpenedComPort(0), nullptr);
    // With no open port behind the index, the poll has to return without touching one.
    PollComPort(0);  // must do nothing
}

TEST_F(InputChannelsTest, PollReadsAtMost1023BytesAndSentencesSpanPolls) {
    Slot(kSlotPosition1, 1, kFixGGA);
    ASSERT_TRUE(OpenComPort(0));
    // The first fix only primes the fix quality; the second is the position.
    fakes[0]->Inject(Gga(29.0, "115959.00"));
    PollComPort(0);
    // Clears what the priming fix may have requested, so the checks below see only the cut
    // sentence.
    InputRequests = InputPollRequests{};
    const std::string sentence = Gga(30.0);
    // 1000 bytes of noise, then a sentence that the first poll cuts.
    fakes[0]->Inject(std::string(1000, 'x') + sentence);
    PollComPort(0);
    // The first poll takes the 1000 noise bytes and 23 characters of the sentence, and the rest
    // stays queued. The second poll can complete the fix only because the beginning was kept
    // between polls.
    EXPECT_EQ(fakes[0]->InputQueued(), 1000 + sentence.size() - 1023);
    EXPECT_FALSE(InputRequests.newPositionPending);
    PollComPort(0);
    EXPECT_EQ(fakes[0]->InputQueued(), 0u);
    EXPECT_TRUE(InputRequests.newPositionPending);
    EXPECT_TRUE(InputRequests.positionReceived);
    EXPECT_NEAR(OwnShipState.position1Lat, -40.5, 1e-9);
}

TEST_F(InputChannelsTest, FixWhileDeadReckoningSetsNoPositionRequests) {
    Slot(kSlotPosition1, 1, kFixGGA);
    ASSERT_TRUE(OpenComPort(0));
    int fixesSeen = 0;
    InputHooks.positionFixTaken = [&] { ++fixesSeen; };
    // Handing the result flags over directly tests the request logic without any sentence. The
    // three flags must each set their own request.
    ApplyParseResult(kParsePosition | kParseDepth | kParseTargets);
    EXPECT_TRUE(InputRequests.newPositionPending);
    EXPECT_TRUE(InputRequests.depthRefreshPending);
    EXPECT_TRUE(InputRequests.targetRedrawPending);
    InputRequests = InputPollRequests{};
    // During dead reckoning a fix leaves both position requests alone, yet the hook still runs,
    // which is why it has been called twice at the end.
    SensorFrame.drActive = true;
    ApplyParseResult(kParsePosition);
    EXPECT_FALSE(InputRequests.newPositionPending);
    EXPECT_FALSE(InputRequests.positionReceived);
    EXPECT_EQ(fixesSeen, 2);
}

TEST_F(InputChannelsTest, AlarmRelayPortCountsRemoteButtonPresses) {
    // A press either acknowledges or silences, depending on the remote silence setting. When it
    // silences, the sound output type decides what else is switched off: 0 nothing more, 1 the
    // monitor buzzer, 2 the keyboard buzzer through a text command.
    struct Case {
        const char* name;
        std::string bytes;
        platform::SerialLineStatus errors;
        bool remoteSilence;
        std::int16_t alarmType;
        int acknowledges, silences, buzzerOffs;
        const char* keyboardText;
    };
    platform::SerialLineStatus framing;
    framing.framing = true;
    platform::SerialLineStatus lineBreak;
    lineBreak.lineBreak = true;
    const Case cases[] = {
        {"one byte acknowledges", "x", {}, false, 0, 1, 0, 0, ""},
        {"a burst is one press", std::string(300, 'x'), {}, false, 0, 1, 0, 0, ""},
        {"framing error alone is a press", "", framing, false, 0, 1, 0, 0, ""},
        {"break alone is a press", "", lineBreak, false, 0, 1, 0, 0, ""},
        {"nothing is no press", "", {}, false, 0, 0, 0, 0, ""},
        {"silence, sound card", "x", {}, true, 0, 0, 1, 0, ""},
        {"silence, monitor buzzer", "x", {}, true, 1, 0, 1, 1, ""},
        {"silence, keyboard buzzer", "x", {}, true, 2, 0, 1, 0, "A02,60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.port_alarm = 4;
        SettingsRecord.remote_silence = c.remoteSilence;
        SettingsRecord.AlarmSoundOutput = c.alarmType;
        int acknowledges = 0, silences = 0, buzzerOffs = 0;
        std::string keyboardText;
        // A press must ask for all alarms with the list shown, not for a single number.
        InputHooks.acknowledgeAlarm = [&](bool showList, bool all, int number) {
            EXPECT_TRUE(showList);
            EXPECT_TRUE(all);
            EXPECT_EQ(number, 0);
            ++acknowledges;
            return true;
        };
        InputHooks.silenceAllAlarms = [&] { ++silences; };
        InputHooks.monitorBuzzerOff = [&] { ++buzzerOffs; };
        InputHooks.controlKeyboardPresent = [] { return true; };
        InputHooks.controlKeyboardPutString = [&](const char* text) { keyboardText = text; };
        ASSERT_TRUE(OpenComPort(4));
        EXPECT_FALSE(fakes[4]->dtrOn) << "the relay rests released";
        // The bytes follow a complete sentence, so the case also shows that valid sentence text on
        // this port makes one press and not one for each sentence or byte. Cases without bytes
        // inject nothing and rely on the line errors alone.
        fakes[4]->Inject(c.bytes.empty() ? "" : Nmea("$GPHDT,10.0,T") + c.bytes);
        fakes[4]->InjectErrors(c.errors);
        PollComPort(4);
        PollComPort(4);  // the purge left nothing for a second press
        EXPECT_EQ(acknowledges, c.acknowledges);
        EXPECT_EQ(silences, c.silences);
        EXPECT_EQ(buzzerOffs, c.buzzerOffs);
        EXPECT_EQ(keyboardText, c.keyboardText);
        EXPECT_EQ(fakes[4]->InputQueued(), 0u);
        CloseComPorts();
    }
}

TEST_F(InputChannelsTest, AlarmPortWithAlrAckParsesSentencesAndNoAlarmPortMeansNone) {
    // Slots number the ports from 1, so 5 here is the port with index 4 in the settings and the
    // table.
    Slot(kSlotHeading1, 5, kCodeHeadingHDT);
    int presses = 0;
    // The comma expression counts the press and then returns true.
    InputHooks.acknowledgeAlarm = [&](bool, bool, int) { return ++presses, true; };
    SettingsRecord.port_alarm = 4;
    // With remote acknowledgement on, the alarm port works as an ordinary input: DTR is set on
    // opening, in contrast to the relay case, and the sentence reaches the heading instead of
    // counting as a press.
    SettingsRecord.remoteAcknowledge = 1;
    ASSERT_TRUE(OpenComPort(4));
    EXPECT_TRUE(fakes[4]->dtrOn);
    fakes[4]->Inject(Nmea("$HEHDT,77.0,T"));
    PollComPort(4);
    EXPECT_EQ(presses, 0);
    EXPECT_FLOAT_EQ(OwnShipState.heading1, 77.0f);
    CloseComPorts();

    // "port_alarm" 255: COM1 (index 0) is an ordinary port, not the alarm port.
    SettingsRecord.remoteAcknowledge = 0;
    SettingsRecord.port_alarm = 255;
    Slot(kSlotHeading1, 1, kCodeHeadingHDT);
    ASSERT_TRUE(OpenComPort(0));
    EXPECT_TRUE(fakes[0]->dtrOn);
    fakes[0]->Inject(Nmea("$HEHDT,88.0,T"));
    PollComPort(0);
    EXPECT_EQ(presses, 0);
    EXPECT_FLOAT_EQ(OwnShipState.heading1, 88.0f);
}

TEST_F(InputChannelsTest, CloseComPortsPurgesClosesAndForgetsLearnedPorts) {
    // What the port saw before the table let it go.
    struct Seen {
        int purgeIn = 0, purgeOut = 0;
        bool openAtEnd = true;
    } seen;
    // CloseComPorts destroys the port, so its counters cannot be read afterwards. The destructor
    // copies them out while the base object still exists; an IsOpen of false there proves the port
    // was closed before it was destroyed.
    struct WatchedPort : platform::MemorySerialPort {
        Seen* seen = nullptr;
        ~WatchedPort() override {
            seen->purgeIn = purgeInputCount;
            seen->purgeOut = purgeOutputCount;
            seen->openAtEnd = IsOpen();
        }
    };
    MakeSerialPort = [&seen](int) {
        auto port = std::make_unique<WatchedPort>();
        port->seen = &seen;
        return port;
    };
    ASSERT_TRUE(OpenComPort(1));
    // Pretends both receivers were recognised on this port. Closing must set them back to -1, or
    // they would go on naming a port that is no longer open.
    AisTransponderPort = 1;
    NavtexReceiverPort = 1;
    CloseComPorts();
    EXPECT_FALSE(ComPorts[1].opened);
    EXPECT_EQ(ComPorts[1].port, nullptr);
    EXPECT_EQ(AisTransponderPort, -1);
    EXPECT_EQ(NavtexReceiverPort, -1);
    EXPECT_EQ(seen.purgeIn, 1);
    EXPECT_EQ(seen.purgeOut, 1);
    EXPECT_FALSE(seen.openAtEnd);
}

// A log of GGA, RMC, VTG, HDT, DBT and MWV written into one end of a socat pair, read as
// COM1 from the other. Expected values are those of the sentences themselves.
TEST_F(InputChannelsTest, PseudoTerminalLogMovesTheOwnShip) {
    SocatPty pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    // Replaces the fixture's in-memory factory, so this test goes through a real terminal device.
    MakeSerialPort = [](int) { return std::make_unique<platform::TermiosSerialPort>(); };
    ASSERT_TRUE(platform::SetSerialDevicePath(1, pty.end1()));
    // Code 1 is 4800 baud, the speed at which the far end is opened below.
    SettingsRecord.port_baud[0] = 1;
    Slot(kSlotPosition1, 1, kFixRMC);
    Slot(kSlotCourse1, 1, kCodeCourseVTG);
    Slot(kSlotHeading1, 1, kCodeHeadingHDT);
    Slot(kSlotDepth, 1, kCodeDepthDBT);
    Slot(kSlotWind, 1);
    ASSERT_TRUE(OpenComPort(0));

    // Two seconds of a sensor feed: the first fix primes the fix quality.
    const std::string log = Nmea("$GPRMC,101459.00,A,4030.1000,S,02003.4900,W,7.5,91.0,061124,,,A") +
                            Nmea("$GPGGA,101500.00,4030.1234,S,02003.5000,W,1,09,0.8,4.0,M,0.0,M,,") +
                            Nmea("$GPRMC,101500.00,A,4030.1234,S,02003.5000,W,7.5,91.0,061124,,,A") +
                            Nmea("$GPVTG,92.5,T,,M,7.8,N,14.4,K,A") + Nmea("$HEHDT,95.3,T") +
                            Nmea("$SDDBT,41.0,f,12.5,M,6.8,F") + Nmea("$WIMWV,45.0,R,10.0,M,A");
    platform::TermiosSerialPort far;
    ASSERT_TRUE(far.Open(pty.end2(), 4800));
    // The whole log goes out before the first poll, so it has to wait in the pseudo-terminal until
    // it is read.
    ASSERT_EQ(far.Write(log.data(), log.size()), long(log.size()));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Depth and wind come from the last two sentences of the log, so once both are set the
    // sentences before them have been handled too. The deadline ends the loop if one is missing,
    // and the checks below then report it.
    while (!(OwnShipState.depth > 0.0f && WindSpeedMs > 0.0f) && std::chrono::steady_clock::now() < deadline) {
        PollInputChannels();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 4030.1234 S is 40 degrees and 30.1234 minutes, negative for south. The longitude 02003.5000
    // W works the same way, negative for west.
    EXPECT_NEAR(OwnShipState.position1Lat, -(40.0 + 30.1234 / 60.0), 1e-6);
    EXPECT_NEAR(OwnShipState.position1Lon, -(20.0 + 3.5 / 60.0), 1e-6);
    EXPECT_NEAR(OwnShipState.sog1, 7.8f, 1e-4);  // the course slot is VTG
    // RMC says 91.0 and VTG says 92.5; the course slot decides which one counts.
    EXPECT_NEAR(OwnShipState.cog1, 92.5f, 1e-4);
    EXPECT_NEAR(OwnShipState.heading1, 95.3f, 1e-4);
    EXPECT_NEAR(OwnShipState.depth, 12.5f, 1e-4);
    EXPECT_NEAR(WindSpeedMs, 10.0f, 1e-4);
    EXPECT_TRUE(InputRequests.newPositionPending);
}

// While the replay button is down the polls read and frame what arrives but handle no
// sentence, on serial ports and network channels alike; released, sentences count again.
TEST_F(InputChannelsTest, ReplayButtonDropsEverySentenceOfThePolls) {
    Slot(kSlotPosition1, 1, kFixGGA);
    Slot(kSlotHeading1, 1, kCodeHeadingHDT);
    Slot(kSlotHeading2, 13, kCodeHeadingHDT);  // network input 1 = channel 12
    ASSERT_TRUE(OpenComPort(0));
    SensorFrame.replayButtonDown = true;
    // Two fixes are sent because the first would only prime the fix quality. With a single one,
    // the missing position would prove nothing.
    fakes[0]->Inject(Gga(29.0, "115959.00") + Gga(30.0) + Nmea("$HEHDT,10.0,T"));
    PollComPort(0);
    const std::string net = Nmea("$HEHDT,20.0,T");
    // The buffer accepts text while the button is down; the sentence is dropped later, when the
    // channel is polled.
    ASSERT_TRUE(AppendNetPiece(0, net.data(), net.size()));
    PollNetChannels();
    EXPECT_EQ(fakes[0]->InputQueued(), 0u) << "the text is read, not left waiting";
    EXPECT_TRUE(NetChannelText[0].text.empty());
    // -1 means the counter was not started, so a dropped sentence must not make its source look
    // alive either.
    EXPECT_EQ(SensorTimeouts[kCounterPosition1], -1);
    EXPECT_EQ(SensorTimeouts[kCounterHeading1], -1);
    EXPECT_EQ(SensorTimeouts[kCounterHeading2], -1);
    EXPECT_EQ(OwnShipState.heading1, 0.0f);
    EXPECT_EQ(OwnShipState.heading2, 0.0f);
    EXPECT_EQ(OwnShipState.fixQuality, 0);
    EXPECT_FALSE(InputRequests.newPositionPending);

    SensorFrame.replayButtonDown = false;
    // The earlier sentences were consumed, so a new one is needed to show that handling has
    // resumed.
    fakes[0]->Inject(Nmea("$HEHDT,10.0,T"));
    PollComPort(0);
    EXPECT_EQ(OwnShipState.heading1, 10.0f);
    EXPECT_EQ(SensorTimeouts[kCounterHeading1], 10);
}

// ---- Network text buffers -------------------------------------------------------------

TEST_F(InputChannelsTest, NetworkPiecesAreFilteredBeforeTheBuffer) {
    struct Case {
        const char* name;
        std::string piece;
        bool taken;
        std::string text;
    };
    // The start is cut to the first $ or ! and the end to the first zero byte, and what is left
    // needs at least 9 characters. "$GP" before a zero byte is therefore refused although more
    // text follows. Strings with a zero byte are given an explicit length, as the constructor
    // would otherwise stop at that byte.
    const Case cases[] = {
        {"8 bytes ignored", "$GPHDT,1", false, ""},
        {"9 bytes taken", "$GPHDT,12", true, "$GPHDT,12"},
        {"leading noise cut", "noise<<>>$GPHDT,1.0,T", true, "$GPHDT,1.0,T"},
        {"AIS start character", "xx!AIVDM,1,1", true, "!AIVDM,1,1"},
        {"no start character", "<<>>\r\n<<>>\r\n", false, ""},
        {"text ends at a zero byte", std::string("$GPHDT,1.0\0$GPXXX,9", 19), true, "$GPHDT,1.0"},
        {"short after a zero byte", std::string("$GP\0$GPHDT,1.0,T", 16), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer also sets the ignored count to 0, so each case expects exactly 0 or 1.
        NetChannelText[0] = NetTextBuffer{};
        EXPECT_EQ(AppendNetPiece(0, c.piece.data(), c.piece.size()), c.taken);
        EXPECT_EQ(NetChannelText[0].text, c.text);
        EXPECT_EQ(NetChannelText[0].ignoredPieces, c.taken ? 0u : 1u);
    }
}

TEST_F(InputChannelsTest, BufferOf4000CharactersIsParsedIn3Pieces) {
    NetChannelText[0].text = std::string(4000, 'x');
    // The result tells whether text is left to parse. 4000 characters go as 1536, 1536 and 928, so
    // the third call returns false with the position at the end, and so does a further call with
    // nothing left.
    EXPECT_TRUE(PollNetChannel(0));
    EXPECT_EQ(NetChannelText[0].readPosition, 1536u);
    EXPECT_TRUE(PollNetChannel(0));
    EXPECT_EQ(NetChannelText[0].readPosition, 3072u);
    EXPECT_FALSE(PollNetChannel(0));
    EXPECT_EQ(NetChannelText[0].readPosition, 4000u);
    EXPECT_FALSE(PollNetChannel(0));
    // A channel index out of range is answered with false.
    EXPECT_FALSE(PollNetChannel(6));
}

// Text the tick's budget could not parse waits for the next tick instead of being lost;
// beyond the limit pieces are dropped and counted.
TEST_F(InputChannelsTest, UnparsedNetworkTextWaitsForTheNextTickWithinTheLimit) {
    Slot(kSlotPosition1, 13, kFixGGA);  // network input 1 = channel 12
    std::string text;
    // Adds fixes until just over 11000 characters are reached: more than one tick can parse, but
    // below the limit for waiting text. Minutes grow by 0.001 and the time by one second per fix,
    // so no two sentences are equal.
    for (int i = 0; text.size() < 11000; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "12%02d%02d.00", i / 60 % 60, i % 60);
        text += Gga(10.0 + i * 0.001, time);
    }
    // Its latitude lies far from those of the loop, which makes it easy to see whether the end of
    // the text has been reached.
    const std::string last = Gga(59.0, "130000.00");
    text += last;
    ASSERT_TRUE(AppendNetPiece(0, text.data(), text.size()));
    // One tick parses 1 + 5 pieces of 1536 characters.
    PollNetChannels();
    // Six pieces of 1536 characters, 9216 in all, are removed from the front, and the read
    // position starts again at 0 for the remainder.
    EXPECT_EQ(NetChannelText[0].text.size(), text.size() - 6 * 1536);
    EXPECT_EQ(NetChannelText[0].readPosition, 0u);
    // The last fix is at 40 degrees 59 minutes south, about -40.983, so any value above -40.98
    // comes from an earlier one.
    EXPECT_GT(OwnShipState.position1Lat, -40.98);  // not yet the last fix
    PollNetChannels();
    EXPECT_TRUE(NetChannelText[0].text.empty());
    EXPECT_NEAR(OwnShipState.position1Lat, -(40.0 + 59.0 / 60.0), 1e-6);

    // More than 12287 characters waiting: the next piece is refused and counted.
    NetChannelText[1].text = std::string(12288, 'x');
    const std::string piece = Nmea("$HEHDT,10.0,T");
    EXPECT_FALSE(AppendNetPiece(1, piece.data(), piece.size()));
    EXPECT_EQ(NetChannelText[1].droppedPieces, 1u);
    // The refused piece is counted by its full length, so the amount of lost text is known.
    EXPECT_EQ(NetChannelText[1].droppedCharacters, piece.size());
    // The radar channels are bounded the same way.
    NetChannelText[5].text = std::string(12288, 'x');
    EXPECT_FALSE(AppendNetPiece(5, piece.data(), piece.size()));
    EXPECT_EQ(NetChannelText[5].droppedPieces, 1u);
}

// ---- Network sockets on loopback ------------------------------------------------------

TEST_F(InputChannelsTest, UdpInputFeedsTheParserAndIgnoresShortDatagrams) {
    Slot(kSlotHeading1, 14, kCodeHeadingHDT);  // network input 2 = channel 13
    const int port = FreeUdpPort();
    NetInput(2, "0.0.0.0", port);
    NetworkInputs inputs;
    inputs.ConnectNetworkInputs();
    ASSERT_TRUE(inputs.IsUdpMode(2));
    EXPECT_EQ(inputs.State(2), platform::SocketState::Listening);

    LoopbackUdpSender sender;
    ASSERT_TRUE(sender.Send(port, "$HEHDT,1"));  // 8 bytes
    // Waiting for the ignored count proves that the datagram arrived and was refused. An empty
    // buffer alone could also mean that it was still on its way.
    ASSERT_TRUE(TickUntil(inputs, [] { return NetChannelText[1].ignoredPieces == 1; }));
    EXPECT_TRUE(NetChannelText[1].text.empty());
    ASSERT_TRUE(sender.Send(port, Nmea("$HEHDT,123.4,T")));
    EXPECT_TRUE(TickUntil(inputs, [] { return std::fabs(OwnShipState.heading1 - 123.4f) < 1e-3f; }));
    // The watchdog leaves a listening input alone and sends no keep-alive over UDP.
    inputs.ConnectNetworkInputs();
    EXPECT_EQ(inputs.State(2), platform::SocketState::Listening);
}

TEST_F(InputChannelsTest, NmeasimOverUdpMovesTheOwnShip) {
    std::filesystem::path tool;
    // The environment variable names the tool directly; without it the path is taken relative to
    // the running test program, so the working directory does not matter.
    if (const char* env = std::getenv("ZAVIVU_NMEASIM"))
        tool = env;
    else
        tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../tools/nmeasim/nmeasim";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "nmeasim is not built (" << tool << "): build target nmeasim";

    Slot(kSlotPosition1, 13, kFixGGA);
    Slot(kSlotCourse1, 13, kCodeCourseVTG);
    Slot(kSlotHeading1, 13, kCodeHeadingHDT);
    const int port = FreeUdpPort();
    NetInput(1, "0.0.0.0", port);
    NetworkInputs inputs;
    inputs.ConnectNetworkInputs();
    ASSERT_EQ(inputs.State(1), platform::SocketState::Listening);

    // Due east along 40 30 S at 10 kn, five reports a second for one second.
    const std::string target = "127.0.0.1:" + std::to_string(port);
    const char* argv[] = {"nmeasim", "--udp", target.c_str(), "--speed", "10",   "--route", "-40.5,-20.1;-40.5,-20.0",
                          "--rate",  "5",     "--count",      "1",       nullptr};
    pid_t pid = -1;
    // The input is already listening here, so the simulator's first reports are not lost.
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // One position write is not enough, and the speed arrives in a sentence of its own, so both
    // are awaited.
    const bool moved = TickUntil(inputs, [] { return PrimaryPositionWrites >= 2 && OwnShipState.sog1 > 0.0f; });
    int status = 0;
    // The child is collected before the result is asserted; an ASSERT returns at once and would
    // otherwise leave it behind.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NEAR(OwnShipState.position1Lat, -40.5, 1e-4);
    // At 10 kn the ship covers about 5 m in the second of the run, far less than this tolerance,
    // so it does not matter which report came last.
    EXPECT_NEAR(OwnShipState.position1Lon, -20.1, 0.01);
    EXPECT_NEAR(OwnShipState.sog1, 10.0f, 0.05f);
    EXPECT_NEAR(OwnShipState.cog1, 90.0f, 0.1f);
    EXPECT_NEAR(OwnShipState.heading1, 90.0f, 0.1f);
    EXPECT_EQ(NetChannelText[0].droppedPieces, 0u);
}

// Each watchdog call stands for one second of the 1-s timer.
TEST_F(InputChannelsTest, TcpInputKeepsAliveAndReconnectsARestartedPeer) {
    Slot(kSlotHeading1, 15, kCodeHeadingHDT);  // network input 3 = channel 14
    LoopbackTcpServer server;
    ASSERT_TRUE(server.listening());
    const int port = server.port();
    NetInput(3, "127.0.0.1", port);
    NetworkInputs inputs;
    inputs.ConnectNetworkInputs();
    EXPECT_FALSE(inputs.IsUdpMode(3));
    ASSERT_TRUE(server.Accept());
    // A connection that completes at once gets its first keep-alive in the same call.
    const std::string first = server.Receive(100);
    EXPECT_TRUE(first.empty() || first == kKeepAliveText) << first;
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        inputs.ConnectNetworkInputs();
        EXPECT_EQ(server.Receive(), kKeepAliveText);
    }
    ASSERT_TRUE(server.Send(Nmea("$HEHDT,200.5,T")));
    EXPECT_TRUE(TickUntil(inputs, [] { return std::fabs(OwnShipState.heading1 - 200.5f) < 1e-3f; }));

    // The peer restarts: the display tick sees the loss, the next watchdog call connects.
    server.Stop();
    // Closing is noticed by the receiving tick, not by the watchdog. The state has to be Closed
    // before the next watchdog call for it to connect again.
    ASSERT_TRUE(TickUntil(inputs, [&] { return inputs.State(3) == platform::SocketState::Closed; }));
    // The peer comes back on the same port, because the settings still point there.
    ASSERT_TRUE(server.Start(port));
    inputs.ConnectNetworkInputs();
    ASSERT_TRUE(server.Accept(1000)) << "not reconnected within a second";
    // Takes out a keep-alive that may have been sent as the connection completed, so the next
    // check belongs to the next call.
    server.Receive(100);
    inputs.ConnectNetworkInputs();
    EXPECT_EQ(server.Receive(), kKeepAliveText);
    ASSERT_TRUE(server.Send(Nmea("$HEHDT,201.5,T")));
    EXPECT_TRUE(TickUntil(inputs, [] { return std::fabs(OwnShipState.heading1 - 201.5f) < 1e-3f; }));
}

TEST_F(InputChannelsTest, TcpLineBeyondTheLimitClosesAndTheWatchdogReopens) {
    LoopbackTcpServer server;
    NetInput(4, "127.0.0.1", server.port());
    NetworkInputs inputs;
    inputs.ConnectNetworkInputs();
    ASSERT_TRUE(server.Accept());
    // 2001 characters without a line end: the line is too long to be completed, so the input
    // closes and none of it reaches the text buffer, which for input 4 has index 3.
    ASSERT_TRUE(server.Send("$" + std::string(2000, 'x')));
    ASSERT_TRUE(TickUntil(inputs, [&] { return inputs.State(4) == platform::SocketState::Closed; }));
    EXPECT_TRUE(NetChannelText[3].text.empty());
    inputs.ConnectNetworkInputs();
    // The server kept listening, so a second accepted connection shows that the watchdog opened
    // the input again.
    EXPECT_TRUE(server.Accept(1000));
}

TEST_F(InputChannelsTest, InactiveOrBadlySetInputsOpenNothing) {
    std::vector<std::pair<int, std::string>> errors;
    NetworkInputs inputs;
    // Must be set before connecting, since the errors are reported during that call.
    inputs.onSocketError = [&](int k, const std::string& e) { errors.emplace_back(k, e); };
    NetInput(1, "not-an-address", 10110);
    // The address is valid but port 0 is not a usable target, so this input fails for a different
    // reason than the first.
    NetInput(2, "127.0.0.1", 0);
    SettingsRecord.port_active[14] = 0;  // input 3 off
    inputs.ConnectNetworkInputs();
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(inputs.State(k), platform::SocketState::Closed) << k;
    // Only the two active inputs report, in the order of their numbers; inputs 3 and 4 are off and
    // stay silent.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].first, 1);
    EXPECT_EQ(errors[1].first, 2);
}
