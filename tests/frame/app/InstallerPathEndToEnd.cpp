// An installation as an installer makes it, through the real programs: an empty program
// folder, the shipped cell imported with chartdb, the setup program started on the
// folder and closed by SIGTERM with its pages as they came, then the workstation started
// on it with a position feed. The workstation must come up to its chart without a box,
// on layer set 1 with the standard display (lights and soundings drawn around the own
// ship), with the imported chart database selected and the missing draught listed. The
// picture is the one the station link's screen query sends to the other station. The
// installation can download weather from the stand-in weather service.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "alarms/AlarmCode.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/win/IniFile.h"
#include "tests/support/HeldTcpPort.h"
#include "tests/support/NewInstallationValues.h"
#include "tests/support/OwnTemporaryFolder.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WeatherServiceProcess.h"
#include "weatherdl/WeatherDLManager.h"

namespace {

namespace fs = std::filesystem;

// Generous bounds for a loaded machine; every wait ends as soon as its event comes.
constexpr int kProgramBoundMs = 180000;

// Off Annapolis, where the Severn meets the bay: lighted buoys, soundings and names of
// the shipped cell around the own ship.
constexpr double kShipLat = 38.96;
constexpr double kShipLon = -76.44;

std::string Sentence(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0)) return 0;
    return probe.serverPort();
}

// Pixels of `image` within a few steps of `colour` (the picture comes as a JPEG).
int CountNear(const QImage& image, QRgb colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    }
    return n;
}

class InstallerPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "installer_path_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) app_ = std::make_unique<QCoreApplication>(argc, argv);
        ASSERT_TRUE(feed_.bind(QHostAddress::LocalHost, 0));
        feedPort_ = feed_.localPort();
        feed_.close();
        queryPort_ = FreePort();
        ftpPort_ = FreePort();
        ASSERT_GT(queryPort_, 0);
        ASSERT_GT(ftpPort_, 0);
    }
    void TearDown() override {
        for (QProcess* p : {&setup_, &workstation_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVIVU_HOME", QString::fromStdString(folder_.Path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!screenConfig_.empty())
            env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + screenConfig_.string()));
        // A box would hold the start until someone clicks; answered at once here, and
        // its trace line fails the test.
        env.insert("ZAVIVU_MESSAGEBOX_ANSWER", "ok");
        env.insert("ZAVIVU_WEATHER_SERVER", QString::fromStdString(weather_.Url()));
        return env;
    }

    // The programs started from here on run on a screen of the workstation's own size.
    void UseWorkstationScreen() {
        screenConfig_ = tmp_.Path() / "screen-1920x1080.json";
        std::ofstream(screenConfig_) << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": "
                                        "1920, \"height\": 1080, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                        "\"dpr\": 1}]}\n";
    }

    // Reads the program's traces until `text` comes; `tick` runs between reads.
    bool WaitForTrace(QProcess& p, QString& traces, const QString& text, const std::function<void()>& tick = {}) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kProgramBoundMs) {
            if (tick) tick();
            p.waitForReadyRead(300);
            traces += QString::fromUtf8(p.readAllStandardError());
            if (traces.contains(text)) return true;
            if (p.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    // Ends the program as the system does at shut-down and waits for its exit.
    bool Terminate(QProcess& p, QString& traces) {
        if (::kill(static_cast<pid_t>(p.processId()), SIGTERM) != 0) return false;
        const bool ended = p.waitForFinished(kProgramBoundMs);
        traces += QString::fromUtf8(p.readAllStandardError());
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The installer's steps: the charts imported, the setup program opened and closed.
    void Install() {
        QProcess chartdb;
        chartdb.setProcessEnvironment(Environment());
        chartdb.start(QStringLiteral(CHARTDB_PATH), {"import", QStringLiteral(BUNDLED_CELL_PATH), "--name", "NOAA"});
        ASSERT_TRUE(chartdb.waitForFinished(kProgramBoundMs));
        ASSERT_EQ(chartdb.exitCode(), 0) << chartdb.readAllStandardError().toStdString();

        setup_.setProcessEnvironment(Environment());
        setup_.start(QStringLiteral(SETUP_PATH), {});
        ASSERT_TRUE(WaitForTrace(setup_, setupTraces_, "<setup> Settings shown")) << setupTraces_.toStdString();
        ASSERT_TRUE(Terminate(setup_, setupTraces_)) << setupTraces_.toStdString();
        EXPECT_FALSE(setupTraces_.contains("<MessageBox>")) << setupTraces_.toStdString();

        // What the setup program left is a new installation with its chart selected.
        testsupport::ExpectNewInstallation(testsupport::SavedInstallation(folder_.Path()), "setup program");
        EXPECT_EQ(ChartSetNames, std::vector<std::string>{"NOAA"});

        // The ports as the installer sets them on the setup program's pages: network
        // input 1 on UDP for position, course and heading, each row's sentence left as
        // the setup program offered it; this test is the other station, so that the
        // station link answers its screen query.
        platform::IniFile ini(folder_.Path() / "Zavivu.ini");
        ini.WriteInteger("NmeaPort", "port_active_13", 1);
        ini.WriteString("NmeaPort", "tcp_adr_1", "0.0.0.0");
        ini.WriteInteger("NmeaPort", "tcp_port_1", feedPort_);
        for (const int slot : {1, 3, 5}) ini.WriteInteger("NmeaPort", "sensor_port_" + std::to_string(slot), 13);
        ini.WriteString("StationLink", "other_station", "127.0.0.1");
        ASSERT_TRUE(ini.Save());
        std::ofstream(folder_.Path() / "StationLink.ini")
            << "[StationLink]\nftp_port=" << ftpPort_ << "\nquery_port=" << queryPort_ << "\n";
    }

    // A multi-constellation receiver: its fix comes as GNS (no GGA), with RMC and a gyro.
    void Feed() {
        char where[64];
        std::snprintf(where, sizeof where, "%02d%06.3f,N,%03d%06.3f,W", 38, (kShipLat - 38) * 60.0, 76,
                      (-kShipLon - 76) * 60.0);
        const std::string text = Sentence("GNGNS,120000," + std::string(where) + ",AA,14,0.9,12.0,0.0,,,V") +
                                 Sentence("GNRMC,120000,A," + std::string(where) + ",2.0,90.0,121226,,,A") +
                                 Sentence("HEHDT,90.0,T");
        feed_.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, feedPort_);
    }

    // The workstation started with the feed, up to the end of its start-up.
    bool StartWorkstation() {
        workstation_.setProcessEnvironment(Environment());
        workstation_.start(QStringLiteral(DUVIVE3_PATH), {});
        return WaitForTrace(workstation_, traces_, "<TForm1::iTimers1Timer3> Start-up complete", [this] { Feed(); });
    }

    // The main window as the station link's screen query sends it; null when none came.
    QImage Screen() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(queryPort_));
        if (!socket.waitForConnected(10000)) return {};
        socket.write("$PZNQQ,1\r\n");
        QByteArray data;
        QElapsedTimer clock;
        clock.start();
        qsizetype header = -1;
        qsizetype size = -1;
        while (clock.elapsed() < 30000) {
            traces_ += QString::fromUtf8(workstation_.readAllStandardError());
            socket.waitForReadyRead(200);
            data += socket.readAll();
            if (header < 0 && (header = data.indexOf("\r\n")) >= 0) {
                const QByteArray line = data.left(header);
                if (!line.startsWith("$SCDMP,")) return {};
                size = line.mid(7).toLongLong();
            }
            if (header >= 0 && data.size() >= header + 2 + size)
                return QImage::fromData(data.mid(header + 2, size), "JPG");
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;
        }
        return {};
    }

    // Asks for the screen, feeding the ship, until `seen` holds for it.
    QImage ScreenWhere(const std::function<bool(const QImage&)>& seen) {
        QElapsedTimer clock;
        clock.start();
        QImage last;
        while (clock.elapsed() < 90000) {
            Feed();
            last = Screen();
            if (!last.isNull() && seen(last)) return last;
            QCoreApplication::processEvents();
            workstation_.waitForReadyRead(500);
        }
        return last;
    }

    std::unique_ptr<QCoreApplication> app_;
    testsupport::OwnTemporaryFolder tmp_;
    testsupport::WeatherServiceProcess weather_{WEATHER_SERVICE_PATH, {}};
    testsupport::TempProgramFolder folder_{"installer-path"};
    QUdpSocket feed_;
    int feedPort_ = 0, queryPort_ = 0, ftpPort_ = 0;
    QProcess setup_, workstation_;
    QString setupTraces_, traces_;
    fs::path screenConfig_;
};

TEST_F(InstallerPathTest, TheFirstWatchOfAnInstallationIsTheStandardChartWithoutABox) {
    ASSERT_FALSE(weather_.Url().empty()) << "the stand-in weather service did not start";
    ASSERT_NO_FATAL_FAILURE(Install());
    // The World chart comes after the setup program ran (it is built on the machine):
    // the workstation lays it under the cell all the same.
    QProcess world;
    world.setProcessEnvironment(Environment());
    world.start(QStringLiteral(CHARTDB_PATH), {"world"});
    ASSERT_TRUE(world.waitForFinished(kProgramBoundMs));
    const bool worldBuilt = world.exitCode() == 0;
    if (!worldBuilt) {
        const std::string why = world.readAllStandardError().toStdString();
        ASSERT_NE(why.find("not installed"), std::string::npos) << why;
    }
    ASSERT_TRUE(StartWorkstation()) << traces_.toStdString();
    // The receiver's position sentence places the ship, though it is not the one the
    // setup program offered.
    ASSERT_TRUE(WaitForTrace(workstation_, traces_, "First chart picture at the own ship", [this] { Feed(); }))
        << traces_.toStdString();
    EXPECT_TRUE(traces_.contains("<Sensors> Position 1 takes GNS")) << traces_.toStdString();

    // Lights and soundings of the standard display around the ship the chart follows.
    const chartengine::ColourTable& day = chartengine::PaletteColours(chartengine::DayBright);
    const auto lights = [&](const QImage& s) {
        return CountNear(s, day[chartengine::LITRD], 40) + CountNear(s, day[chartengine::LITGN], 40);
    };
    const auto soundings = [&](const QImage& s) { return CountNear(s, day[chartengine::SNDG1], 6); };
    const QImage screen = ScreenWhere([&](const QImage& s) { return lights(s) > 20 && soundings(s) > 20; });
    ASSERT_FALSE(screen.isNull()) << "no picture from the screen query\n" << traces_.toStdString();
    EXPECT_GT(lights(screen), 20) << "no lights drawn";
    EXPECT_GT(soundings(screen), 20) << "no soundings drawn";

    ASSERT_TRUE(Terminate(workstation_, traces_)) << traces_.toStdString();
    EXPECT_FALSE(traces_.contains("<MessageBox>")) << traces_.toStdString();
    // The draught is listed as not given; the chart was selected by the installation; no
    // bare library name is shown.
    EXPECT_TRUE(traces_.contains(
        QString("<AlarmManager> Listed %1: Ship's draught not set").arg(static_cast<int>(alarmcode::kDraughtNotSet))))
        << traces_.toStdString();
    EXPECT_FALSE(traces_.contains("No chart selected")) << traces_.toStdString();
    EXPECT_FALSE(traces_.contains("D5ODER")) << traces_.toStdString();
    // The weather download started: no "Weather Download Error" in the alarm list.
    EXPECT_FALSE(traces_.contains("Weather Download Error")) << traces_.toStdString();

    // What the workstation saved is still the new installation, on its chart.
    testsupport::ExpectNewInstallation(testsupport::SavedInstallation(folder_.Path()), "workstation");
    EXPECT_EQ(ChartSetNames,
              worldBuilt ? (std::vector<std::string>{"NOAA", "World"}) : std::vector<std::string>{"NOAA"});

    // The installation downloads from the weather service as the workstation does: its
    // download manager, on the folder as the installer left it, gets the subscription.
    setenv("ZAVIVU_WEATHER_SERVER", weather_.Url().c_str(), 1);
    WeatherDLManager downloads;
    downloads.ProgramFolderOverride = folder_.Path();
    ASSERT_EQ(downloads.Init(), S_OK) << downloads.ErrorText;
    ASSERT_EQ(downloads.RequestSubscription(), S_OK) << downloads.ErrorText;
    HRESULT polled = E_ABORT;
    for (int k = 0; k < 1200; ++k) {
        bool pollAgain = true;
        polled = downloads.TimerMethod(pollAgain);
        if (!pollAgain) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unsetenv("ZAVIVU_WEATHER_SERVER");
    EXPECT_EQ(polled, S_OK) << downloads.ErrorText;
    EXPECT_TRUE(fs::exists(folder_.Path() / "Weather" / "Subscription" / "Subscription.xml"));
}

TEST_F(InstallerPathTest, AStationLinkPortHeldByAnotherProgramIsListedAndTheStartGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Install());
    // Another program holds the station link's configured FTP port.
    testsupport::HeldTcpPort holder(ftpPort_);
    ASSERT_TRUE(holder.Held());

    const bool started = StartWorkstation();
    const QImage screen = started ? ScreenWhere([](const QImage& s) { return !s.isNull(); }) : QImage();
    holder.Release();
    ASSERT_TRUE(started) << traces_.toStdString();
    EXPECT_FALSE(screen.isNull()) << "the chart did not come";
    ASSERT_TRUE(Terminate(workstation_, traces_)) << traces_.toStdString();
    EXPECT_FALSE(traces_.contains("<MessageBox>")) << traces_.toStdString();
    const QString listed = QString(
                               "<AlarmManager> Listed %1: Station link: the FTP server cannot open port %2, another "
                               "program holds it. Transfers from the other station will not arrive. To mend it, "
                               "set the same free ftp_port above 1023 in StationLink.ini on both stations.")
                               .arg(static_cast<int>(alarmcode::kStartUpNotice))
                               .arg(ftpPort_);
    EXPECT_TRUE(traces_.contains(listed)) << traces_.toStdString();
}

}  // namespace

// The 2D/3D view is an option installed on its own. On a screen of the workstation's size
// an installation made by the setup program starts without a word of it; one whose
// settings switch the option on but which lacks its library lists that it is missing.
TEST_F(InstallerPathTest, OnlyAnInstallationWithThe3DOptionListsItsMissingLibrary) {
    ASSERT_NO_FATAL_FAILURE(Install());
    UseWorkstationScreen();
    const QString notListed =
        QString("<AlarmManager> Listed %1: 2D/3D view not installed").arg(static_cast<int>(alarmcode::kStartUpNotice));

    ASSERT_TRUE(StartWorkstation()) << traces_.toStdString();
    ASSERT_TRUE(Terminate(workstation_, traces_)) << traces_.toStdString();
    EXPECT_FALSE(traces_.contains(notListed)) << traces_.toStdString();
    EXPECT_FALSE(traces_.contains("<MessageBox>")) << traces_.toStdString();

    platform::IniFile ini(folder_.Path() / "Zavivu.ini");
    ini.WriteBool("Options", "link3d", true);
    ASSERT_TRUE(ini.Save());
    traces_.clear();
    ASSERT_TRUE(StartWorkstation()) << traces_.toStdString();
    ASSERT_TRUE(Terminate(workstation_, traces_)) << traces_.toStdString();
    EXPECT_TRUE(traces_.contains(notListed)) << traces_.toStdString();
}
