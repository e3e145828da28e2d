#pragma once
// A chart view that records what the chart manager asks of it, one line per call.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "chartdata/IManagedView.h"

class FakeView : public IManagedView {
public:
    explicit FakeView(int id) : id_(id) {}

    std::vector<std::string> calls;
    int updateDepth = 0;
    bool initialized = true;
    bool configured = false;
    MapManager* manager = nullptr;
    std::string presentationName;
    std::string throwOn;                     // a call name that throws (to test failure paths)
    std::vector<std::string> databaseNames;  // names given to LoadDatabases with a database
    chartengine::EngineObjectPtr symbolization;
    chartengine::ColourPalettePtr palette;
    int paletteIndex = -1;
    int displayCategory = -1;
    int property10 = -1;
    chartengine::EngineObjectPtr displaySetting;  // object kind 6
    chartengine::PriorityIndexPtr categoryIndex;
    bool ownClassFilter = false;
    // Viewing-group flags by class code (set: non-zero).
    std::map<std::int32_t, std::int32_t> groups;

    int ViewId() const override { return id_; }
    bool IsInitialized() const override { return initialized; }
    bool IsConfigured() const override { return configured; }
    void SetConfigured(bool on) override {
        Record("SetConfigured");
        configured = on;
    }
    void SetManager(MapManager* m) override { manager = m; }
    int BeginUpdate() override {
        Record("BeginUpdate");
        ++updateDepth;
        return 0;
    }
    int EndUpdate(bool) override {
        calls.push_back("EndUpdate");
        if (updateDepth == 0) return 1;
        --updateDepth;
        return 0;
    }
    HRESULT GetObject(std::uint8_t kind, chartengine::EngineObjectPtr* out) override {
        if (!out) return E_POINTER;
        *out = kind == kObjectSymbolization ? symbolization : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    HRESULT PutObject(std::uint8_t kind, chartengine::EngineObjectPtr object) override {
        Record("PutObject " + std::to_string(kind));
        if (kind == kObjectSymbolization) symbolization = object;
        if (kind == kObjectDisplaySettingStore) displaySetting = object;
        return S_OK;
    }
    HRESULT LoadDatabases(const std::string& name, chartengine::GeoDatabasePtr database,
                          std::shared_ptr<chartengine::GeoDatabaseInfo>, bool) override {
        Record("LoadDatabases");
        if (database)
            databaseNames.push_back(database->Name());
        else
            std::erase(databaseNames, name);
        return S_OK;
    }
    HRESULT SetSymbolization(chartengine::SymbolizationPtr) override {
        Record("SetSymbolization");
        return S_OK;
    }
    int ReleaseSymbolizations() override { return 0; }
    HRESULT SetPalette(chartengine::ColourPalettePtr p, int index) override {
        Record("SetPalette");
        palette = std::move(p);
        paletteIndex = index;
        return S_OK;
    }
    void SetPaletteName(const std::string&) override { Record("SetPaletteName"); }
    std::string PresentationName() const override { return presentationName; }
    void SetPresentationName(const std::string& name) override { presentationName = name; }
    int ApplyInitialValues(const TMapViewInitialValues* values) override {
        Record("ApplyInitialValues");
        return values ? 0 : 1;
    }
    HRESULT SetParameter(std::int8_t number, std::int32_t value) override {
        Record("SetParameter " + std::to_string(number) + "=" + std::to_string(value));
        return S_OK;
    }
    void StoreDisplayCategory(int category) override {
        Record("StoreDisplayCategory");
        displayCategory = category;
    }
    void SetOwnClassFilter(bool on) override { ownClassFilter = on; }
    void SetCategoryPriorityIndex(chartengine::PriorityIndexPtr index) override { categoryIndex = std::move(index); }
    bool HasViewingGroups() const override {
        for (const auto& [code, flag] : groups)
            if (flag != 0) return true;
        return false;
    }
    int SyncDisplayMembers(DisplayMemberMap* members, const DisplayMemberMap* classes) override {
        if (!members || !classes) return 1;
        for (const auto& [code, value] : *classes) {
            const auto it = groups.find(code);
            if (it == groups.end()) continue;
            if (it->second == 1)
                (*members)[code] = value;
            else if (it->second == -1)
                members->erase(code);
        }
        return 0;
    }
    HRESULT SetSymbolProperty(int number, std::int32_t value) override {
        Record("SetSymbolProperty " + std::to_string(number));
        if (number == 10) property10 = value;
        return S_OK;
    }
    void SetPriorityIndexes(chartengine::PriorityIndexPtr, chartengine::PriorityIndexPtr) override {
        Record("SetPriorityIndexes");
    }
    void SetDataSet189(bool) override { Record("SetDataSet189"); }
    bool SetActiveDatabase(const std::string&, bool) override { return true; }
    HRESULT ShowDataset(const std::string&, const std::string&) override { return S_OK; }
    int Get3DPoints(float, float, std::list<TMap3DPoint>*, bool) override { return 1; }

    // Index of the first recorded call starting with `prefix`; -1 when none.
    int IndexOf(const std::string& prefix) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }

private:
    void Record(const std::string& call) {
        calls.push_back(call);
        if (!throwOn.empty() && call.rfind(throwOn, 0) == 0) throw std::runtime_error("fake view failure: " + call);
    }
    int id_;
};
