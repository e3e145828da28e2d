#pragma once
// The base chart "World": land (LNDARE) and coastline (COALNE) of the whole earth from
// the GSHHG shorelines (Debian's gmt-gshhg-low, binned netCDF files), so that the chart
// is never empty. Each resolution installed is a dataset of its own, drawn at the scales
// that suit it: seen at 1:1 000 000 or even 1:10 000 000 the crude shorelines' 25 km
// generalisation cuts wedges of water into the shores and fills parts of the bays with land.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

constexpr const char* kWorldDatabaseName = "World";
constexpr const char* kWorldCellName = "WORLD000";  // the crude shorelines, always built

// One resolution of the shorelines and the datasets it becomes.
struct WorldLevel {
    char resolution;       // GSHHG: 'c' crude, 'l' low, 'i' intermediate
    const char* cellName;  // dataset name; of a tiled level the first letters of its tiles' names
    int scaleBand;         // navigational purpose: the scales at which it is drawn
    int compilationScale;
    int tileDegrees;  // 0: one dataset; else tiles of this many degrees, so that a picture reads only those in view
};
// Least detailed first; the first is required, the others are built when installed.
const std::array<WorldLevel, 3>& WorldLevels();
// Whether a dataset name is one of the World shorelines' datasets (a tile included).
bool IsWorldCell(const std::string& cellName);
// Whether a dataset name is a tile of a tiled level: "<cellName><row><column>", two digits
// each, row 0 from 90 degrees south, column 0 from 180 degrees west.
bool IsWorldTile(const std::string& cellName);

// The GSHHG binned shoreline file of a resolution ('c' crude, 'l' low, 'i' intermediate),
// looked up in the installed gmt-gshhg folders.
std::optional<std::filesystem::path> FindGshhgFile(char resolution = 'c');

// Reads the shorelines into a dataset of `level`: COALNE lines for every shoreline of
// level 1 (land/ocean), LNDARE areas for the land polygons whose outline closes. The
// dataset is whole: a tiled level's tiles are cut from it by CutIntoTiles.
bool ReadGshhg(const std::filesystem::path& file, Dataset& out, std::string* error = nullptr,
               const WorldLevel& level = WorldLevels()[0]);
// The tiles of a tiled level's whole dataset that hold any shoreline or land: each with
// the coastlines that run through it (a line crossing a tile's edge is in both tiles) and
// the land clipped to it, its bounds and coverage the tile.
std::vector<Dataset> CutIntoTiles(const Dataset& whole, const WorldLevel& level);
// The datasets of every installed resolution, least detailed first (a tiled level as its
// tiles). With crudeFile only that file is read (as the crude dataset). False when the
// crude shorelines are missing or any file cannot be read.
bool ReadWorldShorelines(std::vector<Dataset>& out, std::string* error = nullptr,
                         const std::filesystem::path& crudeFile = {});

// Builds (or rebuilds) the World database in file from the GSHHG files (one crude file
// when gshhgFile is given).
bool BuildWorldChart(const std::filesystem::path& databaseFile, std::string* error = nullptr,
                     const std::filesystem::path& gshhgFile = {});
// Builds <charts folder>/World.db when it is missing, lacks the datasets of an installed
// resolution or holds a finer resolution whole (as built before the tiles). True when it
// exists afterwards.
bool EnsureWorldChart(std::string* error = nullptr);

}  // namespace chartengine
