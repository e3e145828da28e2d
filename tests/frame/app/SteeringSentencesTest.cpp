// What an autopilot reads while the workstation monitors a route: the route and the own
// ship come in as sentences on the sensor input, RMB and APB go out on the autopilot's
// serial port, and their cross-track letter tells the autopilot which way to steer.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RunningWorkstation.h"
#include "frame/core/GlobalTables.h"
#include "platform/serial/MemorySerialPort.h"
#include "routes/RouteState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"

namespace {

using namespace runningworkstation;

constexpr int kAutopilotPort = 1;  // COM2
// Three waypoints numbered 1 to 3: a leg due north, then one to the east.
constexpr double kRoute[3][2] = {{38.930, -76.400}, {38.970, -76.400}, {38.970, -76.380}};

class SteeringSentencesTest : public RunningWorkstationFixture {
protected:
    void SetUp() override {
        RunningWorkstationFixture::SetUp();
        MakeSerialPort = [this](int index) -> std::unique_ptr<platform::SerialPort> {
            auto port = std::make_unique<platform::MemorySerialPort>();
            ports[std::size_t(index)] = port.get();
            return port;
        };
        ResetRouteState();
        ResetReceivedRoute();
    }
    void TearDown() override {
        RunningWorkstationFixture::TearDown();
        ports.fill(nullptr);
        MakeSerialPort = [](int) -> std::unique_ptr<platform::SerialPort> {
            return std::make_unique<platform::TermiosSerialPort>();
        };
        ResetRouteState();
        ResetReceivedRoute();
        PrimaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
        PublishRouteOutput(RouteOutputSnapshot{});
    }
    // The route input on network input 1 beside the position, and the autopilot's port
    // taking APB and RMB.
    static void WithRouteInputAndAutopilot(SettingsRecordData& s) {
        s.sensor_port[kSlotRoute] = 13;
        s.sensor_id[kSlotRoute] = 0;
        s.port_xmit[kAutopilotPort] = 1 | 2;
    }
    // Everything the autopilot's port received, taken under its lock (the output thread
    // writes to it), and emptied.
    std::string TakeAutopilotText() {
        platform::MemorySerialPort* p = ports[kAutopilotPort];
        if (p == nullptr) return {};
        std::lock_guard<std::mutex> guard(p->Lock());
        std::string out;
        std::swap(out, p->written);
        return out;
    }
    // The route as a device sends it: three WPL and one RTE.
    static std::string RouteSentences() {
        std::string text;
        for (int i = 0; i < 3; ++i)
            text += Sentence("GPWPL," + NmeaLatLon(kRoute[i][0], kRoute[i][1]) + ",00" + std::to_string(i + 1));
        return text + Sentence("GPRTE,1,1,c,NORTH,001,002,003");
    }

    std::array<platform::MemorySerialPort*, kComPortCount> ports{};
};

// Fields of the last sentence of `kind` ("$EIRMB") in `text`; empty when there is none.
std::vector<std::string> LastOfKind(const std::string& text, const std::string& kind) {
    const std::size_t at = text.rfind(kind + ",");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('*', at);
    if (end == std::string::npos) return {};
    std::vector<std::string> fields;
    std::size_t from = at;
    while (true) {
        const std::size_t comma = text.find(',', from);
        if (comma == std::string::npos || comma > end) {
            fields.push_back(text.substr(from, end - from));
            return fields;
        }
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
}

}  // namespace

TEST_F(SteeringSentencesTest, TheCrossTrackLetterSteersBackToTheLeg) {
    TForm1& f = Start(WithRouteInputAndAutopilot);
    ASSERT_NE(ports[kAutopilotPort], nullptr) << "the start-up opens the autopilot's port";
    ASSERT_TRUE(FirstFix(38.945, -76.400));
    ASSERT_TRUE(WaitUntilShown());

    // The route arrives, is built five seconds after its RTE and is monitored.
    Send(RouteSentences());
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return BuildRouteCountdown > 0;
    })) << "the route sentences were not received";
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        f.iTimers1Timer3();
        return PrimaryRoute.id == TemporaryRouteId && f.WpPanel->isVisible();
    })) << "the received route is not monitored";

    struct Case {
        const char* name;
        double lon;
        const char* letter;  // the side the autopilot must steer to
    } cases[] = {
        // 0.001 degrees of longitude are about 0.047 NM here.
        {"west of the northbound leg, on its port side: steer right", -76.401, "R"},
        {"east of the northbound leg, on its starboard side: steer left", -76.399, "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rmb, apb;
        ASSERT_TRUE(WaitFor([&] {
            // Heading north along the leg at 8 kn.
            Fix(38.945, c.lon, 0.0, 8.0);
            f.iTimers1Timer3();
            const std::string text = TakeAutopilotText();
            if (!text.empty()) {
                if (auto r = LastOfKind(text, "$EIRMB"); !r.empty()) rmb = r;
                if (auto a = LastOfKind(text, "$EIAPB"); !a.empty()) apb = a;
            }
            return rmb.size() > 3 && apb.size() > 4 && rmb[3] == c.letter && apb[4] == c.letter;
        })) << "RMB: "
            << (rmb.size() > 3 ? rmb[2] + "," + rmb[3] : "none")
            << " APB: " << (apb.size() > 4 ? apb[3] + "," + apb[4] : "none");
        // The distance off the leg, and the leg: from waypoint 1 to waypoint 2.
        EXPECT_NEAR(std::stod(rmb[2]), 0.047, 0.01);
        EXPECT_NEAR(std::stod(apb[3]), 0.047, 0.01);
        EXPECT_EQ(rmb[4], "1");
        EXPECT_EQ(rmb[5], "2");
        EXPECT_EQ(apb[10], "2");
    }
}
