#include "chartmaint/S57Importer.h"

#include <cctype>

#include "chartmaint/ChartCatalog.h"
#include "platform/chartengine/ChartStore.h"

namespace chartmaint {

namespace fs = std::filesystem;

std::filesystem::path IChartLibraryHost::DatabaseFile(const std::string& name) const {
    return chartengine::DatabasePath(name).value_or(fs::path());
}

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsUpdateExtension(const std::string& extension) {
    // ".001" .. ".999"
    return extension.size() == 4 && extension[0] == '.' && std::isdigit(static_cast<unsigned char>(extension[1])) &&
           std::isdigit(static_cast<unsigned char>(extension[2])) &&
           std::isdigit(static_cast<unsigned char>(extension[3])) && extension != ".000";
}

}  // namespace

std::vector<fs::path> KeptDatasetFiles(const fs::path& chartsFolder, const std::string& database,
                                       const std::string& code) {
    std::vector<fs::path> files;
    // Names are checked before any path is made from them.
    if (!chartengine::IsValidDatabaseName(database) || !chartengine::IsValidCellName(code)) return files;
    const fs::path folder = chartsFolder / database;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = Upper(e.path().filename().string());
        if (name == code + ".000" || name == code + ".LLL") files.push_back(e.path());
    }
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "Updates" / "Registered", ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (Upper(e.path().stem().string()) == code && IsUpdateExtension(e.path().extension().string()))
            files.push_back(e.path());
    }
    return files;
}

RemovalResult S57Importer::RemoveDataset(const std::string& database, const std::string& code) {
    if (host_.ImportRunning()) return RemovalResult::Refused;
    if (!IsS57DatabaseName(database) || !chartengine::IsValidDatabaseName(database) ||
        !chartengine::IsValidCellName(code))
        return RemovalResult::Refused;
    if (!host_.Confirm("WARNING: This will remove the dataset " + code +
                       " and all associated updates! Do you want to do this?"))
        return RemovalResult::Declined;
    const fs::path file = host_.DatabaseFile(database);
    chartengine::ChartStore store;
    bool removed = false;
    if (!file.empty() && store.Open(file, false)) {
        host_.SetDatabaseOffline(database, true);
        removed = store.RemoveDataset(code);
        store.Close();
        host_.SetDatabaseOffline(database, false);
    }
    if (!removed) {
        host_.ShowMessage("An error occurred while trying to remove the dataset.");
        return RemovalResult::Failed;
    }
    // The store no longer has the dataset: its kept files go now, one by one, each
    // failure ignored (a later import writes them again).
    std::error_code ec;
    for (const fs::path& kept : KeptDatasetFiles(host_.ChartsFolder(), database, code)) fs::remove(kept, ec);
    host_.ReloadDatabase(database);
    host_.ShowMessage("The dataset " + code + " was successfully removed.");
    return RemovalResult::Removed;
}

}  // namespace chartmaint
