// The running workstation hands the depths and the survey sentences it receives to the
// depth recording and the survey handling: nmeasim's DBT reaches RecordDepthSounding in
// the display tick, the tile of the ship is loaded from the depth store, and a survey
// line arrives at the route operations.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <typeinfo>
#include <vector>

#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/DepthRecording.h"
#include "sensors/NetworkInput.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "tests/support/MachineWideLock.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

class LoadingDepthStore : public IDepthStore {
public:
    std::vector<DepthTileNumber> loads;
    bool SwapDepthTile(DepthTileCells& cells, const DepthTileNumber*, const DepthTileNumber* load) override {
        if (load != nullptr) loads.push_back(*load);
        cells.fill(DepthTileCell{});
        return true;
    }
};

class EditPointRecorder : public IRouteOperations {
public:
    explicit EditPointRecorder(std::vector<EnginePosition>& points) : points_(points) {}
    void AddEditPoint(EnginePosition position, int objectType, int) override {
        if (objectType == 3) points_.push_back(position);
    }

private:
    std::vector<EnginePosition>& points_;
};

class DepthSurveyWiringTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        if (IsSkipped()) return;
        ResetOwnShipState();
        ResetDepthRecording();
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
        probe.close();
        auto depthStore = std::make_unique<LoadingDepthStore>();
        store = depthStore.get();
        SetDepthStore(std::move(depthStore));
        SetRouteOperations(std::make_unique<EditPointRecorder>(editPoints));
    }
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        SetDepthStore(nullptr);
        SetRouteOperations(nullptr);
        ResetDepthRecording();
        DepthRecordingOn = false;
        DisplayStateRecord.DepthSaveMode = 0;
    }

    void Send(const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, port);
    }

    QUdpSocket sender;
    quint16 port = 0;
    LoadingDepthStore* store = nullptr;
    std::vector<EnginePosition> editPoints;
};

TEST_F(DepthSurveyWiringTest, SimulatorDepthsAreRecordedAndSurveyLinesReachTheStore) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        // Network input 1 listens for the simulator.
        FeedFromNetworkInput1(
            s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotDepth, kCodeDepthDBT}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    // The navigator records depths ("max"); the offscreen screen is narrow, which takes
    // the feature away at start: it is given back here.
    Options.depthRecording = true;
    DisplayStateRecord.DepthSaveMode = 3;
    DepthRecordingOn = true;

    const nmeasim::Simulator sim(nmeasim::DemoHarbourLoop(), 8.0);
    const double start = static_cast<double>(std::time(nullptr));
    double elapsed = 0.0;
    nmeasim::ShipState ship;
    const bool recorded = WaitFor([&] {
        ship = sim.At(elapsed, 1.0);
        Send(nmeasim::Simulator::Sentences(ship, start + elapsed));
        elapsed += 1.0;
        for (int i = 0; i < 5; ++i) f.iTimers1Timer1();
        return DepthGrid.history[2] > 0.0f && !store->loads.empty() && TransducerKnown;
    });
    ASSERT_TRUE(recorded) << "history " << DepthGrid.history[2] << ", tile loads " << store->loads.size();
    // The depth that went through the spike filter is the simulator's (metres, to 0.1 m).
    EXPECT_NEAR(DepthGrid.history[2] * 2.0f, OwnShipState.depth, 1e-4);
    EXPECT_GT(OwnShipState.depth, 5.0f);
    // The tile loaded is the one the ship is in.
    const DepthTileNumber loaded = store->loads.front();
    EXPECT_EQ(loaded.row,
              static_cast<std::int32_t>(std::floor(static_cast<double>(TransducerPosition.lat) / 256000.0)));
    EXPECT_FALSE(DepthGrid.tileChangePending) << "the display tick changed the tile";

    // A survey line over the same input becomes a line of the store.
    Send(Sentence("PRTNS,L,1,59.5,18.25,59.6,18.30"));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return !editPoints.empty();
    }));
    EXPECT_EQ(+editPoints.front().lat, geodesy::LatToUnits(59.5));
    EXPECT_EQ(+editPoints.front().lon, geodesy::LonToUnits(18.25));
}

// A profile block of the multibeam sonar: `beams` ranges of `range` from -60 degrees in
// 0.5 degree steps, 10 units of resolution at 1500 m/s.
std::string SonarProfile(int beams, std::uint16_t range) {
    std::string b(736, '\0');
    b.replace(0, 3, "83P");
    const auto put = [&](std::size_t at, int v) {
        b[at] = static_cast<char>((v >> 8) & 0xFF);
        b[at + 1] = static_cast<char>(v & 0xFF);
    };
    put(68, 0x8000);  // heading 0, valid
    put(70, beams);
    put(76, (180 - 60) * 100);
    b[78] = 50;
    put(85, 10);
    for (std::size_t at = 256; at + 1 < b.size(); at += 2) put(at, range);
    return b;
}

// A profiling sonar on a network input of its own: its soundings go into the depth grid
// of the program's own store, as the single-beam depths do.
TEST_F(DepthSurveyWiringTest, SonarProfilesReachTheProgramsDepthGrid) {
    SetDepthStore(nullptr);  // the start-up installs the program's store with the mariner store
    // The sonar's port is fixed: test suites running at once on this machine take turns.
    const testsupport::MachineWideLock sonarPortTurn("sonar-port-4040");
    ASSERT_TRUE(sonarPortTurn.Held());
    const quint16 sonarPort = kSonarPort;
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}});
        s.port_active[13] = 1;  // network input 2
        std::snprintf(s.tcp_adr[1], sizeof s.tcp_adr[1], "0.0.0.0");
        s.tcp_port[1] = sonarPort;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopLoopTimers(f);
    ASSERT_NE(typeid(DepthStore()), typeid(IDepthStore)) << "no depth store installed";
    Options.depthRecording = true;
    DisplayStateRecord.DepthSaveMode = 3;
    DepthRecordingOn = true;

    const nmeasim::Simulator sim(nmeasim::DemoHarbourLoop(), 8.0);
    const double start = static_cast<double>(std::time(nullptr));
    double elapsed = 0.0;
    const std::string profile = SonarProfile(240, 700);
    // Fixes and profiles as they come, the supervision's seconds run by the test: the
    // first profile waits for the tile, the next ones fill it.
    const bool recorded = WaitFor([&] {
        Send(nmeasim::Simulator::Sentences(sim.At(elapsed, 1.0), start + elapsed));
        elapsed += 1.0;
        sender.writeDatagram(profile.data(), static_cast<qint64>(profile.size()), QHostAddress::LocalHost, sonarPort);
        for (int i = 0; i < 5; ++i) f.iTimers1Timer1();
        f.DepthRecordingSecond();
        return DepthGrid.levels[0].count > 0;
    });
    ASSERT_TRUE(recorded) << "transducer " << TransducerKnown << ", tile countdown " << DepthGrid.tileChangeCountdown;
    EXPECT_TRUE(DepthGrid.memoryTileValid) << "the tile the soundings lie in is in memory";
    // The beams reach 7 m; the outer ones, 60 degrees off, half of it.
    const float mean = DepthGrid.levels[0].sum / static_cast<float>(DepthGrid.levels[0].count);
    EXPECT_GT(mean, 3.4f);
    EXPECT_LT(mean, 7.1f);
}

}  // namespace
