// MapManager: the chart databases (adding, removing, look-ups, off line).
#include <exception>
#include <optional>

#include "chartdata/MapManager.h"
#include "chartdata/RouteDraftHook.h"
#include "frame/core/LanguageTexts.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"

namespace {

constexpr const char* kDefaultDatabaseKey = "SOFTWARE\\Kovire\\KV93v3\\Enum";

bool IsTideCapableProduct(const std::string& name) { return name == "Professional+" || name == "KovireRENC"; }

// The route-draft engine routes over every chart database the manager holds.
void RouteDraftDatabasesChanged(const std::vector<TMapGeoDatabase>& databases) {
    const RouteDraftHook& hook = CurrentRouteDraftHook();
    if (!hook.databasesChanged) return;
    std::vector<chartengine::ChartDatabasePtr> views;
    for (const TMapGeoDatabase& entry : databases)
        if (entry.plainDatabase)
            if (chartengine::ChartDatabasePtr view = entry.plainDatabase->View()) views.push_back(view);
    hook.databasesChanged(views);
}

}  // namespace

void ReleaseGeoDatabase(TMapGeoDatabase& entry) {
    if (auto manual = std::dynamic_pointer_cast<chartengine::ManualUpdate>(entry.geoDatabase)) manual->Close(0, 0);
    entry.info.reset();
    entry.geoDatabase.reset();
    entry.plainDatabase.reset();
    entry.update.reset();
}

std::string MapManager::RegistryDefaultDatabase() {
    return platform::Registry().ReadString(platform::RegistryRoot::LocalMachine, kDefaultDatabaseKey, "").value_or("");
}

TMapGeoDatabase* MapManager::FindDatabase(const std::string& name) {
    for (TMapGeoDatabase& entry : databases_)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool MapManager::AddBase(const std::string& name) {
    if (FindDatabase(name)) {
        TraceMessage("<MapManager::AddBase> Database " + name + " already added, aborting.", 1);
        return false;
    }
    TraceMessage(name.empty() ? "<MapManager::AddBase> Adding database (default)"
                              : "<MapManager::AddBase> Adding database (" + name + ")",
                 1);
    std::string resolved = name;
    TMapGeoDatabase entry;
    // Opens the database and lists it; the reason when it cannot be added.
    const auto attach = [&]() -> std::optional<std::string> {
        if (name.empty()) GetDatabaseName(-1, &resolved);
        if (resolved.empty()) return "no default database";
        auto database = std::make_shared<chartengine::GeoDatabase>();
        // Open checks the name before it becomes a file name.
        std::string why;
        if (FAILED(database->Open(resolved, &why))) return why.empty() ? "open" : why;
        entry.guid = database->DatabaseGuid();
        entry.plainDatabase = database;
        entry.geoDatabase = database;
        entry.info = database->Info();
        if (!entry.info) return "info";
        entry.update = std::make_shared<chartengine::DatabaseUpdate>();
        if (FAILED(entry.update->Attach(database))) return "update";

        auto manual = std::make_shared<chartengine::ManualUpdate>();
        manual->SetOptions(manual->Options() | 2u);
        if (SUCCEEDED(manual->Attach(database))) entry.geoDatabase = manual;
        entry.name = resolved;

        AddSymbolizations(entry.guid, false);
        // A database of another kind brings colours of its own into the palette files.
        if (!databases_.empty() && entry.guid != lastDatabaseGuid_) RebuildPresentationPalettes();
        SetPalette(paletteIndex_, true);
        lastDatabaseGuid_ = entry.guid;
        databases_.push_back(entry);

        // Tide ports of the tide information data set (the first one counts).
        std::vector<TMapSupplementaryData> sets;
        GetSupplementaryData(resolved, &sets);
        for (const TMapSupplementaryData& set : sets) {
            if (set.number != kSupplementaryTideInfo || !entry.plainDatabase) continue;
            Notify(managerevent::kProgress, 0, "Tide Info");
            tidePorts_.clear();
            if (SUCCEEDED(LoadTidePorts(entry.plainDatabase))) tidePortsLoaded_ = true;
            break;
        }
        RestoreSupplementaryChoices(resolved);
        // The route-draft engine of the tide-capable products belongs to the routes
        // subsystem, which takes the plain database once it exists.
        if (IsTideCapableProduct(resolved) && entry.plainDatabase) Notify(managerevent::kProgress, 0, "K-Routes Info");
        return std::nullopt;
    };
    std::optional<std::string> failure;
    // Called by the frame and the chart library at run time: nothing the engine throws
    // goes back across.
    try {
        failure = attach();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        // Nothing of a failed database stays behind, also when it was already listed.
        if (!databases_.empty() && databases_.back().name == resolved &&
            databases_.back().geoDatabase == entry.geoDatabase)
            databases_.pop_back();
        ReleaseGeoDatabase(entry);
        platform::Trace("<MapManager::AddBase> " + resolved + ": " + *failure);
        TraceMessage("<MapManager::AddBase> Error adding database (" + resolved + ")", 1);
        return false;
    }

    for (IManagedView* view : views_) {
        ViewUpdateBracket bracket(view);
        view->SetDataSet189(dataSet189_);
        view->LoadDatabases("0", entry.geoDatabase, entry.info, false);
        Symbs2View(view, nullptr);
    }
    TraceMessage("<MapManager::AddBase> Database (" + resolved + ") successfully added", 1);
    RouteDraftDatabasesChanged(databases_);
    return true;
}

bool MapManager::RemoveBase(const std::string& name) {
    TraceMessage(name.empty() ? "<MapManager::RemoveBase> Removing database (default)"
                              : "<MapManager::RemoveBase> Removing database (" + name + ")",
                 1);
    std::string resolved = name;
    if (resolved.empty()) GetDatabaseName(-1, &resolved);
    auto it = databases_.begin();
    while (it != databases_.end() && it->name != resolved) ++it;
    if (it == databases_.end()) {
        TraceMessage("<MapManager::RemoveBase> Database (" + name + ") not found. No bases removed.", 1);
        return false;
    }
    // Once, on the resolved name, whether or not views are attached: removing the
    // default database by an empty name must clear its tide ports too.
    if (IsTideCapableProduct(resolved)) {
        dataSet189_ = false;
        tidePortsLoaded_ = false;
        tidePorts_.clear();
    }
    for (IManagedView* view : views_) {
        ViewUpdateBracket bracket(view);
        if (IsTideCapableProduct(resolved)) view->SetDataSet189(false);
        view->LoadDatabases(it->name, nullptr, nullptr, false);
        Symbs2View(view, nullptr);
    }
    ReleaseGeoDatabase(*it);
    databases_.erase(it);
    RouteDraftDatabasesChanged(databases_);
    TraceMessage("<MapManager::RemoveBase> Database (" + name + ") successfully removed", 1);
    return true;
}

int MapManager::GetDatabaseCount() {
    chartengine::DatabaseEnumerator enumerator;
    return enumerator.Count();
}

void MapManager::GetDatabaseName(int index, std::string* name, std::string* display) {
    chartengine::DatabaseEnumerator enumerator;
    enumerator.Catalog().SetPreferredDefault(RegistryDefaultDatabase());
    const int resolvedIndex = index == -1 ? enumerator.DefaultIndex() : index;
    if (resolvedIndex < 0) return;
    std::optional<std::string> found = enumerator.Name(resolvedIndex);
    if (!found) return;
    if (name) *name = *found;
    if (display) {
        const int count = enumerator.CountOf(index);
        *display = count < 2 ? *found : *found + " [" + std::to_string(count) + "]";
    }
}

bool MapManager::CanOpenDatabase(const std::string& name, std::string* why) {
    chartengine::DatabaseEnumerator enumerator;
    chartengine::DatabaseCatalog& catalog = enumerator.Catalog();
    catalog.SetPreferredDefault(RegistryDefaultDatabase());
    const int index = name.empty() ? -1 : catalog.IndexOf(name);
    if (index < 0 && !name.empty()) {
        if (why) *why = AlarmText(alarmtext::kChartNotInstalled, "not installed");
        return false;
    }
    return catalog.CanOpen(index, why);
}

HRESULT MapManager::GetCatalogue(const std::string& name, chartengine::GeoDatabasePtr* database,
                                 std::shared_ptr<chartengine::DatabaseUpdate>* update) {
    if (!database && !update) return E_POINTER;
    std::string resolved = name;
    if (resolved.empty()) resolved = databases_.empty() ? RegistryDefaultDatabase() : databases_.front().name;
    TMapGeoDatabase* entry = FindDatabase(resolved);
    if (!entry) return E_INVALIDARG;
    bool filled = false;
    if (database && entry->geoDatabase) {
        *database = entry->geoDatabase;
        filled = true;
    }
    if (update && entry->update) {
        *update = entry->update;
        filled = true;
    }
    return filled ? S_OK : E_INVALIDARG;
}

HRESULT MapManager::GetCatalogueByIndex(int index, chartengine::GeoDatabasePtr* database) {
    if (!database) return E_POINTER;
    if (index < 0 || index >= static_cast<int>(databases_.size())) return S_FALSE;
    const TMapGeoDatabase& entry = databases_[static_cast<std::size_t>(index)];
    if (!entry.geoDatabase) return S_FALSE;
    *database = entry.geoDatabase;
    return S_OK;
}

HRESULT MapManager::SetDatabaseOffline(const std::string& name, std::int32_t offline) {
    TMapGeoDatabase* entry = FindDatabase(name);
    if (!entry) return E_INVALIDARG;
    if ((entry->offline != 0) == (offline != 0)) return S_OK;
    if (offline != 0) {
        entry->offline = offline;
        for (IManagedView* view : views_) view->LoadDatabases(name, nullptr, nullptr, false);
        return S_OK;
    }
    entry->offline = 0;
    // Read the datasets again: the database comes back after an update.
    if (entry->geoDatabase) {
        entry->geoDatabase->Reload();
        entry->info = entry->geoDatabase->Info();
    }
    for (IManagedView* view : views_) view->LoadDatabases(name, entry->geoDatabase, entry->info, false);
    return S_OK;
}

HRESULT MapManager::ReloadDatabase(const std::string& name) {
    SetDatabaseOffline(name, 1);
    return SetDatabaseOffline(name, 0);
}

std::string MapManager::GetDatabaseList() const {
    std::string list;
    if (!ready_) return list;
    for (const TMapGeoDatabase& entry : databases_)
        if (entry.geoDatabase) list += entry.name + ";";
    return list;
}
