#include "platform/chartengine/DatabaseCatalog.h"

#include <algorithm>
#include <cctype>

#include "platform/chartengine/ChartStore.h"

namespace chartengine {

namespace fs = std::filesystem;

DatabaseCatalog::DatabaseCatalog(fs::path folder) : folder_(folder.empty() ? ChartsFolder() : std::move(folder)) {
    Refresh();
}

void DatabaseCatalog::Refresh() {
    names_.clear();
    RemoveAbandonedImports(folder_);
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".db") continue;
        const std::string name = it->path().stem().string();
        if (IsValidDatabaseName(name)) names_.push_back(name);
    }
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::sort(names_.begin(), names_.end(),
              [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
}

int DatabaseCatalog::IndexOf(const std::string& name) const {
    auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

bool DatabaseCatalog::Usable(std::size_t index) const {
    return ChartStore::CheckFile(folder_ / (names_[index] + ".db"));
}

int DatabaseCatalog::DefaultIndex() const {
    // A damaged file must not become the default: the database opened without a name.
    if (!preferred_.empty())
        if (int i = IndexOf(preferred_); i >= 0 && Usable(static_cast<std::size_t>(i))) return i;
    int world = -1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == "World") {
            if (world < 0) world = static_cast<int>(i);
            continue;
        }
        if (Usable(i)) return static_cast<int>(i);
    }
    return world >= 0 && Usable(static_cast<std::size_t>(world)) ? world : -1;
}

bool DatabaseCatalog::CanOpen(int index, std::string* why) const {
    auto path = Path(index);
    if (!path) {
        if (why) *why = index == -1 ? "no chart database can be opened" : "not installed";
        return false;
    }
    return ChartStore::CheckFile(*path, why);
}

std::optional<std::string> DatabaseCatalog::Name(int index) const {
    if (index == -1) index = DefaultIndex();
    if (index < 0 || index >= Count()) return std::nullopt;
    return names_[static_cast<std::size_t>(index)];
}

std::optional<fs::path> DatabaseCatalog::Path(int index) const {
    auto name = Name(index);
    if (!name) return std::nullopt;
    return folder_ / (*name + ".db");
}

int DatabaseCatalog::DatasetCount(int index) const {
    auto path = Path(index);
    if (!path) return 0;
    ChartStore store;
    if (!store.Open(*path, false)) return 0;
    return static_cast<int>(store.Datasets().size());
}

std::string DatabaseCatalog::ProductFamily(int index) const {
    return Name(index) ? std::string(kS57ProductFamilyGuid) : std::string();
}

HRESULT DatabaseCatalog::Remove(int index) {
    if (index < 0 || index >= Count()) return E_INVALIDARG;
    const std::string name = names_[static_cast<std::size_t>(index)];
    // Names come from the folder listing and are checked again: nothing outside the
    // chart databases folder is ever removed.
    if (!IsValidDatabaseName(name)) return E_INVALIDARG;
    std::error_code ec;
    const fs::path base = folder_ / name;
    bool ok = fs::remove(folder_ / (name + ".db"), ec) && !ec;
    fs::remove(folder_ / (name + ".db-wal"), ec);
    fs::remove(folder_ / (name + ".db-shm"), ec);
    if (fs::is_directory(base, ec) && !fs::is_symlink(base, ec)) fs::remove_all(base, ec);
    Refresh();
    return ok ? S_OK : E_FAIL;
}

}  // namespace chartengine
