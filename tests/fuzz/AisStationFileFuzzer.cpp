// Fuzz driver of the AIS station file as the program finds it at start: the input is the
// file set's file (Replay/aisinfo.db), opened, else rebuilt, as the store opens it. An
// open file is looked up and browsed by every index as the target table and the AIS data
// window do, and a vessel's static data written; a record found by MMSI is that vessel's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ctree/KeyedFile.h"
#include "platform/win/Trace.h"
#include "sensors/AisFiles.h"
#include "sensors/AisStationFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The file and what SQLite may have left beside it for the last input.
void RemoveFileSet(const std::filesystem::path& base) {
    std::error_code ec;
    for (const char* end : {".db", ".db-journal", ".db-wal", ".db-shm"})
        std::filesystem::remove(base.string() + end, ec);
}

void Browse(AisStationFile& stations) {
    for (int index = kAisNameIndex; index <= kAisCallSignIndex; ++index) {
        for (const bool up : {true, false}) {
            AisStaticRecord r{};
            const ctree::Key from = up ? ctree::Key{} : ctree::Key(12, 0xFF);
            if (!stations.Seek(index, from, up, r)) continue;
            for (int step = 0; step < 64 && stations.Step(index, r.stat.mmsi, up, r); ++step) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const std::filesystem::path base = fuzz::ScratchFolder() / "aisinfo";
    RemoveFileSet(base);
    fuzz::WriteBytes(base.string() + ".db", data, size);
    const ctree::FileSetDefinition definition = AisStationFileSet(base.string());
    ctree::KeyedFile file;
    if (file.Open(definition) != ctree::kOk && file.Rebuild(definition) != ctree::kOk) return 0;
    AisFiles.stationFile = &file;
    AisStationFile stations;

    Browse(stations);
    AisStaticRecord found{};
    for (const std::int32_t mmsi : {0, 1, 244000001, 366999999, -1})
        if (stations.Find(mmsi, found) && found.stat.mmsi != mmsi) std::abort();

    // A vessel's static data arrive: written, and found again unless the store refused.
    AisStaticRecord record{};
    record.stat.mmsi = 244123456;
    record.stat.imo = 9123456;
    std::snprintf(record.stat.callSign, sizeof record.stat.callSign, "PBFZ");
    std::snprintf(record.stat.shipName, sizeof record.stat.shipName, "FUZZ VESSEL");
    stations.Write(record);
    if (stations.Find(record.stat.mmsi, found) && found.stat.mmsi != record.stat.mmsi) std::abort();
    Browse(stations);

    AisFiles.stationFile = nullptr;
    file.Close();
    return 0;
}
