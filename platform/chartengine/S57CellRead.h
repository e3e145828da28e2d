#pragma once
// Reading one S-57 cell with its updates into memory, in this process, through GDAL's
// S-57 driver. The import never calls this itself: GDAL's reader can crash on a damaged
// file, so the import runs it in the reader program (tools/s57reader, see
// S57ReaderProcess.h). Tools, benchmarks and the reader program call it directly.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"

namespace chartengine {

struct CellReadOptions {
    // Keep the dataset with the updates before the first update that cannot be applied
    // (missing, empty, damaged, out of order) instead of refusing the cell.
    bool keepUpdatesBeforeFailure = false;
    // Apply no update numbered above this one (the caller found that one bad itself).
    int lastUpdate = 999;
};

// Result of reading one cell into memory.
struct CellRead {
    bool ok = false;                       // a dataset was read
    Dataset dataset;                       // with header, coverage, quality and objects (sorted by id)
    std::vector<std::string> errors;       // the read is refused when not empty
    std::vector<std::string> warnings;     // GDAL warnings
    std::vector<std::string> updateFiles;  // update files found beside the base cell
    bool cancelled = false;
    // Only with keepUpdatesBeforeFailure: the dataset holds the updates before this file,
    // which could not be applied for `updateFailure`. Empty when every update was applied.
    std::string failedUpdateFile;
    std::string updateFailure;
    // Set by the reader process only: the reader crashed, hung or failed, so the files
    // were not judged (a read with fewer updates may still succeed).
    bool readerFailed = false;
};

// Reads a base cell and applies its update files (.001, .002, ... beside it), in
// sequence or not at all: every file is checked first (record counts, update numbers,
// edition), and a gap, a damaged or out-of-order update refuses the cell (or, with
// keepUpdatesBeforeFailure, ends the updates before it).
CellRead ReadS57Cell(const std::filesystem::path& file, const std::function<bool()>& cancelled = {},
                     const CellReadOptions& options = {});

// GDAL's S-57 driver and the open options the reader asks it for (null-terminated),
// so that whoever measures the read asks for the same.
extern const char* const kS57Drivers[];
extern const char* const kS57OpenOptions[];

// Scale band 1 (overview) .. 6 (berthing) from the intended usage, else from the
// compilation scale.
int ScaleBandOf(int intendedUsage, int compilationScale);

}  // namespace chartengine
