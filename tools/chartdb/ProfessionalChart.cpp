#include "tools/chartdb/ProfessionalChart.h"

#include "chartdata/TideStationDatabase.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/tide/TideDatabase.h"

namespace fs = std::filesystem;

namespace chartdbtool {

namespace {

// A database file with the SQLite files that belong to it.
void RemoveDatabaseFiles(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(fs::path(file.string() + suffix), ec);
}

bool BuildInto(const fs::path& file, double atUtcSeconds, std::string& err, const fs::path& gshhgFile,
               const fs::path& harmonicsFile) {
    const fs::path tcd = harmonicsFile.empty() ? tide::TideDatabase::FindDefaultFile() : harmonicsFile;
    if (tcd.empty()) {
        err = "no tide harmonics file installed (xtide-data)";
        return false;
    }
    // Read both sources before anything is written: a missing one leaves no half database.
    std::vector<chartengine::Dataset> world;
    if (!chartengine::ReadWorldShorelines(world, &err, gshhgFile)) return false;
    const auto harmonics = tide::TideDatabase::Open(tcd);
    if (!harmonics) {
        err = "cannot read the tide harmonics file " + tcd.string();
        return false;
    }
    {
        chartengine::ChartStore store;
        if (!store.Open(file, true, &err, kProfessionalDatabaseName)) return false;
        const chartengine::S57Dictionary& dict = chartengine::S57Dictionary::Instance();
        for (const chartengine::Dataset& ds : world)
            if (!store.WriteDataset(ds, {}, &err, [&dict](std::uint16_t c) { return dict.ValueType(c); })) return false;
    }
    return chartdata::BuildTideStationDatabase(*harmonics, file, kProfessionalDatabaseName, atUtcSeconds, &err);
}

}  // namespace

bool BuildProfessionalChart(const fs::path& file, double atUtcSeconds, std::string* error, const fs::path& gshhgFile,
                            const fs::path& harmonicsFile) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    // Not ending in .db, so the chart manager never lists the half-built file.
    const fs::path building = file.parent_path() / ("." + file.filename().string() + ".building");
    RemoveDatabaseFiles(building);
    if (!BuildInto(building, atUtcSeconds, err, gshhgFile, harmonicsFile)) {
        RemoveDatabaseFiles(building);
        return false;
    }
    // A -wal left beside the old file would be replayed into the new one.
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(fs::path(file.string() + suffix), ec);
    fs::rename(building, file, ec);
    if (ec) {
        err = "cannot replace " + file.string() + ": " + ec.message();
        RemoveDatabaseFiles(building);
        return false;
    }
    return true;
}

}  // namespace chartdbtool
