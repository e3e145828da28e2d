// The language switch over the workstation's windows: the main window and every window
// it creates, switched between two language files in turn. Each switch reads its file
// once and writes every row, the message texts and the keyboard help. Offscreen; no
// window is shown. The files are english.lng and norsk.lng of the assets folder, with a
// generated file of a distinct text per key standing in for a missing norsk.lng.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TForm1.h"
#include "languages/LanguageRows.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {

void WriteDistinctLanguageFile(const fs::path& path) {
    std::map<std::string, std::set<std::string>> keys;
    for (const languages::LanguageRow& row : languages::LanguageRowTable()) {
        std::string rest = row.key;
        for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
            keys[row.section].insert(rest.substr(0, comma));
        keys[row.section].insert(rest);
    }
    for (int n = 1; n <= 50; ++n) keys["AuxText"].insert(std::to_string(n));
    for (int n = 1; n <= 30; ++n) keys["F1Text"].insert(std::to_string(n));
    std::ofstream out(path);
    for (const auto& [section, names] : keys) {
        out << "[" << section << "]\n";
        for (const auto& key : names) out << key << "=" << section << "." << key << "\n";
    }
}

// The main window and its windows over a program folder holding the two files.
class Workstation {
public:
    Workstation() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "LanguageSwitchBench";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
        platform::SetTraceToStderr(false);
        std::string pattern = (fs::temp_directory_path() / "languagebench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        platform::SetProgramFolder(folder_);
        const fs::path assets(ZAVIVU_SOURCE_ASSETS);
        std::error_code ec;
        fs::copy_file(assets / "english.lng", folder_ / "english.lng", ec);
        if (fs::exists(assets / "norsk.lng"))
            fs::copy_file(assets / "norsk.lng", folder_ / "norsk.lng", ec);
        else
            WriteDistinctLanguageFile(folder_ / "norsk.lng");
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        FormsReady = true;
        form->FillLanguageList();
        ok_ = form->cmbLanguage->count() == 2;
    }
    ~Workstation() {
        form.reset();
        platform::SetProgramFolder({});
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    bool Ok() const { return ok_; }

    std::unique_ptr<TForm1> form;

private:
    fs::path folder_;
    bool ok_ = false;
};

Workstation* g_station = nullptr;

void BM_LanguageSwitch(benchmark::State& state) {
    Workstation& station = *g_station;
    if (!station.Ok()) {
        state.SkipWithError("the workstation or its language files could not be set up");
        return;
    }
    QComboBox* list = station.form->cmbLanguage;
    int entry = 0;
    for (auto _ : state) {
        entry = 1 - entry;
        list->setCurrentIndex(entry);
        station.form->cmbLanguageChange(list);
    }
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The windows are made once and deleted before the program's exit handlers run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Workstation station;
    g_station = &station;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_station = nullptr;
    return 0;
}
