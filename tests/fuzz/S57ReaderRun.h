#pragma once
// Runs the S-57 import of one fuzz input the way the programs run it: the import reads
// each cell in the reader program (tools/s57reader). The reader's sanitizer reports are
// routed to files of the scratch folder and judged after the import (S57Findings.h); a
// reader stopped at its time limit is kept as a hang of the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/chartengine/S57Import.h"
#include "tests/fuzz/S57Findings.h"

namespace fuzz {

// Sends the sanitizer reports of the reader programs started from now on to
// <scratch>/reader-report.<pid>. This process's own options were read at its start.
inline void RouteReaderReports() {
    const std::string prefix = (ScratchFolder() / "reader-report").string();
    const std::string asan = "log_path=" + prefix + ":detect_leaks=0:handle_abort=1";
    const std::string ubsan = "log_path=" + prefix + ":print_stacktrace=1:halt_on_error=1";
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
}

class ImportWatch : public chartengine::ImportEvents {
public:
    bool readerTimedOut = false;
    void OnMessage(const std::string& text) override { Look(text); }
    void OnFileEvent(int, const std::string&, const std::string& messages, int&) override { Look(messages); }

private:
    void Look(const std::string& text) {
        if (text.find("time limit") != std::string::npos) readerTimedOut = true;
    }
};

// Imports `cell` into a fresh store and judges what the reader left behind. `data` is
// the input, kept when the reader found a fault outside our code.
inline void ImportThroughReader(const std::filesystem::path& cell, const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path store = ScratchFolder() / "store.db";
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(store.string() + suffix, ec);

    ImportWatch watch;
    chartengine::S57CatalogueManager import;
    import.SetEvents(&watch);
    import.SetTargetFile(store);
    import.Import(cell);

    std::string report;
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(ScratchFolder(), ec))
        if (entry.path().filename().string().rfind("reader-report", 0) == 0) reports.push_back(entry.path());
    for (const fs::path& file : reports) {
        report += ReadText(file);
        fs::remove(file, ec);
    }
    if (!report.empty()) {
        const std::string culprit = Culprit(report);
        if (culprit == "GDAL" || culprit == "outside") {
            KeepOutsideFinding(culprit, "crash", data, size, report);
        } else {
            std::fprintf(stderr, "s57 fuzz: the reader program reported a fault (%s)\n%s\n",
                         culprit.empty() ? "no stack" : culprit.c_str(), report.c_str());
            std::abort();
        }
    }
    if (watch.readerTimedOut) KeepOutsideFinding("reader", "hang", data, size, "the reader ran past its time limit\n");
}

}  // namespace fuzz
