// s57reader: reads S-57 cells with their updates through GDAL for the importing process,
// which starts this program so that a crash or hang of GDAL's reader on a damaged file
// ends this process only.
//   s57reader --serve
// Takes requests (EncodeReaderRequest) from standard input one after another and writes
// each answer (AnswerLengthBytes, then EncodeCellRead's bytes) to standard output before
// taking the next. Exit code 0 when the input ends between requests, 2 for wrong arguments or a
// damaged request, 3 when an answer cannot be written (kReaderUsageExit, kReaderWriteExit).
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/chartengine/S57CellRead.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/chartengine/S57ReaderProcess.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: s57reader --serve (requests on standard input, answers on standard output)\n");
    return chartengine::kReaderUsageExit;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetTraceToStderr(true);
    // A reader serves cell after cell: memory freed after one cell is kept for the next
    // instead of being given back and faulted in again page by page.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (argc != 2 || std::string_view(argv[1]) != "--serve") return Usage();
    std::string input;
    char buffer[4096];
    for (;;) {
        fs::path cell;
        chartengine::CellReadOptions options;
        const int taken = chartengine::DecodeReaderRequest(input, cell, options);
        if (taken < 0) {
            std::fprintf(stderr, "s57reader: a damaged request\n");
            return chartengine::kReaderUsageExit;
        }
        if (taken == 0) {
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                std::fprintf(stderr, "s57reader: cannot read requests: %s\n", std::strerror(errno));
                return chartengine::kReaderUsageExit;
            }
            if (n == 0) {
                if (input.empty()) return 0;
                std::fprintf(stderr, "s57reader: the input ended inside a request\n");
                return chartengine::kReaderUsageExit;
            }
            input.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const chartengine::CellRead read = chartengine::ReadS57Cell(cell, {}, options);
        const std::string answer = chartengine::EncodeCellRead(read);
        if (!WriteAll(1, chartengine::AnswerLengthBytes(answer.size())) || !WriteAll(1, answer)) {
            std::fprintf(stderr, "s57reader: cannot write the answer for %s\n", cell.filename().c_str());
            return chartengine::kReaderWriteExit;
        }
    }
}
