#pragma once
// Helpers of the output tests: in-memory COM ports, a route of the route monitor as the
// output pass reads it, the published own ship, and a clean output state per test.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/serial/MemorySerialPort.h"
#include "sensors/BearingRequest.h"
#include "sensors/ComOutThread.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/OutputHandOver.h"
#include "sensors/OwnShipState.h"
#include "sensors/PortWrites.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SerialInput.h"
#include "tests/sensors/SensorTestSupport.h"

// A route of `count` waypoints going north-east from 54 N 10 E in steps of 0.01 degrees;
// legs of 0.8 NM on course 45, the route's defaults 12 kn, 0.20 NM lane, 0.50 NM radius.
inline RouteOutputRoute MakeOutputRoute(int count, std::uint32_t id = 7) {
    RouteOutputRoute r;
    r.id = id;
    r.mode = 1;
    r.defaultSpeed = 120;
    r.defaultLane = 20;
    r.defaultTurnRadius = 50;
    for (int i = 0; i < count; ++i) {
        RouteOutputWaypoint w;
        w.lat = geodesy::LatToUnits(54.0 + 0.01 * i);
        w.lon = geodesy::LonToUnits(10.0 + 0.01 * i);
        w.legCourse = 45.0f;
        w.legDistance = 0.8f;
        r.waypoints.push_back(w);
    }
    return r;
}

// A monitored route with the ship heading for waypoint n.
inline RouteOutputSnapshot MonitoredRoute(int count, int n) {
    RouteOutputSnapshot s;
    s.primary = MakeOutputRoute(count);
    s.current = s.primary;
    s.activeWaypoint = n;
    s.crossTrackNm = 0.0123;  // to port of the track
    s.bearingToWaypoint = 47.5;
    s.distanceToWaypoint = 0.42;
    s.remainingDistance = 3.3;
    s.waypointPanelShown = true;
    return s;
}

// Splits a port's output into its sentences (each with its CR LF).
inline std::vector<std::string> SplitSentences(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end + 2 - at));
        at = end + 2;
    }
    return out;
}

// Sentences of a kind ("$EIRMC") among `sentences`.
inline std::vector<std::string> OfKind(const std::vector<std::string>& sentences, const std::string& head) {
    std::vector<std::string> out;
    for (const std::string& s : sentences)
        if (s.rfind(head + ",", 0) == 0) out.push_back(s);
    return out;
}

// Field `i` of a sentence (0 is the header), without checksum.
inline std::string Field(const std::string& sentence, int i) {
    const std::string body = sentence.substr(0, sentence.find('*'));
    std::stringstream in(body);
    std::string field;
    for (int k = 0; k <= i; ++k)
        if (!std::getline(in, field, ',')) return "<none>";
    return field;
}

// Fresh sensor and output state, in-memory ports on demand.
class OutputTest : public SensorTest {
protected:
    std::array<platform::MemorySerialPort*, kComPortCount> ports{};

    void SetUp() override {
        SensorTest::SetUp();
        ResetOwnShipState();
        SettingsRecord = SettingsRecordData{};
        MakeSerialPort = [this](int index) -> std::unique_ptr<platform::SerialPort> {
            auto port = std::make_unique<platform::MemorySerialPort>();
            ports[std::size_t(index)] = port.get();
            return port;
        };
        RouteSentenceCountdown = -1;
        PublishRouteOutput(RouteOutputSnapshot{});
        PublishOutputGuiValues(OutputGuiValues{});
        TakeBearingAnswers();
        BearingRequestChannel = -1;
        ResetPortWriteCounts();
    }
    void TearDown() override {
        StopComOutThread(false);
        CloseNetworkOutputs();
        CloseComPorts();
        ports.fill(nullptr);
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        OutputClock = [] { return std::time(nullptr); };
        RouteSentenceCountdown = -1;
        PublishRouteOutput(RouteOutputSnapshot{});
        PublishOutputGuiValues(OutputGuiValues{});
        ResetPortWriteCounts();
        NmeaServerPort = 2000;
        SensorTest::TearDown();
    }

    // Opens COM index+1 as an in-memory port with the output word `xmit`.
    platform::MemorySerialPort& Port(int index, std::int32_t xmit, OutputGuiValues& gui) {
        EXPECT_TRUE(OpenComPort(index));
        gui.portXmit[std::size_t(index)] = xmit;
        return *ports[std::size_t(index)];
    }
    // What a port received, taken under its lock (the output thread may be writing).
    std::string Written(int index) {
        platform::MemorySerialPort* p = ports[std::size_t(index)];
        if (p == nullptr) return {};
        std::lock_guard<std::mutex> guard(p->Lock());
        return p->written;
    }
    void ClearWritten(int index) {
        platform::MemorySerialPort* p = ports[std::size_t(index)];
        std::lock_guard<std::mutex> guard(p->Lock());
        p->written.clear();
    }

    // A ship at 54 N 10 E with a fix, 6 kn on 45 degrees, heading 50, 12:34:56 UTC.
    static void ShipUnderWay() {
        OwnShipState.position1Lat = 54.0;
        OwnShipState.position1Lon = 10.0;
        OwnShipState.fixQuality = 1;
        OwnShipState.sog1 = 6.0f;
        OwnShipState.cog1 = 45.0f;
        OwnShipState.heading1 = 50.0f;
        CourseUsed = 50.0f;
        PositionText = "5400.000,N,01000.000,E";
        UtcClock.hour = 12;
        UtcClock.minute = 34;
        UtcClock.second = 56;
        PublishOwnShipState();
    }
};
