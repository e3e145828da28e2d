// MapManager: the supplementary data sets of the chart databases and the navigator's
// choices in Supplementary.ini (program folder; section = database name, key = data
// set number, value "1" on, "0" off, "-1" or missing: no stored choice).
#include <charconv>

#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"

namespace {

bool IsTideCapableProduct(const std::string& name) { return name == "Professional+" || name == "KovireRENC"; }

std::filesystem::path SupplementaryIniPath() { return platform::ProgramFolder() / "Supplementary.ini"; }

// The stored choice: 1 on, 0 off, -1 none (missing, "-1" or not an integer).
int StoredChoice(const platform::IniFile& ini, const std::string& database, int number) {
    const std::string text = ini.ReadString(database, std::to_string(number), "-1");
    long long value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == -1) return -1;
    return value != 0 ? 1 : 0;
}

}  // namespace

void MapManager::SetDataSet189Everywhere(bool on) {
    dataSet189_ = on;
    for (IManagedView* view : views_) view->SetDataSet189(on);
}

void MapManager::GetSupplementaryData(const std::string& database, std::vector<TMapSupplementaryData>* list) {
    if (database.empty() || !list || databases_.empty()) return;
    list->clear();
    TMapGeoDatabase* entry = FindDatabase(database);
    if (!entry || !entry->plainDatabase) return;
    const std::shared_ptr<chartengine::ChartStore> store = entry->plainDatabase->Store();
    if (!store) return;
    std::vector<chartengine::SupplementaryDataSet> sets = store->Supplementary();
    if (sets.size() > 256) sets.resize(256);
    for (const chartengine::SupplementaryDataSet& set : sets) {
        if (set.number <= 0 || set.number > 255) continue;
        TMapSupplementaryData record;
        record.database = database;
        record.name = set.name;
        record.number = static_cast<std::uint32_t>(set.number);
        record.on = set.on;
        list->push_back(std::move(record));
    }
}

bool MapManager::SetSupplementaryData(const std::string& database, int number, std::int32_t on, bool write) {
    if (database.empty() || number < 0 || number > 255 || databases_.empty()) return false;
    TMapGeoDatabase* entry = FindDatabase(database);
    if (!entry || !entry->plainDatabase) return false;
    const std::shared_ptr<chartengine::ChartStore> store = entry->plainDatabase->Store();
    if (!store) return false;
    // Only a data set the database has can be switched: switching must not invent one.
    std::optional<chartengine::SupplementaryDataSet> current;
    for (const chartengine::SupplementaryDataSet& set : store->Supplementary())
        if (set.number == number) current = set;
    if (!current) return false;
    const bool wasOn = current->on;
    current->on = on != 0;
    store->PutSupplementary(*current);
    std::optional<bool> state;
    for (const chartengine::SupplementaryDataSet& set : store->Supplementary())
        if (set.number == number) state = set.on;
    if (!state) return false;
    // The chart views draw and search the data sets that are on: the next picture
    // follows the switch.
    if (*state != wasOn) entry->plainDatabase->Reload();
    if (write) {
        platform::IniFile ini(SupplementaryIniPath());
        ini.WriteString(database, std::to_string(number), *state ? "1" : "0");
        ini.Save();
    }
    if (number == kSupplementaryDataSet189 && IsTideCapableProduct(database)) SetDataSet189Everywhere(*state);
    return *state;
}

bool MapManager::RestoreSupplementaryData(const std::string& database, int number) {
    const platform::IniFile ini(SupplementaryIniPath());
    const int choice = StoredChoice(ini, database, number);
    if (choice < 0) return false;
    SetSupplementaryData(database, number, choice, false);
    return true;
}

// Adding a database: each data set whose stored choice differs from its state is
// switched (writing the same choice back).
void MapManager::RestoreSupplementaryChoices(const std::string& database) {
    std::vector<TMapSupplementaryData> sets;
    GetSupplementaryData(database, &sets);
    const platform::IniFile ini(SupplementaryIniPath());
    for (const TMapSupplementaryData& set : sets) {
        const int number = static_cast<int>(set.number);
        const int choice = StoredChoice(ini, database, number);
        bool on = set.on;
        if (choice >= 0 && (choice != 0) != set.on) on = SetSupplementaryData(database, number, choice, true);
        if (number == kSupplementaryDataSet189 && IsTideCapableProduct(database)) SetDataSet189Everywhere(on);
    }
}
