// marinerdata: the mariner object store of the program folder ($ZAVIVU_HOME) from the
// command line.
//   marinerdata [--folder A..F] list          a line per object: type, id, colour code,
//                                             point records stored, name
//   marinerdata [--folder A..F] points ID     number, latitude, longitude (degrees)
//   marinerdata [--folder A..F] record-track --points N
//                                             an own-ship track, one point per
//                                             transaction, "committed ID N" after each
//   marinerdata [--folder A..F] check         walks every index; "ok" and the counts
//   marinerdata [--folder A..F] in FILE [--kinds K]
//                                             reads a ".lst", ".gpx" or ".rtz" file into
//                                             the store ("Replace ?" answered No to all)
//   marinerdata [--folder A..F] out FILE [--kinds K] [--since YYYY-MM-DD]
//                                             writes the store's objects to such a file
//                                             (".rtz": the newest route of the choice)
//     K: a comma-separated choice of tracks, routes, symbols, lines, depths; by default
//     every kind but depths. --since: objects dated on or after that local day.
//     Both print "tracks:%d routes:%d symbols:%d lines:%d error:%d"; "in" then prints
//     "%d replaced" when stored objects gave way to their versions read now and, when
//     nothing was taken, why ("%d already present", "%d refused"). A GPX or RTZ object
//     replaces the stored one of its type, start and name; one of another name that
//     starts there is stored beside it.
// Exit status 0 when the whole file was stored or written as it stands; 1 (the reason on
// stderr) when the store cannot be opened, a check fails, or a file was refused or stored
// only in part; 2 on a wrong command line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <QDate>

#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/exchange/MarinerDataCopy.h"
#include "mariner/exchange/MarinerExchange.h"
#include "mariner/records/BackupArchive.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: marinerdata [--folder A..F] list | points ID | record-track --points N | check\n"
                 "       marinerdata [--folder A..F] in FILE [--kinds K]\n"
                 "       marinerdata [--folder A..F] out FILE [--kinds K] [--since YYYY-MM-DD]\n"
                 "  K: tracks,routes,symbols,lines,depths (default: all but depths)\n");
    return 2;
}

// The options of "in" and "out" behind the file name; false on a wrong one.
bool CopyOptions(const std::vector<std::string>& args, ExchangeKinds& kinds, std::uint32_t& since) {
    kinds.tracks = kinds.routes = kinds.symbols = kinds.lines = true;
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[i + 1];
        if (args[i] == "--kinds") {
            kinds = ExchangeKinds{};
            std::size_t start = 0;
            while (start <= value.size()) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                const std::string kind = value.substr(start, comma - start);
                if (kind == "tracks")
                    kinds.tracks = true;
                else if (kind == "routes")
                    kinds.routes = true;
                else if (kind == "symbols")
                    kinds.symbols = true;
                else if (kind == "lines")
                    kinds.lines = true;
                else if (kind == "depths")
                    kinds.depths = true;
                else
                    return false;
                start = comma + 1;
            }
        } else if (args[i] == "--since") {
            int y = 0, m = 0, d = 0;
            char tail = 0;
            if (std::sscanf(value.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
            const std::int64_t t = LocalTimeSeconds1(y, m, d, 0, 0);
            if (t < 1) return false;
            since = static_cast<std::uint32_t>(t - 1);
        } else {
            return false;
        }
    }
    return kinds.Any();
}

// Backup archives (".zip") go through the voyage records' backup and restore.
bool IsBackupArchive(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".zip";
}

DataCopyOptions BackupKinds(const ExchangeKinds& kinds) {
    DataCopyOptions options;
    options.tracks = kinds.tracks;
    options.routes = kinds.routes;
    options.symbols = kinds.symbols;
    options.lines = kinds.lines;
    options.depths = kinds.depths;
    return options;
}

// `since` (Unix seconds, one before local midnight of the day) as days since 30 December
// 1899, the archive's date measure; 0 for every date.
double BackupSinceDate(std::uint32_t since) {
    if (since == 0) return 0.0;
    const std::time_t t = static_cast<std::time_t>(since) + 1;
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<double>(
        QDate(1899, 12, 30).daysTo(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)));
}

int CopyBackup(MarinerObjectStore& store, const std::filesystem::path& file, bool write, const ExchangeKinds& kinds,
               std::uint32_t since) {
    const DataCopyResult result =
        CopyBackupArchive(store, file, write, BackupKinds(kinds), BackupSinceDate(since), platform::ProgramFolder());
    if (!result.closingText.empty()) std::printf("%s\n", result.closingText.c_str());
    // Success means the whole file was stored as it stands.
    if (!result.ok || result.errors > 0) {
        std::fprintf(stderr, "marinerdata: %s %s failed%s%s\n", write ? "backup to" : "restore from", file.c_str(),
                     result.failure.empty() ? "" : ": ", result.failure.c_str());
        return 1;
    }
    return 0;
}

int CopyIn(MarinerObjectStore& store, const std::vector<std::string>& args) {
    DataCopyIn options;
    std::uint32_t since = 0;
    if (!CopyOptions(args, options.kinds, since)) return Usage();
    const std::filesystem::path file = args[1];
    if (IsBackupArchive(file)) return CopyBackup(store, file, false, options.kinds, 0);
    ImportedObjectStore imported(store);  // "Replace ?": No to all
    ExchangeCounts counts;
    std::string error;
    const CopyResult result = CopyFileIntoStore(file, options, imported, counts, &error);
    if (result != CopyResult::Done) {
        std::fprintf(stderr, "marinerdata: %s\n", error.c_str());
        return result == CopyResult::Unsupported ? 2 : 1;
    }
    std::printf("%s\n", CopyClosingText(counts, options.kinds.depths).c_str());
    // Records that could not be read or were refused: the file was not stored as it stands.
    if (counts.errors > 0) {
        std::fprintf(stderr, "marinerdata: %s: %d record(s) not stored\n", file.c_str(), counts.errors);
        return 1;
    }
    return 0;
}

int CopyOut(MarinerObjectStore& store, const std::vector<std::string>& args) {
    ExchangeKinds kinds;
    std::uint32_t since = 0;
    if (!CopyOptions(args, kinds, since)) return Usage();
    const std::filesystem::path file = args[1];
    if (IsBackupArchive(file)) return CopyBackup(store, file, true, kinds, since);
    ExchangeCounts counts;
    std::string error;
    const CopyResult result = CopyStoreToFile(store, file, kinds, since, counts, &error);
    if (result != CopyResult::Done) {
        std::fprintf(stderr, "marinerdata: %s\n", error.c_str());
        return result == CopyResult::Unsupported ? 2 : 1;
    }
    std::printf("%s\n", CopyClosingText(counts, false).c_str());
    return 0;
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
    if (command == "in" && args.size() >= 2) return CopyIn(store, args);
    if (command == "out" && args.size() >= 2) return CopyOut(store, args);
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
