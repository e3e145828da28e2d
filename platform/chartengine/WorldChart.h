#pragma once
// The base chart "World": land (LNDARE) and coastline (COALNE) of the whole earth from
// the GSHHG shorelines (Debian's gmt-gshhg-low, binned netCDF files), stored as one
// overview-band dataset so that the chart is never empty.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

constexpr const char* kWorldDatabaseName = "World";
constexpr const char* kWorldCellName = "WORLD000";

// The GSHHG binned shoreline file of a resolution ('c' crude, 'l' low, 'i' intermediate),
// looked up in the installed gmt-gshhg folders.
std::optional<std::filesystem::path> FindGshhgFile(char resolution = 'c');

// Reads the shorelines into a dataset: COALNE lines for every shoreline of level 1
// (land/ocean), LNDARE areas for the land polygons whose outline closes.
bool ReadGshhg(const std::filesystem::path& file, Dataset& out, std::string* error = nullptr);

// Builds (or rebuilds) the World database in file from the GSHHG file (found when empty).
bool BuildWorldChart(const std::filesystem::path& databaseFile, std::string* error = nullptr,
                     const std::filesystem::path& gshhgFile = {});
// Builds <charts folder>/World.db when it is missing. True when it exists afterwards.
bool EnsureWorldChart(std::string* error = nullptr);

}  // namespace chartengine
