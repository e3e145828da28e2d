// AIS vessels reach the chart: the main window started on the demo chart takes its own
// ship and the AIS port from network input 1; a vessel's position report goes into the
// target table at its pixel of the main view, and the 1 s supervision gives it its first
// history point and ends the second in which radar targets may be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <QElapsedTimer>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"
#include "tools/nmeasim/AisTraffic.h"

namespace {

class AisTargetsWiringTest : public DemoChartWindowTest {};

std::string PositionReport(std::uint32_t mmsi, double lat, double lon) {
    nmeasim::AisBitWriter w;
    w.Put(1, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 4);
    w.Put(0x80, 8);
    w.Put(55, 10);
    w.Put(1, 1);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lon * 600000.0)), 28);
    w.PutSigned(static_cast<std::int32_t>(std::lround(lat * 600000.0)), 27);
    w.Put(450, 12);
    w.Put(45, 9);
    w.Put(0, 31);
    int fill = 0;
    const std::string payload = w.Armoured(fill);
    return nmeasim::VdmSentences(payload, fill, 0, 'A');
}

TEST_F(AisTargetsWiringTest, VesselOnNetworkInputOneIsPlacedAndTracked) {
    const int port = FreeInputPort(39200);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    // The test runs the ticks itself.
    StopMessageTimers(f);

    QUdpSocket sender;
    // A datagram is sent again every half second until it is seen: one sent before the
    // input's socket was bound, or dropped on a loaded machine, is not waited for.
    QElapsedTimer sinceSent;
    auto send = [&](const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
        sinceSent.start();
    };
    auto resendWhenDue = [&](const std::string& text) {
        if (sinceSent.elapsed() > 500) send(text);
    };
    const std::string fix = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,");
    send(fix);
    send(fix);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        resendWhenDue(fix);
        return OwnPositionKnown;
    }));
    const std::uint32_t mmsi = 366000042;
    const std::string report = PositionReport(mmsi, -40.49, -20.01);
    send(report);
    int slot = -1;
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
        if (slot < 0) resendWhenDue(report);
        return slot >= 0;
    }));
    const Arpa_typ& t = TargetTable[slot];
    EXPECT_EQ(t.key, static_cast<std::int32_t>(mmsi));
    EXPECT_EQ(t.kind, kTargetAisVessel);
    EXPECT_NEAR(t.distance, 0.673, 0.005);
    int x = 0, y = 0;
    ASSERT_TRUE(f.Chart()->ViewPositionToPixel(ChartViewId::Main, geodesy::UnitPoint{t.pos.lon, t.pos.lat}, x, y));
    EXPECT_EQ(t.pixel.x, x);
    EXPECT_EQ(t.pixel.y, y);

    InputRequests.positionReceived = true;
    f.iTimers1Timer3();  // the 1 s supervision
    EXPECT_EQ(t.trackCount, 1);
    EXPECT_EQ(t.trackPos[0].lat, t.pos.lat);
    EXPECT_FALSE(InputRequests.positionReceived);
}

}  // namespace
