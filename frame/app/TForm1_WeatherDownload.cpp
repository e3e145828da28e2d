// The weather download manager's place in the main window: created right after the
// weather manager, closed at the exit (storing a pending request) and deleted with the
// window; at start-up the newest forecasts still running are loaded.
#include <QString>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "frame/app/AppGlobals.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/app/TfrmSplash.h"
#include "platform/win/Trace.h"
#include "weather/WeatherManager2.h"
#include "weatherdl/WeatherDLManager.h"
#include "weatherdl/xml/WeatherDocumentFiles.h"

namespace {

std::string UpperExtension(const std::string& path) {
    std::string e = std::filesystem::path(path).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::toupper(c); });
    return e;
}

}  // namespace

void TForm1::CreateWeatherDLManager() {
    g_WeatherDLManager = new WeatherDLManager();
    g_WeatherDLManager->ClientName = "Zavivu ECS";
    g_WeatherDLManager->ClientVersion = "4.7.0.0";
    if (FAILED(g_WeatherDLManager->Init())) {
        if (frmSplash != nullptr) {
            delete frmSplash;
            frmSplash = nullptr;
        }
        ShowMessageBox(g_WeatherDLManager->ErrorText, "Weather Download Error", BoxIcon::None);
        return;
    }
    LoadRunningForecasts();
}

void TForm1::LoadRunningForecasts() {
    if (g_WeatherDLManager == nullptr || g_WeatherManager == nullptr) return;
    const double now = CurrentLocalDateTime();
    bool gribDone = false, cycloneDone = false;
    for (const WeatherFileInfo& f : g_WeatherDLManager->ForecastFiles) {
        // A forecast without a start date counts from its send time, as the file list shows it.
        const double start = f.StartDate >= 0 ? f.StartDate : f.SendTime;
        if (start + std::max(0, f.Period) < now) continue;
        const std::string extension = UpperExtension(f.FileName);
        if (extension == ".GRB" && !gribDone) {
            gribDone = true;
            if (FAILED(g_WeatherManager->LoadGribFile(f.FileName)))
                platform::Trace("<TForm1::CreateWeatherDLManager> " + f.FileName + " is not loaded");
        } else if (extension == ".XML" && !cycloneDone) {
            cycloneDone = true;
            if (FAILED(g_WeatherManager->LoadCycloneFile(f.FileName)))
                platform::Trace("<TForm1::CreateWeatherDLManager> " + f.FileName + " is not loaded");
        }
        if (gribDone && cycloneDone) break;
    }
}

void TForm1::CloseWeatherDLManager() {
    if (g_WeatherDLManager != nullptr) g_WeatherDLManager->Close();
}

void TForm1::DeleteWeatherDLManager() {
    delete g_WeatherDLManager;
    g_WeatherDLManager = nullptr;
}
