#pragma once
// The tide-station database: the stations of the harmonics file as tide and stream
// station objects of supplementary data set 183, written into a chart store, so that
// the chart manager adds it like any other chart database and reads its tide ports.
// A chart store (and not an in-memory view) because the manager opens databases by
// name from the chart databases folder, and the station objects then keep stable
// references across runs.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/tide/TideDatabase.h"

namespace chartdata {

// The cell name of the tide-station dataset.
constexpr const char* kTideStationCell = "TIDEINFO";

// Writes every station of `harmonics` (one dataset, data set 183 switched on) into the
// database file, creating it when missing; `atUtcSeconds` fixes the stations' time
// offsets. False with a reason on failure; a failed write leaves the store as it was.
bool BuildTideStationDatabase(const tide::TideDatabase& harmonics, const std::filesystem::path& file,
                              std::string_view databaseName, double atUtcSeconds, std::string* error = nullptr);

}  // namespace chartdata
