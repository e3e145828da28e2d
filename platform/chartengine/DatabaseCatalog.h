#pragma once
// The database enumerator: the chart databases installed in the chart databases folder
// (<program folder>/Charts/<name>.db), their names, the default one and, per database,
// a count (its number of datasets) that the chart manager shows behind the name when it
// is 2 or more. Also removes an installed database (only files of that database inside
// the folder). Every S-57 chart database reports the S-57 product family GUID.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/win/ResultCodes.h"

namespace chartengine {

class DatabaseCatalog {
public:
    // Lists the given folder (the chart databases folder when empty).
    explicit DatabaseCatalog(std::filesystem::path folder = {});

    // Reads the folder again.
    void Refresh();

    int Count() const { return static_cast<int>(names_.size()); }
    // Name of the database with an index; index -1 is the default database.
    std::optional<std::string> Name(int index) const;
    std::optional<std::filesystem::path> Path(int index) const;
    int IndexOf(const std::string& name) const;  // -1 when not installed

    // Whether the database with an index (-1: the default) can be opened; false with the
    // reason in `why` otherwise. Read-only: a refused file is left as it is. A database
    // that cannot be opened stays listed, so that the indexes of the others do not move.
    bool CanOpen(int index, std::string* why = nullptr) const;

    // The default database, among those that can be opened: the preferred name when it
    // is installed, else the first database other than "World", else "World"; -1 when
    // none can be opened.
    void SetPreferredDefault(const std::string& name) { preferred_ = name; }
    int DefaultIndex() const;

    // Number of datasets of a database (index -1: the default); 0 when unreadable.
    int DatasetCount(int index) const;
    // The product family GUID of a database ("{4C0D7C80-...}" for every S-57 database).
    std::string ProductFamily(int index) const;

    // Removes the installed database with an index: its file, the SQLite side files and
    // its log folder. E_INVALIDARG for a bad index.
    HRESULT Remove(int index);

private:
    bool Usable(std::size_t index) const;

    std::filesystem::path folder_;
    std::vector<std::string> names_;  // sorted, case-insensitive
    std::string preferred_;
};

}  // namespace chartengine
