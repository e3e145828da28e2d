// The station link in the running workstation: with another station set in Zavivu.ini
// its servers open at start-up, their own thread serves them (a JPEG of the main window
// for Q 1, an upload restored through the voyage records), and shutdown closes them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "../../support/HeldTcpPort.h"
#include "../../support/TypedKeys.h"
#include "../../support/VisibleClick.h"
#include "../../support/WholeTexts.h"
#include "AppTestSupport.h"
#include "FakeVoyageRecords.h"
#include "TrackArchive.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerRecords.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/StoredRoutes.h"
#include "mariner/TDlgCopy.h"
#include "mariner/records/BackupArchive.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/GuiWatchdog.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "routes/RouteState.h"
#include "routes/TWpDlg.h"
#include "sensors/StationLink.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/platform/net/TcpClientProbe.h"
#include "tests/support/OwnTemporaryFolder.h"
#include "tests/support/WorkstationProcess.h"

namespace fs = std::filesystem;

namespace {

// The alarm list's entry saying that the shipped FTP password is in use (in either
// language), if listed.
const TAlarm* ShippedPasswordNotice() {
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice &&
            (a.text.find("password") != std::string::npos || a.text.find("passord") != std::string::npos))
            return &a;
    return nullptr;
}

class StationLinkWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetVoyageRecordsState();
        KeepAwayFromNoon();
        std::string error;
        if (!chartengine::EnsureDemoChart(&error)) GTEST_SKIP() << "no demo chart: " << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        records = InstallFakeVoyageRecords();
        ftpPort = FreeTcpPort();
        queryPort = FreeTcpPort();
        std::ofstream(folder.Path() / "StationLink.ini")
            << "[StationLink]\nftp_port=" << ftpPort << "\nquery_port=" << queryPort << "\n";
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        SetVoyageRecords(nullptr);
        ResetAppGlobals();
        if (zoneBefore_) {
            ::setenv("TZ", zoneBefore_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // The stations' clocks read midnight at the start, in this process and in the other
    // station it starts: the daily noon transfer, which a station running at noon sends,
    // stays out of the uploads these tests count whatever the hour they run at.
    void KeepAwayFromNoon() {
        if (const char* zone = std::getenv("TZ")) zoneBefore_ = zone;
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        const int hoursEast = (24 - utc.tm_hour) % 24;
        // A POSIX zone names the hours west of Greenwich: east is negative.
        const std::string zone = "ZZZ-" + std::to_string(hoursEast);
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    // The other station's program folder: the demo chart, settings, its FTP server on the
    // port this station sends to, and this station as its other station.
    void InstallOtherStation(const fs::path& folder) {
        fs::create_directories(folder / "Charts");
        ASSERT_TRUE(chartengine::BuildDemoChart(folder / "Charts" / "Demo.db"));
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder / "dta4.res"));
        std::ofstream(folder / "StationLink.ini")
            << "[StationLink]\nftp_port=" << ftpPort << "\nquery_port=" << FreeTcpPort() << "\n";
        std::ofstream(folder / "Zavivu.ini") << "[StationLink]\nother_station=127.0.0.1\n";
    }
    void WriteOtherStation(const char* address) {
        std::ofstream(folder.Path() / "Zavivu.ini") << "[StationLink]\nother_station=" << address << "\n";
    }
    // Starts the main window on the demo chart.
    bool Start() {
        TForm1& f = OpenMainWindow(form);
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.chartset[0] = 1;
        if (!WriteSettingsRecord(folder.Path() / "dta4.res")) return false;
        f.iTimers1Timer3();
        if (!WaitFor([] { return ChartReady.load() || FatalErrorShown; })) return false;
        f.iTimers1Timer3();
        f.iTimers1Timer3();
        return StartupComplete && !FatalErrorShown;
    }

    // A route of this station named `name`, stored with three waypoints at `speedTenths`
    // (tenths of a knot) and shown for editing in the route table, its edit box ticked by
    // a click where it is seen: every change typed into it is stored at once.
    void ShowStoredRouteForEditing(const char* name, std::int16_t speedTenths) {
        MarinerObjectStore& store = ObjectStore();
        const std::uint32_t routeId = store.AllocateObjectId(kObjectRoute);
        {
            MarinerObjectHeader h{};
            h.type = kObjectRoute;
            h.id = routeId;
            h.startLat = static_cast<std::int32_t>(38.84 * 600000);
            h.startLon = static_cast<std::int32_t>(-76.53 * 600000);
            h.colour = kRouteColourOrdinary;
            std::strcpy(h.name, name);
            ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        }
        const std::pair<double, double> positions[] = {{38.84, -76.53}, {38.80, -76.40}, {38.79, -76.21}};
        R_typ& route = PrimaryRoute;
        route.id = routeId;
        route.mode = kRouteEditing;
        route.defaultSpeed = speedTenths;
        route.defaultLane = 10;
        route.defaultTurnRadius = 20;
        std::strcpy(route.name, name);
        for (std::size_t i = 0; i < std::size(positions); ++i) {
            const geodesy::UnitPoint u = geodesy::ToUnits({positions[i].first, positions[i].second});
            route.wp[i].lat = u.lat;
            route.wp[i].lon = u.lon;
            route.wp[i].speed = speedTenths;
            MarinerObjectPoint p{};
            p.id = routeId;
            p.number = static_cast<std::uint16_t>(i + 1);
            p.lat = StoreUnitsFromEngine(u.lat);
            p.lon = StoreUnitsFromEngine(u.lon);
            p.values[kRouteSpeed] = speedTenths;
            ASSERT_TRUE(store.WritePoint(p));
        }
        route.count = static_cast<std::int32_t>(std::size(positions));
        EditPointCount = route.count;
        CurrentRoute = &PrimaryRoute;
        TWpDlg* table = WpDlg;
        ASSERT_NE(table, nullptr);
        table->show();
        ASSERT_TRUE(WaitFor([&] { return table->Grid->rowCount() == 3 && form->RouteTableRefreshDelay <= 0; }));
        ASSERT_TRUE(testsupport::ClickVisible(table->ckEditWp));
        ASSERT_TRUE(table->ckEditWp->isChecked());
        ASSERT_TRUE(WaitFor([&] { return table->Grid->rowCount() == 3 && form->RouteTableRefreshDelay <= 0; }));
    }

    // The other station's upload: a small transfer archive put by FTP.
    void UploadTransferArchive() {
        const fs::path archive = folder.Path() / "TransferData.zip";
        {
            int error = 0;
            zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
            ASSERT_NE(zip, nullptr);
            static const char data[] = "objects";
            zip_file_add(zip, "zavivuv.dat", zip_source_buffer(zip, data, sizeof data - 1, 0), 0);
            ASSERT_EQ(zip_close(zip), 0);
        }
        PutByFtp(archive);
    }
    // `file` put by curl on this station's FTP server, as the other station's FTP client
    // sends it, while the event loop runs.
    void PutByFtp(const fs::path& file) {
        std::string error;
        EXPECT_EQ(PutByFtpAnswer(file, error), 0) << error;
    }
    // The same, giving curl's exit code (0: the server said 226) and its error text.
    int PutByFtpAnswer(const fs::path& file, std::string& error) {
        QProcess curl;
        curl.start("curl",
                   {"-sS", "--noproxy", "*", "-T", QString::fromStdString(file.string()), "--user",
                    QString(kStationFtpUser) + ":" + kStationFtpPassword, QString("ftp://127.0.0.1:%1/").arg(ftpPort)});
        if (!curl.waitForStarted()) {
            ADD_FAILURE() << "curl is needed (scripts/install-deps)";
            return -1;
        }
        if (!WaitFor([&] { return curl.state() == QProcess::NotRunning; })) {
            ADD_FAILURE() << "curl did not end";
            return -1;
        }
        error = curl.readAllStandardError().toStdString();
        return curl.exitCode();
    }

    // A temporary folder of the test's own: the other station's program started by a
    // test takes its single-copy lock there, not beside that of a test running alongside.
    testsupport::OwnTemporaryFolder tmp;
    std::optional<std::string> zoneBefore_;  // the zone of the test's start, none when unset
    TempProgramFolder folder;
    BoxRecorder boxes{BoxAnswer::No};
    std::unique_ptr<TForm1> form;
    FakeVoyageRecords* records = nullptr;
    int ftpPort = 0;
    int queryPort = 0;
};

// Sends a request to the query port and reads until the server closes (or `waitSeconds`), while
// the main window's timers run.
std::string AskWhileRunning(int port, const std::string& request, int waitSeconds = 10) {
    std::string answer;
    std::atomic<bool> done{false};
    std::thread client([&] {
        answer = AskLoopback(port, request, std::chrono::seconds(waitSeconds));
        done = true;
    });
    WaitFor([&] { return done.load(); });
    client.join();
    return answer;
}

TEST_F(StationLinkWiringTest, QueriesAndUploadsAreServedByTheRunningWindow) {
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->FtpListening());
    ASSERT_TRUE(link->QueryListening());
    EXPECT_EQ(link->QueryPort(), queryPort);

    // The start-up's maximise is applied through the event queue: settled first, so that
    // the picture and the size compared below are of the same window (a loaded machine
    // may still settle the layout by a few pixels while the picture is taken).
    QCoreApplication::processEvents();
    const QSize sizeBefore = form->size();
    const std::string answer = AskWhileRunning(queryPort, "$PZNQQ,1\r\n");
    const QSize sizeAfter = form->size();
    const std::size_t end = answer.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(answer.rfind("$SCDMP,", 0), 0u) << answer.substr(0, 20);
    const std::string jpeg = answer.substr(end + 2);
    EXPECT_EQ(std::to_string(jpeg.size()), answer.substr(7, end - 7));
    const QImage picture =
        QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPG");
    EXPECT_TRUE(picture.size() == sizeBefore || picture.size() == sizeAfter)
        << "the picture is the main window: " << picture.width() << "x" << picture.height();

    // The other station's upload is restored through the voyage records when it disconnects.
    ASSERT_NO_FATAL_FAILURE(UploadTransferArchive());
    ASSERT_TRUE(WaitFor([&] { return !records->transfers.empty(); }));
    const MarinerDataTransfer& t = records->transfers.front();
    EXPECT_EQ(t.file, folder.Path() / "Data" / "TransferArchives" / "TransferData-000001.zip");
    EXPECT_EQ(t.unpackedData, folder.Path() / "Temp" / "Received" / "zavivuv.dat") << "unpacked off the display tick";
    EXPECT_TRUE(t.tracks && t.routes && t.symbols && t.lines);
    EXPECT_FALSE(t.depths || t.deleteData || t.exportData);

    form.reset();  // shutdown closes the servers
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(queryPort));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    EXPECT_NE(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(s);
}

// What a careless or hostile other station uploads, through the program's own restore
// (not the fake records): a backup of 2000 zero bytes and an archive whose 64 MiB entry
// declares 1000 bytes. The display ticks go on throughout, no box waits for a click, the
// alarm list holds each refusal and nothing stays in Temp.
TEST_F(StationLinkWiringTest, RefusedUploadsAreListedWhileTheDisplayRuns) {
    SetVoyageRecords(nullptr);  // the start-up installs the program's voyage records
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->FtpListening());
    struct Case {
        const char* name;
        const char* script;  // Python writing the archive sys.argv[1]
        const char* listed;  // in the alarm text
    };
    const Case cases[] = {
        {"zero block",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('zavivuv.dat', bytes(2000))\n",
         "holds a record of unknown kind"},
        {"lying size",
         "import struct, sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z: z.writestr('zavivuv.dat', bytes(64 << "
         "20))\n"
         "d = bytearray(open(sys.argv[1], 'rb').read())\n"
         "struct.pack_into('<I', d, 22, 1000)\n"
         "struct.pack_into('<I', d, d.rfind(b'PK\\x01\\x02') + 24, 1000)\n"
         "open(sys.argv[1], 'wb').write(d)\n",
         "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = folder.Path() / "make.py";
        const fs::path archive = folder.Path() / "TransferData.zip";
        std::ofstream(script) << c.script;
        ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + archive.string() + "'").c_str()), 0) << c.name;
        const std::uint64_t ticksBefore = DisplayTickCount;
        ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
        const auto listed = [&] {
            std::vector<TAlarm> alarms;
            TheAlarmManager->CopyAlarms(&alarms);
            for (const TAlarm& a : alarms)
                if (a.code == alarmcode::kOutsideDataRefused && a.text.find(c.listed) != std::string::npos) return true;
            return false;
        };
        ASSERT_TRUE(WaitFor(listed)) << c.name << ": the refusal is in the alarm list";
        EXPECT_GT(DisplayTickCount, ticksBefore) << c.name << ": the display ran on";
        for (const auto& b : boxes.boxes) ADD_FAILURE() << c.name << ": a box waited for a click: " << b.caption;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder.Path() / "Temp", ec))
            if (e.is_regular_file()) ADD_FAILURE() << c.name << ": left in Temp: " << e.path();
    }
}

// A careless other station that sends a bad archive again and again: more refusals than the
// alarm list holds stand as one entry with the latest reason and their count, and the list
// never fills (which would push out what the officer must see).
TEST_F(StationLinkWiringTest, AFloodOfRefusedUploadsStandsAsOneEntryWithItsCount) {
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(form->StationLinkObject() != nullptr && form->StationLinkObject()->FtpListening());
    const fs::path archive = folder.Path() / "TransferData.zip";
    std::ofstream(folder.Path() / "make.py")
        << "import sys, zipfile\n"
           "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('zavivuv.dat', bytes(2000))\n";
    ASSERT_EQ(
        std::system(("python3 '" + (folder.Path() / "make.py").string() + "' '" + archive.string() + "'").c_str()), 0);
    const int uploads = static_cast<int>(AlarmManager::kListLimit) + 5;
    const auto refusals = [] {
        std::vector<TAlarm> alarms;
        TheAlarmManager->CopyAlarms(&alarms);
        std::vector<TAlarm> refused;
        for (const TAlarm& a : alarms)
            if (a.code == alarmcode::kOutsideDataRefused) refused.push_back(a);
        return refused;
    };
    for (int n = 1; n <= uploads; ++n) {
        ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<TAlarm> refused = refusals();
            return refused.size() == 1 && refused.front().repeats == n;
        })) << "upload "
            << n << ": one entry counting every refusal";
    }
    const std::vector<TAlarm> refused = refusals();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused.front().text.find("holds a record of unknown kind"), std::string::npos) << refused.front().text;
    EXPECT_NE(refused.front().text.find("(" + std::to_string(uploads) + " times)"), std::string::npos)
        << refused.front().text;
    std::vector<TAlarm> alarms;
    TheAlarmManager->CopyAlarms(&alarms);
    for (const TAlarm& a : alarms) EXPECT_NE(a.code, alarmcode::kAlarmListFull) << "the alarm list filled up";
}

// An archive of 60 000 track points from the other station, restored by the program's
// own restore: it goes in pieces between display ticks (several ticks run while it is under
// way), and every track arrives whole. The watchdog's longest gap is recorded with the
// test, not judged: on a busy machine it measures the machine.
TEST_F(StationLinkWiringTest, ALargeArchiveIsRestoredWhileTheDisplayTicks) {
    SetVoyageRecords(nullptr);  // the start-up installs the program's voyage records
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 6, 10000));
    platform::GuiWatchdog::Instance().ResetReadings();
    const std::uint64_t ticksBefore = DisplayTickCount;
    const std::uint64_t handled = link->ArchivesHandled();
    // Display ticks counted while the restore is under way, as the event loop turns.
    std::uint64_t firstTick = 0, lastTick = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!BackupRestoreRunning()) return;
        if (firstTick == 0) firstTick = DisplayTickCount;
        lastTick = DisplayTickCount;
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() > handled; }));
    watch.stop();
    EXPECT_EQ(WholeTracks(ObjectStore(), 10000), 6);
    EXPECT_GT(DisplayTickCount, ticksBefore);
    EXPECT_GE(lastTick - firstTick, 1u) << "display ticks while the restore ran";
    RecordProperty("longest_gap_ms", static_cast<int>(platform::GuiWatchdog::Instance().LongestGapMs()));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "Data" / "TransferArchives")) << "the restore ended";
}

// A restore of a received archive that an earlier build had begun and not ended (the
// tracks it had stored whole are in, the rest out, its mark left) is redone at the next
// start, and the same archive uploaded again after that stores nothing twice.
TEST_F(StationLinkWiringTest, AStoppedRestoreOfAnEarlierBuildIsRedoneAtTheNextStart) {
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    const fs::path received = folder.Path() / "Data" / "TransferData.zip";
    fs::create_directories(received.parent_path());
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(received, 4, 5000));
    {
        // What the stopped restore had stored: the first two tracks, whole.
        const fs::path firstTwo = folder.Path() / "first.zip";
        ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(firstTwo, 2, 5000));
        MarinerObjectStore store;
        ASSERT_TRUE(store.OpenStore(MarinerStoreFolders(DataFolderPath(1), {})));
        ASSERT_EQ(CopyBackupArchive(
                      store, firstTwo, false,
                      [] {
                          DataCopyOptions kinds;
                          kinds.tracks = true;
                          return kinds;
                      }(),
                      0.0, folder.Path())
                      .tracks,
                  2);
    }
    std::ofstream(folder.Path() / "Data" / "TransferData.restoring") << received.string();
    const fs::path again = folder.Path() / "TransferData.zip";
    fs::copy_file(received, again);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return WholeTracks(ObjectStore(), 5000) == 4; }))
        << "tracks: " << WholeTracks(ObjectStore(), 5000);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(folder.Path() / "Data" / "TransferData.restoring"); }));
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));

    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    const std::uint64_t handled = link->ArchivesHandled();
    ASSERT_NO_FATAL_FAILURE(PutByFtp(again));
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() > handled; }));
    EXPECT_EQ(WholeTracks(ObjectStore(), 5000), 4) << "nothing stored twice";
}

// The other station sends the same tracks again: a newer version replaces the stored one
// and the alarm list says how many were replaced; an older version is asked about in
// "Replace ?", which names both objects and their dates, while the display ticks on and
// "Yes to all" answers for the rest of the archive; the same archive sent once more is
// found present and nothing is stored twice.
TEST_F(StationLinkWiringTest, ReceivedVersionsOfStoredTracksAreReplacedAndSaidSo) {
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    ASSERT_NE(DlgCopy, nullptr);
    const auto send = [&](std::uint32_t newer) {
        const fs::path archive = folder.Path() / "TransferData.zip";
        ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 4, 500, 0, newer));
        const std::uint64_t handled = link->ArchivesHandled();
        ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
        ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() > handled; }));
    };
    const auto trackTimes = [] {
        std::set<std::uint32_t> times;
        StoreObjectReader reader(ObjectStore());
        for (const MarinerObjectHeader& h : reader.HeadersOfType(kObjectTrack)) times.insert(h.time);
        return times;
    };
    const auto replacedNotice = [] {
        for (const TAlarm& a : TheAlarmManager->List())
            if (a.code == alarmcode::kOutsideDataTaken &&
                a.text.find("4 stored object(s) replaced") != std::string::npos)
                return true;
        return false;
    };

    ASSERT_NO_FATAL_FAILURE(send(0));
    ASSERT_EQ(WholeTracks(ObjectStore(), 500), 4);
    ASSERT_NO_FATAL_FAILURE(send(100));
    EXPECT_EQ(WholeTracks(ObjectStore(), 500), 4);
    EXPECT_EQ(*trackTimes().begin(), 1700000100u) << "the newer versions replaced the stored ones";
    EXPECT_TRUE(replacedNotice()) << "the replacement is listed";

    // The older versions: the box is answered as the officer answers it, from inside its
    // own wait, once the display has ticked on beside it.
    int asked = 0;
    std::uint64_t ticksAtShow = 0;
    QString question;
    QTimer officer;
    officer.setInterval(20);
    QObject::connect(&officer, &QTimer::timeout, [&] {
        if (!DlgCopy->isVisible()) {
            ticksAtShow = 0;
            return;
        }
        if (ticksAtShow == 0) {
            ++asked;
            ticksAtShow = DisplayTickCount;
            question = DlgCopy->Text->text() + " | " + DlgCopy->lblDated->text() + " " + DlgCopy->TxtDated->text() +
                       " | " + DlgCopy->lblOlder->text() + " " + DlgCopy->TxtOlder->text();
            return;
        }
        if (DisplayTickCount >= ticksAtShow + 3) {
            EXPECT_TRUE(testsupport::ClickVisible(DlgCopy->btnYesAll));
        }
    });
    officer.start();
    ASSERT_NO_FATAL_FAILURE(send(0));
    officer.stop();
    EXPECT_EQ(asked, 1) << "Yes to all answers for the rest of the archive";
    const QString stored = TDlgCopy::TimeText(1700000100), received = TDlgCopy::TimeText(1700000000);
    EXPECT_TRUE(question.contains("stored track \"Track 0\" (newer)") &&
                question.contains("received \"Track 0\" (older)") && question.contains("received, dated " + received) &&
                question.contains("stored, dated " + stored))
        << question.toStdString();
    EXPECT_EQ(WholeTracks(ObjectStore(), 500), 4);
    EXPECT_EQ(*trackTimes().rbegin(), 1700000003u) << "the older versions replaced the stored ones on Yes to all";

    ASSERT_NO_FATAL_FAILURE(send(0));
    EXPECT_EQ(WholeTracks(ObjectStore(), 500), 4) << "a resent archive stores nothing twice";
}

// On a workstation the officer has switched to Norwegian, the alarm list says in Norwegian
// how many stored tracks the other station's newer versions replaced.
TEST_F(StationLinkWiringTest, TheReplacementIsListedInTheLanguageChosen) {
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    // Norwegian, chosen on the Setup page.
    const int norsk = form->cmbLanguage->findText(QStringLiteral("norsk"));
    ASSERT_GE(norsk, 0);
    form->cmbLanguage->setCurrentIndex(norsk);
    emit form->cmbLanguage->activated(norsk);
    ASSERT_TRUE(WaitFor([&] { return AlarmTextFile().filename() == "norsk.lng"; }));

    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    for (const std::uint32_t newer : {0u, 100u}) {
        const fs::path archive = folder.Path() / "TransferData.zip";
        ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 2, 50, 0, newer));
        const std::uint64_t handled = link->ArchivesHandled();
        ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
        ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() > handled; }));
    }
    std::string listed;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kOutsideDataTaken) listed = a.text;
    EXPECT_EQ(listed, "Fra den andre stasjonen: zavivuv.dat 2 lagrede objekt(er) erstattet");
}

// The other station takes the connection and never answers: when the minute of waiting
// has run out, the officer who works in Norwegian is told so in Norwegian.
TEST_F(StationLinkWiringTest, AnUnansweredTransferIsToldInTheLanguageChosen) {
    SetVoyageRecords(nullptr);
    testsupport::HeldTcpPort silentStation(ftpPort);
    ASSERT_TRUE(silentStation.Held());
    WriteOtherStation("127.0.0.1");
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ReplicationActive);
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    ASSERT_TRUE(testsupport::ShowActive(form.get()));
    // The 10 s and 1 s ticks are given below, one by one.
    form->MessageTimer(3)->stop();
    form->MessageTimer(4)->stop();
    const int norsk = form->cmbLanguage->findText(QStringLiteral("norsk"));
    ASSERT_GE(norsk, 0);
    form->cmbLanguage->setCurrentIndex(norsk);
    emit form->cmbLanguage->activated(norsk);
    ASSERT_TRUE(WaitFor([&] { return AlarmTextFile().filename() == "norsk.lng"; }));
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);

    // A route of two waypoints stored with the route bar's copy button: while replicating,
    // its transfer to the other station starts a minute later.
    const std::pair<double, double> positions[] = {{38.84, -76.53}, {38.80, -76.40}};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        const geodesy::UnitPoint u = geodesy::ToUnits({positions[i].first, positions[i].second});
        PrimaryRoute.wp[i].lat = u.lat;
        PrimaryRoute.wp[i].lon = u.lon;
    }
    PrimaryRoute.count = static_cast<std::int32_t>(std::size(positions));
    CurrentRoute = &PrimaryRoute;
    BoxRecorder answers{BoxAnswer::Yes};
    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(testsupport::ClickVisible(form->BarButton(QStringLiteral("btnCopyRt"))));
    ASSERT_GT(TransferCountdown, 0);
    for (int tick = 0; tick < 61 && link->uploadWatchdog == 0; ++tick) form->iTimers1Timer4();
    ASSERT_GT(link->uploadWatchdog, 0) << "the transfer is under way";

    answers.boxes.clear();
    for (int second = 0; second < 61 && link->uploadWatchdog > 0; ++second) form->iTimers1Timer3();
    ASSERT_EQ(link->uploadWatchdog, 0);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "Overføring til den andre stasjonen mislyktes: ikke svar i tide.");
    EXPECT_EQ(answers.boxes[0].icon, BoxIcon::Warning);
}

// Clients of the other station's address that trickle or hold: an FTP session sending a
// byte every 100 ms and a query of port 2006 left without its line end. The display tick
// keeps its pace meanwhile and an upload beside them lands.
TEST_F(StationLinkWiringTest, SlowAndHoldingClientsNeitherSlowTheDisplayNorStopAnUpload) {
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->FtpListening());

    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        TcpClientProbe slow;
        if (!slow.Connect(ftpPort)) return;
        const std::string commands = "NOOP\r\n";
        for (std::size_t i = 0; !stop; ++i) {
            if (!slow.Send(commands.substr(i % commands.size(), 1))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the slow peer's pace
        }
    });
    TcpClientProbe holder;
    ASSERT_TRUE(holder.Connect(queryPort));
    ASSERT_TRUE(holder.Send("$PZNQZ,1,1,0,0,640"));

    platform::GuiWatchdog::Instance().ResetReadings();
    const std::uint64_t ticksBefore = DisplayTickCount;
    QElapsedTimer clock;
    clock.start();
    ASSERT_NO_FATAL_FAILURE(UploadTransferArchive());
    EXPECT_TRUE(WaitFor([&] { return !records->transfers.empty(); })) << "the upload beside them was not restored";
    const std::uint64_t ticksAtUpload = DisplayTickCount;
    EXPECT_TRUE(WaitFor([&] { return clock.elapsed() >= 3000 && DisplayTickCount > ticksAtUpload; }))
        << "the display ticks on after the upload";
    // A display held by the holding client would stand still for the whole of the query's
    // time (2 s) before it is dropped; a busy machine's own gaps are far shorter. The rate
    // is recorded, not judged: on a busy machine it measures the machine.
    const double longestGap = platform::GuiWatchdog::Instance().LongestGapMs();
    EXPECT_LT(longestGap, 2000.0) << "the display stood still beside the slow clients";
    RecordProperty("ticks_per_second",
                   static_cast<int>(double(DisplayTickCount - ticksBefore) * 1000.0 / double(clock.elapsed())));
    RecordProperty("longest_gap_ms", static_cast<int>(longestGap));
    stop = true;
    trickle.join();
}

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return QObject::eventFilter(watched, event);
    }
};

double MeanGrey(const QImage& picture) {
    double sum = 0.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) sum += qGray(picture.pixel(x, y));
    return picture.isNull() ? 0.0 : sum / (double(picture.width()) * picture.height());
}

// The other station's remote chart view: a Z 1 query sets the server view's size, scale
// and colour scheme, and the connection it came on gets the server view's picture as a
// JPEG (kept as Screens/server.jpg too), then closes; the "IP" indicator shows while the
// request runs. A night view is drawn in the night colours while this station stays by day.
TEST_F(StationLinkWiringTest, AViewQueryIsAnsweredWithTheServerViewsPicture) {
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    ASSERT_NE(form->IpRqPanel, nullptr);
    ShowCounter indicator;
    form->IpRqPanel->installEventFilter(&indicator);
    struct Case {
        const char* name;
        int scheme;
    } const cases[] = {{"day", 0}, {"night", 2}};
    double grey[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        const int showsBefore = indicator.shows;
        const std::string answer =
            AskWhileRunning(queryPort, "$PZNQZ,1,1," + std::to_string(cases[i].scheme) + ",0,320,240,50000,0\r\n", 60);
        ASSERT_GE(answer.size(), 2u) << "no picture came";
        EXPECT_EQ(static_cast<unsigned char>(answer[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(answer[1]), 0xD8);
        const QImage picture =
            QImage::fromData(reinterpret_cast<const uchar*>(answer.data()), static_cast<int>(answer.size()), "JPG");
        EXPECT_EQ(picture.size(), QSize(320, 240));
        std::string kept;
        ASSERT_TRUE(platform::ReadWholeFile(folder.Path() / "Screens" / "server.jpg", kept));
        EXPECT_EQ(kept, answer);
        EXPECT_GT(indicator.shows, showsBefore) << "the indicator did not show";
        EXPECT_FALSE(form->IpRqPanel->isVisible()) << "the indicator stays after the picture went";
        grey[i] = MeanGrey(picture);
    }
    EXPECT_LT(grey[1], grey[0] - 20.0) << "the night view is as bright as the day view";
    EXPECT_EQ(+DayMode, 0) << "this station's own scheme changed";
}

TEST_F(StationLinkWiringTest, ViewQueriesSetTheServerViewsScaleRotationAndCentre) {
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    ChartCore* chart = form->Chart();
    ASSERT_NE(chart, nullptr);
    MapView* server = chart->RadarView(ChartViewId::Server);
    ASSERT_NE(server, nullptr);
    const auto view = [&](double& scale, std::int32_t& lon, std::int32_t& lat, double& rotation) {
        return server->GetView(&scale, &lon, &lat, &rotation, nullptr) == 0;
    };

    AskWhileRunning(queryPort, "$PZNQZ,1,1,0,0,640,480,50000,30\r\n", 0);
    double scale = 0.0, rotation = 0.0;
    std::int32_t lon = 0, lat = 0;
    ASSERT_TRUE(WaitFor([&] { return view(scale, lon, lat, rotation) && std::abs(scale - 50000.0) < 1.0; }))
        << "scale 1:" << scale;
    EXPECT_NEAR(rotation, 30.0, 0.01);

    // Z 3: the view centres on one of its pixels and takes the scale.
    IChartViewForDisplay* display = chart->DisplayView(ChartViewId::Server);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(WaitFor([&] { return display->IsInitialised(); }));
    // The other station's pixels are those of the picture it was sent: the one at the new
    // scale and rotation is waited for (an idle drawing thread may not have woken for it
    // yet) and taken here as the answer takes it, whichever comes first.
    ASSERT_TRUE(WaitFor([&] { return display->PictureIsCurrent(); }));
    ASSERT_FALSE(server->FrontPicture().isNull());
    geodesy::UnitPoint expected{};
    ASSERT_TRUE(display->PixelToPosition({100, 80}, expected));
    AskWhileRunning(queryPort, "$PZNQZ,3,100,80,1,25000\r\n", 0);
    ASSERT_TRUE(WaitFor([&] { return view(scale, lon, lat, rotation) && std::abs(scale - 25000.0) < 1.0; }))
        << "scale 1:" << scale;
    EXPECT_NEAR(lon, expected.lon, 2000);
    EXPECT_NEAR(lat, expected.lat, 2000);
}

// Z 8 with route replication on (the marker file in the program folder): a route
// waiting to be sent, in the program's own mariner store, becomes in step with the other
// station and the chart's overlay is redrawn; an ordinary route and an unknown id change
// nothing.
TEST_F(StationLinkWiringTest, AReplicatedRouteIsRecolouredInTheMarinerStore) {
    WriteOtherStation("127.0.0.1");
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ReplicationActive);
    MarinerObjectStore& store = ObjectStore();
    ASSERT_TRUE(store.IsOpen());
    const auto addRoute = [&](std::uint16_t colour) {
        MarinerObjectHeader h{};
        h.type = kObjectRoute;
        // Headers are keyed by their start: each route starts elsewhere.
        h.startLat = h.endLat = 23000000 + colour * 1000;
        h.startLon = h.endLon = -45000000;
        h.id = store.AllocateObjectId(kObjectRoute);
        h.colour = colour;
        EXPECT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
        return h.id;
    };
    const auto colourOf = [&](std::uint32_t id) {
        MarinerObjectHeader h{};
        return store.ReadHeader(id, h) ? int{h.colour} : -1;
    };
    const std::uint32_t replicated = addRoute(kRouteColourChanged);
    const std::uint32_t other = addRoute(kRouteColourOrdinary);

    // The display tick would take the redraw request inside the wait: it stands still
    // while the request is looked for (queries are answered without it).
    QTimer* displayTick = form->MessageTimer(1);
    displayTick->stop();
    OverlayRedrawPending = false;
    AskWhileRunning(queryPort, "$PZNQZ,8," + std::to_string(replicated) + "\r\n", 0);
    ASSERT_TRUE(WaitFor([&] { return colourOf(replicated) == kRouteColourInStep; }))
        << "colour " << colourOf(replicated);
    EXPECT_TRUE(OverlayRedrawPending);
    displayTick->start();

    AskWhileRunning(queryPort, "$PZNQZ,8," + std::to_string(other) + "\r\n", 0);
    AskWhileRunning(queryPort, "$PZNQZ,8,999999\r\n", 0);
    // A view query after them, taken in turn, shows that they were taken: the scale it
    // sets stays (the request indicator it shows may be gone again before it is looked at).
    MapView* server = form->Chart()->RadarView(ChartViewId::Server);
    ASSERT_NE(server, nullptr);
    AskWhileRunning(queryPort, "$PZNQZ,1,1,0,0,640,480,43210,0\r\n", 0);
    ASSERT_TRUE(WaitFor([&] {
        double scale = 0.0;
        return server->GetView(&scale, nullptr, nullptr, nullptr, nullptr) == 0 && std::abs(scale - 43210.0) < 1.0;
    })) << "the view query was not taken";
    EXPECT_EQ(colourOf(other), kRouteColourOrdinary);
    EXPECT_EQ(colourOf(replicated), kRouteColourInStep);
}

// With route replication on, the routes this station makes are numbered above its own
// base, the station number of Zavivu.ini times 10000, so that the other station's routes
// never take the same ids; without replication they are numbered from 1.
TEST_F(StationLinkWiringTest, RoutesMadeWhileReplicatingAreNumberedInTheStationsOwnRange) {
    std::ofstream(folder.Path() / "Zavivu.ini") << "[StationLink]\nother_station=127.0.0.1\nstation_number=61234\n";
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    ASSERT_TRUE(Start());
    MarinerObjectStore& store = ObjectStore();
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.AllocateObjectId(kObjectRoute), 612340001u);
}

// A station number that is not one is traced at start, naming the key and the value; the
// routes are then numbered from the station's own address, looked up when the first is.
TEST_F(StationLinkWiringTest, ARefusedStationNumberIsTracedAndTheAddressRuleNumbersTheRoutes) {
    std::ofstream(folder.Path() / "Zavivu.ini") << "[StationLink]\nother_station=127.0.0.1\nstation_number=abc\n";
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    std::vector<std::string> traces;
    platform::SetTraceSink([&](std::string_view line) {
        if (line.find("station_number") != std::string_view::npos) traces.emplace_back(line);
    });
    const bool started = Start();
    platform::SetTraceSink({});
    ASSERT_TRUE(started);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("station_number \"abc\""), std::string::npos) << traces[0];
    MarinerObjectStore& store = ObjectStore();
    ASSERT_TRUE(store.IsOpen());
    const std::uint32_t id = store.AllocateObjectId(kObjectRoute);
    EXPECT_GT(id, 50000u * 10000u);
    EXPECT_LE(id, (50000u + 65535u) * 10000u + 1u) << "numbered from the address rule";
}

TEST_F(StationLinkWiringTest, AnFtpPortTakenIsShownAtStartWithTheRemedy) {
    // Another program holds the FTP port.
    testsupport::HeldTcpPort holder(ftpPort);
    ASSERT_TRUE(holder.Held());
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    holder.Release();
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->FtpListening());
    EXPECT_TRUE(link->QueryListening());
    // Listed with the remedy in plain words; no box holds up the start.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    std::string listed;
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice) listed = a.text;
    EXPECT_NE(listed.find("cannot open port " + std::to_string(ftpPort) + ", another program holds it"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("set the same free ftp_port above 1023 in StationLink.ini on both stations"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find('<'), std::string::npos) << "no markup: " << listed;
    // Shown whole in the alarm list's text column, wrapped into the lines it needs.
    ASSERT_NE(AlarmList, nullptr);
    AlarmList->show();
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    const std::vector<std::string> cut = testsupport::TextFindings(AlarmList);
    EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
    AlarmList->hide();

    // Another language words the notice anew, the reason behind the port number too.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    const int norsk = form->cmbLanguage->findText(QStringLiteral("norsk"));
    ASSERT_GE(norsk, 0);
    form->cmbLanguage->setCurrentIndex(norsk);
    emit form->cmbLanguage->activated(norsk);
    for (const TAlarm& a : TheAlarmManager->List())
        if (a.code == alarmcode::kStartUpNotice) listed = a.text;
    EXPECT_NE(listed.find("kan ikke åpne port " + std::to_string(ftpPort) + ", et annet program holder den"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find("another program"), std::string::npos) << listed;
}

// The shipped FTP password is said while the link that uses it is on, as a caution the
// officer acknowledges once with a click on the banner; later starts do not list it
// again.
TEST_F(StationLinkWiringTest, TheShippedPasswordIsSaidUntilTheOfficerAcknowledgesIt) {
    WriteOtherStation("127.0.0.1");
    ASSERT_TRUE(Start());
    const TAlarm* notice = ShippedPasswordNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->acknowledged);
    EXPECT_FALSE(notice->audible) << "a notice, not an alarm";
    EXPECT_EQ(notice->text, "FTP: shipped password") << "one short row for the officer";
    // Another language words the notice anew; it still waits for the officer.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    const int norsk = form->cmbLanguage->findText(QStringLiteral("norsk"));
    ASSERT_GE(norsk, 0);
    form->cmbLanguage->setCurrentIndex(norsk);
    emit form->cmbLanguage->activated(norsk);
    form->iTimers1Timer1();
    ASSERT_NE(ShippedPasswordNotice(), nullptr);
    EXPECT_EQ(ShippedPasswordNotice()->text, "FTP: levert passord");
    // In the officer's alarm list it takes one row, no taller than a row of one line.
    if (!AlarmList->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(form->btnAlert));
    }
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    int rows = 0;
    for (int r = 1; r < AlarmList->RowCount(); ++r) {
        const TAlarm* a = AlarmList->AlarmOfRow(r);
        if (a == nullptr || a->sequence != ShippedPasswordNotice()->sequence) continue;
        ++rows;
        EXPECT_EQ(AlarmList->Grid->rowHeight(r - 1), AlarmList->Grid->verticalHeader()->defaultSectionSize());
    }
    EXPECT_EQ(rows, 1);
    AlarmList->hide();
    EXPECT_EQ(platform::IniFile(folder.Path() / "StationLink.ini")
                  .ReadInteger("StationLink", "shipped_password_acknowledged", 0),
              0);
    // The officer clicks the banner until the start's cautions are acknowledged.
    for (int clicks = 0; clicks < 5 && ShippedPasswordNotice() != nullptr; ++clicks) {
        form->iTimers1Timer1();
        ASSERT_TRUE(testsupport::ClickVisible(form->Notice));
    }
    EXPECT_EQ(ShippedPasswordNotice(), nullptr) << "acknowledged, it leaves the list";
    form->iTimers1Timer1();
    form.reset();
    ResetAppGlobals();

    ASSERT_TRUE(Start());
    ASSERT_NE(form->StationLinkObject(), nullptr);
    EXPECT_TRUE(form->StationLinkObject()->FtpListening());
    EXPECT_EQ(ShippedPasswordNotice(), nullptr) << "acknowledged at an earlier start";
}

TEST_F(StationLinkWiringTest, NoOtherStationNoServers) {
    WriteOtherStation("");
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->FtpListening());
    EXPECT_FALSE(link->QueryListening());
    EXPECT_FALSE(form->StartStationTransfer());
    // Nothing uses the shipped password, so nothing is said of it.
    EXPECT_EQ(ShippedPasswordNotice(), nullptr);
}

}  // namespace

namespace {

// Set in the copy of the test binary that runs inside a user and mount namespace of its
// own, where it may mount a small file system without being root.
constexpr char kSmallDiskRun[] = "ZAVIVU_TEST_SMALL_DISK_RUN";

// Runs the current test again in a copy of this binary inside its own user and mount
// namespace; false (with `output`) when such a namespace cannot be had here.
bool RunInOwnMountNamespace(std::string& output, int& exitCode) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSmallDiskRun, "1");
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare", {"--user", "--map-root-user", "--mount", QCoreApplication::applicationFilePath(),
                            QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    if (!inner.waitForStarted()) {
        output = "unshare cannot be started";
        return false;
    }
    inner.waitForFinished(300000);
    output = inner.readAll().toStdString();
    exitCode = inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : -1;
    return output.rfind("unshare:", 0) != 0;
}

}  // namespace

// Temp on a small disk: a received archive the disk has no room for (beyond the reserve a
// restore leaves) is kept in the queue, not refused as too large; the alarm list says the
// disk is full; once room is made it is restored by the running window without a restart.
// The disk is a 64 MB tmpfs mounted on Temp in a mount namespace of the test's own, so the
// program measures a real file system.
TEST_F(StationLinkWiringTest, AnArchiveWaitsForRoomOnTheDiskAndIsRestoredWhenThereIsRoom) {
    if (std::getenv(kSmallDiskRun) == nullptr) {
        std::string output;
        int exitCode = -1;
        if (!RunInOwnMountNamespace(output, exitCode))
            GTEST_SKIP() << "no user and mount namespace here for a small disk: " << output;
        EXPECT_EQ(exitCode, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    SetVoyageRecords(nullptr);  // the start-up installs the program's voyage records
    WriteOtherStation("127.0.0.1");
    const fs::path temp = folder.Path() / "Temp";
    fs::create_directories(temp);
    ASSERT_EQ(mount("tmpfs", temp.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{temp};
    // Filled to less free room than the restore keeps in reserve (a tenth of this disk).
    const fs::path filler = temp / "filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 60; ++i) out << block;
        ASSERT_TRUE(out.good());
    }
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);

    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 5, 100));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    const auto listed = [](const char* words) {
        std::vector<TAlarm> alarms;
        TheAlarmManager->CopyAlarms(&alarms);
        for (const TAlarm& a : alarms)
            if (a.text.find(words) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return listed("Disk full"); })) << "the alarm list says the disk is full";
    EXPECT_FALSE(listed("too large")) << "an archive within the limits is not called too large";
    EXPECT_TRUE(fs::exists(folder.Path() / "Data" / "TransferArchives" / "TransferData-000001.zip"))
        << "the archive waits in the queue";
    EXPECT_EQ(WholeTracks(ObjectStore(), 100), 0);
    EXPECT_EQ(link->ArchivesHandled(), 0u);

    // A second archive meanwhile waits behind the first.
    const fs::path second = folder.Path() / "second" / "TransferData.zip";
    fs::create_directories(second.parent_path());
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(second, 3, 100, 5));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(second));
    ASSERT_TRUE(
        WaitFor([&] { return fs::exists(folder.Path() / "Data" / "TransferArchives" / "TransferData-000002.zip"); }));

    fs::remove(filler);
    ASSERT_TRUE(WaitFor([&] { return WholeTracks(ObjectStore(), 100) == 8; }, 60000))
        << "tracks: " << WholeTracks(ObjectStore(), 100);
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));
    EXPECT_FALSE(link->ArchivesWaitForRoom());
}

namespace {

// Runs the test body in a mount namespace of its own (see RunInOwnMountNamespace); true
// in that copy, false in the outer run, which has then judged the copy's result.
#define RUN_ON_SMALL_DISKS()                                                                     \
    do {                                                                                         \
        if (std::getenv(kSmallDiskRun) == nullptr) {                                             \
            std::string output;                                                                  \
            int exitCode = -1;                                                                   \
            if (!RunInOwnMountNamespace(output, exitCode))                                       \
                GTEST_SKIP() << "no user and mount namespace here for a small disk: " << output; \
            EXPECT_EQ(exitCode, 0) << output;                                                    \
            EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;          \
            return;                                                                              \
        }                                                                                        \
    } while (false)

// A tmpfs of `megabytes` at `at` (made when missing), taken away at the end of the test.
struct SmallDisk {
    SmallDisk(const fs::path& where, int megabytes) : at(where) {
        fs::create_directories(at);
        const std::string size = "size=" + std::to_string(megabytes) + "m";
        mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, size.c_str()) == 0;
        if (!mounted) error = std::strerror(errno);
    }
    ~SmallDisk() {
        for (auto it = binds.rbegin(); it != binds.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        if (mounted) umount2(at.c_str(), MNT_DETACH);
    }
    // `folder` of the disk seen at `target` too: both are the one file system.
    bool Bind(const fs::path& folder, const fs::path& target) {
        fs::create_directories(at / folder);
        fs::create_directories(target);
        if (mount((at / folder).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error = std::strerror(errno);
            return false;
        }
        binds.push_back(target);
        return true;
    }
    // The program folder's temporary, store and data folders on this disk, the rest of
    // the folder where it was.
    bool HoldStoreFolders(const fs::path& programFolder) {
        if (!mounted) return false;
        for (const char* name : {"Temp", "Data", "Data_A"})
            if (!Bind(name, programFolder / name)) return false;
        return true;
    }
    fs::path at;
    bool mounted = false;
    std::string error;
    std::vector<fs::path> binds;
};

// Writes `file` until its disk keeps only `leave` bytes free (0: until the disk refuses
// another byte).
bool FillDisk(const fs::path& file, std::uint64_t leave) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::string block(1 << 16, 'x');
    for (;;) {
        const std::uint64_t available = fs::space(file.parent_path()).available;
        if (available <= leave) return true;
        const std::uint64_t n = std::min<std::uint64_t>(block.size(), available - leave);
        out.write(block.data(), static_cast<std::streamsize>(n));
        out.flush();
        if (!out) return leave == 0;  // the last block is taken
    }
}

bool Listed(const std::string& words) {
    std::vector<TAlarm> alarms;
    TheAlarmManager->CopyAlarms(&alarms);
    for (const TAlarm& a : alarms)
        if (a.text.find(words) != std::string::npos) return true;
    return false;
}

int LinesWith(TraceCapture& trace, const std::string& a, const std::string& b) {
    int n = 0;
    for (const std::string& line : trace.Lines())
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++n;
    return n;
}

}  // namespace

// The store, the queue and Temp on one 96 MB disk with 45 MB free: an archive of 11 MB of
// data fits the unpack but not what the store makes of it beside it. It waits in the
// queue, said in the alarm list, and nothing is written to the store meanwhile; once room
// is made every track comes in whole.
TEST_F(StationLinkWiringTest, AnArchiveTheStoreHasNoRoomForWaitsAndComesInWhole) {
    RUN_ON_SMALL_DISKS();
    TraceCapture trace;
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    SmallDisk disk(folder.Path() / "disk", 96);
    ASSERT_TRUE(disk.HoldStoreFolders(folder.Path())) << disk.error;
    const fs::path filler = folder.Path() / "Temp" / "filler";
    ASSERT_TRUE(FillDisk(filler, 45ull << 20));
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);

    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 10, 30000));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return Listed("Disk full"); })) << "the alarm list says the disk is full";
    EXPECT_TRUE(fs::exists(folder.Path() / "Data" / "TransferArchives" / "TransferData-000001.zip"))
        << "the archive waits in the queue";
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 0);
    EXPECT_EQ(LinesWith(trace, "<KeyedFile>", "full"), 0) << "the store was not tried";

    fs::remove(filler);
    // Waited for by the restore's end: reading every track at each turn would hold back
    // the restore it waits for.
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() == 1; }, 90000));
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 10);
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));
    form.reset();
}

// The disk fills while an archive is restored (another program takes the room): the
// restore is undone whole, the store as it was before it, the archive waits in the queue
// and the trace says the store's disk is full once; once room is made the archive comes
// in whole, nothing of it twice.
TEST_F(StationLinkWiringTest, ARestoreThatFillsTheDiskIsUndoneAndRedoneWhenThereIsRoom) {
    RUN_ON_SMALL_DISKS();
    TraceCapture trace;
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    SmallDisk disk(folder.Path() / "disk", 96);
    ASSERT_TRUE(disk.HoldStoreFolders(folder.Path())) << disk.error;
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    // A track the navigator has (an earlier archive of the other station): the undone
    // restore leaves it. Only a file of the transfer archive's name is taken as one.
    const fs::path own = folder.Path() / "own" / kTransferArchiveName;
    fs::create_directories(own.parent_path());
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(own, 1, 30000, 20));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(own));
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() == 1; }));
    ASSERT_EQ(WholeTracks(ObjectStore(), 30000), 1);

    // As soon as the restore is under way, the rest of the disk is taken.
    const fs::path filler = folder.Path() / "Temp" / "filler";
    bool filled = false;
    QTimer fill;
    fill.setInterval(1);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        if (filled || !BackupRestoreRunning()) return;
        filled = FillDisk(filler, 0);
    });
    fill.start();
    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 10, 30000));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return Listed("Disk full"); }, 90000)) << "the alarm list says the disk is full";
    fill.stop();
    ASSERT_TRUE(filled);
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 1) << "the store as before the restore";
    EXPECT_TRUE(fs::exists(folder.Path() / "Data" / "TransferArchives" / "TransferData-000002.zip"))
        << "the archive waits in the queue";
    EXPECT_EQ(link->ArchivesHandled(), 1u);
    EXPECT_EQ(LinesWith(trace, "<KeyedFile>", "full"), 1) << "said once, not once per write";
    EXPECT_FALSE(Listed("not stored"));

    fs::remove(filler);
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() == 2; }, 90000));
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 11);
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));
    EXPECT_FALSE(Listed("not stored"));
    form.reset();
}

namespace {

// The objects of `type` in the store of data folder A as another reader of the file sees
// them (a connection of its own): what is on disk, not what a transaction holds.
int StoredObjectsSeenByAnotherReader(std::uint16_t type) {
    const ctree::FileSetDefinition ids = MarinerIdFileSet(DataFolderPath(1));
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2((ids.path + ".db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT data FROM data" + std::to_string(ids.dataFile);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            n = 0;
            while (sqlite3_step(s) == SQLITE_ROW) {
                MarinerObjectHeader h{};
                std::memcpy(&h, sqlite3_column_blob(s, 0),
                            std::min<std::size_t>(sizeof h, static_cast<std::size_t>(sqlite3_column_bytes(s, 0))));
                if (h.type == type) ++n;
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

}  // namespace

// The officer presses F8 while a large archive of the other station is restored: the
// event mark is on disk when the key returns (another reader of the store sees it); the
// disk then fills and the restore is undone whole, and the mark stays, also once the
// archive has come in after room is made, and at the next start of the workstation.
TEST_F(StationLinkWiringTest, AnEventMarkPressedDuringARestoreIsOnDiskAtOnceAndOutlivesItsUndo) {
    RUN_ON_SMALL_DISKS();
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    SmallDisk disk(folder.Path() / "disk", 96);
    ASSERT_TRUE(disk.HoldStoreFolders(folder.Path())) << disk.error;
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    // A fix as the sensors leave it: the display tick takes it as the ship's position.
    ASSERT_TRUE(TakeFix(*form, 38.9, -76.4));
    ASSERT_TRUE(OwnPositionKnown);
    ASSERT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 0);

    // Once the restore has stored some of its tracks, F8; once it has stored more after
    // the key (the mark lies among what the restore wrote), the rest of the disk is taken.
    const fs::path filler = folder.Path() / "Temp" / "filler";
    int seenAfterKey = -1;
    int tracksAtKey = -1;
    std::uint32_t markId = 0;
    bool filled = false;
    QTimer officer;
    officer.setInterval(5);
    QObject::connect(&officer, &QTimer::timeout, [&] {
        if (filled || !BackupRestoreRunning()) return;
        const int tracks = StoredObjectsSeenByAnotherReader(kObjectTrack);
        if (tracksAtKey < 0) {
            if (tracks < 2) return;
            testsupport::PressKey(form.get(), Qt::Key_F8);
            tracksAtKey = tracks;
            seenAfterKey = StoredObjectsSeenByAnotherReader(kObjectSymbol);
            StoreObjectReader reader(ObjectStore());
            for (const MarinerObjectHeader& h : reader.HeadersOfType(kObjectSymbol)) markId = h.id;
        } else if (tracks > tracksAtKey) {
            filled = FillDisk(filler, 0);
        }
    });
    officer.start();
    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 10, 30000));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return Listed("Disk full"); }, 90000)) << "the alarm list says the disk is full";
    officer.stop();
    ASSERT_TRUE(filled);
    EXPECT_EQ(seenAfterKey, 1) << "the mark is on disk when the key returns";
    ASSERT_NE(markId, 0u);
    ASSERT_TRUE(WaitFor([&] { return !BackupRestoreRunning(); }));
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 0) << "the restore is undone whole";
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectTrack), 0);
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 1) << "the mark stays";

    fs::remove(filler);
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() == 1; }, 90000));
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 10);
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 1);
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));
    form.reset();
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 1) << "after the window has closed";

    // The next start finds the mark and the archive in its store, nothing undone or redone.
    ASSERT_TRUE(Start());
    StoreObjectReader reader(ObjectStore());
    const std::vector<MarinerObjectHeader> marks = reader.HeadersOfType(kObjectSymbol);
    ASSERT_EQ(marks.size(), 1u) << "the mark after the next start";
    EXPECT_EQ(marks[0].id, markId);
    EXPECT_EQ(WholeTracks(ObjectStore(), 30000), 10);
    ASSERT_NE(form->StationLinkObject(), nullptr);
    EXPECT_EQ(form->StationLinkObject()->ArchivesHandled(), 0u) << "the archive is not restored again";
    form.reset();
}

// The store's disk fills while the workstation runs: the event mark F8 cannot be saved,
// and the alarm list says once what is not saved and where room is needed (a second
// refused mark adds nothing); once room is made the housekeeping says that the marks are
// saved again, and the next mark is.
TEST_F(StationLinkWiringTest, ASaveRefusedOnADiskThatFilledIsSaidOnceAndTheRoomBackToo) {
    RUN_ON_SMALL_DISKS();
    SmallDisk disk(folder.Path() / "disk", 32);
    ASSERT_TRUE(disk.HoldStoreFolders(folder.Path())) << disk.error;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(TakeFix(*form, 38.9, -76.4));
    testsupport::PressKey(form.get(), Qt::Key_F8);
    ASSERT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 1);

    const fs::path filler = folder.Path() / "Temp" / "filler";
    ASSERT_TRUE(FillDisk(filler, 0));
    const auto entries = [](const std::string& words) {
        int n = 0;
        std::vector<TAlarm> alarms;
        TheAlarmManager->CopyAlarms(&alarms);
        for (const TAlarm& a : alarms)
            if (a.text.find(words) != std::string::npos) ++n;
        return n;
    };
    const std::string refused =
        "Disk full: tracks, routes and marks could not be saved in " + DataFolderPath(1).string();
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(TakeFix(*form, 38.91 + 0.01 * press, -76.4));
        testsupport::PressKey(form.get(), Qt::Key_F8);
    }
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 1);
    EXPECT_EQ(entries(refused), 1) << "said once";
    EXPECT_EQ(entries("The disk has room again"), 0);

    form->iTimers1Timer4();
    EXPECT_EQ(entries("The disk has room again"), 0) << "no room yet";
    fs::remove(filler);
    form->iTimers1Timer4();
    EXPECT_EQ(entries("The disk has room again: tracks, routes and marks are saved in " + DataFolderPath(1).string()),
              1);
    testsupport::PressKey(form.get(), Qt::Key_F8);
    EXPECT_EQ(StoredObjectsSeenByAnotherReader(kObjectSymbol), 2);
    form.reset();
}

// The program folder on one 100 MB disk: an archive of 24 MB of data fits beside what the
// store makes of it, and comes in whole rather than being refused as larger than the disk.
TEST_F(StationLinkWiringTest, AnArchiveOfAQuarterOfTheDiskComesInWhole) {
    RUN_ON_SMALL_DISKS();
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    SmallDisk disk(folder.Path() / "disk", 100);
    ASSERT_TRUE(disk.HoldStoreFolders(folder.Path())) << disk.error;
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 10, 63000));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return link->ArchivesHandled() == 1; }, 120000));
    EXPECT_EQ(WholeTracks(ObjectStore(), 63000), 10);
    EXPECT_FALSE(Listed("refused"));
    EXPECT_FALSE(Listed("Disk full"));
    form.reset();
}

// Temp on a 20 MB disk: an archive of 24 MB of data can never be unpacked there. It is
// refused with its reason in the alarm list, not kept waiting, and the archive sent after
// it comes in.
TEST_F(StationLinkWiringTest, AnArchiveLargerThanTheDiskIsRefusedAndTheNextComesIn) {
    RUN_ON_SMALL_DISKS();
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    SmallDisk disk(folder.Path() / "Temp", 20);
    ASSERT_TRUE(disk.mounted) << disk.error;
    ASSERT_TRUE(Start());
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);

    const fs::path large = folder.Path() / "large" / "TransferData.zip";
    fs::create_directories(large.parent_path());
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(large, 10, 63000));
    // Refused before its 226: the other station keeps it.
    std::string error;
    EXPECT_EQ(PutByFtpAnswer(large, error), 70) << "curl's exit code for a 552: " << error;
    const fs::path queue = folder.Path() / "Data" / "TransferArchives";
    EXPECT_TRUE(!fs::exists(queue) || fs::is_empty(queue)) << "nothing of it is kept here";
    const fs::path next = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(next, 2, 100, 10));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(next));

    ASSERT_TRUE(WaitFor([&] { return WholeTracks(ObjectStore(), 100) == 2; }, 90000))
        << "tracks: " << WholeTracks(ObjectStore(), 100);
    EXPECT_TRUE(Listed("refused: it needs")) << "the alarm list says why";
    EXPECT_FALSE(Listed("waits for room"));
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(folder.Path() / "Data" / "TransferArchives"); }));
    EXPECT_FALSE(link->ArchivesWaitForRoom());
    form.reset();
}

// The program folder's disk full to the last block: the workstation starts to the chart
// without a box, and the alarm list says that tracks, routes and marks are not saved and
// where; once room is made the store opens and what the navigator then makes is kept.
TEST_F(StationLinkWiringTest, AStartOnAFullDiskShowsTheChartAndSaysWhatIsNotSaved) {
    RUN_ON_SMALL_DISKS();
    WriteOtherStation("127.0.0.1");
    // The installed folder, moved onto a small disk of its own.
    SmallDisk disk(folder.Path().parent_path() / (folder.Path().filename().string() + "-disk"), 64);
    ASSERT_TRUE(disk.mounted) << disk.error;
    ASSERT_TRUE(platform::SeedProgramFolder());
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.chartset[0] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    fs::copy(folder.Path(), disk.at, fs::copy_options::recursive);
    ASSERT_EQ(mount(disk.at.c_str(), folder.Path().c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    disk.binds.push_back(folder.Path());
    const fs::path filler = folder.Path() / "filler";
    ASSERT_TRUE(FillDisk(filler, 0));

    TForm1& f = OpenMainWindow(form);
    f.iTimers1Timer3();
    ASSERT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
    f.iTimers1Timer3();
    f.iTimers1Timer3();
    EXPECT_FALSE(FatalErrorShown);
    EXPECT_TRUE(StartupComplete);
    EXPECT_TRUE(ChartReady.load());
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? std::string() : boxes.boxes.front().text);
    ASSERT_NE(TheAlarmManager, nullptr);
    EXPECT_TRUE(Listed("Disk full: the store of tracks, routes and marks in " + DataFolderPath(1).string()));
    EXPECT_FALSE(ObjectStore().IsOpen());

    fs::remove(filler);
    f.iTimers1Timer4();
    EXPECT_TRUE(ObjectStore().IsOpen());
    EXPECT_TRUE(Listed("The disk has room again"));
    form.reset();
}

// A new installation (the settings file only, NAVTEX on; never started) on a disk full to
// the last block: the first start cannot copy the shipped files into the program folder.
// It comes up to the chart without a box, reads the NAVTEX station list where it is
// installed, and the alarm list says what was left out and that the disk is full.
TEST_F(StationLinkWiringTest, AFirstStartOnAFullDiskReadsWhatItCannotCopyAndStandsNoBox) {
    RUN_ON_SMALL_DISKS();
    std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[Setup]\nshow_navtex=1\n";
    ASSERT_FALSE(fs::exists(folder.Path() / "dta4.res"));
    SmallDisk disk(folder.Path().parent_path() / (folder.Path().filename().string() + "-disk"), 16);
    ASSERT_TRUE(disk.mounted) << disk.error;
    fs::copy(folder.Path(), disk.at, fs::copy_options::recursive);
    ASSERT_EQ(mount(disk.at.c_str(), folder.Path().c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    disk.binds.push_back(folder.Path());
    ASSERT_TRUE(FillDisk(folder.Path() / "filler", 0));

    TForm1& f = OpenMainWindow(form);
    f.iTimers1Timer3();
    ASSERT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
    f.iTimers1Timer3();
    f.iTimers1Timer3();
    EXPECT_FALSE(FatalErrorShown);
    EXPECT_TRUE(StartupComplete);
    EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? std::string() : boxes.boxes.front().text);
    EXPECT_FALSE(fs::exists(folder.Path() / "NavtexStations.txt")) << "no room to copy it";
    EXPECT_EQ(SettingsRecord.show_navtex, 1);
    bool portsmouth = false;
    for (const NavtexStation& s : NavtexStations)
        if (std::strncmp(s.name, "Portsmouth", 10) == 0) portsmouth = true;
    EXPECT_TRUE(portsmouth) << "the shipped station list is read";
    EXPECT_TRUE(Listed("Disk full: ")) << "the alarm list says the disk is full";
    EXPECT_TRUE(Listed("could not be copied into " + folder.Path().string()));
    form.reset();
}

// A name in the queue this station did not make, with the largest number of 18 digits,
// present at start: it is restored like the others, and the next upload is restored too,
// however large the number found.
TEST_F(StationLinkWiringTest, AForeignNumberInTheQueueLeavesTheNextUploadRestored) {
    SetVoyageRecords(nullptr);
    WriteOtherStation("127.0.0.1");
    const fs::path queue = folder.Path() / "Data" / "TransferArchives";
    fs::create_directories(queue);
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(queue / "TransferData-999999999999999999.zip", 2, 50));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return WholeTracks(ObjectStore(), 50) == 2 && fs::is_empty(queue); }))
        << "tracks: " << WholeTracks(ObjectStore(), 50);

    const fs::path archive = folder.Path() / "TransferData.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 3, 50, 2));
    ASSERT_NO_FATAL_FAILURE(PutByFtp(archive));
    ASSERT_TRUE(WaitFor([&] { return WholeTracks(ObjectStore(), 50) == 5; }))
        << "tracks: " << WholeTracks(ObjectStore(), 50);
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(queue); }));
}

// Two stations on loopback, route replication on: this one (the running window) and the
// other (the built workstation in a program folder of its own, its FTP server on the port
// this one sends to; this station's own server finds that port taken and only sends). A
// speed typed into the route table reaches the other station's stored route when the
// route-export count-down runs out, without OK; the transfer count-down that OK starts
// while that upload runs waits for it and sends after it.
TEST_F(StationLinkWiringTest, AnEditedSpeedReachesTheOtherStationsStoredRoute) {
    SetVoyageRecords(nullptr);
    testsupport::FreshTempFolder other("zavivu-other");
    ASSERT_NO_FATAL_FAILURE(InstallOtherStation(other.Path()));
    testsupport::WorkstationProcess otherStation{DUVIVE3_PATH, other.Path(), 120000};
    ASSERT_TRUE(otherStation.StartAndWaitFor(QStringLiteral("Listening for 127.0.0.1")))
        << otherStation.errors.toStdString();

    WriteOtherStation("127.0.0.1");
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ReplicationActive);
    // The officer works in the route table once the window is on screen: shown with its
    // first picture, the main window takes the keyboard from any window open before it,
    // and an open cell editor would close.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    // Its ticks are given below, one by one.
    form->MessageTimer(4)->stop();

    // A route of this station, stored and shown in the route table for editing.
    ASSERT_NO_FATAL_FAILURE(ShowStoredRouteForEditing("Replicated", 100));
    TWpDlg* table = WpDlg;
    const std::uint32_t routeId = PrimaryRoute.id;

    // 13.5 kn typed into the second waypoint's speed where it is seen, ended with Enter:
    // the first key opens the cell's editor, which takes the rest.
    QTableWidget* grid = table->Grid;
    const QRect cell = grid->visualRect(grid->model()->index(1, kColSpeed));
    ASSERT_TRUE(testsupport::ClickVisibleAt(grid->viewport(), cell.center()));
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the clicked table has the keyboard";
    for (const QChar c : QStringLiteral("13.5")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->objectName(), QStringLiteral("GridEditor")) << "the typing opened the speed's editor";
    QTest::keyClick(editor, Qt::Key_Return);
    // The entry is stored once the table has let its editor go.
    ASSERT_TRUE(WaitFor([&] { return PrimaryRoute.wp[1].speed != 100; })) << "the typed speed is not taken";
    ASSERT_EQ(+PrimaryRoute.wp[1].speed, 135);

    // The 10 s housekeeping counts the route export down: its sixth tick sends.
    const fs::path otherQueue = other.Path() / "Data" / "TransferArchives";
    for (int tick = 1; tick <= 6; ++tick) {
        EXPECT_EQ(link->uploadWatchdog, 0) << "tick " << tick << ": nothing sent before the count-down ends";
        form->iTimers1Timer4();
    }
    ASSERT_GT(link->uploadWatchdog, 0) << "the route's transfer archive is under way";
    EXPECT_TRUE(fs::exists(folder.Path() / "Temp" / "TransferData.zip"));

    // OK now: the transfer count-down it starts runs out while the upload runs, and waits.
    form->RtOkExecute(nullptr);
    ASSERT_GT(TransferCountdown, 0);
    ASSERT_GT(link->uploadWatchdog, 0);
    form->iTimers1Timer4();
    EXPECT_GT(TransferCountdown, 0) << "the count-down waits while the upload runs";
    ASSERT_TRUE(WaitFor([&] { return link->uploadWatchdog == 0; }, 60000)) << "no 226 from the other station";
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(otherQueue); }, 60000)) << "the other station restored it";
    // After the upload it sends the routes still waiting for the other station.
    form->iTimers1Timer4();
    EXPECT_EQ(TransferCountdown, 0);
    ASSERT_GT(link->uploadWatchdog, 0) << "the waiting transfer is sent after the upload";
    ASSERT_TRUE(WaitFor([&] { return link->uploadWatchdog == 0; }, 60000)) << "no 226 for the second transfer";
    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(otherQueue); }, 60000));

    otherStation.process.terminate();
    ASSERT_TRUE(otherStation.process.waitForFinished(120000));
    otherStation.ReadErrors(0);
    MarinerObjectStore otherStore;
    ASSERT_TRUE(otherStore.OpenStore(MarinerStoreFolders(other.Path() / "Data_A", {})))
        << otherStation.errors.toStdString();
    MarinerObjectHeader received{};
    ASSERT_TRUE(otherStore.ReadHeader(routeId, received)) << "the route is in the other station's store";
    EXPECT_STREQ(received.name, "Replicated");
    MarinerObjectPoint second{};
    ASSERT_TRUE(otherStore.ReadPoint(routeId, 2, second));
    EXPECT_EQ(+second.values[kRouteSpeed], 135) << "the speed typed reached the other station";
    EXPECT_FALSE(fs::exists(other.Path() / "Data" / "ReceivedPrimaryRoute.lst"))
        << "the route list, which the other station never reads, is not sent";
}

// Two stations on loopback, route replication on, as in the test above; the other station's program
// is stopped (its sockets take connections and say nothing) while this one sends an
// edited route, twice. Each upload ends when its minute of waiting runs out; the alarm
// list says once that the other station did not take the route changes. Once the other
// station runs again, the next count-down sends the route as it stands then: the newest
// speed arrives, and nothing is sent after it.
TEST_F(StationLinkWiringTest, ARouteChangeNotTakenIsSentAgainUntilTheOtherStationTakesIt) {
    SetVoyageRecords(nullptr);
    testsupport::FreshTempFolder other("zavivu-other");
    ASSERT_NO_FATAL_FAILURE(InstallOtherStation(other.Path()));
    testsupport::WorkstationProcess otherStation{DUVIVE3_PATH, other.Path(), 120000};
    ASSERT_TRUE(otherStation.StartAndWaitFor(QStringLiteral("Listening for 127.0.0.1")))
        << otherStation.errors.toStdString();
    const pid_t otherPid = static_cast<pid_t>(otherStation.process.processId());
    ASSERT_GT(otherPid, 0);
    // Whatever ends the test, the other station is not left stopped.
    struct Resume {
        pid_t pid;
        ~Resume() {
            if (pid > 0) ::kill(pid, SIGCONT);
        }
    } resume{otherPid};

    WriteOtherStation("127.0.0.1");
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ReplicationActive);
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    StationLink* link = form->StationLinkObject();
    ASSERT_NE(link, nullptr);
    // The 1 s and 10 s ticks are given below, one by one.
    form->MessageTimer(3)->stop();
    form->MessageTimer(4)->stop();

    ASSERT_NO_FATAL_FAILURE(ShowStoredRouteForEditing("Retried", 75));
    TWpDlg* table = WpDlg;
    const std::uint32_t routeId = PrimaryRoute.id;

    // The officer types a speed into the second waypoint's cell, ended with Enter.
    const auto typeSpeed = [&](const QString& text, int tenths) {
        QTableWidget* grid = table->Grid;
        const QRect cell = grid->visualRect(grid->model()->index(1, kColSpeed));
        ASSERT_TRUE(testsupport::ClickVisibleAt(grid->viewport(), cell.center()));
        // A click on the cell already current may open its editor at once: its text is
        // then chosen whole, as the officer does, and typed over.
        QWidget* typedInto = QApplication::focusWidget();
        ASSERT_NE(typedInto, nullptr);
        if (typedInto->objectName() == QStringLiteral("GridEditor"))
            QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
        else
            ASSERT_EQ(typedInto, grid);
        for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->objectName(), QStringLiteral("GridEditor"));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return PrimaryRoute.wp[1].speed == tenths; })) << "the typed speed is not taken";
    };
    const auto notices = [] {
        int n = 0;
        for (const TAlarm& a : TheAlarmManager->List())
            if (a.text == "The other station did not take the route changes: they are sent again until it does") ++n;
        return n;
    };
    // The route export's count-down sends the route; the other station's program is stopped
    // and the upload gets no answer: at the end of its minute it is given up.
    const auto sendUnanswered = [&] {
        for (int tick = 0; tick < 7 && link->uploadWatchdog == 0; ++tick) form->iTimers1Timer4();
        ASSERT_GT(link->uploadWatchdog, 0) << "the route's transfer is under way";
        for (int second = 0; second < 61 && link->uploadWatchdog > 0; ++second) {
            form->iTimers1Timer3();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(link->uploadWatchdog, 0);
        ASSERT_TRUE(WaitFor([&] { return !link->UploadWorkerRunning(); })) << "the stalled upload never ended";
        QCoreApplication::processEvents();
    };

    ASSERT_EQ(::kill(otherPid, SIGSTOP), 0);
    typeSpeed(QStringLiteral("8.5"), 85);
    sendUnanswered();
    EXPECT_EQ(notices(), 1) << "the alarm list says that the other station did not take it";
    EXPECT_GT(TransferRetryCountdown, 0) << "it is sent again at the next count-down";
    // Changed again while the other station is still stopped: sent, not taken, not said twice.
    typeSpeed(QStringLiteral("9.5"), 95);
    sendUnanswered();
    EXPECT_EQ(notices(), 1) << "said once";

    // The other station runs again: the count-down sends the route as it stands now.
    ASSERT_EQ(::kill(otherPid, SIGCONT), 0);
    const fs::path otherQueue = other.Path() / "Data" / "TransferArchives";
    for (int tick = 0; tick < 7 && link->uploadWatchdog == 0; ++tick) form->iTimers1Timer4();
    ASSERT_GT(link->uploadWatchdog, 0) << "the routes not taken are sent again";
    ASSERT_TRUE(WaitFor([&] { return link->uploadWatchdog == 0; }, 60000)) << "no 226 from the other station";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(otherQueue) && fs::is_empty(otherQueue); }, 60000));
    ASSERT_TRUE(WaitFor([&] { return !link->UploadWorkerRunning(); }));
    // Taken: nothing more is sent for it.
    for (int tick = 0; tick < 12; ++tick) {
        form->iTimers1Timer4();
        QCoreApplication::processEvents();
        EXPECT_EQ(link->uploadWatchdog, 0) << "tick " << tick << ": sent again after it was taken";
    }
    EXPECT_EQ(TransferRetryCountdown, 0);

    otherStation.process.terminate();
    ASSERT_TRUE(otherStation.process.waitForFinished(120000));
    resume.pid = 0;  // it has ended
    otherStation.ReadErrors(0);
    MarinerObjectStore otherStore;
    ASSERT_TRUE(otherStore.OpenStore(MarinerStoreFolders(other.Path() / "Data_A", {})))
        << otherStation.errors.toStdString();
    MarinerObjectHeader received{};
    ASSERT_TRUE(otherStore.ReadHeader(routeId, received)) << "the route is in the other station's store";
    EXPECT_STREQ(received.name, "Retried");
    MarinerObjectPoint second{};
    ASSERT_TRUE(otherStore.ReadPoint(routeId, 2, second));
    EXPECT_EQ(+second.values[kRouteSpeed], 95) << "the newest speed reached the other station";
}
