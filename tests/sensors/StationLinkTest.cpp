// The station link against real peers: curl uploads to our FTP server, pyftpdlib takes
// our upload, and raw sockets ask port 2006. Everything on loopback addresses.
#include "sensors/StationLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/net/FtpServer.h"
#include "platform/win/IniFile.h"
#include "platform/win/Trace.h"
#include "sensors/ScreenJpeg.h"
#include "sensors/TransferArchiveCheck.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/support/EventWait.h"
#include "tests/support/HeldTcpPort.h"
#include "tests/support/LoopbackConnection.h"
#include "tests/support/StallingSessions.h"

extern char** environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 30s;

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "sensors_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);  // lives to the end
}

// A fresh folder under the temp folder, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "stationlink-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Writes a zip holding the named entries (each a few bytes).
void WriteZip(const fs::path& file, const std::vector<std::string>& names) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const std::string& name : names) {
        static const char data[] = "mariner data";
        zip_source_t* source = zip_source_buffer(zip, data, sizeof data - 1, 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// `count` entries, "zavivuv.dat" the first: archives that differ in size.
std::vector<std::string> Entries(int count) {
    std::vector<std::string> names{"zavivuv.dat"};
    for (int i = 1; i < count; ++i) names.push_back("extra" + std::to_string(i) + ".dat");
    return names;
}

// The display tick's share of the link (the notify connection) and the GUI thread's
// event loop, which takes what the link's server thread posts.
void Serve(StationLink& link) {
    QCoreApplication::processEvents();
    link.Poll();
}

// Lets the link's server thread finish a pass begun after what happened on its sockets,
// and this (the GUI) thread take what that pass posted.
void Settle(StationLink& link) {
    const std::uint64_t passes = link.ServedPolls();
    EXPECT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return link.ServedPolls() >= passes + 2;
    })) << "the server thread does not run";
    Serve(link);
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end (bounded by kWait) while `poll` serves our side.
RunResult RunWhilePolling(const std::vector<std::string>& args, const std::function<void()>& poll) {
    RunResult result;
    char outName[] = "/tmp/stationlink-out-XXXXXX";
    const int out = mkstemp(outName);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out);
    if (rc != 0) {
        ADD_FAILURE() << args[0] << " could not be started (scripts/install-deps installs it)";
        unlink(outName);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    int status = 0;
    for (;;) {
        poll();
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << args[0] << " did not end";
            break;
        }
        ::poll(nullptr, 0, 5);
    }
    for (int i = 0; i < 20; ++i) poll();  // the disconnect that follows the exit
    std::ifstream in(outName);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    unlink(outName);
    return result;
}

class FakeHost : public IStationLinkHost {
public:
    bool GrabScreenJpeg(std::string& jpeg) override {
        ++grabs;
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        return EncodeJpeg(picture, jpeg);
    }
    void RestoreTransferArchive(const fs::path& archive, std::function<void(RestoreEnd)> done) override {
        restored.push_back(archive);
        std::error_code ec;
        restoredSizes.push_back(fs::file_size(archive, ec));
        if (holdRestores)
            waiting.push_back(std::move(done));
        else
            done(RestoreEnd::Restored);
    }
    // Ends the first restore held.
    void FinishOne(RestoreEnd end = RestoreEnd::Restored) {
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(end);
    }
    void ClearBackupCommAlarm() override { ++alarmClears; }
    void ShowTransferFailure() override { ++transferFailures; }
    void UploadNotDelivered(const fs::path& file) override { notDelivered.push_back(file); }
    void UploadDelivered(const fs::path& file) override { delivered.push_back(file); }
    void UploadRefused(const fs::path& file, const std::string& reply) override { refused.emplace_back(file, reply); }
    std::uint64_t ArchiveUnpackRoom() override { return room; }
    ArchiveRoom RoomForArchive(std::uint64_t dataBytes, std::string& why) override {
        if (neverFits.empty()) return IStationLinkHost::RoomForArchive(dataBytes, why);
        why = neverFits;
        return ArchiveRoom::NeverFits;
    }
    void ReportArchiveWaitsForRoom(const std::string& name) override { roomNotices.push_back(name); }
    void ReportRefusedArchive(const std::string& why) override { refusals.push_back(why); }
    void SetServerViewSize(int w, int h) override { sizes.emplace_back(w, h); }
    void SetServerScale(int s) override { scales.push_back(s); }
    bool OwnShipPosition(double& lat, double& lon) override {
        lat = 54.5;
        lon = 10.25;
        return true;
    }
    void CentreServerView(double lat, double lon) override { centres.emplace_back(lat, lon); }
    void SetServerColourScheme(int scheme) override { schemes.push_back(scheme); }
    std::vector<fs::path> restored;
    std::vector<std::uintmax_t> restoredSizes;
    // Set: restores end only when the test says so (FinishOne), as a long one does.
    bool holdRestores = false;
    std::vector<std::function<void(RestoreEnd)>> waiting;
    int grabs = 0;
    // The room the disk has for an unpack, and what the navigator was told.
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::string> roomNotices;
    std::vector<std::string> refusals;
    std::vector<int> schemes;
    int alarmClears = 0;
    int transferFailures = 0;
    std::vector<fs::path> notDelivered, delivered;
    std::vector<std::pair<fs::path, std::string>> refused;  // uploads refused with their reply
    // Set: every archive is one the disks here could never take, for this reason.
    std::string neverFits;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> scales;
    std::vector<std::pair<double, double>> centres;
};

class FakeRoutes : public IStationRouteStore {
public:
    bool ReadRouteColour(std::int32_t id, int& c) override {
        if (id != 7) return false;
        c = colour;
        return true;
    }
    bool RewriteRoute(std::int32_t, int c) override {
        colour = c;
        ++rewrites;
        return true;
    }
    int colour = 27;
    int rewrites = 0;
};

class StationLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        settings.otherStation = "127.0.0.1";
        settings.ftpPort = 0;
        settings.queryPort = 0;
    }
    bool Start(bool replication = false) { return link.Start(settings, work.path, replication); }
    std::string Url(const std::string& path = "") const {
        return "ftp://127.0.0.1:" + std::to_string(link.FtpPort()) + "/" + path;
    }
    std::string Credentials(const std::string& password = kStationFtpPassword) const {
        return std::string(kStationFtpUser) + ":" + password;
    }
    // Runs curl while the link is polled, then lets a received archive's check on the
    // worker come back to this (the GUI) thread.
    RunResult Curl(std::vector<std::string> args) {
        args.insert(args.begin(), {"curl", "-sS", "-v", "--max-time", "20", "--noproxy", "*"});
        RunResult r = RunWhilePolling(args, [this] { Serve(link); });
        Settle(link);
        if (host.holdRestores) return r;  // the test ends the restores itself
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (link.ArchiveBeingUnpacked() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_FALSE(link.ArchiveBeingUnpacked()) << "the received archive's check did not come back";
        return r;
    }

    TempFolder work;
    FakeHost host;
    FakeRoutes routes;
    StationLinkSettings settings;
    StationLink link{host, &routes};
};

TEST_F(StationLinkTest, CurlUploadOfTheArchiveIsStoredAndRestoredOnDisconnect) {
    ASSERT_TRUE(Start());
    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat", "Data/routes.lst"});
    const RunResult r = Curl({"-T", archive.string(), "--user", Credentials(), Url()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("226"), std::string::npos);
    ASSERT_EQ(host.restored.size(), 1u);
    EXPECT_EQ(host.restored[0], work.path / "Data" / "TransferArchives" / "TransferData-000001.zip");
    EXPECT_EQ(host.restoredSizes[0], fs::file_size(archive));
    EXPECT_FALSE(fs::exists(host.restored[0])) << "removed once restored";
    EXPECT_EQ(host.alarmClears, 1);
    EXPECT_FALSE(link.archiveReceived);
}

// The other station's archives in a row, each answered "226" before the restore of the
// one before has ended: every one is restored, in the order they came.
TEST_F(StationLinkTest, ArchivesInARowAreAllRestoredInOrder) {
    host.holdRestores = true;
    ASSERT_TRUE(Start());
    std::vector<std::uintmax_t> sizes;
    for (int i = 0; i < 3; ++i) {
        const fs::path archive = work.path / "TransferData.zip";
        WriteZip(archive, Entries(i + 1));
        sizes.push_back(fs::file_size(archive));
        const RunResult r = Curl({"-T", archive.string(), "--user", Credentials(), Url()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("226"), std::string::npos);
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.waiting.size() == 1;
    }));
    EXPECT_EQ(host.restored.size(), 1u) << "one restore at a time";
    while (!host.waiting.empty()) {
        host.FinishOne();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            Serve(link);
            return !link.ArchiveBeingUnpacked() || !host.waiting.empty();
        }));
    }
    ASSERT_EQ(host.restored.size(), 3u);
    EXPECT_EQ(host.restoredSizes, sizes) << "in the order they came";
    EXPECT_TRUE(fs::is_empty(work.path / "Data" / "TransferArchives")) << "each removed once restored";
}

// A restore that the store's disk had no room for ends undone: the archive is not handled
// but waits at the front of the queue, with the one after it behind, said once, and both
// are restored in their order when the 1 s timer tries again.
TEST_F(StationLinkTest, AnArchiveWhoseRestoreRanOutOfRoomWaitsFirstInTheQueue) {
    host.holdRestores = true;
    ASSERT_TRUE(Start());
    std::vector<std::uintmax_t> sizes;
    for (int i = 0; i < 2; ++i) {
        const fs::path archive = work.path / "TransferData.zip";
        WriteZip(archive, Entries(i + 1));
        sizes.push_back(fs::file_size(archive));
        ASSERT_EQ(Curl({"-T", archive.string(), "--user", Credentials(), Url()}).exitCode, 0);
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.waiting.size() == 1;
    }));
    for (int attempt = 0; attempt < 2; ++attempt) {
        host.FinishOne(RestoreEnd::NoRoom);
        EXPECT_EQ(link.ArchivesHandled(), 0u);
        EXPECT_TRUE(link.ArchivesWaitForRoom());
        EXPECT_EQ(host.roomNotices, std::vector<std::string>{"TransferData-000001.zip"}) << "said once";
        EXPECT_TRUE(fs::exists(work.path / "Data" / "TransferArchives" / "TransferData-000001.zip"));
        for (int second = 0; second < 10; ++second) link.OneSecondTick();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            Serve(link);
            return host.waiting.size() == 1;
        }));
        EXPECT_EQ(host.restoredSizes.back(), sizes[0]) << "the same archive first again";
    }
    host.FinishOne();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.waiting.size() == 1;
    }));
    host.FinishOne();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return link.ArchivesHandled() == 2;
    }));
    EXPECT_EQ(host.restoredSizes.back(), sizes[1]);
    EXPECT_FALSE(link.ArchivesWaitForRoom());
    EXPECT_TRUE(fs::is_empty(work.path / "Data" / "TransferArchives"));
}

// The program stopped while archives waited (killed after the "226", or while the one
// before was restored): the next start restores every one, in their order, and clears the
// partial file of an upload cut off.
TEST_F(StationLinkTest, ArchivesWaitingAtAStopAreRestoredAtTheNextStart) {
    host.holdRestores = true;
    ASSERT_TRUE(Start());
    for (int i = 0; i < 2; ++i) {
        const fs::path archive = work.path / "TransferData.zip";
        WriteZip(archive, Entries(i + 1));
        ASSERT_EQ(Curl({"-T", archive.string(), "--user", Credentials(), Url()}).exitCode, 0);
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.waiting.size() == 1;
    }));
    link.Stop();  // as a kill leaves it: the first restore not ended, the second waiting
    std::ofstream(work.path / "Data" / "TransferArchives" / ".upload-123.part") << "cut off";

    host.holdRestores = false;
    host.restored.clear();
    host.restoredSizes.clear();
    host.waiting.clear();
    ASSERT_TRUE(Start());
    link.RestoreWaitingArchives();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.restored.size() == 2 && !link.ArchiveBeingUnpacked();
    }));
    EXPECT_LT(host.restoredSizes[0], host.restoredSizes[1]) << "in the order they came";
    EXPECT_TRUE(fs::is_empty(work.path / "Data" / "TransferArchives"));

    // A third archive after the restart is numbered after those before.
    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat"});
    ASSERT_EQ(Curl({"-T", archive.string(), "--user", Credentials(), Url()}).exitCode, 0);
    ASSERT_EQ(host.restored.size(), 3u);
    EXPECT_EQ(host.restored[2].filename(), "TransferData-000003.zip");
}

// Names in the queue folder this station did not make, present at start: every archive
// named by a number is restored in the order of its number, however many digits it has,
// and so is the next upload; other names are left alone.
TEST_F(StationLinkTest, EveryNumberedArchiveInTheQueueIsRestoredWhateverTheNumbers) {
    struct Case {
        const char* what;
        std::vector<std::string> present;  // numbered names, in the order they are to be restored
        std::vector<std::string> foreign;  // names that are no queue names
    };
    const Case cases[] = {
        {"18 digits", {"TransferData-999999999999999999.zip"}, {}},
        {"beyond 64 bits", {"TransferData-000002.zip", "TransferData-123456789012345678901234567890.zip"}, {}},
        {"the same number twice, and zero",
         {"TransferData-0.zip", "TransferData-000007.zip", "TransferData-7.zip", "TransferData-99999999999999999.zip"},
         {}},
        {"not numbered", {"TransferData-000001.zip"}, {"TransferData-12a.zip", "TransferData-.zip", "notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path queue = folder.path / "Data" / "TransferArchives";
        fs::create_directories(queue);
        std::vector<std::uintmax_t> sizes;
        for (std::size_t i = 0; i < c.present.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(WriteZip(queue / c.present[i], Entries(static_cast<int>(i) + 1)));
            sizes.push_back(fs::file_size(queue / c.present[i]));
        }
        for (const std::string& name : c.foreign) std::ofstream(queue / name) << "not ours";
        host.restored.clear();
        host.restoredSizes.clear();
        ASSERT_TRUE(link.Start(settings, folder.path, false));
        link.RestoreWaitingArchives();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            Serve(link);
            return host.restored.size() == c.present.size() && !link.ArchiveBeingUnpacked();
        })) << host.restored.size()
            << " restored";
        EXPECT_EQ(host.restoredSizes, sizes) << "in the order of their numbers";

        const fs::path archive = folder.path / "TransferData.zip";
        WriteZip(archive, Entries(9));
        const RunResult r = Curl({"-T", archive.string(), "--user", Credentials(), Url()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("226"), std::string::npos);
        ASSERT_EQ(host.restored.size(), c.present.size() + 1) << "the next upload is restored";
        EXPECT_EQ(host.restoredSizes.back(), fs::file_size(archive));
        for (const std::string& name : c.foreign) EXPECT_TRUE(fs::exists(queue / name)) << name << " is left";
        std::size_t left = 0;
        for (const auto& e : fs::directory_iterator(queue)) left += e.path().extension() == ".zip" ? 1 : 0;
        EXPECT_EQ(left,
                  static_cast<std::size_t>(std::count_if(c.foreign.begin(), c.foreign.end(),
                                                         [](const std::string& n) { return n.ends_with(".zip"); })));
        link.Stop();
    }
}

// Archives the disk has no room for: kept in the queue in their order (not refused as too
// large), said once, tried again by the 1 s timer and restored once there is room.
TEST_F(StationLinkTest, ArchivesWaitForRoomOnTheDiskInTheirOrder) {
    host.room = 10;  // bytes beyond the reserve
    ASSERT_TRUE(Start());
    {
        // An archive that declares more than any transfer may hold is refused as too large
        // whatever the disk, and not kept.
        const fs::path bomb = work.path / "TransferData.zip";
        WriteZip(bomb, {"zavivuv.dat"});
        std::string bytes;
        {
            std::ifstream in(bomb, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const auto declare = [&bytes](std::size_t at) {
            const std::uint32_t size = 0xC0000000u;  // 3 GB
            std::memcpy(&bytes[at], &size, sizeof size);
        };
        declare(22);
        declare(bytes.rfind(std::string("PK\x01\x02", 4)) + 24);
        std::ofstream(bomb, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(Curl({"-T", bomb.string(), "--user", Credentials(), Url()}).exitCode, 0);
        ASSERT_EQ(host.refusals.size(), 1u);
        EXPECT_NE(host.refusals[0].find("too large"), std::string::npos) << host.refusals[0];
        EXPECT_TRUE(host.roomNotices.empty());
        EXPECT_TRUE(fs::is_empty(work.path / "Data" / "TransferArchives"));
        host.refusals.clear();
    }
    std::vector<std::uintmax_t> sizes;
    for (int i = 0; i < 2; ++i) {
        const fs::path archive = work.path / "TransferData.zip";
        WriteZip(archive, Entries(i + 1));
        sizes.push_back(fs::file_size(archive));
        ASSERT_EQ(Curl({"-T", archive.string(), "--user", Credentials(), Url()}).exitCode, 0);
    }
    EXPECT_TRUE(host.restored.empty());
    EXPECT_TRUE(host.refusals.empty());
    EXPECT_EQ(host.roomNotices, std::vector<std::string>{"TransferData-000002.zip"}) << "said once";
    EXPECT_TRUE(link.ArchivesWaitForRoom());
    const fs::path queue = work.path / "Data" / "TransferArchives";
    EXPECT_TRUE(fs::exists(queue / "TransferData-000002.zip"));
    EXPECT_TRUE(fs::exists(queue / "TransferData-000003.zip"));

    // Still no room at the next try: no new notice.
    for (int s = 0; s < 10; ++s) link.OneSecondTick();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return !link.ArchiveBeingUnpacked();
    }));
    EXPECT_TRUE(host.restored.empty());
    EXPECT_EQ(host.roomNotices.size(), 1u);

    host.room = std::numeric_limits<std::uint64_t>::max();
    for (int s = 0; s < 10; ++s) link.OneSecondTick();
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.restored.size() == 2 && !link.ArchiveBeingUnpacked();
    }));
    EXPECT_EQ(host.restoredSizes, sizes) << "in the order they came";
    EXPECT_TRUE(fs::is_empty(queue));
    EXPECT_FALSE(link.ArchivesWaitForRoom());
    EXPECT_TRUE(host.refusals.empty());
}

TEST_F(StationLinkTest, OtherNamesGetThePrefixAndAreNotRestored) {
    ASSERT_TRUE(Start());
    const fs::path file = work.path / "transferdata.zip";  // differs only in case
    WriteZip(file, {"a.dat"});
    const RunResult r = Curl({"-T", file.string(), "--user", Credentials(), Url()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(work.path / "Data" / "Receivedtransferdata.zip"));
    EXPECT_TRUE(host.restored.empty());
}

TEST_F(StationLinkTest, RefusedRequestsLeaveNothingBehind) {
    ASSERT_TRUE(Start());
    const fs::path file = work.path / "TransferData.zip";
    WriteZip(file, {"a.dat"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* reply;  // expected in curl's transcript
    };
    const std::vector<Case> cases = {
        {"wrong password", {"-T", file.string(), "--user", Credentials("wrong"), Url()}, "530"},
        {"anonymous", {"-T", file.string(), Url()}, "530"},
        {"RETR", {"--user", Credentials(), Url("TransferData.zip"), "-o", (work.path / "got").string()}, "550"},
        {"LIST", {"--user", Credentials(), Url()}, "550"},
        {"CWD up", {"-T", file.string(), "--user", Credentials(), "--path-as-is", Url("../x")}, "550"},
        {"other address", {"-T", file.string(), "--user", Credentials(), "--interface", "127.0.0.2", Url()}, ""},
    };
    for (const Case& c : cases) {
        const RunResult r = Curl(c.args);
        EXPECT_NE(r.exitCode, 0) << c.name << "\n" << r.output;
        if (*c.reply != '\0')
            EXPECT_NE(r.output.find(std::string("< ") + c.reply), std::string::npos) << c.name << "\n" << r.output;
    }
    EXPECT_TRUE(host.restored.empty());
    EXPECT_FALSE(fs::exists(work.path / "x"));
    EXPECT_FALSE(fs::exists(work.path / "got"));
    EXPECT_FALSE(fs::exists(work.path / "Data" / "TransferArchives" / "TransferData-000001.zip"));
}

// Sends `request` to a port of the link from `from` on its own thread and reads until the
// server closes (or 5 s), while the link is polled here.
std::string AskWhilePolling(StationLink& link, int port, const std::string& request, const char* from = "127.0.0.1") {
    std::string answer;
    std::atomic<bool> done{false};
    std::thread client([&] {
        answer = AskLoopback(port, request, 5s, from);
        done = true;
    });
    while (!done) {
        Serve(link);
        std::this_thread::sleep_for(2ms);
    }
    client.join();
    return answer;
}

// Sends a whole command dialogue to the FTP port and reads the replies until the server
// closes (or 5 s), while the link is polled here.
std::string FtpDialogue(StationLink& link, const std::string& commands) {
    return AskWhilePolling(link, link.FtpPort(), commands);
}

TEST_F(StationLinkTest, StorOfAPathIsRefused) {
    ASSERT_TRUE(Start());
    const std::string login =
        std::string("USER ") + kStationFtpUser + "\r\nPASS " + kStationFtpPassword + "\r\nEPSV\r\n";
    for (const char* name : {"../x", "a/b", ".hidden", "..", "x\\..\\y"}) {
        const std::string replies = FtpDialogue(link, login + "STOR " + name + "\r\nQUIT\r\n");
        EXPECT_NE(replies.find("230 "), std::string::npos) << replies;
        EXPECT_NE(replies.find("553 "), std::string::npos) << name << "\n" << replies;
    }
    EXPECT_FALSE(fs::exists(work.path / "x"));
    EXPECT_TRUE(!fs::exists(work.path / "Data") || fs::is_empty(work.path / "Data"));
    // Nothing but the login works before it.
    const std::string replies = FtpDialogue(link, "PWD\r\nEPSV\r\nQUIT\r\n");
    EXPECT_NE(replies.find("530 "), std::string::npos) << replies;
    EXPECT_EQ(replies.find("229 "), std::string::npos) << replies;
}

// Password guessing: right and wrong passwords are answered alike and at once, so a
// guesser that gives up early learns nothing from the time; after five failures from the
// station's address every login from it is refused for minutes, the right password too,
// and the host is told. Guesses from any other address are never heard and shut nobody out.
TEST_F(StationLinkTest, RepeatedFailedLoginsShutTheAddressOutWhateverThePassword) {
    int lockouts = 0;
    struct LockoutHost : FakeHost {
        int* count = nullptr;
        void ReportLoginLockout(const std::string&, int seconds) override {
            EXPECT_GE(seconds, 60);
            ++*count;
        }
    };
    LockoutHost lockHost;
    lockHost.count = &lockouts;
    StationLink guarded(lockHost, &routes);
    ASSERT_TRUE(guarded.Start(settings, work.path, false));
    // The guesser waits at most `wait` for the server to close or answer.
    const auto ask = [&](const std::string& commands, std::chrono::milliseconds wait, const char* from = "127.0.0.1") {
        std::string answer;
        std::atomic<bool> done{false};
        std::thread client([&] {
            answer = AskLoopback(guarded.FtpPort(), commands, wait, from);
            done = true;
        });
        while (!done) {
            Serve(guarded);
            std::this_thread::sleep_for(2ms);
        }
        Settle(guarded);
        client.join();
        return answer;
    };
    const std::string guess = std::string("USER ") + kStationFtpUser + "\r\nPASS guess\r\n";
    const std::string good = std::string("USER ") + kStationFtpUser + "\r\nPASS " + kStationFtpPassword + "\r\n";

    // Guesses from elsewhere are not heard at all.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ask(guess + guess + guess, 5s, "127.0.0.2"), "");
    std::string replies = ask(good + "QUIT\r\n", 5s);
    EXPECT_NE(replies.find("230 "), std::string::npos) << "guesses from another address shut nobody out: " << replies;

    // A guesser that gives up after a second has every answer: none is held back.
    for (int i = 0; i < 4; ++i) {
        replies = ask(guess, 1s);
        EXPECT_NE(replies.find("530 "), std::string::npos) << "guess " << i + 1 << ": " << replies;
    }
    EXPECT_EQ(lockouts, 0);
    replies = ask(guess, 5s);
    EXPECT_NE(replies.find("530 "), std::string::npos) << replies;
    EXPECT_EQ(lockouts, 1) << "the fifth failure locks the address out";

    // Locked out: the right password is answered as a wrong one is, and neither gets in.
    const std::string refusedGuess = ask(guess, 5s);
    const std::string refusedRight = ask(good + "QUIT\r\n", 5s);
    EXPECT_NE(refusedGuess.find("421 "), std::string::npos) << refusedGuess;
    EXPECT_EQ(refusedRight, refusedGuess) << "the answer tells the right password from a wrong one";
    EXPECT_EQ(refusedRight.find("230 "), std::string::npos) << refusedRight;
    EXPECT_EQ(lockouts, 1) << "refused logins do not count again";
}

// Connections that only connect (and would send NOOP now and then) hold no place the
// station needs: the station's own login gets in at once, and each of them is closed
// when it has not logged in within its time.
TEST_F(StationLinkTest, ConnectionsWithoutALoginDoNotKeepTheStationOut) {
    ASSERT_TRUE(Start());
    std::vector<int> squatters;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const sockaddr_in to = LoopbackAddress(link.FtpPort());
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        squatters.push_back(fd);
        Serve(link);
    }
    std::string answer;
    std::atomic<bool> done{false};
    const auto started = std::chrono::steady_clock::now();
    std::thread client([&] {
        answer = AskLoopback(
            link.FtpPort(), std::string("USER ") + kStationFtpUser + "\r\nPASS " + kStationFtpPassword + "\r\nQUIT\r\n",
            10s);
        done = true;
    });
    while (!done) {
        Serve(link);
        std::this_thread::sleep_for(2ms);
    }
    client.join();
    EXPECT_NE(answer.find("230 "), std::string::npos) << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the station waited for its place";
    for (int fd : squatters) ::close(fd);
}

// A host that is not the other station connects in a loop to the FTP port and to the
// query port: each port traces its first refusal, then the count of those that followed
// (at the end of each minute, or when the link stops), not a line per connection.
TEST_F(StationLinkTest, AConnectFloodWritesAFewTraceLines) {
    std::mutex mutex;
    std::vector<std::string> lines;
    platform::SetTraceSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        if (line.find("127.0.0.5") != std::string_view::npos) lines.emplace_back(line);
    });
    ASSERT_TRUE(Start());
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::vector<std::thread> flood;
    for (const int port : {link.FtpPort(), link.QueryPort()}) {
        for (int i = 0; i < 2; ++i) {
            flood.emplace_back([&, port] {
                while (!stop) {
                    const int fd = testsupport::ConnectFrom(port, "127.0.0.5");
                    if (fd >= 0) {
                        ++connections;
                        ::close(fd);
                    }
                }
            });
        }
    }
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
        Serve(link);
        std::this_thread::sleep_for(2ms);
    }
    stop = true;
    for (std::thread& t : flood) t.join();
    Settle(link);
    link.Stop();
    platform::SetTraceSink({});

    std::string all;
    long long counted = 0;
    int countLines = 0;
    for (const std::string& line : lines) {
        all += line + "\n";
        const std::size_t at = line.find("refused ");
        if (at == std::string::npos || line.find(" connections from 127.0.0.5 in the last ") == std::string::npos)
            continue;
        ++countLines;
        counted += std::stoll(line.substr(at + 8));
    }
    ASSERT_GT(connections.load(), 40) << "the flood did not run";
    EXPECT_LE(lines.size(), 4u) << connections.load() << " connections:\n" << all;
    EXPECT_EQ(countLines, 2) << all;
    EXPECT_GE(counted, 20) << "the refusals are counted\n" << all;
}

// The station's uploads get in while other connections come and go as fast as they can
// or crawl through their logins, from the station's own address and from another: a
// session holds a place only once it has logged in.
TEST_F(StationLinkTest, TheStationsUploadsGetInBesideConnectionsThatHoldPlaces) {
    ASSERT_TRUE(Start());
    const fs::path note = work.path / "Note.txt";
    std::ofstream(note) << "route exported";
    const int port = link.FtpPort();
    struct Case {
        const char* name;
        std::function<void(const std::atomic<bool>& stop)> loop;  // run on two threads
    };
    const auto connectAndClose = [port](const std::atomic<bool>& stop) {
        for (int i = 0; !stop; ++i) {
            const int fd = testsupport::ConnectFrom(port, i % 2 == 0 ? "127.0.0.1" : "127.0.0.2");
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(1ms);
        }
    };
    // Each connection spells its user name a letter every 200 ms, then gives up.
    const auto slowLogin = [port](const std::atomic<bool>& stop) {
        const std::string user = "USER someone\r\n";
        while (!stop) {
            const int fd = testsupport::ConnectFrom(port, "127.0.0.1");
            for (std::size_t i = 0; fd >= 0 && i < user.size() && !stop; ++i) {
                if (::send(fd, &user[i], 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(200ms);
            }
            if (fd >= 0) ::close(fd);
        }
    };
    const std::vector<Case> cases = {{"connect-and-close loops", connectAndClose}, {"slow logins", slowLogin}};
    for (const Case& c : cases) {
        std::atomic<bool> stop{false};
        std::thread first([&] { c.loop(stop); });
        std::thread second([&] { c.loop(stop); });
        std::this_thread::sleep_for(300ms);  // the places are taken
        int stored = 0;
        std::string lastFailure;
        for (int i = 0; i < 30; ++i) {
            const RunResult r = Curl({"-T", note.string(), "--user", Credentials(), Url()});
            if (r.exitCode == 0 && r.output.find("< 226") != std::string::npos) {
                ++stored;
            } else {
                lastFailure = r.output;
            }
        }
        stop = true;
        first.join();
        second.join();
        EXPECT_GE(stored, 27) << c.name << ": " << stored << " of 30 uploads got in; the last failure:\n"
                              << lastFailure;
    }
    EXPECT_TRUE(fs::exists(work.path / "Data" / "ReceivedNote.txt"));

    // A station on a slow line takes a second between its user name and its password;
    // connect-and-close loops beside it do not cut its login.
    std::atomic<bool> stop{false};
    std::thread first([&] { connectAndClose(stop); });
    std::thread second([&] { connectAndClose(stop); });
    int loggedIn = 0;
    for (int i = 0; i < 5; ++i) {
        std::string answer;
        std::atomic<bool> done{false};
        std::thread station([&] {
            const int fd = testsupport::ConnectFrom(port, "127.0.0.1");
            const std::string user = std::string("USER ") + kStationFtpUser + "\r\n";
            const std::string pass = std::string("PASS ") + kStationFtpPassword + "\r\nQUIT\r\n";
            if (fd >= 0 && ::send(fd, user.data(), user.size(), MSG_NOSIGNAL) == ssize_t(user.size())) {
                std::this_thread::sleep_for(1s);
                (void)!::send(fd, pass.data(), pass.size(), MSG_NOSIGNAL);
                char buffer[1024];
                pollfd p{fd, POLLIN, 0};
                while (::poll(&p, 1, 5000) > 0) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    answer.append(buffer, static_cast<std::size_t>(n));
                }
            }
            if (fd >= 0) ::close(fd);
            done = true;
        });
        while (!done) {
            Serve(link);
            std::this_thread::sleep_for(2ms);
        }
        station.join();
        if (answer.find("230 ") != std::string::npos) ++loggedIn;
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(loggedIn, 5) << "slow logins cut by connections that came after them";
}

// The other station sends its archives, one after another as its link sends them, while
// forty sessions from its address say nothing and twenty send a byte and no line end,
// all opened at once and coming back the moment they are closed. Every connection is
// greeted; each archive logs in, is stored and is restored here, none waiting for a
// place. The trace counts the sessions closed before their login in a few lines.
TEST_F(StationLinkTest, TheOtherStationsArchivesGetInBesideSilentAndTricklingSessions) {
    std::mutex mutex;
    std::vector<std::string> lines;
    platform::SetTraceSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        if (line.find("<FtpServer>") != std::string_view::npos) lines.emplace_back(line);
    });
    ASSERT_TRUE(Start());
    // The other station: a link of its own, sending to our FTP port (its own server finds
    // the port taken, so it only sends).
    TempFolder otherWork;
    FakeHost otherHost;
    StationLink other(otherHost, nullptr);
    StationLinkSettings otherSettings = settings;
    otherSettings.ftpPort = link.FtpPort();
    other.Start(otherSettings, otherWork.path, false);

    testsupport::StallingSessions silent(link.FtpPort(), 40, "");
    testsupport::StallingSessions trickling(link.FtpPort(), 20, "U");
    EXPECT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return silent.Greeted() == 40 && trickling.Greeted() == 20;
    })) << silent.Greeted()
        << " silent and " << trickling.Greeted() << " trickling sessions greeted";

    const fs::path archive = otherWork.path / kTransferArchiveName;
    std::vector<std::uintmax_t> sent;
    long long longestMs = 0;
    for (int i = 0; i < 3; ++i) {
        WriteZip(archive, Entries(i + 1));
        sent.push_back(fs::file_size(archive));
        const auto begun = std::chrono::steady_clock::now();
        ASSERT_TRUE(other.StartStationTransfer(archive)) << "archive " << i;
        ASSERT_TRUE(testsupport::WaitFor([&] {
            Serve(link);
            return otherHost.delivered.size() == sent.size() || !otherHost.notDelivered.empty();
        })) << "the upload of archive "
            << i << " never ended";
        ASSERT_EQ(otherHost.delivered.size(), sent.size()) << "archive " << i << " was not taken";
        longestMs = std::max<long long>(
            longestMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count());
        // The next is written once this one's connection has closed.
        ASSERT_TRUE(testsupport::WaitFor([&] {
            Serve(link);
            return !other.UploadWorkerRunning();
        }));
    }
    EXPECT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return host.restored.size() == sent.size();
    })) << host.restored.size()
        << " of " << sent.size() << " archives restored";
    EXPECT_EQ(host.restoredSizes, sent) << "each archive whole, in the order sent";
    RecordProperty("longest_upload_ms", static_cast<int>(longestMs));

    // Each session of the flood closed once by the server (its login time over), then the
    // trace is read.
    EXPECT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return silent.Closed() >= 40 && trickling.Closed() >= 20;
    })) << silent.Closed()
        << " silent and " << trickling.Closed() << " trickling sessions closed";
    const int closed = silent.Closed() + trickling.Closed();
    silent.Stop();
    trickling.Stop();
    link.Stop();
    other.Stop();
    platform::SetTraceSink({});

    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    long long counted = 0;
    for (const std::string& line : lines) {
        const bool atOnce = line.find("client 127.0.0.1 refused: ") != std::string::npos;
        const std::size_t at = line.find("refused ");
        const bool count = at != std::string::npos && line.find(" from 127.0.0.1 in the last ") != std::string::npos;
        if (!atOnce && !count) continue;
        counted += atOnce ? 1 : std::stoll(line.substr(at + 8));
        const bool silentOrTrickling =
            line.find(": said nothing after the greeting: closed after 5 s") != std::string::npos ||
            line.find(": sent no complete command: closed after 5 s") != std::string::npos;
        EXPECT_TRUE(silentOrTrickling) << line;
    }
    EXPECT_GE(counted, closed) << "every session closed is counted\n" << all;
    EXPECT_LE(lines.size(), 4u) << "a few lines, however often they come back\n" << all;
}

// Other uploads than the archive share a cap: beyond it an upload is refused (552) and
// one that would pass it is removed; the archive keeps its own limit.
TEST_F(StationLinkTest, ReceivedFilesAreCapped) {
    settings.maxReceivedBytes = 20000;
    ASSERT_TRUE(Start());
    fs::create_directories(work.path / "Data");
    std::ofstream(work.path / "Data" / "Receivedold.bin") << std::string(12000, 'o');
    const fs::path small = work.path / "small.txt";
    const fs::path large = work.path / "large.txt";
    std::ofstream(small) << std::string(4000, 's');
    std::ofstream(large) << std::string(9000, 'l');

    RunResult r = Curl({"-T", large.string(), "--user", Credentials(), Url()});
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("< 552"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(work.path / "Data" / "Receivedlarge.txt"));

    r = Curl({"-T", small.string(), "--user", Credentials(), Url()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(work.path / "Data" / "Receivedsmall.txt"));

    std::ofstream(work.path / "Data" / "Receivedfill.bin") << std::string(4000, 'f');
    r = Curl({"-T", small.string(), "--user", Credentials(), Url("again.txt")});
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("< 552"), std::string::npos) << "the cap is reached: refused at STOR\n" << r.output;

    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat"});
    r = Curl({"-T", archive.string(), "--user", Credentials(), Url()});
    EXPECT_EQ(r.exitCode, 0) << "the archive is not held to the cap\n" << r.output;
    for (const auto& e : fs::directory_iterator(work.path / "Data"))
        EXPECT_NE(e.path().filename().string().rfind(".upload-", 0), 0u) << "partial upload left: " << e.path();
}

TEST_F(StationLinkTest, UploadOverTheLimitIsRemoved) {
    settings.maxUploadBytes = 4096;
    ASSERT_TRUE(Start());
    const fs::path file = work.path / "TransferData.zip";
    std::ofstream(file) << std::string(100000, 'x');
    const RunResult r = Curl({"-T", file.string(), "--user", Credentials(), Url()});
    EXPECT_NE(r.exitCode, 0) << r.output;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(work.path / "Data", ec))
        EXPECT_FALSE(e.is_regular_file()) << "left: " << e.path();
    EXPECT_TRUE(host.restored.empty());
}

TEST_F(StationLinkTest, ArchiveWithAnEscapingEntryRestoresNothing) {
    ASSERT_TRUE(Start());
    const fs::path file = work.path / "TransferData.zip";
    WriteZip(file, {"good.dat", "../evil"});
    const RunResult r = Curl({"-T", file.string(), "--user", Credentials(), Url()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(host.restored.empty());
}

TEST(TransferArchiveCheck, EntriesAndSizes) {
    TempFolder work;
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool ok;
    };
    const Case cases[] = {
        {"plain entries", {"zavivuv.dat", "Data/id.dat"}, true},
        {"parent entry", {"../evil"}, false},
        {"parent inside", {"a/../../evil"}, false},
        {"absolute", {"/etc/evil"}, false},
        {"drive letter", {"C:evil"}, false},
        {"backslash", {"..\\evil"}, false},
        {"dots in a name", {"a..b.dat"}, true},
    };
    for (const Case& c : cases) {
        const fs::path file = work.path / "t.zip";
        WriteZip(file, c.entries);
        std::string why;
        EXPECT_EQ(CheckTransferArchive(file, why), c.ok) << c.name << ": " << why;
    }
    std::string why;
    std::ofstream(work.path / "not.zip") << "not a zip";
    EXPECT_FALSE(CheckTransferArchive(work.path / "not.zip", why));
    WriteZip(work.path / "big.zip", {"a.dat", "b.dat"});
    TransferArchiveLimits small;
    small.maxTotalBytes = 15;  // each entry holds 12 bytes
    EXPECT_FALSE(CheckTransferArchive(work.path / "big.zip", why, small));
}

TEST(FtpServerNames, PlainNamesOnly) {
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {{"TransferData.zip", true},
                          {"route 1.lst", true},
                          {"", false},
                          {"../x", false},
                          {"a/b", false},
                          {"a\\b", false},
                          {".hidden", false},
                          {"a..b", false},
                          {"a\x01z", false},
                          {"a\rb", false}};
    for (const Case& c : cases) EXPECT_EQ(platform::FtpServer::IsPlainFileName(c.name), c.ok) << c.name;
    EXPECT_TRUE(platform::FtpServer::ConstantTimeEquals("5RbW$m!", "5RbW$m!"));
    EXPECT_FALSE(platform::FtpServer::ConstantTimeEquals("5RbW$m!", "5RbW$m"));
    EXPECT_FALSE(platform::FtpServer::ConstantTimeEquals("", "x"));
}

TEST_F(StationLinkTest, OurUploadReachesAnotherFtpServer) {
    TempFolder remote;
    // A free port for the peer: bind one, note it, give it back.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);
    close(probe);

    const std::vector<std::string> args = {
        "/usr/bin/python3",   "-m", "pyftpdlib",     "-i", "127.0.0.1",        "-p", std::to_string(port), "-w", "-d",
        remote.path.string(), "-u", kStationFtpUser, "-P", kStationFtpPassword};
    std::vector<char*> argv;
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0)
        << "python3-pyftpdlib is needed (scripts/install-deps)";
    posix_spawn_file_actions_destroy(&actions);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    // Wait until the peer listens.
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (up) break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "pyftpdlib did not start";
        std::this_thread::sleep_for(50ms);
    }

    settings.ftpPort = port;
    Start();
    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat"});
    const fs::path next = work.path / "TransferRoute.zip";
    WriteZip(next, {"zavivuv.dat", "route1.lst"});
    ASSERT_TRUE(link.StartStationTransfer(archive));
    EXPECT_FALSE(link.StartStationTransfer(archive)) << "a second upload while one runs";
    EXPECT_EQ(link.uploadWatchdog, 60);
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (link.uploadWatchdog > 0 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(link.uploadWatchdog, 0) << "no 226 within the wait";
    // The next archive, given as soon as the first was delivered (its worker is then
    // still closing the connection), is sent too rather than dropped.
    ASSERT_TRUE(link.StartStationTransfer(next)) << "refused while the delivered upload closed";
    ASSERT_TRUE(fs::exists(remote.path / "TransferData.zip"));
    EXPECT_EQ(fs::file_size(remote.path / "TransferData.zip"), fs::file_size(archive));
    const auto nextUntil = std::chrono::steady_clock::now() + kWait;
    while ((link.uploadWatchdog > 0 || link.UploadWorkerRunning()) && std::chrono::steady_clock::now() < nextUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(link.uploadWatchdog, 0) << "no 226 for the next archive within the wait";
    ASSERT_TRUE(fs::exists(remote.path / "TransferRoute.zip"));
    EXPECT_EQ(fs::file_size(remote.path / "TransferRoute.zip"), fs::file_size(next));
    EXPECT_EQ(host.delivered, (std::vector<fs::path>{archive, next})) << "each taken upload is told once";
    EXPECT_TRUE(host.notDelivered.empty());
}

// An archive the disks here could never take is refused with 552 and the reason before
// its 226: nothing of it stays here and this station's officer is told why; the sending
// station keeps the archive, and is told the other station's reason.
TEST_F(StationLinkTest, AnArchiveThatCanNeverFitIsRefusedBeforeItsEndAndTheSenderIsTold) {
    host.neverFits = "it needs 900 MB on the disk of /data, which holds only 90 MB in all";
    ASSERT_TRUE(Start());
    TempFolder otherWork;
    FakeHost otherHost;
    StationLink other(otherHost, nullptr);
    StationLinkSettings otherSettings = settings;
    otherSettings.ftpPort = link.FtpPort();
    other.Start(otherSettings, otherWork.path, false);
    const fs::path archive = otherWork.path / kTransferArchiveName;
    WriteZip(archive, {"zavivuv.dat"});
    ASSERT_TRUE(other.StartStationTransfer(archive));
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        return !otherHost.refused.empty() || !otherHost.delivered.empty() || !otherHost.notDelivered.empty();
    })) << "the upload never ended";
    EXPECT_TRUE(otherHost.delivered.empty()) << "no 226";
    ASSERT_EQ(otherHost.refused.size(), 1u);
    EXPECT_EQ(otherHost.refused[0].first, archive);
    EXPECT_EQ(otherHost.refused[0].second.rfind("552 ", 0), 0u) << otherHost.refused[0].second;
    EXPECT_NE(otherHost.refused[0].second.find(host.neverFits), std::string::npos) << otherHost.refused[0].second;
    EXPECT_TRUE(fs::exists(archive)) << "the sender keeps it";

    Settle(link);
    EXPECT_TRUE(host.restored.empty());
    EXPECT_EQ(host.refusals, std::vector<std::string>{host.neverFits}) << "this station's officer is told";
    const fs::path queue = work.path / "Data" / kReceivedArchivesFolder;
    EXPECT_TRUE(!fs::exists(queue) || fs::is_empty(queue)) << "nothing of it stays here";
}

// The other station's program is stopped: its port takes the connection and says
// nothing. When the upload's minute runs out the host is told, once, that the other
// station did not take the archive; a later upload it does not take is told again.
TEST_F(StationLinkTest, AnUploadTheOtherStationDoesNotTakeIsToldOnce) {
    const int port = FreeTcpPort();
    testsupport::HeldTcpPort stopped(port);
    ASSERT_TRUE(stopped.Held());
    settings.ftpPort = port;  // our own server finds it taken and only sends
    Start(true);
    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat"});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(link.StartStationTransfer(archive)) << "attempt " << attempt;
        for (int second = 0; second < 60 && link.uploadWatchdog > 0; ++second) {
            link.OneSecondTick();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(link.uploadWatchdog, 0);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !link.UploadWorkerRunning(); }))
            << "the stalled upload never ended";
        QCoreApplication::processEvents();
        EXPECT_EQ(host.transferFailures, attempt);
        EXPECT_EQ(host.notDelivered, std::vector<fs::path>(static_cast<std::size_t>(attempt), archive))
            << "attempt " << attempt;
    }
    EXPECT_TRUE(host.delivered.empty());
}

TEST_F(StationLinkTest, NoOtherStationNothingListens) {
    for (const char* address : {"", "1.2.3.", "nonsense"}) {
        platform::IniFile ini;
        char record[16] = {};
        std::snprintf(record, sizeof record, "%s", address);
        settings.otherStation = OtherStationAddress(record, sizeof record, ini);
        EXPECT_FALSE(Start()) << address;
        EXPECT_FALSE(link.FtpListening());
        EXPECT_FALSE(link.QueryListening());
        EXPECT_FALSE(link.StartStationTransfer(work.path / "TransferData.zip"));
    }
    platform::IniFile ini;
    ini.LoadFromText("[StationLink]\nother_station=127.0.0.1\n");
    EXPECT_EQ(OtherStationAddress("", 16, ini), "127.0.0.1");
}

TEST(StationLinkSettingsFile, DefaultsWrittenPrivately) {
    TempFolder work;
    const fs::path file = work.path / "StationLink.ini";
    StationLinkSettings s = LoadStationLinkSettings(file, "127.0.0.1");
    EXPECT_TRUE(s.defaultCredentials);
    EXPECT_EQ(s.ftpPort, 21);
    EXPECT_EQ(s.ftpUser, kStationFtpUser);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    platform::IniFile ini(file);
    ini.WriteString("StationLink", "ftp_password", "other secret");
    ini.WriteInteger("StationLink", "ftp_port", 2121);
    ASSERT_TRUE(ini.Save());
    s = LoadStationLinkSettings(file, "127.0.0.1");
    EXPECT_FALSE(s.defaultCredentials);
    EXPECT_EQ(s.ftpPassword, "other secret");
    EXPECT_EQ(s.ftpPort, 2121);
}

// Two stations on one network number their routes apart: by the configured station
// number, else by the last two parts of their own addresses. A value of station_number
// that is refused is traced with the key and the value, and the address rule takes over.
TEST(StationRouteIdBase, ConfiguredNumberElseTheStationsOwnAddress) {
    struct Case {
        const char* ini;
        const char* ownAddress;
        std::uint32_t base;  // 0: none yet (no address)
        const char* traced;  // the refused value named in the trace; "" nothing traced
    };
    const Case cases[] = {
        {"[StationLink]\nstation_number=61234\n", "10.0.3.7", 612340000u, ""},
        {"[StationLink]\nstation_number= 214747 \n", "", 2147470000u, ""},
        {"[StationLink]\nstation_number=50000\n", "", 500000000u, ""},
        {"", "192.168.1.20", (50000u + 256u + 20u) * 10000u, ""},
        {"", "192.168.1.21", (50000u + 256u + 21u) * 10000u, ""},
        {"[StationLink]\nstation_number=\n", "192.168.1.21", (50000u + 256u + 21u) * 10000u, ""},
        {"[StationLink]\nstation_number=abc\n", "192.168.1.20", (50000u + 256u + 20u) * 10000u, "\"abc\""},
        {"[StationLink]\nstation_number=0\n", "192.168.1.20", (50000u + 256u + 20u) * 10000u, "\"0\""},
        {"[StationLink]\nstation_number=49999\n", "172.16.255.255", (50000u + 65535u) * 10000u, "\"49999\""},
        {"[StationLink]\nstation_number=214748\n", "10.0.0.1", 50001u * 10000u, "\"214748\""},
        {"[StationLink]\nstation_number=99999999999999999999\n", "10.0.0.1", 50001u * 10000u,
         "\"99999999999999999999\""},
        {"[StationLink]\nstation_number=61234x\n", "10.0.0.1", 50001u * 10000u, "\"61234x\""},
        {"[StationLink]\nstation_number=-3\n", "", 0u, "\"-3\""},
        {"", "not an address", 0u, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> traces;
        platform::SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
        platform::IniFile ini;
        ini.LoadFromText(c.ini);
        const std::optional<std::int64_t> number = ConfiguredStationNumber(ini);
        platform::SetTraceSink({});
        const std::optional<std::uint32_t> base = StationRouteIdBase(number, c.ownAddress);
        EXPECT_EQ(base.value_or(0u), c.base) << c.ini << " " << c.ownAddress;
        if (base) {
            EXPECT_LT(*base + 10000u, 0x80000000u) << "route ids stay positive 32-bit numbers";
        }
        if (*c.traced == 0) {
            EXPECT_TRUE(traces.empty()) << c.ini << (traces.empty() ? "" : traces.front());
            continue;
        }
        ASSERT_EQ(traces.size(), 1u) << c.ini;
        EXPECT_NE(traces[0].find(std::string("station_number ") + c.traced), std::string::npos) << traces[0];
    }
}

// The base is taken when the first route is numbered, not at start: a station whose
// network came up after its start numbers from its address, and keeps that base. Until
// it has an address, each route is numbered from 500000000 and the address asked again.
TEST(StationRouteIdBase, TakenWhenTheFirstRouteIsNumbered) {
    std::string address;  // the network is down at start
    int asked = 0;
    StationRouteNumbering numbering(std::nullopt, [&] {
        ++asked;
        return address;
    });
    EXPECT_EQ(asked, 0) << "nothing is looked up at start";
    EXPECT_EQ(numbering.Base(), 500000000u);
    EXPECT_EQ(numbering.Base(), 500000000u);
    EXPECT_EQ(asked, 2) << "without an address it is asked again at the next route";
    address = "192.168.1.20";
    EXPECT_EQ(numbering.Base(), (50000u + 256u + 20u) * 10000u);
    address = "10.0.0.9";
    EXPECT_EQ(numbering.Base(), (50000u + 256u + 20u) * 10000u) << "the base is kept once known";
    EXPECT_EQ(asked, 3);

    StationRouteNumbering configured(61234, [&] {
        ++asked;
        return address;
    });
    EXPECT_EQ(configured.Base(), 612340000u);
}

std::string AskWhilePolling(StationLink& link, const std::string& request, const char* from = "127.0.0.1") {
    return AskWhilePolling(link, link.QueryPort(), request, from);
}

TEST_F(StationLinkTest, ScreenQueryAnswersWithAJpeg) {
    ASSERT_TRUE(Start());
    const std::string answer = AskWhilePolling(link, "$PZNQQ,1\r\n");
    const std::size_t end = answer.find("\r\n");
    ASSERT_NE(end, std::string::npos) << answer.substr(0, 40);
    ASSERT_EQ(answer.rfind("$SCDMP,", 0), 0u);
    const std::size_t size = std::stoul(answer.substr(7, end - 7));
    const std::string jpeg = answer.substr(end + 2);
    EXPECT_EQ(jpeg.size(), size);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    EXPECT_TRUE(
        QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPG").size() ==
        QSize(320, 200));

    EXPECT_EQ(AskWhilePolling(link, "$PZNQQ,1\r\n", "127.0.0.2"), "") << "another address gets nothing";
    EXPECT_EQ(AskWhilePolling(link, std::string(300, 'A')), "") << "no line end within 256 bytes";
}

// Two clients each sending 40 screen queries in one packet: each gets one picture, and
// the screen is grabbed at most once for each (once per tick for all that wait), not
// once per line.
TEST_F(StationLinkTest, ScreenQueriesAreAnsweredOncePerClient) {
    ASSERT_TRUE(Start());
    std::string packet;
    for (int i = 0; i < 40; ++i) packet += "$PZNQQ,1\r\n";
    std::string answers[2];
    std::atomic<int> done{0};
    std::vector<std::thread> clients;
    for (std::string& answer : answers)
        clients.emplace_back([&, port = link.QueryPort()] {
            answer = AskLoopback(port, packet, 5s);
            ++done;
        });
    while (done < 2) {
        Serve(link);
        std::this_thread::sleep_for(2ms);
    }
    for (std::thread& c : clients) c.join();
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer.rfind("$SCDMP,", 0), 0u) << answer.substr(0, 20);
        EXPECT_EQ(answer.find("$SCDMP,", 1), std::string::npos) << "one picture a client";
    }
    EXPECT_GE(host.grabs, 1);
    EXPECT_LE(host.grabs, 2);
}

TEST(StationQueries, ValuesAreRangeChecked) {
    struct Case {
        const char* name;
        const char* request;
        bool ok;
    };
    const Case cases[] = {
        {"Q 1", "$PZNQQ,1", true},
        {"Q 12 is no Q 1", "$PZNQQ,12", false},
        {"not PZNQ", "$GPGGA,1", false},
        {"Q 2 own ship without position", "$PZNQQ,2,0", true},
        {"Q 2 position", "$PZNQQ,2,2,5920.5,N,01805.3,E", true},
        {"Q 2 latitude minutes 75", "$PZNQQ,2,2,5975.0,N,01805.3,E", false},
        {"Q 2 hemisphere X", "$PZNQQ,2,2,5920.5,X,01805.3,E", false},
        {"Z 1", "$PZNQZ,1,1,0,0,800,600,50000,90", true},
        {"Z 1 width 100000", "$PZNQZ,1,1,0,0,100000,600,50000,90", false},
        {"Z 1 scale 0", "$PZNQZ,1,1,0,0,800,600,0,90", false},
        {"Z 1 scale 500000001", "$PZNQZ,1,1,0,0,800,600,500000001,90", false},
        {"Z 1 rotation 360", "$PZNQZ,1,1,0,0,800,600,50000,360", false},
        {"Z 1 short", "$PZNQZ,1,1,0,0,800", false},
        {"Z 2", "$PZNQZ,2,2.0,30.0,30.0,30.0,1,0,1,1,1,0,0,1,1,1,0,1,1,1", true},
        {"Z 2 short", "$PZNQZ,2,2.0,30.0", false},
        {"Z 3", "$PZNQZ,3,400,300,1,25000", true},
        {"Z 3 x negative", "$PZNQZ,3,-5,300,0,0", false},
        {"Z 8", "$PZNQZ,8,7", true},
        {"Z 9", "$PZNQZ,9,7", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ParseStationQuery(c.request, why).has_value(), c.ok) << c.name << ": " << why;
    }
    std::string why;
    const auto q = ParseStationQuery("$PZNQQ,2,2,5920.5,S,01805.3,W", why);
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->latitude, -(59 + 20.5 / 60), 1e-4);
    EXPECT_NEAR(q->longitude, -(18 + 5.3 / 60), 1e-4);
}

TEST_F(StationLinkTest, ViewQueriesReachTheServerView) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(link.ServerSocket3ClientRead("$PZNQZ,1,1,0,0,100000,600,50000,90"));
    EXPECT_TRUE(host.sizes.empty()) << "a refused Z 1 changes nothing";
    link.ServerSocket3ClientRead("$PZNQZ,1,1,0,0,800,600,50000,90");
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes[0], std::make_pair(800, 600));
    EXPECT_EQ(host.scales, std::vector<int>{50000});
    EXPECT_EQ(link.remoteRequestCountdown, 10);
    // Mode 0 centres on the own ship whatever position the query carries.
    link.ServerSocket3ClientRead("$PZNQQ,2,0,5920.5,N,01805.3,E");
    ASSERT_EQ(host.centres.size(), 1u);
    EXPECT_DOUBLE_EQ(host.centres[0].first, 54.5);
}

// A night view asked while this station is by day, and no picture served within the
// request's 10 s: the colours, one for all views, come back to ours.
TEST_F(StationLinkTest, AnUnservedViewRequestGivesOurColoursBack) {
    ASSERT_TRUE(Start());
    link.ServerSocket3ClientRead("$PZNQZ,1,1,2,0,800,600,50000,0");
    EXPECT_EQ(host.schemes, std::vector<int>{2});
    for (int second = 1; second <= 9; ++second) link.OneSecondTick();
    EXPECT_EQ(host.schemes, std::vector<int>{2}) << "back before the request ran out";
    link.OneSecondTick();
    EXPECT_EQ(link.RemoteViewSeconds(), 0);
    EXPECT_EQ(host.schemes, (std::vector<int>{2, 0}));
}

TEST_F(StationLinkTest, RouteColourFollowsReplication) {
    ASSERT_TRUE(Start(false));
    link.ServerSocket3ClientRead("$PZNQZ,8,7");
    EXPECT_EQ(routes.rewrites, 0) << "replication off changes nothing";
    link.SetReplicationActive(true);
    link.ServerSocket3ClientRead("$PZNQZ,8,7");
    EXPECT_EQ(routes.colour, 28);
    link.ServerSocket3ClientRead("$PZNQZ,8,99");
    EXPECT_EQ(routes.rewrites, 1) << "no route 99";
}

TEST(ServerDisplaySettings, ValuesGoToTheirFields) {
    StationQuery q;
    for (int k = 0; k < 4; ++k) q.reals[k] = 1.5f + static_cast<float>(k);
    for (int k = 0; k < 14; ++k) q.integers[k] = 100 + k;
    q.integers[10] = 0;
    bool groups = false;
    TMapViewDisplaySettings base;
    for (auto& v : base.i4a) v = 7;
    const TMapViewDisplaySettings d = ServerDisplaySettings(base, q, groups);
    EXPECT_TRUE(groups);
    EXPECT_FLOAT_EQ(d.r4[3], 4.5f);
    EXPECT_EQ(d.i4a[8 - 6], 1);
    EXPECT_EQ(d.i4a[16 - 6], 0);
    EXPECT_EQ(d.i4a[12 - 6], 100);
    EXPECT_EQ(d.i4a[23 - 6], 102);
    EXPECT_EQ(d.i4a[33 - 6], 113);
    EXPECT_EQ(d.i4a[9 - 6], 7) << "untouched fields keep the defaults";
}

}  // namespace

// The restore's acknowledgement travels on the notify connection the archive's arrival
// opens to the other station's query port: a listener on that loopback port reads it.
TEST_F(StationLinkTest, TheAcknowledgementReachesTheOtherStationsQueryPort) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kStationQueryPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
        ::close(listener);
        GTEST_SKIP() << "the query port " << kStationQueryPort << " is in use on this machine";
    }
    ASSERT_TRUE(Start(true));
    const fs::path archive = work.path / "TransferData.zip";
    WriteZip(archive, {"zavivuv.dat"});
    const RunResult r = Curl({"-T", archive.string(), "--user", Credentials(), Url()});
    ASSERT_EQ(r.exitCode, 0) << r.output;

    int peer = -1;
    ASSERT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        if (peer < 0) peer = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        return peer >= 0;
    })) << "the arrival opened no connection to the other station";
    std::string received;
    bool sent = false;
    EXPECT_TRUE(testsupport::WaitFor([&] {
        Serve(link);
        if (!sent) sent = link.SendNotify("$PZNQZ,8,5\r\n");
        char buffer[64];
        const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        return received.find("\r\n") != std::string::npos;
    })) << "received: "
        << received;
    EXPECT_EQ(received, "$PZNQZ,8,5\r\n");
    ::close(peer);
    ::close(listener);
}
