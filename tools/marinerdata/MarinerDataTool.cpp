// marinerdata: the mariner object store of the program folder ($ZAVIVU_HOME) from the
// command line.
//   marinerdata [--folder A..F] list          a line per object: type, id, colour code,
//                                             point records stored, name
//   marinerdata [--folder A..F] points ID     number, latitude, longitude (degrees)
//   marinerdata [--folder A..F] record-track --points N
//                                             an own-ship track, one point per
//                                             transaction, "committed ID N" after each
//   marinerdata [--folder A..F] check         walks every index; "ok" and the counts
// Exit status 0 on success, 1 when the store cannot be opened or a check fails, 2 on
// a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: marinerdata [--folder A..F] list | points ID | record-track --points N | check\n");
    return 2;
}

std::string Name(const MarinerObjectHeader& h) {
    std::size_t n = 0;
    while (n < sizeof h.name && h.name[n] != 0) ++n;
    return std::string(h.name, n);
}

int List(MarinerObjectStore& store) {
    ctree::KeyedFile& ids = store.IdFile();
    MarinerObjectHeader h;
    for (int rc = ids.First(kIdByTypeIndex, &h, sizeof h); rc == ctree::kOk;
         rc = ids.Next(kIdByTypeIndex, &h, sizeof h)) {
        const MarinerObjectHeader header = h;
        const std::size_t points = store.ReadPoints(header.id).size();
        std::printf("%u %u %u %zu %s\n", static_cast<unsigned>(header.type), static_cast<unsigned>(header.id),
                    static_cast<unsigned>(header.colour), points, Name(header).c_str());
    }
    return 0;
}

int Points(MarinerObjectStore& store, std::uint32_t id) {
    for (const MarinerObjectPoint& p : store.ReadPoints(id))
        std::printf("%u %.7f %.7f\n", static_cast<unsigned>(p.number), p.lat / 600000.0, p.lon / 600000.0);
    return 0;
}

int RecordTrack(MarinerObjectStore& store, long count) {
    OwnShipState.position1Lat = 54.0;
    OwnShipState.position1Lon = 10.0;
    SettingsRecord.TrackColour = 1;
    const std::uint32_t id = store.StartOwnTrack();
    if (id == 0) {
        std::fprintf(stderr, "marinerdata: the track could not be started\n");
        return 1;
    }
    ctree::KeyedFile& ids = store.IdFile();
    for (long n = 1; n <= count && n <= 65535; ++n) {
        // The ship sails east, a point every 0.01 minute of longitude.
        OwnShipState.position1Lon = 10.0 + static_cast<double>(n) / 6000.0;
        MarinerObjectPoint p{};
        p.id = id;
        p.number = static_cast<std::uint16_t>(n);
        p.lat = StoreUnitsFromDegrees(OwnShipState.position1Lat);
        p.lon = StoreUnitsFromDegrees(OwnShipState.position1Lon);
        p.time = static_cast<std::uint32_t>(1700000000 + n);
        p.values[kTrackSpeed] = 100;
        p.values[kTrackCourse] = 900;
        // The point and the header's count and end go together.
        bool ok = ids.Begin() == ctree::kOk && store.WritePoint(p);
        MarinerObjectHeader h;
        ok = ok && ids.ReadByKey(kIdIndex, IdKey(id), &h, sizeof h) == ctree::kOk;
        if (ok) {
            h.count = static_cast<std::uint16_t>(n);
            h.endLat = p.lat;
            h.endLon = p.lon;
            ok = ids.Rewrite(&h, sizeof h) == ctree::kOk;
        }
        if (!ok) {
            if (ids.InTransaction()) ids.Rollback();
            std::fprintf(stderr, "marinerdata: point %ld was not stored\n", n);
            return 1;
        }
        if (ids.Commit() != ctree::kOk) {
            std::fprintf(stderr, "marinerdata: point %ld was not committed\n", n);
            return 1;
        }
        std::printf("committed %u %ld\n", static_cast<unsigned>(id), n);
        std::fflush(stdout);
    }
    store.CloseOwnTrack();
    SettingsRecord.RecordingTrackId = 0;
    return 0;
}

// Walks an index both ways and compares the numbers with the records of the set.
bool WalkIndex(ctree::KeyedFile& file, int index, std::size_t& walked) {
    std::vector<std::uint8_t> record(kDepthTileMaxBytes);
    std::size_t forward = 0, backward = 0;
    for (int rc = file.First(index, record.data(), record.size()); rc == ctree::kOk;
         rc = file.Next(index, record.data(), record.size()))
        ++forward;
    for (int rc = file.Last(index, record.data(), record.size()); rc == ctree::kOk;
         rc = file.Previous(index, record.data(), record.size()))
        ++backward;
    walked = forward;
    return forward == backward && forward == file.Count();
}

int Check(MarinerObjectStore& store) {
    struct Set {
        const char* name;
        ctree::KeyedFile* file;
    };
    const Set sets[] = {{"id", &store.IdFile()},
                        {"point", &store.PointFile()},
                        {"info", &store.InfoFile()},
                        {"seadpt", &store.DepthFile()},
                        {"aisinfo", &store.AisStationFile()}};
    bool ok = true;
    std::string counts;
    for (const Set& set : sets) {
        for (const ctree::IndexDefinition& ix : set.file->Definition().indexes) {
            std::size_t walked = 0;
            if (!WalkIndex(*set.file, ix.number, walked)) {
                std::printf("index %d of %s: %zu walked, %zu records\n", ix.number, set.name, walked,
                            set.file->Count());
                ok = false;
            }
        }
        counts += std::string(" ") + set.name + "=" + std::to_string(set.file->Count());
    }
    std::printf("%s%s\n", ok ? "ok" : "failed", counts.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetTraceToStderr(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    char folder = 'A';
    if (args.size() >= 2 && args[0] == "--folder") {
        if (args[1].size() != 1 || args[1][0] < 'A' || args[1][0] > 'F') return Usage();
        folder = args[1][0];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();

    const std::filesystem::path program = platform::ProgramFolder();
    MarinerObjectStore store;
    std::string fatal;
    store.reportFatal = [&](const std::string& section, int code) {
        if (fatal.empty()) fatal = section + " " + std::to_string(code);
    };
    MarinerObjectStore::Folders folders;
    folders.dataFolder = program / (std::string("Data_") + folder);
    folders.depthFolder = program / (folder == 'F' ? "Data_F" : "Data_A");
    folders.replayFolder = program / "Replay";
    if (!store.OpenStore(folders)) {
        std::fprintf(stderr, "marinerdata: the store in %s cannot be opened (%s)\n",
                     folders.dataFolder.string().c_str(), fatal.c_str());
        return 1;
    }

    const std::string& command = args[0];
    if (command == "list" && args.size() == 1) return List(store);
    if (command == "check" && args.size() == 1) return Check(store);
    if (command == "points" && args.size() == 2) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(args[1].c_str(), &end, 10);
        if (end == args[1].c_str() || *end != 0) return Usage();
        return Points(store, static_cast<std::uint32_t>(id));
    }
    if (command == "record-track" && args.size() == 3 && args[1] == "--points") {
        char* end = nullptr;
        const long n = std::strtol(args[2].c_str(), &end, 10);
        if (end == args[2].c_str() || *end != 0 || n < 1) return Usage();
        return RecordTrack(store, n);
    }
    return Usage();
}
