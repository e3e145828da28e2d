#pragma once
// The data copy by file extension: ".lst" list files, ".gpx" GPX and ".rtz" RTZ, in
// (into the store) and out (from the store). The data page's In and Out and the
// command-line tool go through here; ".zip" backup archives are the voyage records'
// (answered with Unsupported here). GUI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "mariner/exchange/MarinerExchange.h"
#include "mariner/records/BackupArchive.h"

enum class ExchangeFileKind { List, Gpx, Rtz, Archive, Unknown };
// The kind of a file by its extension, in any case.
ExchangeFileKind ExchangeFileKindOf(const std::filesystem::path& file);

enum class CopyResult { Done, Failed, Unsupported };

struct DataCopyIn {
    ExchangeKinds kinds;
    // Depth soundings of a list file (engine units, metres); unset: depth lines count
    // as errors.
    std::function<bool(std::int32_t lon, std::int32_t lat, float depthMetres)> addDepthSounding;
    // A limited area for the soundings (engine units, bounds inclusive).
    bool limitedArea = false;
    std::int32_t areaWestLon = 0, areaSouthLat = 0, areaEastLon = 0, areaNorthLat = 0;
};

// Reads `file` into the store through `store` (its replace answers and replication
// settings apply). `error` tells why on Failed.
CopyResult CopyFileIntoStore(const std::filesystem::path& file, const DataCopyIn& options, ImportedObjectStore& store,
                             ExchangeCounts& counts, std::string* error = nullptr);

// Writes the store's objects of the ticked kinds dated at or after `since` (0 all) to
// `file` (an RTZ file takes the newest route of the selection).
CopyResult CopyStoreToFile(MarinerObjectStore& store, const std::filesystem::path& file, const ExchangeKinds& kinds,
                           std::uint32_t since, ExchangeCounts& counts, std::string* error = nullptr);

// The list-file branch of the voyage records' data copy (DataCopyHost::importListFile):
// the ticked kinds, objects dated on or after the copy-from date and, with a limited area,
// objects starting and soundings lying in it; "Replace ?" as the host asks it. Adds the
// counts and the objects not taken to `result`.
void ImportListFileForDataCopy(MarinerObjectStore& store, const DataCopyOptions& options, const DataCopyInputs& inputs,
                               const DataCopyHost& host, DataCopyResult& result);

// The closing text of a copy: "tracks:%d routes:%d symbols:%d lines:%d error:%d", or
// "depths:%d error:%d" for depths; then, as a restore's, a line "%d replaced" when stored
// objects were replaced and, when nothing was taken, why ("%d already present",
// "%d refused"); then the notes.
std::string CopyClosingText(const ExchangeCounts& counts, bool depths);
