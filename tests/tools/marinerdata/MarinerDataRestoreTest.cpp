// What marinerdata stores of a received file: objects that share their start and time
// but differ in name or points are all stored, parts of a split route can be told apart,
// the same file read again stores nothing twice, and a restore killed at any moment
// leaves every object whole or absent, completed by the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mariner/records/BackupArchive.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/tools/marinerdata/MarinerDataChild.h"

namespace fs = std::filesystem;

namespace {

// One line of `marinerdata list`.
struct Listed {
    unsigned type = 0;
    unsigned points = 0;
    std::string name;
};

std::vector<Listed> List(const fs::path& home) {
    std::string out;
    EXPECT_EQ(RunTool(home, {"list"}, out), 0);
    std::vector<Listed> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Listed o;
        unsigned id = 0, colour = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%u %u %u %u %n", &o.type, &id, &colour, &o.points, &used) < 4) continue;
        o.name = line.substr(static_cast<std::size_t>(used));
        objects.push_back(o);
    }
    return objects;
}

std::vector<std::string> NamesOfType(const std::vector<Listed>& objects, unsigned type) {
    std::vector<std::string> names;
    for (const Listed& o : objects)
        if (o.type == type) names.push_back(o.name);
    std::sort(names.begin(), names.end());
    return names;
}

// A GPX route without times (they all get the file's time) through the given points.
std::string GpxRoute(const std::string& name, const std::vector<std::pair<double, double>>& points) {
    std::string text = "<rte><name>" + name + "</name>";
    for (const auto& [lat, lon] : points)
        text += "<rtept lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>";
    return text + "</rte>";
}

std::string GpxTrack(const std::string& name, const std::vector<std::pair<double, double>>& points) {
    std::string text = "<trk><name>" + name + "</name><trkseg>";
    for (const auto& [lat, lon] : points)
        text += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>";
    return text + "</trkseg></trk>";
}

fs::path WriteGpx(const fs::path& file, const std::string& body) {
    std::ofstream(file) << R"(<?xml version="1.0"?><gpx version="1.1" creator="test">)" << body << "</gpx>";
    return file;
}

// `n` points from (lat, lon) eastwards; with `loop`, point `n / 2 + 1` is back at the start.
std::vector<std::pair<double, double>> Leg(double lat, double lon, int n, bool loop = false) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i) points.emplace_back(lat + (i % 2) * 0.001, lon + i * 0.001);
    if (loop) points[static_cast<std::size_t>(n / 2)] = points.front();
    return points;
}

// An object block of a backup archive.
BackupBlock Block(std::uint16_t type, std::uint32_t id, std::int32_t lat, std::int32_t lon, std::uint32_t time,
                  const std::string& name, int points) {
    BackupBlock b;
    b.header.type = type;
    b.header.id = id;
    b.header.startLat = lat;
    b.header.startLon = lon;
    b.header.time = time;
    b.header.colour = 1;
    std::strncpy(b.header.name, name.c_str(), sizeof b.header.name - 1);
    for (int i = 0; i < points; ++i) {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = static_cast<std::uint16_t>(i + 1);
        p.lat = lat + i * 7;
        p.lon = lon + i * 11;
        p.time = time + static_cast<std::uint32_t>(i);
        b.points.push_back(p);
    }
    return b;
}

fs::path WriteArchive(const fs::path& archive, const std::vector<BackupBlock>& blocks) {
    const fs::path data = archive.parent_path() / (archive.stem().string() + ".dat");
    {
        std::ofstream out(data, std::ios::binary);
        for (const BackupBlock& b : blocks) out << EncodeBackupBlock(b);
    }
    std::string why;
    EXPECT_TRUE(zip::PackFile(archive, data, kBackupDataName, &why)) << why;
    fs::remove(data);
    return archive;
}

constexpr std::int32_t kLat = 54 * 600000;
constexpr std::int32_t kLon = 10 * 600000;
constexpr std::uint32_t kTime = 1700000000;

// The track the other station sends whole: 3000 points.
BackupBlock Passage() { return Block(kObjectTrack, 7, kLat, kLon, kTime, "Passage", 3000); }

// A copy of `whole` with its first `n` points only.
BackupBlock FirstPoints(const BackupBlock& whole, std::size_t n) {
    BackupBlock part = whole;
    part.points.resize(n);
    return part;
}

// The point counts of the tracks in the store, smallest first.
std::vector<unsigned> TrackPoints(const fs::path& home) {
    std::vector<unsigned> points;
    for (const Listed& o : List(home))
        if (o.type == kObjectTrack) points.push_back(o.points);
    std::sort(points.begin(), points.end());
    return points;
}

TEST(MarinerDataAlreadyPresent, OnlyTheSameObjectIsAlreadyPresent) {
    testsupport::TempProgramFolder home("marinerdata-present");
    const fs::path dir = home.Path();
    const std::string name29 = "Twenty-nine characters long r";
    ASSERT_EQ(name29.size(), 29u);
    // 25 of 5000 symbols stand where another symbol of the archive stands, at its time.
    std::vector<BackupBlock> symbols;
    for (int i = 0; i < 5000; ++i) {
        const int place = i < 25 ? i + 4975 : i;
        BackupBlock b = Block(kObjectSymbol, 50000 + static_cast<std::uint32_t>(i), kLat + place * 100, kLon, kTime,
                              "Mark " + std::to_string(i), 0);
        b.header.count = 3;  // the symbol code
        symbols.push_back(b);
    }
    const fs::path symbolArchive = WriteArchive(dir / "symbols.zip", symbols);

    struct Case {
        const char* name;
        fs::path file;
        std::string output;               // standard output of `in`
        int status;                       // its exit code
        unsigned type;                    // the kind looked at afterwards
        std::vector<std::string> stored;  // its names in the store afterwards (sorted)
    };
    const Case cases[] = {
        {"two routes leaving one harbour",
         WriteGpx(dir / "harbour.gpx",
                  GpxRoute("North", {{54.0, 10.0}, {54.5, 10.0}}) + GpxRoute("South", {{54.0, 10.0}, {53.5, 10.0}})),
         "tracks:0 routes:2 symbols:0 lines:0 error:0\n",
         0,
         kObjectRoute,
         {"North", "South"}},
        {"the same file again stores nothing twice",
         dir / "harbour.gpx",
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n2 already present\n",
         0,
         kObjectRoute,
         {"North", "South"}},
        {"two tracks from one place",
         WriteGpx(dir / "tracks.gpx", GpxTrack("Morning", {{55.0, 11.0}, {55.1, 11.0}}) +
                                          GpxTrack("Evening", {{55.0, 11.0}, {54.9, 11.0}})),
         "tracks:2 routes:0 symbols:0 lines:0 error:0\n",
         0,
         kObjectTrack,
         {"Evening", "Morning"}},
        {"a round trip in two parts keeps both",
         WriteGpx(dir / "loop.gpx", GpxRoute("Loop", Leg(56.0, 12.0, 999, true))),
         "tracks:0 routes:2 symbols:0 lines:0 error:0\nroute Loop: 999 waypoints stored in 2 parts\n",
         0,
         kObjectRoute,
         {"Loop 1/2", "Loop 2/2", "North", "South"}},
        {"a long name gives way to the part's number",
         WriteGpx(dir / "long.gpx", GpxRoute(name29, Leg(57.0, 13.0, 1200))),
         "tracks:0 routes:3 symbols:0 lines:0 error:0\nroute " + name29 + ": 1200 waypoints stored in 3 parts\n",
         0,
         kObjectRoute,
         {"Loop 1/2", "Loop 2/2", "North", "South", name29.substr(0, 25) + " 1/3", name29.substr(0, 25) + " 2/3",
          name29.substr(0, 25) + " 3/3"}},
        {"symbols of an archive at one place",
         symbolArchive,
         "tracks:0 routes:0 symbols:5000 lines:0 error:0\n",
         0,
         kObjectSymbol,
         {}},
        {"the archive again",
         symbolArchive,
         "tracks:0 routes:0 symbols:0 lines:0 error:0\n5000 already present\n",
         0,
         kObjectSymbol,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(RunTool(dir, {"in", c.file.string()}, out), c.status) << out;
        EXPECT_EQ(out, c.output);
        const std::vector<Listed> objects = List(dir);
        if (c.type == kObjectSymbol) {
            EXPECT_EQ(NamesOfType(objects, kObjectSymbol).size(), 5000u);
        } else {
            EXPECT_EQ(NamesOfType(objects, c.type), c.stored);
        }
    }
}

// A track cut by a restore that was stopped, with the start and time of the received one,
// is completed by it; a track with other points at that start is kept beside it.
TEST(MarinerDataAlreadyPresent, ACutTrackIsCompletedByTheWholeOne) {
    testsupport::TempProgramFolder home("marinerdata-cut");
    const fs::path dir = home.Path();
    const BackupBlock whole = Passage();
    const BackupBlock cut = FirstPoints(whole, 1177);
    BackupBlock other = FirstPoints(whole, 1177);
    other.points.back().lat += 1;  // another point at the end: another track
    std::string out;
    ASSERT_EQ(RunTool(dir, {"in", WriteArchive(dir / "cut.zip", {cut}).string()}, out), 0) << out;
    ASSERT_EQ(RunTool(dir, {"in", WriteArchive(dir / "other.zip", {other}).string()}, out), 0) << out;
    EXPECT_EQ(out, "tracks:1 routes:0 symbols:0 lines:0 error:0\n");
    ASSERT_EQ(RunTool(dir, {"in", WriteArchive(dir / "whole.zip", {whole}).string()}, out), 0) << out;
    EXPECT_EQ(out, "tracks:1 routes:0 symbols:0 lines:0 error:0\n");
    EXPECT_EQ(TrackPoints(dir), (std::vector<unsigned>{1177, 3000})) << "the cut copy replaced, the other track kept";
}

// A received copy holding only the first part of a stored track (the other station sent
// it before the track grew) is the stored track already; a newer version of it replaces
// the stored one, and the report says so.
TEST(MarinerDataAlreadyPresent, TheFirstPartIsPresentAndANewerVersionReplacesSaidInTheReport) {
    testsupport::TempProgramFolder home("marinerdata-replaced");
    const fs::path dir = home.Path();
    const BackupBlock whole = Passage();
    const BackupBlock firstPart = FirstPoints(whole, 1177);
    BackupBlock newer = whole;
    newer.header.time = kTime + 600;
    struct Case {
        const char* name;
        BackupBlock block;
        std::string output;
    };
    const Case cases[] = {
        {"the whole track", whole, "tracks:1 routes:0 symbols:0 lines:0 error:0\n"},
        {"its first part", firstPart, "tracks:0 routes:0 symbols:0 lines:0 error:0\n1 already present\n"},
        {"a newer version", newer, "tracks:1 routes:0 symbols:0 lines:0 error:0\n1 replaced\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const fs::path archive = WriteArchive(dir / ("received" + std::to_string(++n) + ".zip"), {c.block});
        EXPECT_EQ(RunTool(dir, {"in", archive.string()}, out), 0) << out;
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(TrackPoints(dir), std::vector<unsigned>{3000}) << "one track, whole";
    }
}

// marinerdata killed at random moments while it restores an archive of 60 000 track
// points: every track in the store is whole or absent, and the next run of the same
// archive completes the store and says nothing failed.
TEST(MarinerDataRestoreKill, EveryObjectWholeOrAbsentAndTheNextRunCompletes) {
    testsupport::TempProgramFolder home("marinerdata-restore-kill");
    const fs::path dir = home.Path();
    constexpr int kTracks = 6;
    constexpr unsigned kPoints = 10000;
    std::vector<BackupBlock> blocks;
    for (int t = 0; t < kTracks; ++t)
        blocks.push_back(Block(kObjectTrack, 100 + static_cast<std::uint32_t>(t), kLat + t * 6000, kLon,
                               kTime + static_cast<std::uint32_t>(t), "Track " + std::to_string(t), kPoints));
    const fs::path archive = WriteArchive(dir / "weeks.zip", blocks);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> msBeforeKill(20, 1500);
    bool cutMidway = false;  // a kill left some tracks in and some out
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            Child child(dir, {"in", archive.string()});
            std::this_thread::sleep_for(std::chrono::milliseconds(msBeforeKill(random)));
            child.Kill();
        }
        int stored = 0;
        for (const Listed& o : List(dir)) {
            if (o.type != kObjectTrack) continue;
            ++stored;
            EXPECT_EQ(o.points, kPoints) << o.name << " is cut";
        }
        EXPECT_LE(stored, kTracks) << "no track twice";
        if (stored > 0 && stored < kTracks) cutMidway = true;
        std::string out;
        EXPECT_EQ(RunTool(dir, {"in", archive.string()}, out), 0) << out;
        std::vector<std::string> names;
        for (const Listed& o : List(dir)) {
            if (o.type != kObjectTrack) continue;
            names.push_back(o.name);
            EXPECT_EQ(o.points, kPoints) << o.name;
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kTracks));
        // The next round starts from an empty store again.
        fs::remove_all(dir / "Data_A");
    }
    if (!cutMidway) std::printf("note: no kill fell between two tracks in this run\n");
}

}  // namespace
