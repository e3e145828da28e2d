// s57reader: reads one S-57 cell with its updates through GDAL and writes the result for
// the importing process, which starts this program so that a crash or hang of GDAL's
// reader on a damaged file ends this process only.
//   s57reader --out FILE [--keep-updates-before-failure] [--last-update N] [--] CELL.000
// Exit code 0 when the result (which may hold the read's errors) is written, 3 when it
// cannot be written, 2 for wrong arguments (kReaderUsageExit, kReaderWriteExit).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/chartengine/S57CellRead.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/chartengine/S57ReaderProcess.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: s57reader --out FILE [--keep-updates-before-failure] [--last-update N] [--] CELL.000\n");
    return chartengine::kReaderUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetTraceToStderr(true);
    fs::path out, cell;
    chartengine::CellReadOptions options;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!endOfOptions && a == "--")
            endOfOptions = true;
        else if (!endOfOptions && a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (!endOfOptions && a == "--keep-updates-before-failure")
            options.keepUpdatesBeforeFailure = true;
        else if (!endOfOptions && a == "--last-update" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 0 || n > 999) return Usage();
            options.lastUpdate = static_cast<int>(n);
        } else if (cell.empty() && (endOfOptions || a.rfind("--", 0) != 0))
            cell = a;
        else
            return Usage();
    }
    if (out.empty() || cell.empty()) return Usage();

    const chartengine::CellRead read = chartengine::ReadS57Cell(cell, {}, options);
    const std::string bytes = chartengine::EncodeCellRead(read);
    // Written aside and renamed, so that the importer never reads half an answer.
    const fs::path part = out.string() + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "s57reader: cannot write %s\n", part.c_str());
            return chartengine::kReaderWriteExit;
        }
    }
    std::error_code ec;
    fs::rename(part, out, ec);
    if (ec) {
        std::fprintf(stderr, "s57reader: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return chartengine::kReaderWriteExit;
    }
    return 0;
}
