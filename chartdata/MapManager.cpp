// MapManager: construction, Init, UnInit, fonts and notifications.
#include "chartdata/MapManager.h"
#include "chartdata/RouteDraftHook.h"

#include <exception>

#include "platform/chartengine/ChartStore.h"
#include "platform/win/Trace.h"

MapManager* g_MapManager = nullptr;

namespace {

// The engine keeps its named display settings (the views' own class choices among them)
// from run to run in this file beside the chart databases.
std::string DisplaySettingsFile() { return (chartengine::ChartsFolder() / "DisplaySettings.txt").string(); }

QFont MakeFont(const char* face, int points, int weight) {
    QFont font(QString::fromLatin1(face));
    font.setPointSize(points);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace

MapManager::MapManager()
    : fonts_{MakeFont("Arial Narrow", 12, 400), MakeFont("Haettenschweiler", 16, 400),
             MakeFont("Haettenschweiler", 18, 700)} {
    if (CurrentRouteDraftHook().create) CurrentRouteDraftHook().create();
}

MapManager::~MapManager() {
    UnInit();
    if (CurrentRouteDraftHook().destroy) CurrentRouteDraftHook().destroy();
}

void MapManager::Notify(int code, std::int32_t value1, const std::string& text) {
    if (callback_) callback_(code, value1, 0, 0, text);
}

void MapManager::TraceMessage(const std::string& text, std::int32_t value1) {
    platform::Trace(text);
    Notify(managerevent::kTrace, value1, text);
}

bool MapManager::Init(const std::string& databaseName) {
    TraceMessage("<MapManager::Init> Starting");
    // False when a step the manager cannot work without fails (that step has traced why).
    const auto start = [&] {
        if (!AddBase(databaseName)) return false;
        LoadSymbolizations();
        settingStore_ = std::make_shared<chartengine::DisplaySettingStoreObject>();
        // A missing file is a first start; an unreadable one leaves the store empty.
        settingStore_->Store().Load(DisplaySettingsFile());
        // The legend is optional: without it the views show no legend values.
        legend_ = std::make_shared<chartengine::ChartLegend>();
        if (FAILED(LoadPriorityPages(databaseName))) return false;
        CreateTideCalculators();
        // The enumerator is optional too: database counts and names then answer nothing.
        enumerator_ = std::make_shared<chartengine::DatabaseEnumerator>();
        enumerator_->Catalog().SetPreferredDefault(RegistryDefaultDatabase());
        return true;
    };
    bool started = false;
    // The chart manager's start is called by the program's frame: nothing the engine
    // throws goes back across it.
    try {
        started = start();
    } catch (const std::exception& e) {
        platform::Trace(std::string("<MapManager::Init> Caught: ") + e.what());
    }
    if (!started) {
        TraceMessage("<MapManager::Init> Exception, starting Uninit.");
        UnInit();
        return false;
    }
    ready_ = true;
    TraceMessage("<MapManager::Init> Completed successfully");
    return true;
}

void MapManager::UnInit() {
    TraceMessage("<MapManager::UnInit> Starting");
    // Only a store that Init filled completely is written back: a failed start must not
    // replace the settings of the last good run with an empty file.
    const bool wasReady = ready_;
    ready_ = false;
    views_.clear();
    tidePorts_.clear();
    for (TMapGeoDatabase& entry : databases_) ReleaseGeoDatabase(entry);
    databases_.clear();
    ReleaseSymbolizationList();
    categoryIndexes_ = {};
    lightsIndex_.reset();
    safetyIndex_.reset();
    enumerator_.reset();
    legend_.reset();
    presentation_.reset();
    if (settingStore_ && wasReady) {
        if (!settingStore_->Store().Save(DisplaySettingsFile())) {
            TraceMessage("<MapManager::UnInit> Cannot save the display settings");
        }
    }
    settingStore_.reset();
    tidalCalculator_.reset();
    streamCalculator_.reset();
    tideHarmonics_.reset();
    TraceMessage("<MapManager::UnInit> Completed");
}

bool MapManager::ApplyFonts(IAppearanceControl* control) {
    if (!control) return false;
    return control->SetFonts(fonts_[2], fonts_[1], fonts_[0]);
}

void MapManager::ReleaseSymbolizationList() { symbolizations_.clear(); }
