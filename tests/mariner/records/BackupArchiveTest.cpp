// Backup archives and the station transfer over a real store in a fresh program folder,
// checked against unzip, zip -T and Python's zipfile and zlib.
#include "mariner/records/BackupArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageSwitch.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/records/DepthSoundingEntry.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/IniFile.h"
#include "platform/zip/ZipArchive.h"
#include "sensors/DepthRecording.h"
#include "tests/support/TempProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs a command and returns its output with the error stream mixed in, ready for failure
// messages. The status is the raw value from pclose, not a decoded exit code, so compare it only
// with 0. If the pipe can't be opened the status is left untouched, so callers should start it at
// a non-zero value.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = pclose(p);
    if (status != nullptr) *status = rc;
    return out;
}

// Reads in binary so that byte counts and offsets hold. A file that can't be opened gives an empty
// string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class BackupArchiveTest : public testing::Test {
protected:
    // Sets up two stores with separate data folders: a test backs up from one and restores into
    // the other, which has none of the objects yet. The host callbacks record instead of acting,
    // and both clocks are fixed. SettingsRecord is global, so the recording track is cleared for
    // each test.
    void SetUp() override {
        SettingsRecord.RecordingTrackId = 0;
        ASSERT_TRUE(Open(store, "Data_A"));
        ASSERT_TRUE(Open(other, "Data_B"));
        inputs.workingFolder = folder.Path();
        host.now = [] { return std::time_t{1765600000}; };
        host.sendNotify = [this](const std::string& line) {
            notified.push_back(line);
            return true;
        };
        // Boxes are kept as "caption|text", the form the expectations below compare against.
        host.showMessage = [this](const std::string& caption, const std::string& text, bool) {
            boxes.push_back(caption + "|" + text);
        };
    }
    void TearDown() override {
        store.CloseStore();
        other.CloseStore();
    }

    // The clock is set before the store opens, so nothing done while opening sees the real time.
    bool Open(MarinerObjectStore& s, const char* data) {
        s.now = [] { return 1700000000u; };
        MarinerObjectStore::Folders f;
        f.dataFolder = folder.Path() / data;
        f.depthFolder = folder.Path() / data;
        f.replayFolder = folder.Path() / "Replay";
        return s.OpenStore(f);
    }

    // The count is only what the header claims. It is independent of how many points AddObject
    // writes, and one test depends on the two differing.
    static MarinerObjectHeader Header(std::uint16_t type, std::uint32_t id, std::int32_t lat, std::uint16_t colour,
                                      std::uint16_t count = 0) {
        MarinerObjectHeader h{};
        h.type = type;
        h.id = id;
        h.startLat = lat;
        h.startLon = 6000000;
        h.time = 1700000000;
        h.colour = colour;
        h.count = count;
        std::snprintf(h.name, sizeof h.name, "obj%u", id);
        return h;
    }

    // Adds the header first, then points numbered from 1, each 1000 units further in latitude and
    // 500 in longitude. It returns void because the ASSERT macros need that; a failure in here
    // does not stop the calling test.
    void AddObject(MarinerObjectStore& s, const MarinerObjectHeader& h, int points) {
        ASSERT_EQ(s.AddHeader(h), IMarinerStore::AddResult::Added);
        for (int i = 1; i <= points; ++i) {
            MarinerObjectPoint p{};
            p.id = h.id;
            p.number = static_cast<std::uint16_t>(i);
            p.lat = h.startLat + i * 1000;
            p.lon = h.startLon + i * 500;
            p.time = h.time + static_cast<std::uint32_t>(i);
            ASSERT_TRUE(s.WritePoint(p));
        }
    }

    // Writes an archive from the first store. In transfer mode only routes are selected, and the
    // test must have set inputs.currentRouteId beforehand. The target stays in inputs.file until
    // the next Backup or Restore replaces it.
    DataCopyResult Backup(const fs::path& target, bool transfer = false) {
        DataCopyOptions o;
        o.write = true;
        o.transfer = transfer;
        o.displaySelection = transfer;
        o.tracks = !transfer;
        o.routes = true;
        o.symbols = !transfer;
        o.lines = !transfer;
        inputs.file = target;
        return BackupRestoreMarinerData(store, o, inputs, host);
    }

    // Reads all four object kinds from an archive into the given store. The arrival flag and the
    // primary and secondary route ids come from the shared inputs, so a test sets them before this
    // call and they stay set for later ones.
    DataCopyResult Restore(MarinerObjectStore& into, const fs::path& archive) {
        DataCopyOptions o;
        o.tracks = o.routes = o.symbols = o.lines = true;
        inputs.file = archive;
        return BackupRestoreMarinerData(into, o, inputs, host);
    }

    // The data file of an archive, as packed.
    std::string Unpacked(const fs::path& archive) {
        // The same folder serves each call, so a second extraction takes the place of the first.
        const fs::path out = folder.Path() / "unpacked";
        std::string why;
        EXPECT_TRUE(zip::ExtractEntry(archive, kBackupDataName, out, std::uint64_t{1} << 30, &why)) << why;
        return ReadFile(out / kBackupDataName);
    }

    testsupport::TempProgramFolder folder{"backup-archive"};
    MarinerObjectStore store;
    MarinerObjectStore other;
    DataCopyInputs inputs;
    DataCopyHost host;
    std::vector<std::string> notified;
    std::vector<std::string> boxes;
};

TEST_F(BackupArchiveTest, TrackOfThreePointsWithoutTextIs180BytesInAnArchiveOfOneEntry) {
    AddObject(store, Header(kObjectTrack, 1001, 36000000, 1, 3), 3);
    const fs::path target = folder.Path() / "out" / "backup.zip";
    const DataCopyResult r = Backup(target);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tracks, 1);
    // A 64-byte header, three point records of 38 bytes and 2 closing bytes: 64 + 114 + 2 = 180. A
    // track's points follow one another directly, unlike a route's, which each have a text length
    // behind them.
    EXPECT_EQ(Unpacked(target).size(), 64u + 3 * 38 + 2);

    const std::string list = Shell("unzip -l '" + target.string() + "'");
    EXPECT_NE(list.find(kBackupDataName), std::string::npos) << list;
    EXPECT_NE(list.find("1 file"), std::string::npos) << "only the data file: " << list;
    // Starts at -1 because Shell leaves the status alone when the command can't be started; the
    // check then fails as it should.
    int status = -1;
    const std::string test = Shell("zip -T '" + target.string() + "'", &status);
    EXPECT_EQ(status, 0) << test;

    // The report lies beside the archive under the same name with .txt. The count is written
    // without a singular form, "1 tracks", and the text ends in a zero byte that is part of the
    // file.
    const std::string report = ReadFile(folder.Path() / "out" / "backup.txt");
    EXPECT_EQ(report.rfind("Zavivu ECS backup ", 0), 0u) << report;
    EXPECT_NE(report.find("1 tracks, \n"), std::string::npos) << report;
    EXPECT_EQ(report.back(), '\0');
}

TEST_F(BackupArchiveTest, HeaderCountsThePointsWrittenNotTheStoredCount) {
    // The header claims five points, the store holds two: the block says two and holds two.
    AddObject(store, Header(kObjectTrack, 1002, 36000000, 1, 5), 2);
    const fs::path target = folder.Path() / "count.zip";
    Backup(target);
    const std::string data = Unpacked(target);
    // Two points give 64 + 76 + 2 = 142 bytes; the five the header claimed would have needed 256.
    ASSERT_EQ(data.size(), 64u + 2 * 38 + 2);
    MarinerObjectHeader h{};
    // The data file begins with the header in its in-memory layout, so it can be copied straight
    // into the struct.
    std::memcpy(&h, data.data(), sizeof h);
    EXPECT_EQ(h.count, 2);
    // And the restore stays in step with the next block.
    AddObject(store, Header(kObjectSymbol, 20001, 36100000, 1), 0);
    // Now a second block follows the track. Had the count stayed 5, a reader would take 190 bytes
    // of points where 76 exist and run into the symbol's header; one track, one symbol and no
    // errors show that it doesn't. The archive is overwritten without a question because
    // askOverwrite is not set.
    Backup(target);
    const DataCopyResult r = Restore(other, target);
    EXPECT_EQ(r.tracks, 1);
    EXPECT_EQ(r.symbols, 1);
    EXPECT_EQ(r.errors, 0);
}

TEST_F(BackupArchiveTest, UnknownTypeIsSkippedAndCountedNeverDeleted) {
    // Type 11 stands first, so the symbol coming through shows that the backup carries on after an
    // object it can't write.
    AddObject(store, Header(11, 77, 36000000, 1), 0);
    AddObject(store, Header(kObjectSymbol, 20001, 36100000, 1), 0);
    const DataCopyResult r = Backup(folder.Path() / "unknown.zip");
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.symbols, 1);
    MarinerObjectHeader h{};
    EXPECT_TRUE(store.ReadHeader(77, h)) << "a backup never deletes";
}

TEST_F(BackupArchiveTest, TransferRouteCheckValueMatchesZlibAndAcknowledgesItsOwnId) {
    AddObject(store, Header(kObjectRoute, 5, 36000000, kRouteColourOrdinary, 3), 3);
    // One point gets a text so that the check value is tested with text bytes lying between the
    // records, where a calculation running over the whole block would differ.
    store.WriteText(5, 2, "second waypoint");
    inputs.currentRouteId = 5;
    const fs::path target = folder.Path() / "Temp" / "TransferData.zip";
    const DataCopyResult w = Backup(target, true);
    EXPECT_EQ(w.routes, 1);
    EXPECT_TRUE(w.closingText.empty()) << "no closing box in transfer mode";
    MarinerObjectHeader marked{};
    ASSERT_TRUE(store.ReadHeader(5, marked));
    // The transfer also changes the sender's own store: the route went in with the ordinary colour
    // and is now marked as changed.
    EXPECT_EQ(marked.colour, kRouteColourChanged);

    const std::string data = Unpacked(target);
    const fs::path dat = folder.Path() / "route.dat";
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before Python opens the file.
    std::ofstream(dat, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    // Header and point records only (texts left out), from 0xFFFFFFFF without the final
    // inversion: zlib's value inverted.
    const std::string script =
        "import struct,zlib\n"
        "d=open('" +
        dat.string() +
        "','rb').read()\n"
        "n=struct.unpack_from('<H',d,32)[0]\n"
        "o=64;crc=zlib.crc32(d[:64])\n"
        "for i in range(n):\n"
        "  crc=zlib.crc32(d[o:o+38],crc);o+=38\n"
        "  t=struct.unpack_from('<H',d,o)[0];o+=2+t\n"
        "v=struct.unpack_from('<I',d,o)[0]\n"
        "print('ok' if v==(~crc & 0xffffffff) and o+4==len(d) and n==3 else 'bad %x %x'%(v,~crc&0xffffffff))\n";
    const fs::path py = folder.Path() / "check.py";
    std::ofstream(py) << script;
    // The script takes the point count from offset 32, then steps over each 38-byte record and the
    // length and text behind it. The 4 bytes after the last text must be the check value and must
    // end the file, so trailing bytes fail too. On a mismatch it prints both values, which then
    // appear in the failure message.
    EXPECT_EQ(Shell("python3 '" + py.string() + "'"), "ok\n");

    // With the arrival flag set, a stored route is acknowledged to the sender. The last field of
    // the line is the route's id, 5 here.
    inputs.stationArrival = true;
    const DataCopyResult r = Restore(other, target);
    EXPECT_EQ(r.routes, 1);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], "$PZNQZ,8,5\r\n");
    MarinerObjectHeader received{};
    ASSERT_TRUE(other.ReadHeader(5, received));
    // The colour is set by the receiver: the sender's copy is marked changed, the received one in
    // step.
    EXPECT_EQ(received.colour, kRouteColourInStep);
    EXPECT_EQ(other.ReadText(5, 2), "second waypoint");
}

TEST_F(BackupArchiveTest, OneChangedPointByteStoresNothingOfTheBlock) {
    // An ordinary backup, not a transfer, also writes a check value for a route of this colour;
    // the refusal below depends on it.
    AddObject(store, Header(kObjectRoute, 6, 36000000, kRouteColourChanged, 3), 3);
    const fs::path good = folder.Path() / "good.zip";
    Backup(good);
    std::string data = Unpacked(good);
    // Offset 114: the 64-byte header, the first 38-byte point, its 2-byte length of an empty text,
    // then 10 bytes into the second point. A single flipped bit leaves the block's structure
    // readable, so only the check value can give it away.
    data[64 + 38 + 2 + 10] ^= 0x01;  // the second point's latitude
    const fs::path dat = folder.Path() / "Temp2" / kBackupDataName;
    fs::create_directories(dat.parent_path());
    std::ofstream(dat, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    const fs::path bad = folder.Path() / "bad.zip";
    // Packed again under the expected entry name, so the archive itself is in order and the
    // refusal comes from the block.
    ASSERT_TRUE(zip::PackFile(bad, dat, kBackupDataName, nullptr));
    inputs.stationArrival = true;
    const DataCopyResult r = Restore(other, bad);
    EXPECT_EQ(r.routes, 0);
    EXPECT_EQ(r.errors, 1);
    EXPECT_TRUE(notified.empty());
    MarinerObjectHeader h{};
    // Neither header nor points may be there: the whole block is checked before anything of it is
    // stored.
    EXPECT_FALSE(other.ReadHeader(6, h));
    EXPECT_TRUE(other.ReadPoints(6).empty());
}

TEST_F(BackupArchiveTest, ReceivedRouteReplacingThePrimaryRouteWaitsForTheNavigator) {
    AddObject(store, Header(kObjectRoute, 7, 36000000, kRouteColourOrdinary, 2), 2);
    inputs.currentRouteId = 7;
    const fs::path target = folder.Path() / "Temp" / "TransferData.zip";
    Backup(target, true);
    // The same id with a start latitude of 35000000 against 36000000 in the archive, so the
    // latitude tells which version is stored.
    AddObject(other, Header(kObjectRoute, 7, 35000000, kRouteColourOrdinary, 2), 2);
    inputs.stationArrival = true;
    inputs.primaryRouteId = 7;
    int asked = 0;
    bool answer = false;
    // Captures by reference, so changing answer between the two restores changes the reply without
    // setting the callback again.
    host.confirmPrimaryReplace = [&](const MarinerObjectHeader&) {
        ++asked;
        return answer;
    };
    Restore(other, target);
    EXPECT_EQ(asked, 1);
    MarinerObjectHeader h{};
    ASSERT_TRUE(other.ReadHeader(7, h));
    EXPECT_EQ(h.startLat, 35000000) << "declined: the monitored route stays";
    EXPECT_TRUE(notified.empty());
    answer = true;
    Restore(other, target);
    ASSERT_TRUE(other.ReadHeader(7, h));
    EXPECT_EQ(h.startLat, 36000000);
    // Still only one acknowledgement after two restores: the declined route sent none, so the
    // sender is not told that it arrived.
    EXPECT_EQ(notified.size(), 1u);
}

// Held for a later answer: nothing of the received route is stored or acknowledged in
// the restore; taken afterwards it replaces the stored one whole, points and texts.
TEST_F(BackupArchiveTest, AHeldReceivedRouteIsStoredWholeWhenTakenLater) {
    AddObject(store, Header(kObjectRoute, 7, 36000000, kRouteColourOrdinary, 3), 3);
    inputs.currentRouteId = 7;
    const fs::path target = folder.Path() / "Temp" / "TransferData.zip";
    Backup(target, true);
    AddObject(other, Header(kObjectRoute, 7, 35000000, kRouteColourOrdinary, 2), 2);
    inputs.stationArrival = true;
    inputs.primaryRouteId = 7;
    std::vector<BackupBlock> held;
    // When the host offers both callbacks, the hold takes precedence and the question must not be
    // asked.
    host.confirmPrimaryReplace = [](const MarinerObjectHeader&) -> bool {
        ADD_FAILURE() << "asked while a hold was offered";
        return true;
    };
    // The block is copied, because it is stored only after the restore has ended.
    host.holdPrimaryReplace = [&](const BackupBlock& route) { held.push_back(route); };
    const DataCopyResult r = Restore(other, target);
    EXPECT_EQ(r.routes, 0);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].points.size(), 3u);
    MarinerObjectHeader h{};
    ASSERT_TRUE(other.ReadHeader(7, h));
    EXPECT_EQ(h.startLat, 35000000) << "held: the monitored route stays";
    EXPECT_EQ(other.ReadPoints(7).size(), 2u);
    EXPECT_TRUE(notified.empty());

    // Does later what the restore left undone: replaces the stored route, sets the in-step colour
    // and sends the acknowledgement. It needs only the store, the block and the host, not the
    // archive.
    ASSERT_TRUE(StoreReceivedRoute(other, held[0], host));
    ASSERT_TRUE(other.ReadHeader(7, h));
    EXPECT_EQ(h.startLat, 36000000);
    EXPECT_EQ(h.colour, kRouteColourInStep);
    EXPECT_EQ(other.ReadPoints(7).size(), 3u);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], "$PZNQZ,8,7\r\n");

    // Same block with another type: only routes are accepted here.
    BackupBlock notARoute = held[0];
    notARoute.header.type = kObjectTrack;
    EXPECT_FALSE(StoreReceivedRoute(other, notARoute, host));
}

TEST_F(BackupArchiveTest, RefusedArchivesAreErrorsAndLeaveNothingInTemp) {
    struct Case {
        // Python run with z as the open archive and a as its path. The command wraps it in double
        // quotes, so its own strings use single quotes.
        const char* name;
        const char* script;
        const char* box;
    };
    // The lying one: 8 MiB of zeros whose headers declare 1000 bytes.
    const Case cases[] = {
        {"leaving Temp", "z.writestr('../zavivuv.dat', b'x'*66)", "ZAVIVUV.DAT|Error un-zip !"},
        {"second entry", "z.writestr('zavivuv.dat', b'x'*66); z.writestr('other.txt', b'y')",
         "ZAVIVUV.DAT|Error un-zip !"},
        {"other name", "z.writestr('evil.dat', b'x'*66)", "ZAVIVUV.DAT|Error un-zip !"},
        {"lying size",
         "z.writestr('zavivuv.dat', bytes(8<<20), compress_type=zipfile.ZIP_DEFLATED); z.close(); "
         "import struct; d=bytearray(open(a,'rb').read()); struct.pack_into('<I', d, 22, 1000); "
         "struct.pack_into('<I', d, d.rfind(b'PK\\x01\\x02')+24, 1000); open(a,'wb').write(d)",
         "ZAVIVUV.DAT|Error un-zip !"},
        {"not a backup", "z.writestr('zavivuv.dat', bytes(range(200,256))*3)",
         "Check file !|The file holds a record of unknown kind."},
    };
    for (const Case& c : cases) {
        const fs::path archive = folder.Path() / "evil.zip";
        // Removed first so that the existence check below proves that this case's script wrote the
        // archive, and not the case before it.
        fs::remove(archive);
        // The case that edits its own bytes closes z itself in order to patch the finished file.
        // The size it changes stands twice in a zip, at offset 22 of the local header and 24 of
        // the central directory entry. The second close added here does nothing.
        Shell("python3 -c \"import zipfile; a='" + archive.string() + "'; z=zipfile.ZipFile(a,'w'); " + c.script +
              "; z.close()\"");
        ASSERT_TRUE(fs::exists(archive)) << c.name;
        boxes.clear();
        const DataCopyResult r = Restore(other, archive);
        EXPECT_EQ(r.tracks + r.routes + r.symbols + r.lines, 0) << c.name;
        EXPECT_GE(r.errors, 1) << c.name;
        ASSERT_FALSE(boxes.empty()) << c.name;
        // Only the first box is compared; a case may show more after it.
        EXPECT_EQ(boxes[0], c.box) << c.name;
        // The program folder is where an entry named with a leading "../" would land if it were
        // unpacked in Temp.
        EXPECT_FALSE(fs::exists(folder.Path() / kBackupDataName)) << c.name;
        // The iterator throws when Temp is missing, so an absent folder fails the test instead of
        // passing as empty.
        for (const auto& e : fs::directory_iterator(folder.Path() / "Temp"))
            ADD_FAILURE() << c.name << ": left in Temp: " << e.path();
    }
}

// The data file is read in pieces: blocks that straddle them come out whole, and a
// restore leaves no working file in Temp.
TEST_F(BackupArchiveTest, LargeDataFileRestoresEveryBlockAndLeavesTempEmpty) {
    std::string data;
    for (std::uint32_t k = 0; k < 3; ++k) {
        BackupBlock b;
        // Starts lie 100000 units apart and each track covers 20000, so the three don't overlap.
        b.header = Header(kObjectTrack, 30001 + k, 36000000 + static_cast<std::int32_t>(k) * 100000, 2);
        for (int i = 1; i <= 20000; ++i) {
            MarinerObjectPoint p{};
            p.number = static_cast<std::uint16_t>(i);
            p.lat = b.header.startLat + i;
            p.lon = b.header.startLon + i;
            b.points.push_back(p);
        }
        b.objectText = "track " + std::to_string(k);
        data += EncodeBackupBlock(b);
    }
    // Three tracks of 20000 points at 38 bytes make 2280000 bytes, just above the 2097152 asked
    // for. This keeps the file larger than the pieces it is read in if the test data is ever
    // reduced.
    ASSERT_GT(data.size(), 2u * 1024 * 1024);
    const fs::path dat = folder.Path() / "big" / kBackupDataName;
    fs::create_directories(dat.parent_path());
    std::ofstream(dat, std::ios::binary) << data;
    const fs::path archive = folder.Path() / "big.zip";
    std::string why;
    ASSERT_TRUE(zip::PackFile(archive, dat, kBackupDataName, &why)) << why;

    const DataCopyResult r = Restore(other, archive);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tracks, 3);
    EXPECT_EQ(r.errors, 0);
    // The last block is the one that suffers if reading slips out of step earlier. Its id is taken
    // from the result, not assumed to be the one in the archive.
    EXPECT_EQ(LastPointNumber(other, r.lastStoredId), 20000) << "the last block came out whole";
    for (const auto& e : fs::directory_iterator(folder.Path() / "Temp")) ADD_FAILURE() << "left in Temp: " << e.path();
}

// An archive sent again: finding its long track present reads the stored points a few at
// a time, so that the run gives the display its turn while it compares (with no time to
// spare each step does the least it may), and stores nothing twice.
TEST_F(BackupArchiveTest, APresentLongTrackIsComparedAcrossManySteps) {
    // Long enough for many pieces, and beyond 32767 points, whose numbers the index orders
    // below 0.
    constexpr int kLongTrackPoints = 40000;
    BackupBlock b;
    b.header = Header(kObjectTrack, 31001, 36500000, 2);
    for (int i = 1; i <= kLongTrackPoints; ++i) {
        MarinerObjectPoint p{};
        // As a signed 16-bit number 32768 becomes -32768 and 40000 becomes -25536, so the index
        // puts these points ahead of point 1. A comparison that continues from the last number it
        // read has to cope with that.
        p.number = static_cast<std::uint16_t>(i);
        p.lat = b.header.startLat + i;
        p.lon = b.header.startLon + i;
        b.points.push_back(p);
    }
    const fs::path dat = folder.Path() / "long" / kBackupDataName;
    fs::create_directories(dat.parent_path());
    std::ofstream(dat, std::ios::binary) << EncodeBackupBlock(b);
    const fs::path archive = folder.Path() / "long.zip";
    std::string why;
    ASSERT_TRUE(zip::PackFile(archive, dat, kBackupDataName, &why)) << why;
    const DataCopyResult first = Restore(other, archive);
    ASSERT_EQ(first.tracks, 1);

    DataCopyOptions o;
    o.tracks = true;
    inputs.file = archive;
    // Driven step by step here, where Restore does the whole run in one call, so that the steps
    // can be counted.
    BackupRestoreRun run(other, o, inputs, host);
    // Starts at 1 because the step that returns true ends the loop without being counted.
    int steps = 1;
    while (!run.Step(std::chrono::milliseconds(0))) ++steps;
    EXPECT_GT(steps, 20) << "the comparison ran in one piece";
    EXPECT_EQ(run.Result().tracks, 0);
    EXPECT_EQ(run.Result().alreadyPresent, 1);
    // Read as unsigned, the highest number is still 40000: comparing has neither cut the track
    // short nor added to it.
    EXPECT_EQ(LastPointNumber(other, first.lastStoredId), kLongTrackPoints) << "the stored track is left whole";
}

// The notice of a restore of the other station's archive that replaced stored objects or
// left some of the archive out, worded in the language in use.
TEST_F(BackupArchiveTest, TheStationRestoreNoticeIsWordedInTheLanguageInUse) {
    struct Case {
        const char* name;
        bool replaces;  // the archive holds a newer version of a stored track
        bool bad;       // and a block of a type no restore stores
        const char* notice;
    } const cases[] = {
        {"replaced", true, false, "1 lagrede objekt(er) erstattet"},
        {"not stored", false, true, "1 objekt(er) i arkivet ble ikke lagret"},
        {"both", true, true, "1 objekt(er) i arkivet ble ikke lagret, 1 lagrede objekt(er) erstattet"},
    };
    // The text file is a global setting. The guard object below resets it on leaving the test,
    // including when an ASSERT returns early, so later tests see English again.
    SetAlarmTextFile(fs::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
    struct English {
        ~English() { SetAlarmTextFile({}); }
    } english;
    std::int32_t lat = 37000000;
    for (const Case& c : cases) {
        // The cases share one store, so each moves 6000 units on, to 37006000, 37012000 and
        // 37018000. Otherwise a later case would meet the track left by an earlier one.
        lat += 6000;
        BackupBlock track;
        track.header = Header(kObjectTrack, 1001, lat, 1);
        for (int i = 1; i <= 3; ++i) {
            MarinerObjectPoint p{};
            p.number = static_cast<std::uint16_t>(i);
            p.lat = lat + i;
            track.points.push_back(p);
        }
        std::string data = EncodeBackupBlock(track);
        if (c.replaces) {
            MarinerObjectHeader older = track.header;
            // Gives each case its own stored id: 37006000 / 6000 is 6167, so 1567, and the third
            // case gets 1569. The archive's track has id 1001, so being recognised as the same
            // track does not depend on equal ids.
            older.id = 1500 + static_cast<std::uint32_t>(lat / 6000 % 100);
            // One hour older than the archive's version, which makes the stored one the version to
            // be replaced.
            older.time -= 3600;
            AddObject(other, older, 3);
        }
        if (c.bad) {
            BackupBlock unknown;
            unknown.header = Header(4, 4001, lat + 3000, 1);
            data += EncodeBackupBlock(unknown);
        }
        const fs::path dat = folder.Path() / c.name / kBackupDataName;
        fs::create_directories(dat.parent_path());
        std::ofstream(dat, std::ios::binary) << data;
        const fs::path archive = folder.Path() / (std::string(c.name) + ".zip");
        ASSERT_TRUE(zip::PackFile(archive, dat, kBackupDataName, nullptr)) << c.name;
        inputs.stationArrival = true;
        boxes.clear();
        Restore(other, archive);
        // The whole list is compared, so exactly one box may appear, even when both things
        // happened. What was not stored is then named first.
        EXPECT_EQ(boxes, std::vector<std::string>{std::string(kBackupDataName) + "|" + c.notice}) << c.name;
    }
}

// A restore that replaces the primary or the secondary route with a check-summed one of
// its id says so, in the language in use.
TEST_F(BackupArchiveTest, ARestoreReplacingARouteBufferSaysSoInTheLanguageInUse) {
    AddObject(store, Header(kObjectRoute, 8, 36000000, kRouteColourChanged, 2), 2);
    const fs::path archive = folder.Path() / "route.zip";
    Backup(archive);
    const fs::path assets(ZAVIVU_SOURCE_ASSETS);
    languages::ApplyLanguageFile(platform::IniFile(assets / "norsk.lng"), {}, {});
    struct English {
        // Applying a language file changes program-wide texts, so English is put back by applying
        // its file, however the test ends.
        ~English() {
            languages::ApplyLanguageFile(platform::IniFile(fs::path(ZAVIVU_SOURCE_ASSETS) / "english.lng"), {}, {});
        }
    } english;
    // The expected text comes from the language file itself, so rewording the entry there does not
    // break the test.
    const std::string text = platform::IniFile(assets / "norsk.lng").ReadString("AuxText", "29", "(none)");
    struct Case {
        const char* caption;
        bool primary;
    };
    for (const Case c : {Case{"Warning Primary Route!", true}, Case{"Warning Secondary Route!", false}}) {
        MarinerObjectStore target;
        // Each pass has its own empty store. Route 8 is therefore new to it, and the warning
        // follows from the ids in inputs, not from a stored route being overwritten.
        ASSERT_TRUE(Open(target, c.primary ? "Data_C" : "Data_D"));
        inputs.primaryRouteId = c.primary ? 8 : 0;
        inputs.secondaryRouteId = c.primary ? 0 : 8;
        boxes.clear();
        const DataCopyResult r = Restore(target, archive);
        EXPECT_EQ(r.routes, 1) << c.caption;
        // Counted instead of comparing the whole list: this warning must appear exactly once,
        // while other boxes may stand beside it.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), std::string(c.caption) + "|" + text), 1)
            << c.caption << ": " << ::testing::PrintToString(boxes);
        // TearDown closes only the two fixture stores, so this one is closed here.
        target.CloseStore();
    }
}

TEST_F(BackupArchiveTest, TargetWithoutZipAndDeclinedOverwriteWriteNothing) {
    AddObject(store, Header(kObjectSymbol, 20001, 36100000, 1), 0);
    const fs::path plain = folder.Path() / "backup.dat";
    // The target must be named .zip; any other name is refused before a file is created.
    EXPECT_FALSE(Backup(plain).ok);
    EXPECT_FALSE(fs::exists(plain));
    const fs::path existing = folder.Path() / "old.zip";
    std::ofstream(existing) << "old";
    DataCopyOptions o;
    // Options are built by hand because the Backup helper never asks before overwriting.
    o.write = o.askOverwrite = o.symbols = true;
    inputs.file = existing;
    host.askYesNo = [](const std::string&, const std::string&) { return false; };
    EXPECT_FALSE(BackupRestoreMarinerData(store, o, inputs, host).ok);
    EXPECT_EQ(ReadFile(existing), "old");
}

TEST(DepthDump, RecordLengthFromSizeAndPlausiblePositions) {
    // Builds one record: longitude, latitude and a 16-bit depth in the first 10 bytes, and zeros
    // up to the length asked for.
    const auto record = [](std::int32_t lon, std::int32_t lat, std::uint16_t depth, int length) {
        std::string r(static_cast<std::size_t>(length), '\0');
        std::memcpy(r.data(), &lon, 4);
        std::memcpy(r.data() + 4, &lat, 4);
        std::memcpy(r.data() + 8, &depth, 2);
        return r;
    };
    // 70 bytes fit both lengths: 5 records of 14 bytes whose padding read as 10-byte
    // records gives latitudes beyond the pole.
    std::string fourteen;
    for (int i = 0; i < 5; ++i) {
        std::string r = record(100000 * i, 400000000, 120, 14);
        const std::int32_t wild = 0x7FFFFFFF;
        // Fills the 4 padding bytes. Read as 10-byte records, the third starts at byte 20 and has
        // its latitude at byte 24, which is just where the second 14-byte record's padding lies
        // (14 + 10). The value there is 2147483647, so that length is ruled out.
        std::memcpy(r.data() + 10, &wild, 4);
        fourteen += r;
    }
    EXPECT_EQ(DepthDumpRecordLength(fourteen), 14u);
    ASSERT_EQ(ReadDepthDump(fourteen).size(), 5u);
    EXPECT_EQ(ReadDepthDump(fourteen)[4].lon, 400000);
    // First two longitudes far apart: no guess from them, 10 bytes stay 10 bytes.
    std::string ten = record(0, 400000000, 50, 10) + record(300000000, 400000000, 60, 10);
    // 20 bytes can't be divided by 14, so the size alone settles it.
    EXPECT_EQ(DepthDumpRecordLength(ten), 10u);
    EXPECT_EQ(ReadDepthDump(ten).size(), 2u);
    // The other way round: 28 is two records of 14 and no multiple of 10.
    EXPECT_EQ(DepthDumpRecordLength(std::string(28, '\0')), 14u);
}

// Both ends of the range, 0 and 6500, are taken; a tenth beyond either is refused. The recording
// is shared state, so it is reset before and after.
TEST(AddDepthSoundingTest, DepthRange) {
    ResetDepthRecording();
    struct Case {
        float depth;
        bool taken;
    } const cases[] = {{6500.0f, true}, {6500.1f, false}, {-0.1f, false}, {0.0f, true}, {12.5f, true}};
    const std::int32_t lon = geodesy::LonToUnits(10.5), lat = geodesy::LatToUnits(59.5);
    for (const Case& c : cases) EXPECT_EQ(AddDepthSounding(lon, lat, c.depth), c.taken) << c.depth;
    ResetDepthRecording();
}

TEST(BackupReportLine, DatesAndColours) {
    // The report writes dates in local time, so the zone is fixed; near midnight another zone
    // would shift the day. tzset makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    // Without an object of the kind the line is just its line end, even with colour bits set. In
    // the next call bits 0, 2 and 5 are set and three colour names follow.
    EXPECT_EQ(WriteBackupReportLine(false, 0, 0, 0, 0xFF), "\n");
    // 1 March 2024, 15 March 2024, 1 January 2025.
    EXPECT_EQ(WriteBackupReportLine(true, 1709251200, 1710460800, 1735689600, 0b100101),
              "01/03-2024->15/03-2024+01/01-2025,red,green,black\n");
}

}  // namespace

// The closing box of a copy says what was read, replaced and left in a sentence of the
// language in use, the shipped Norwegian file's included, never as a line of counts.
TEST(DataCopySentence, SaysWhatWasReadReplacedAndLeftInTheLanguageInUse) {
    struct Case {
        const char* language;  // the shipped file; "" for the program's English
        DataCopyResult r;
        // These choose the wording: whether depth soundings were part of the copy, and whether it
        // says "Wrote" or "Read".
        bool depths, written;
        const char* sentence;
    };
    // The replaced object is one of the three read, not a fourth; the sentence names it
    // separately.
    DataCopyResult routesAndSymbol;
    routesAndSymbol.routes = 2;
    routesAndSymbol.symbols = 1;
    routesAndSymbol.replaced = 1;
    // No object counts at all, so the sentence opens with "Nothing was read". The 3, 1 and 2 cover
    // plural and singular in the parts that follow.
    DataCopyResult nothing;
    nothing.alreadyPresent = 3;
    nothing.refused = 1;
    nothing.errors = 2;
    DataCopyResult everything;
    everything.tracks = 1;
    everything.routes = 1;
    everything.symbols = 2;
    everything.lines = 3;
    DataCopyResult soundings;
    soundings.depths = 1;
    const Case cases[] = {
        {"", routesAndSymbol, false, false,
         "Read 2 routes and 1 symbol. 1 stored object was replaced by its version read now."},
        {"", nothing, false, false,
         "Nothing was read. 3 objects were stored already. 1 object was not stored: the stored version is newer. 2 "
         "items of the file could not be read or stored."},
        {"", everything, false, true, "Wrote 1 track, 1 route, 2 symbols and 3 lines or areas."},
        {"", soundings, true, false, "Read 1 depth sounding."},
        {"norsk.lng", routesAndSymbol, false, false,
         "Leste inn 2 ruter og 1 symbol. 1 lagret objekt ble erstattet av versjonen som ble lest inn nå."},
        {"norsk.lng", nothing, false, false,
         "Ingenting ble lest inn. 3 objekter var lagret fra før. 1 objekt ble ikke lagret: den lagrede versjonen er "
         "nyere. 2 elementer i filen kunne ikke leses eller lagres."},
        {"english.lng", everything, false, true, "Wrote 1 track, 1 route, 2 symbols and 3 lines or areas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.sentence);
        // An empty path selects the built-in English. The english.lng case expects the same
        // sentence as the built-in one, which keeps the two in agreement.
        SetAlarmTextFile(*c.language != 0 ? fs::path(ZAVIVU_SOURCE_ASSETS) / c.language : fs::path());
        EXPECT_EQ(DataCopySentence(c.r, c.depths, c.written), c.sentence);
    }
    // A plain reset is enough here: the loop uses only EXPECT, so a failed case does not return
    // early.
    SetAlarmTextFile({});
}
