// Our sentences read by real peers: gpsd on the far end of a socat pseudo-terminal that
// stands in for an output port (gpspipe -w reports its fixes), and python3-nmea2, which
// parses and checksums every sentence of a captured batch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "platform/serial/SerialPortMap.h"
#include "sensors/NavigationSentences.h"
#include "sensors/NmeaChecksum.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/platform/serial/SocatPty.h"
#include "tests/sensors/ChildProcess.h"
#include "tests/sensors/OutputTestSupport.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPython = "/usr/bin/python3";

std::optional<double> JsonNumber(const std::string& object, const std::string& key) {
    const std::regex pattern("\"" + key + "\":(-?[0-9.eE+-]+)");
    std::smatch match;
    if (!std::regex_search(object, match, pattern)) return std::nullopt;
    return std::stod(match[1].str());
}

class OutputPeersTest : public OutputTest {
protected:
    void TearDown() override {
        platform::ResetSerialPortMap();
        OutputTest::TearDown();
    }
};

// Opens the far end of a pseudo-terminal for reading and writing without blocking.
int OpenPtyEnd(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

// COM5 (output bit 4, RMC) is a socat pseudo-terminal; gpsd reads what arrives at its other
// end. gpsd's packet reader takes only "EC" of the talkers that begin with 'E', not our
// "EI", so the test checks the checksum of each sentence we wrote and hands it on with
// the talker "EC" (and the checksum recomputed) through a second pseudo-terminal; every
// field gpsd decodes is ours.
TEST_F(OutputPeersTest, GpsdReportsThePositionSpeedAndCourseOfOurRmc) {
    if (access("/usr/sbin/gpsd", X_OK) != 0 || std::system("command -v gpspipe >/dev/null 2>&1") != 0)
        FAIL() << "gpsd and gpspipe are not installed (scripts/install-deps installs gpsd and gpsd-clients)";
    SocatPty ours, toGpsd;
    ASSERT_TRUE(ours.ok()) << ours.error();
    ASSERT_TRUE(toGpsd.ok()) << toGpsd.error();
    ASSERT_TRUE(platform::SetSerialDevicePath(5, ours.end1()));
    MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
        return std::make_unique<platform::TermiosSerialPort>();
    };
    ASSERT_TRUE(OpenComPort(4));
    OutputGuiValues gui;
    gui.portXmit[4] = kXmitRmc;
    PublishOutputGuiValues(gui);
    const int farEnd = OpenPtyEnd(ours.end2());
    const int gpsdFeed = OpenPtyEnd(toGpsd.end1());
    ASSERT_GE(farEnd, 0);
    ASSERT_GE(gpsdFeed, 0);

    const int port = FreeTcpPort();
    ChildProcess gpsd, pipe;
    ASSERT_TRUE(gpsd.Start({"/usr/sbin/gpsd", "-N", "-n", "-b", "-S", std::to_string(port), toGpsd.end2()}, true));
    // 54 12.345 N, 10 23.456 W at 7.5 kn on 123.4 degrees.
    ShipUnderWay();
    OwnShipState.position1Lat = 54.0 + 12.345 / 60.0;
    OwnShipState.position1Lon = -(10.0 + 23.456 / 60.0);
    OwnShipState.sog1 = 7.5f;
    OwnShipState.cog1 = 123.4f;
    PositionText = "5412.345,N,01023.456,W";
    ASSERT_EQ(StartComOutThread(), 1);

    std::string tpv, received, relayed;
    int second = 0, badChecksums = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (tpv.empty() && Clock::now() < deadline) {
        UtcClock.hour = 10;
        UtcClock.minute = second / 60 % 60;
        UtcClock.second = second % 60;
        ++second;
        PublishOwnShipState();
        SignalComOut();
        // gpspipe is started (again) until gpsd listens.
        if (!pipe.Read(200)) {
            pipe.Stop();
            pipe.Start({"gpspipe", "-w", "127.0.0.1:" + std::to_string(port)});
        }
        char buffer[1024];
        for (ssize_t n; (n = read(farEnd, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(n));
        for (std::size_t end; (end = received.find("\r\n")) != std::string::npos;) {
            const std::string sentence = received.substr(0, end + 2);
            received.erase(0, end + 2);
            const std::string body = sentence.substr(0, sentence.find('*'));
            if (WithNmeaChecksum(body) != sentence || body.rfind("$EIRMC,", 0) != 0) {
                ++badChecksums;
                continue;
            }
            const std::string handed = WithNmeaChecksum("$EC" + body.substr(3));
            relayed += handed;
            (void)!write(gpsdFeed, handed.data(), handed.size());
        }
        const std::string& out = pipe.Output();
        for (std::size_t at = out.find("{\"class\":\"TPV\""); at != std::string::npos;
             at = out.find("{\"class\":\"TPV\"", at + 1)) {
            const std::size_t end = out.find('\n', at);
            if (end == std::string::npos) break;
            const std::string object = out.substr(at, end - at);
            if (JsonNumber(object, "lat") && JsonNumber(object, "speed") && JsonNumber(object, "track")) tpv = object;
        }
    }
    close(farEnd);
    close(gpsdFeed);
    gpsd.Read(0);
    EXPECT_EQ(badChecksums, 0);
    ASSERT_FALSE(tpv.empty()) << "gpspipe: " << pipe.Output().substr(0, 4000) << "\ngpsd: " << gpsd.Output()
                              << "\nrelayed: " << relayed.substr(0, 1000);
    EXPECT_NEAR(*JsonNumber(tpv, "lat"), 54.0 + 12.345 / 60.0, 1e-6);
    EXPECT_NEAR(*JsonNumber(tpv, "lon"), -(10.0 + 23.456 / 60.0), 1e-6);
    EXPECT_NEAR(*JsonNumber(tpv, "speed"), 7.5 * 1852.0 / 3600.0, 0.01);
    EXPECT_NEAR(*JsonNumber(tpv, "track"), 123.4, 0.01);
    StopComOutThread(false);
    CloseComPorts();
}

// Every sentence of a pass with a route, a NAVTEX receiver and a camera, plus the heading
// of the network clients, parses with python3-nmea2 and has a valid checksum.
TEST_F(OutputPeersTest, EverySentenceOfABatchParsesWithPynmea2) {
    if (access(kPython, X_OK) != 0 || std::system("/usr/bin/python3 -c 'import pynmea2' 2>/dev/null") != 0)
        FAIL() << "python3-nmea2 is not installed (scripts/install-deps installs it)";
    ShipUnderWay();
    OwnShipState.position1Lat = -(33.0 + 27.5 / 60.0);
    OwnShipState.position1Lon = -(70.0 + 40.25 / 60.0);
    PositionText = "3327.500,S,07040.250,W";
    PublishOwnShipState();
    OutputGuiValues gui;
    Port(0, 15, gui);
    Port(2, 0, gui);
    gui.navtexPort = 2;
    gui.timeZone = -33;
    gui.cameraPort = 3;
    gui.cameraAimSet = true;
    gui.cameraAim = {geodesy::LonToUnits(-70.6), geodesy::LatToUnits(-33.4)};
    PublishOutputGuiValues(gui);
    RouteOutputSnapshot route = MonitoredRoute(5, 2);
    for (RouteOutputWaypoint& w : route.primary.waypoints) w.lat = -w.lat, w.lon = -w.lon;
    PublishRouteOutput(route);
    RouteSentenceCountdown = 0;
    SendNavigationSentences();
    const std::string batch = Written(0) + Written(2) + BuildHeading(90.0f);

    const fs::path folder = fs::temp_directory_path() / ("outputpeers-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "batch.nmea", std::ios::binary) << batch;
    std::ofstream(folder / "check.py") << R"(import sys, pynmea2
for line in open(sys.argv[1], newline=''):
    if not line.endswith('\r\n'):
        print('no CR LF:', repr(line)); sys.exit(1)
    text = line.strip()
    if text.startswith('$PAESW'):
        continue  # proprietary: pynmea2 has no class for it; the checksum is checked alone
    msg = pynmea2.parse(text, check=True)
    if msg.sentence_type == 'RMC':
        print('RMC %.6f %.6f %s' % (msg.latitude, msg.longitude, msg.datestamp))
    else:
        print(msg.sentence_type)
for line in open(sys.argv[1], newline=''):
    text = line.strip()
    if text.startswith('$PAESW'):
        body, _, given = text[1:].partition('*')
        total = 0
        for c in body: total ^= ord(c)
        if '%02X' % total != given:
            print('bad checksum:', text); sys.exit(1)
print('done')
)";
    ChildProcess python;
    ASSERT_TRUE(python.Start({kPython, (folder / "check.py").string(), (folder / "batch.nmea").string()}, true));
    const int status = python.Wait(30000);
    const std::string out = python.Output();
    fs::remove_all(folder);
    ASSERT_EQ(status, 0) << out << "\n" << batch;
    for (const char* kind : {"RMB", "APB", "WPL", "RTE", "ZDA", "TTM", "HDT", "done"})
        EXPECT_NE(out.find(kind), std::string::npos) << kind << "\n" << out;
    // pynmea2 reads the southern and western position back.
    char expected[64];
    std::snprintf(expected, sizeof expected, "RMC %.6f %.6f", -(33.0 + 27.5 / 60.0), -(70.0 + 40.25 / 60.0));
    EXPECT_NE(out.find(expected), std::string::npos) << out;
}

}  // namespace
