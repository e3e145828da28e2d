#pragma once
// The setup program's chart database manager: the installed chart databases (name,
// edition, default), the database read from a chart source folder compared with them,
// and the operations install, update, remove and set default, each turned into an
// outcome 0..7 for the pages' messages. The store behind it is reached through
// ChartDbAdmin, so that tests can give any result code.
//
// Threads: the manager and its admin are used by one thread at a time. The window runs
// install and update on a worker while it waits; progress comes through the callback on
// that worker.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace setup {

// Result codes of the admin's operations.
using AdminResult = std::uint32_t;
constexpr AdminResult kAdminOk = 0;
constexpr AdminResult kAdminFailed = 0x80004005u;  // no known cause
constexpr AdminResult kAdminPathError = 0xE0000001u;
constexpr AdminResult kAdminRegistryError = 0xE0000002u;
constexpr AdminResult kAdminDatabaseError = 0xE0000003u;  // file missing or corrupted
constexpr AdminResult kAdminFileSystemError = 0xE0000006u;
constexpr AdminResult kAdminSystemError = 0xE0000008u;
constexpr AdminResult kAdminDiskFull = 0xE0000009u;

using ProgressCallback = std::function<void(int percent)>;

// The chart database administration: the operations the manager relies on.
class ChartDbAdmin {
public:
    virtual ~ChartDbAdmin() = default;
    virtual AdminResult GetCount(int* count) = 0;
    virtual AdminResult GetName(int index, std::string* name) = 0;
    virtual AdminResult GetEdition(int index, std::int32_t* edition) = 0;
    virtual AdminResult GetDefault(int* index) = 0;
    virtual AdminResult SetDefault(int index) = 0;
    // The database a source folder holds: its name and edition.
    virtual AdminResult ReadSource(const std::filesystem::path& folder, std::string* name, std::int32_t* edition) = 0;
    // Imports the source; `token` names what was imported for UpdateInstalled.
    virtual AdminResult ImportSource(const std::filesystem::path& folder, std::string* token,
                                     const ProgressCallback& progress) = 0;
    virtual AdminResult UpdateInstalled(const std::string& token) = 0;
    virtual AdminResult Remove(int index) = 0;
};

// The admin over our chart store: the databases of the chart databases folder, the
// default in the registry value the chart manager reads, editions in "<name>.edition"
// beside each database (none: edition 0). A source folder holding "NAME.db" is that
// database; a folder of S-57 cells (or an exchange set) installs as "(S57 NAME)" with
// the newest issue or update date of its cells as edition (YYYYMMDD).
class ChartStoreAdmin : public ChartDbAdmin {
public:
    // `folder`: the chart databases folder (empty: the program folder's).
    explicit ChartStoreAdmin(std::filesystem::path folder = {});
    AdminResult GetCount(int* count) override;
    AdminResult GetName(int index, std::string* name) override;
    AdminResult GetEdition(int index, std::int32_t* edition) override;
    AdminResult GetDefault(int* index) override;
    AdminResult SetDefault(int index) override;
    AdminResult ReadSource(const std::filesystem::path& folder, std::string* name, std::int32_t* edition) override;
    AdminResult ImportSource(const std::filesystem::path& folder, std::string* token,
                             const ProgressCallback& progress) override;
    AdminResult UpdateInstalled(const std::string& token) override;
    AdminResult Remove(int index) override;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::vector<std::string> Names() const;
    std::filesystem::path folder_;
};

// "(S57 NAME)" for a folder of cells, NAME its folder name in capitals; "" when that
// is no valid database name.
std::string S57DatabaseName(const std::filesystem::path& folder);
// The newest issue or update date (YYYYMMDD) of the cells below a folder; 0 when none.
std::int32_t NewestCellDate(const std::filesystem::path& folder);

struct TSetupDatabase {
    std::string name;
    std::int32_t edition = 0;
    bool isDefault = false;
};

// Outcomes of the operations (texts in the pages).
enum SetupOutcome : int {
    kOutcomeDone = 0,
    kOutcomeUnknown = 1,
    kOutcomeDiskSpace = 2,
    kOutcomePath = 3,
    kOutcomeRegistry = 4,
    kOutcomeDatabase = 5,
    kOutcomeFileSystem = 6,
    kOutcomeWindows = 7,
};
enum class Operation { Install, Update, Remove, SetDefault };
int OutcomeOf(Operation operation, AdminResult result);

// The installation's system identifier (the weather service knows the ship by it): the
// one in the registry file, or a new one written there when it has none. Empty when it
// cannot be written.
std::string EnsureSystemId();

// Protected databases: never offered for removal in list mode.
bool IsProtectedDatabase(const std::string& name);

class SetupManager {
public:
    // `admin` null: the chart engine is not installed (every operation gives 1).
    explicit SetupManager(std::unique_ptr<ChartDbAdmin> admin);

    // The manager over the chart databases folder; the engine counts as installed when
    // that folder can be created.
    static std::unique_ptr<SetupManager> CreateDefault();

    void ListInstalledDatabases();
    void ReadSourceDatabase();
    void SelectInstalledDatabase(const std::string& name);
    int InstallDatabase(const ProgressCallback& progress = {});
    int UpdateDatabase(const ProgressCallback& progress = {});
    int RemoveDatabase();
    int SetDefaultDatabase();

    struct Status {
        std::string text;
        bool copyOffered = false;
    };
    Status StatusText() const;

    bool engineInstalled = false;
    bool anyDatabaseInstalled = false;
    std::filesystem::path chartEngineFolder;  // where the chart tools live
    std::string systemId;                     // the installation's identity at the weather service
    std::filesystem::path sourcePath;
    std::string selectionName;
    std::int32_t selectionEdition = 0;
    int mode = 0;
    int selectedIndex = -1;
    int defaultIndex = -1;
    std::vector<TSetupDatabase> databases;
    // Entries whose name or edition could not be read (left out of `databases`).
    int unreadableEntries = 0;

private:
    // Positions in `databases` and the admin's indexes differ when entries were left out.
    std::vector<int> adminIndex_;
    std::unique_ptr<ChartDbAdmin> admin_;
};

}  // namespace setup
