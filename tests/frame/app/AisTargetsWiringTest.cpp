// AIS vessels reach the chart: the main window started on the demo chart takes its own
// ship and the AIS port from network input 1; a vessel's position report goes into the
// target table at its pixel of the main view, and the 1 s supervision gives it its first
// history point and ends the second in which radar targets may be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"
#include "tests/support/AisSentences.h"
#include "tests/support/VisibleClick.h"
#include "tools/nmeasim/AisTraffic.h"

namespace {

class AisTargetsWiringTest : public DemoChartWindowTest {
protected:
    void SendFrom(QUdpSocket& socket, const std::string& text) const {
        socket.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    // Sent again every half second until taken: one sent before the input was bound is lost.
    bool SendUntil(QUdpSocket& socket, const std::string& text, const std::function<bool()>& taken) {
        QElapsedTimer since;
        since.start();
        SendFrom(socket, text);
        return WaitFor([&] {
            form->iTimers1Timer1();
            if (since.elapsed() > 500) {
                SendFrom(socket, text);
                since.restart();
            }
            return taken();
        });
    }

    int port = 0;
};

// A class A vessel making 5.5 kn, course and heading 45 degrees.
std::string PositionReport(std::uint32_t mmsi, double lat, double lon) {
    return testsupport::PositionReportSentences(
        {.mmsi = mmsi, .lat = lat, .lon = lon, .speedKn = 5.5, .courseDeg = 45.0, .headingDeg = 45});
}

TEST_F(AisTargetsWiringTest, VesselOnNetworkInputOneIsPlacedAndTracked) {
    const int port = FreeInputPort();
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
    EXPECT_EQ(+t.key, static_cast<std::int32_t>(mmsi));
    EXPECT_EQ(t.kind, kTargetAisVessel);
    EXPECT_NEAR(t.distance, 0.673, 0.005);
    int x = 0, y = 0;
    ASSERT_TRUE(f.Chart()->ViewPositionToPixel(ChartViewId::Main, geodesy::UnitPoint{t.pos.lon, t.pos.lat}, x, y));
    EXPECT_EQ(+t.pixel.x, x);
    EXPECT_EQ(+t.pixel.y, y);

    InputRequests.positionReceived = true;
    f.iTimers1Timer3();  // the 1 s supervision
    EXPECT_EQ(+t.trackCount, 1);
    EXPECT_EQ(+t.trackPos[0].lat, +t.pos.lat);
    EXPECT_FALSE(InputRequests.positionReceived);
}

// The own transponder's report of the own ship: the VDO sentences of a report.
std::string AsOwnReport(const std::string& vdm) {
    std::string out;
    for (std::size_t at = 0; at < vdm.size();) {
        const std::size_t star = vdm.find('*', at);
        std::string body = vdm.substr(at + 1, star - at - 1);
        body.replace(body.find("VDM"), 3, "VDO");
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        out += "!" + body + tail;
        at = vdm.find('!', star);
        if (at == std::string::npos) break;
    }
    return out;
}

std::string OwnShipReport(std::uint32_t mmsi, double lat, double lon) {
    return AsOwnReport(PositionReport(mmsi, lat, lon));
}

// The own transponder's static data (type 5) with the ship's name.
std::string OwnStaticData(std::uint32_t mmsi, const std::string& name) {
    nmeasim::AisBitWriter w;
    w.Put(5, 6);
    w.Put(0, 2);
    w.Put(mmsi, 30);
    w.Put(0, 2);
    w.Put(9000001u, 30);
    w.PutText("LAXX", 7);
    w.PutText(name, 20);
    w.Put(70, 8);
    w.Put(90, 9);
    w.Put(20, 9);
    w.Put(8, 6);
    w.Put(8, 6);
    w.Put(1, 4);
    w.Put(12, 4);
    w.Put(31, 5);
    w.Put(18, 5);
    w.Put(0, 6);
    w.Put(55, 8);
    w.PutText("BALTIMORE", 20);
    w.Put(0, 2);
    return AsOwnReport(testsupport::VdmOf(w, 1));
}

// A transponder that reaches the workstation over the UDP network input (address
// 0.0.0.0) gets what the officer sends it: its VDO makes input 1 the transponder port,
// and the voyage data set in the own ship's page go back to where the transponder sends
// from, not to the GPS that shares the input.
TEST_F(AisTargetsWiringTest, ATransponderOnTheUdpInputGetsTheVoyageData) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);

    QUdpSocket gps, transponder;
    ASSERT_TRUE(gps.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(transponder.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return OwnPositionKnown; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(
        SendUntil(transponder, OwnShipReport(244000008, -40.5, -20.0166), [] { return AisTransponderPort == 12; }));
    // The GPS speaks last: the answer must still find the transponder.
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120001,4030.600,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return std::fabs(OwnShipState.position1Lat + 40.51) < 1e-6; }));

    // The own ship's page, opened by a click on the own ship with "Ais" down; "Change",
    // the persons typed, "Set".
    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    ASSERT_NE(ais, nullptr);
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));
    TArpaDlg& w = *ArpaDlg;
    ASSERT_TRUE(testsupport::ClickVisible(w.btnOwn));
    w.edPersons->setFocus();
    w.edPersons->selectAll();
    QTest::keyClicks(w.edPersons, QStringLiteral("12"));
    ASSERT_TRUE(w.btnSet->isEnabled());
    ASSERT_TRUE(testsupport::ClickVisible(w.btnSet));

    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        while (transponder.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(transponder.pendingDatagramSize()), '\0');
            transponder.readDatagram(d.data(), d.size());
            got += d;
        }
        return got.contains("\r\n");
    })) << "the transponder got nothing";
    EXPECT_TRUE(got.startsWith("$AIVSD,")) << got.toStdString();
    EXPECT_TRUE(got.contains(",12,")) << got.toStdString();
    EXPECT_FALSE(gps.hasPendingDatagrams()) << "sent to the GPS";
}

// New static data from the own transponder while the target window shows the own ship:
// the window shows the new name at once.
TEST_F(AisTargetsWiringTest, OwnStaticDataRefreshesTheOpenOwnShipWindow) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotAis, 0}});
        s.mmsi = 244000008;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    QUdpSocket gps, transponder;
    ASSERT_TRUE(SendUntil(gps, Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"),
                          [] { return OwnPositionKnown; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    ASSERT_TRUE(SendUntil(transponder, OwnStaticData(244000008, "FIRST NAME"),
                          [] { return std::string(TargetTable[kOwnAisSlot].name).rfind("FIRST NAME", 0) == 0; }));

    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(OwnShipPixel.x, OwnShipPixel.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot; }));
    ASSERT_TRUE(ArpaDlg->edArpaId->text().startsWith(QStringLiteral("FIRST NAME")));

    ASSERT_TRUE(SendUntil(transponder, OwnStaticData(244000008, "SECOND NAME"),
                          [] { return std::string(TargetTable[kOwnAisSlot].name).rfind("SECOND NAME", 0) == 0; }));
    EXPECT_TRUE(ArpaDlg->edArpaId->text().startsWith(QStringLiteral("SECOND NAME")))
        << ArpaDlg->edArpaId->text().toStdString();
}

// The target window's "CPA" box: ticked, the CPA points of the target it shows are drawn
// on the chart (colour 25); the danger CPA display is off, so nothing else draws them.
// The chart follows the ship (Auto, 10 kn), so a new picture may come with any tick: the
// CPA point's pixel is worked out for each frame read, with the conversions of the
// picture that frame shows.
TEST_F(AisTargetsWiringTest, TheTargetWindowsCpaBoxDrawsTheCpaPoints) {
    port = FreeInputPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(s, port, {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotAis, 0}});
        s.ais_show_cpa = 0;
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    QUdpSocket gps, vessel;
    const std::string fix = Sentence("GPGGA,120000,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
                            Sentence("GPRMC,120000,A,4030.000,S,02001.000,W,10.0,090.0,121226,,,A");
    ASSERT_TRUE(SendUntil(gps, fix, [] { return OwnPositionKnown; }));
    ASSERT_TRUE(SendUntil(gps, fix, [] { return OwnShipState.sog1 > 9.0f; }));
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    const std::uint32_t mmsi = 366000043;
    int slot = -1;
    ASSERT_TRUE(SendUntil(vessel, PositionReport(mmsi, -40.503, -20.012), [&] {
        slot = FindTargetSlot(kTargetAisVessel, static_cast<std::int32_t>(mmsi));
        return slot >= 0;
    }));

    QToolButton* ais = f.ToolButton(QStringLiteral("AisBtn"));
    if (!ais->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(ais));
    f.iTimers1Timer1();
    const PixelPoint at = TargetTable[slot].pixel;
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, QPoint(at.x, at.y)));
    ASSERT_TRUE(WaitFor([&] { return ArpaDlg->isVisible() && SelectedTargetSlot == slot; }));
    const QRgb cpa = OverlayColour(25).rgb() & 0xFFFFFF;
    // After a display tick: the pixels of the CPA colour within the circle's redraw square
    // around the own ship's CPA point, which lies along its course (east) at its speed
    // (10 kn) for the time to CPA, the other way when that time is past.
    const auto cpaPixels = [&] {
        f.iTimers1Timer1();
        const QImage frame = f.Frame().FrameBitmap().convertToFormat(QImage::Format_RGB32);
        const float tcpa = TargetTable[slot].tcpa;
        const geodesy::LatLon ownCpa = geodesy::RhumbDirect({OwnShipState.position1Lat, OwnShipState.position1Lon},
                                                            tcpa >= 0.0f ? 90.0 : 270.0, std::fabs(10.0 * tcpa / 60.0));
        int cx = 0, cy = 0;
        EXPECT_TRUE(f.Chart()->ViewPositionToPixel(ChartViewId::Main, geodesy::ToUnits(ownCpa), cx, cy));
        int n = 0;
        for (int y = cy - 7; y <= cy + 7; ++y)
            for (int x = cx - 7; x <= cx + 7; ++x)
                n += frame.valid(x, y) && (frame.pixel(x, y) & 0xFFFFFF) == cpa ? 1 : 0;
        return n;
    };
    const int before = cpaPixels();
    QCheckBox* box = ArpaDlg->ckCPA;
    ASSERT_FALSE(box->isChecked());
    // Clicked on its tick box at the left, where the navigator sees it.
    const QPoint tick(box->height() / 2, box->height() / 2);
    ASSERT_TRUE(testsupport::ClickVisibleAt(box, tick));
    ASSERT_TRUE(box->isChecked());
    EXPECT_GE(cpaPixels(), before + 10) << "no CPA point drawn";
    ASSERT_TRUE(testsupport::ClickVisibleAt(box, tick));
    EXPECT_LE(cpaPixels(), before);
}

}  // namespace
