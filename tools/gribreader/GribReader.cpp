// gribreader: reads one GRIB file through ecCodes and writes every decoded field to
// standard output for the program that started it, so that a crash, an abort or a
// runaway allocation of ecCodes on a crafted file ends this process only.
//   gribreader [--memory-limit BYTES] [--] FILE
// Exit code 0 when the answer (which may be a refusal) is written, 3 when it cannot be
// written, 2 for wrong arguments.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/weatherengine/GribDataset.h"
#include "platform/win/Trace.h"

namespace {

constexpr int kUsageExit = 2;
constexpr int kWriteExit = 3;

int Usage() {
    std::fprintf(stderr, "usage: gribreader [--memory-limit BYTES] [--] FILE\n");
    return kUsageExit;
}

// The sanitizers reserve far more address space than any limit we would set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCanLimitMemory = false;
#else
constexpr bool kCanLimitMemory = true;
#endif

}  // namespace

int main(int argc, char** argv) {
    platform::SetTraceToStderr(true);
    std::filesystem::path file;
    unsigned long long memoryLimit = 0;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!endOfOptions && a == "--")
            endOfOptions = true;
        else if (!endOfOptions && a == "--memory-limit" && i + 1 < argc) {
            char* end = nullptr;
            memoryLimit = std::strtoull(argv[++i], &end, 10);
            if (!end || *end || memoryLimit == 0) return Usage();
        } else if (file.empty() && (endOfOptions || a.rfind("--", 0) != 0))
            file = a;
        else
            return Usage();
    }
    if (file.empty()) return Usage();
    if (memoryLimit && kCanLimitMemory) {
        const rlimit limit{static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::perror("gribreader: setrlimit");
    }
    HRESULT hr = E_FAIL;
    const auto dataset = weatherengine::GribDataset::LoadInProcess(file, &hr);
    if (!weatherengine::GribDataset::WriteAnswer(stdout, hr, dataset.get())) {
        std::fprintf(stderr, "gribreader: cannot write the answer\n");
        return kWriteExit;
    }
    return 0;
}
