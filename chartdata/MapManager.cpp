// MapManager: construction, Init, UnInit, fonts and notifications.
#include "chartdata/MapManager.h"

#include <exception>

#include "platform/win/Trace.h"

MapManager* g_MapManager = nullptr;

namespace {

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
             MakeFont("Haettenschweiler", 18, 700)} {}

MapManager::~MapManager() { UnInit(); }

void MapManager::Notify(int code, std::int32_t value1, const std::string& text) {
    if (callback_) callback_(code, value1, 0, 0, text);
}

void MapManager::TraceMessage(const std::string& text, std::int32_t value1) {
    platform::Trace(text);
    Notify(0, value1, text);
}

bool MapManager::Init(const std::string& databaseName) {
    TraceMessage("<MapManager::Init> Starting");
    try {
        if (!AddBase(databaseName)) throw std::runtime_error("AddBase");
        LoadSymbolizations();
        settingStore_ = std::make_shared<chartengine::DisplaySettingStoreObject>();
        // The legend is optional: without it the views show no legend values.
        legend_ = std::make_shared<chartengine::ChartLegend>();
        if (FAILED(LoadPriorityPages(databaseName))) throw std::runtime_error("LoadPriorityPages");
        CreateTideCalculators();
        // The enumerator is optional too: database counts and names then answer nothing.
        enumerator_ = std::make_shared<chartengine::DatabaseEnumerator>();
        enumerator_->Catalog().SetPreferredDefault(RegistryDefaultDatabase());
    } catch (const std::exception&) {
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
