#pragma once
// Shared set-up of the chart view benchmarks: the demo chart in a temporary program
// folder, and a view configured by hand as the chart manager would, with background
// drawing on.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <QGuiApplication>

#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace benchsupport {

// A Qt application for the drawing, and traces off.
inline void EnsureApp(const char* name) {
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    // No screen is needed: without one named, draw offscreen rather than fail to start.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    platform::SetTraceToStderr(false);
}

// A new temporary program folder holding Charts/Demo.db; the database file, or an
// empty path when the chart could not be built.
inline std::filesystem::path MakeDemoFolder(const std::string& prefix, std::filesystem::path* folder) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    *folder = mkdtemp(pattern.data()) ? pattern : std::string();
    platform::SetProgramFolder(*folder);
    fs::create_directories(*folder / "Charts");
    const fs::path file = *folder / "Charts" / "Demo.db";
    return chartengine::BuildDemoChart(file) ? file : fs::path();
}

// Configures `view` on `window` with the database `file`, the S-52 symbolization and
// palette 0, background drawing on; the update bracket is closed silently.
inline void ConfigureDemoView(MapView& view, MapWindow& window, MapManager& manager, const std::filesystem::path& file,
                              ManagerCallback callback) {
    using namespace chartengine;
    auto database = std::make_shared<GeoDatabase>();
    auto presentation = std::make_shared<Presentation>();
    SymbolizationPtr symbolization;
    database->OpenFile(file);
    presentation->CreateSymbolization(S52TopicGuid(), "S52", 3500, 3500, &symbolization);
    view.SetCallback(callback);
    view.BeginUpdate();
    view.Init(&window, 27);
    view.SetManager(&manager);
    view.PutObject(kObjectPresentation, presentation);
    view.LoadDatabases("0", database, database->Info(), false);
    view.PutObject(kObjectColourMapSource, symbolization);
    view.PutObject(kObjectSymbolization, symbolization);
    view.SetPalette(presentation->CreatePalette(*symbolization, 0), 0);
    view.SetParameter(viewparam::kBackgroundDrawing, 1);
    TMapViewInitialValues values;
    view.ApplyInitialValues(&values);
    view.SetConfigured(true);
    view.EndUpdate(true);
}

}  // namespace benchsupport
