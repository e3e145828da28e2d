// The outputs in the running workstation: the output thread starts with the ports, the
// NMEA server opens from the settings and serves the conning feed at each new position
// and the heading at once, and the thread is stopped and joined when the devices close.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "frame/core/OutputSettings.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/ComOutThread.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/platform/net/TcpClientProbe.h"

namespace {

class OutputsWiringTest : public DemoChartWindowTest {
protected:
    void TearDown() override {
        DemoChartWindowTest::TearDown();
        NmeaServerPort = 2000;
    }
};

std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    return text;
}

TEST_F(OutputsWiringTest, ConningClientsGetTheFeedAndTheThreadEndsWithTheDevices) {
    // Network input 1 listens on a free loopback port for position, course and heading.
    const int inputPort = FreeInputPort();
    ASSERT_NE(inputPort, 0);
    NmeaServerPort = FreeTcpPort();
    {
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[NmeaPort]\nconning_ip=1\nconning_listen=127.0.0.1\nroute_broadcast=127.0.0.1:" << FreeUdpPort()
            << "\n";
    }
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
        FeedFromNetworkInput1(
            s, inputPort,
            {{kSlotPosition1, kCodeGGA}, {kSlotCourse1, kCodeCourseRMC}, {kSlotHeading1, kCodeHeadingHDT}});
    }));
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    TForm1& f = *form;
    StopMessageTimers(f);
    EXPECT_TRUE(ComOutThreadRunning()) << "started with the ports";
    EXPECT_EQ(NetworkOutputSettings.conningListen, "127.0.0.1");

    // The 1 s watchdog opens the server; the display tick greets the clients.
    f.iTimers1Timer3();
    ASSERT_TRUE(NmeaServerListening());
    TcpClientProbe a, b, third;
    ASSERT_TRUE(a.Connect(NmeaServerPort));
    ASSERT_TRUE(b.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return NmeaServerClientCount() == 2;
    }));
    ASSERT_TRUE(third.Connect(NmeaServerPort));
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return third.WaitClosed(5);
    }));
    EXPECT_EQ(third.Received(), "Sorry, too many clients\r\n");

    QUdpSocket sender;
    auto send = [&](const std::string& text) {
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(inputPort));
    };
    const std::string today = TodayUtc();
    int second = 0;
    const auto sensors = [&] {
        char time[16];
        std::snprintf(time, sizeof time, "1200%02d", second++ % 60);
        send(Sentence(std::string("GPGGA,") + time + ",4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,") +
             Sentence(std::string("GPRMC,") + time + ",A,4030.000,S,02001.000,W,6.0,090.0," + today + ",,,A") +
             Sentence("HEHDT,093.5,T"));
    };
    ASSERT_TRUE(WaitFor([&] {
        sensors();
        f.iTimers1Timer1();
        const std::string& text = a.ReadUntil("$PZNQC", 50);
        return text.find("$PZNQC") != std::string::npos && text.find("$EIHDT,093.5,T") != std::string::npos &&
               b.ReadUntil("$PZNQC", 50).find("$PZNQC") != std::string::npos;
    }));
    const std::string& text = a.Received();
    EXPECT_EQ(text.rfind("Welcome to TcpSrv\r\n", 0), 0u);
    const std::size_t rmc = text.find("$EIRMC,");
    ASSERT_NE(rmc, std::string::npos) << text;
    const std::string sentence = text.substr(rmc, text.find('*', rmc) - rmc);
    EXPECT_NE(sentence.find(",A,4030.000,S,02001.000,W,6.0,90.0," + today + ",,,A"), std::string::npos) << sentence;
    EXPECT_NE(text.find("$PZNQC,0,"), std::string::npos) << "the day palette";

    // The officer chooses the night palette: the conning displays are told with the
    // next position.
    f.Daylight->setCurrentIndex(2);
    a.Forget();
    ASSERT_TRUE(WaitFor([&] {
        sensors();
        f.iTimers1Timer1();
        return a.ReadUntil("$PZNQC,2,", 50).find("$PZNQC,2,") != std::string::npos;
    })) << a.Received();

    // The devices close: the thread is joined, the server gone, and no pass follows. The
    // thread runs on its own period: its first pass is waited for, and the count is taken
    // once it is joined.
    ASSERT_TRUE(WaitFor([] { return ComOutPasses() > 0; }));
    f.CloseDevices();
    EXPECT_FALSE(ComOutThreadRunning());
    const std::uint64_t passes = ComOutPasses();
    EXPECT_FALSE(NmeaServerListening());
    EXPECT_TRUE(a.WaitClosed());
    send(Sentence("GPGGA,120100,4030.000,S,02001.000,W,1,08,0.9,12.0,M,0.0,M,,"));
    for (int i = 0; i < 5; ++i) {
        f.iTimers1Timer1();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ComOutPasses(), passes);
}

}  // namespace
