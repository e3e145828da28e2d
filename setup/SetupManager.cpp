/*
 * Installs, updates, removes and lists chart databases kept as files in one folder. SetupManager
 * holds the list, the selection and its mode, and calls a ChartDbAdmin; ChartStoreAdmin does the
 * file and registry work and returns an AdminResult, which OutcomeOf turns into the manager's
 * return value. A database is NAME.db with an optional NAME.edition beside it, and the default is
 * stored in the registry by name. ListInstalledDatabases rebuilds the list after a successful
 * change; ReadSourceDatabase compares the source with that list, so the list must be current.
 */
#include "setup/SetupManager.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <system_error>

#include <QUuid>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/Iso8211.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Import.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace setup {

namespace {

namespace fs = std::filesystem;

// The registry value the chart manager takes its default database from.
constexpr const char* kDefaultDatabaseKey = "SOFTWARE\\Kovire\\KV93v3\\Enum";
// The same key holds the system identifier the weather download engine is started with.
constexpr const char* kSystemIdKey = "SOFTWARE\\Kovire\\KV93v3\\Enum";

// The edition of "World.db" is kept in "World.edition" in the same folder.
fs::path EditionFile(const fs::path& folder, const std::string& name) { return folder / (name + ".edition"); }

// The edition stored beside a database; nullopt when it is unreadable.
std::optional<std::int32_t> ReadEdition(const fs::path& file) {
    std::string text;
    if (!platform::ReadWholeFile(file, text)) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::int32_t value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be a number: "12" is accepted, while "12a", an empty file or a
    // value too large for 32 bits gives nullopt.
    if (err != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// ReadEdition trims the newline added here, so a written edition reads back unchanged.
bool WriteEdition(const fs::path& file, std::int32_t edition) {
    return platform::WriteFileAtomically(file, std::to_string(edition) + "\n");
}

// The first "NAME.db" of a folder (not below it), in name order.
std::optional<fs::path> DatabaseFileIn(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && platform::ToLowerAscii(it->path().extension().string()) == ".db") {
            found.push_back(it->path());
        }
    }
    if (found.empty()) return std::nullopt;
    // Directory iteration has no defined order; sorting makes repeated calls pick the same file
    // when a folder holds several databases.
    std::sort(found.begin(), found.end());
    return found.front();
}

// A missing DSID field and a missing subfield both give an empty text, which DateValue then turns
// into 0.
std::string Dsid(const chartengine::iso8211::Record& record, std::string_view label) {
    const auto* field = record.Find("DSID");
    if (field == nullptr) return {};
    const auto value = chartengine::iso8211::Subfield(*field, label);
    return value ? value->text : std::string();
}

// Takes exactly eight digits, year first, so that a later date is also the larger number. Other
// text gives 0, which loses against a real date in the std::max calls.
std::int32_t DateValue(const std::string& text) {
    if (text.size() != 8) return 0;
    std::int32_t value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + 8, value);
    return (err == std::errc() && end == text.data() + 8) ? value : 0;
}

std::int32_t NewestDateOfFile(const fs::path& file) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) return 0;
    chartengine::iso8211::Module module;
    std::string error;
    if (!module.Parse(bytes, &error)) return 0;
    for (const auto& record : module.Records()) {
        if (record.Find("DSID") == nullptr) continue;
        // The first record with a DSID field decides, and later records are not looked at.
        return std::max(DateValue(Dsid(record, "ISDT")), DateValue(Dsid(record, "UADT")));
    }
    return 0;
}

std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    }
    return total;
}

// Passes import progress on and counts the datasets that went in, which ImportSource needs to tell
// an empty import from a success. It keeps a reference to the callback, so the callback must
// outlive it.
class ProgressEvents : public chartengine::ImportEvents {
public:
    explicit ProgressEvents(const ProgressCallback& progress) : progress_(progress) {}
    void OnProgress(int percent, const std::string&) override {
        if (progress_) progress_(percent);
    }
    void OnFileEvent(int kind, const std::string& file, const std::string& messages, int& action) override {
        if (kind == chartengine::kFileStarting) return;
        platform::Trace("<ChartStoreAdmin::ImportSource> " + file + ": " + messages);
        // A damaged cell is left out (the others still install); warnings keep it.
        if (kind == chartengine::kFileErrors && action != chartengine::kFileStop) action = chartengine::kFileSkip;
    }
    // A negative result is a failed dataset and is not counted.
    void OnDatasetImported(const std::string&, const std::string&, std::int32_t result) override {
        if (result >= 0) ++imported;
    }
    int imported = 0;

private:
    const ProgressCallback& progress_;
};

}  // namespace

std::string S57DatabaseName(const fs::path& folder) {
    fs::path f = folder;
    // A path with a trailing separator has an empty filename, so "charts/harbour/" is cut to
    // "charts/harbour" first and gives "(S57 HARBOUR)".
    if (f.filename().empty()) f = f.parent_path();
    const std::string name = "(S57 " + platform::ToUpperAscii(f.filename().string()) + ")";
    return chartengine::IsValidDatabaseName(name) ? name : std::string();
}

// A database's edition: the one this program wrote beside it when it installed it;
// without that file (a database imported by the chart library, or copied in) the newest
// issue or update date of its charts, as a chart folder's edition is read. nullopt
// when neither can be read.
std::optional<std::int32_t> DatabaseEdition(const fs::path& database, const fs::path& editionFile) {
    std::error_code ec;
    // An edition file that exists but cannot be read gives nullopt; the chart dates are used only
    // when there is no such file.
    if (fs::exists(editionFile, ec)) return ReadEdition(editionFile);
    chartengine::ChartStore store;
    if (!store.Open(database, false)) return std::nullopt;
    std::int32_t newest = 0;
    for (const chartengine::DatasetInfo& d : store.Datasets())
        newest = std::max({newest, DateValue(d.header.issueDate), DateValue(d.header.updateDate)});
    return newest;
}

// Looks at each base cell and its update files, since an update can carry a later date than its
// cell. Files without a readable date count as 0, and so does a folder without cells.
std::int32_t NewestCellDate(const fs::path& folder) {
    std::int32_t newest = 0;
    for (const fs::path& cell : chartengine::FindBaseCells(folder)) {
        newest = std::max(newest, NewestDateOfFile(cell));
        for (const auto& [number, update] : chartengine::FindUpdateFiles(cell)) {
            (void)number;
            newest = std::max(newest, NewestDateOfFile(update));
        }
    }
    return newest;
}

ChartStoreAdmin::ChartStoreAdmin(fs::path folder)
    : folder_(folder.empty() ? chartengine::ChartsFolder() : std::move(folder)) {}

// The catalog is read afresh on each call, so an index holds only until the folder's databases
// change.
std::vector<std::string> ChartStoreAdmin::Names() const {
    chartengine::DatabaseCatalog catalog(folder_);
    std::vector<std::string> names;
    // An entry without a name still gets an empty string, which keeps positions here equal to
    // catalog indexes.
    for (int i = 0; i < catalog.Count(); ++i) names.push_back(catalog.Name(i).value_or(""));
    return names;
}

AdminResult ChartStoreAdmin::GetCount(int* count) {
    *count = static_cast<int>(Names().size());
    return kAdminOk;
}

// On failure *name is left untouched. An unnamed entry fails like an index out of range, although
// GetCount includes it.
AdminResult ChartStoreAdmin::GetName(int index, std::string* name) {
    const auto names = Names();
    if (index < 0 || index >= static_cast<int>(names.size()) || names[static_cast<std::size_t>(index)].empty()) {
        return kAdminFailed;
    }
    *name = names[static_cast<std::size_t>(index)];
    return kAdminOk;
}

// Goes from index to name and back to a path through a new catalog. An entry that is gone gives
// kAdminFailed, one whose edition cannot be determined kAdminDatabaseError.
AdminResult ChartStoreAdmin::GetEdition(int index, std::int32_t* edition) {
    std::string name;
    if (GetName(index, &name) != kAdminOk) return kAdminFailed;
    chartengine::DatabaseCatalog catalog(folder_);
    const auto path = catalog.Path(catalog.IndexOf(name));
    if (!path) return kAdminFailed;
    const auto value = DatabaseEdition(*path, EditionFile(folder_, name));
    if (!value) return kAdminDatabaseError;
    *edition = *value;
    return kAdminOk;
}

// The registry holds the default's name, so it survives when installs or removals shift the
// indexes. A stored name that is no longer in the catalog gives -1 and kAdminFailed.
AdminResult ChartStoreAdmin::GetDefault(int* index) {
    const auto value = platform::Registry().ReadString(platform::RegistryRoot::LocalMachine, kDefaultDatabaseKey, "");
    const auto names = Names();
    const auto it = value ? std::find(names.begin(), names.end(), *value) : names.end();
    if (it == names.end()) {
        *index = -1;
        return kAdminFailed;
    }
    *index = static_cast<int>(it - names.begin());
    return kAdminOk;
}

AdminResult ChartStoreAdmin::SetDefault(int index) {
    std::string name;
    if (GetName(index, &name) != kAdminOk) return kAdminFailed;
    platform::Registry registry;
    if (!registry.WriteString(platform::RegistryRoot::LocalMachine, kDefaultDatabaseKey, "", name)) {
        return kAdminRegistryError;
    }
    return kAdminOk;
}

// A prepared database in the folder takes precedence over S-57 cells. The outputs are written only
// on success.
AdminResult ChartStoreAdmin::ReadSource(const fs::path& folder, std::string* name, std::int32_t* edition) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return kAdminPathError;
    if (const auto file = DatabaseFileIn(folder)) {
        const std::string stem = file->stem().string();
        if (!chartengine::IsValidDatabaseName(stem)) return kAdminDatabaseError;
        const auto value = DatabaseEdition(*file, EditionFile(folder, stem));
        if (!value) return kAdminDatabaseError;
        *name = stem;
        *edition = *value;
        return kAdminOk;
    }
    if (chartengine::FindBaseCells(folder).empty()) return kAdminDatabaseError;
    const std::string s57 = S57DatabaseName(folder);
    if (s57.empty()) return kAdminDatabaseError;
    *name = s57;
    *edition = NewestCellDate(folder);
    return kAdminOk;
}

// Reads the source first, so an unusable folder is turned down before anything is written. *token
// receives the installed name, by which the caller finds the new entry again.
AdminResult ChartStoreAdmin::ImportSource(const fs::path& folder, std::string* token,
                                          const ProgressCallback& progress) {
    std::string name;
    std::int32_t edition = 0;
    if (const AdminResult r = ReadSource(folder, &name, &edition); r != kAdminOk) return r;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return kAdminFileSystemError;
    const auto space = fs::space(folder_, ec);
    // Asks for twice the source's size: 300 MB of charts need 600 MB free. When the free space
    // cannot be determined, the import goes ahead.
    if (!ec && space.available < FolderBytes(folder) * 2) return kAdminDiskFull;
    const fs::path target = folder_ / (name + ".db");
    if (const auto file = DatabaseFileIn(folder)) {
        // A prepared database: copied whole, replacing the older edition at once.
        const fs::path partial = folder_ / (name + ".db.part");
        fs::copy_file(*file, partial, fs::copy_options::overwrite_existing, ec);
        // The partial file is in the target's own folder, so the rename stays on one file system
        // and swaps the finished copy in; a failed copy leaves the older database in place.
        if (!ec) fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            return kAdminFileSystemError;
        }
        if (progress) progress(100);
    } else {
        chartengine::S57CatalogueManager importer;
        ProgressEvents events(progress);
        importer.SetEvents(&events);
        importer.SetTargetFile(target);
        const HRESULT result = importer.Import(folder);
        // E_FAIL is reported as a file system error; other unsuccessful results are blamed on the
        // source data below.
        if (result == E_FAIL) return kAdminFileSystemError;
        // A source whose every cell failed installs nothing: that is no success.
        if (result != S_OK || events.imported == 0) return kAdminDatabaseError;
    }
    // Written after the database is in place, so an import that failed above leaves the earlier
    // edition file as it was. DatabaseEdition prefers this file to the chart dates.
    if (!WriteEdition(EditionFile(folder_, name), edition)) return kAdminFileSystemError;
    *token = name;
    return kAdminOk;
}

// ImportSource has already replaced the file, so all that remains is to confirm that it exists.
AdminResult ChartStoreAdmin::UpdateInstalled(const std::string& token) {
    std::error_code ec;
    return fs::exists(folder_ / (token + ".db"), ec) ? kAdminOk : kAdminDatabaseError;
}

AdminResult ChartStoreAdmin::Remove(int index) {
    std::string name;
    if (GetName(index, &name) != kAdminOk) return kAdminFailed;
    chartengine::DatabaseCatalog catalog(folder_);
    const int at = catalog.IndexOf(name);
    if (at < 0 || catalog.Remove(at) != S_OK) return kAdminFileSystemError;
    std::error_code ec;
    // Removed only after the database itself is gone. A missing edition file is no error, as a
    // database copied in may have none.
    fs::remove(EditionFile(folder_, name), ec);
    return kAdminOk;
}

// The same result can map differently by operation: kAdminDiskFull gives kOutcomeDiskSpace for
// Install and Update but kOutcomeUnknown for Remove and SetDefault.
int OutcomeOf(Operation operation, AdminResult result) {
    if (result == kAdminOk) return kOutcomeDone;
    const bool copy = operation == Operation::Install || operation == Operation::Update;
    switch (result) {
        case kAdminDiskFull:
            return copy ? kOutcomeDiskSpace : kOutcomeUnknown;
        case kAdminPathError:
            return copy ? kOutcomePath : kOutcomeUnknown;
        case kAdminRegistryError:
            return kOutcomeRegistry;
        case kAdminDatabaseError:
            return copy ? kOutcomeDatabase : kOutcomeUnknown;
        case kAdminFileSystemError:
            return operation == Operation::SetDefault ? kOutcomeUnknown : kOutcomeFileSystem;
        case kAdminSystemError:
            return kOutcomeWindows;
        default:
            return kOutcomeUnknown;
    }
}

// The comparison is exact, so "world" does not count as "World".
bool IsProtectedDatabase(const std::string& name) {
    static const std::set<std::string> kProtected = {"ENC", "World", "ChartletsBase", "Professional+"};
    return kProtected.count(name) != 0;
}

// A null admin is allowed and means that the chart engine is not installed; the list then stays
// empty and the database operations return kOutcomeUnknown.
SetupManager::SetupManager(std::unique_ptr<ChartDbAdmin> admin) : admin_(std::move(admin)) {
    engineInstalled = admin_ != nullptr;
    ListInstalledDatabases();
}

std::unique_ptr<SetupManager> SetupManager::CreateDefault() {
    std::error_code ec;
    const fs::path folder = platform::ProgramFolder() / "Charts";
    fs::create_directories(folder, ec);
    std::unique_ptr<ChartDbAdmin> admin;
    // If the folder cannot be created or is no directory, admin stays null and the manager is
    // built without an engine.
    if (!ec && fs::is_directory(folder, ec)) admin = std::make_unique<ChartStoreAdmin>(folder);
    auto manager = std::make_unique<SetupManager>(std::move(admin));
    manager->chartEngineFolder = platform::ProgramFolder();
    manager->systemId = EnsureSystemId();
    return manager;
}

std::string EnsureSystemId() {
    platform::Registry registry;
    const std::string known =
        registry.ReadString(platform::RegistryRoot::LocalMachine, kSystemIdKey, "SystemID").value_or("");
    // An identifier is made only when none is stored, so it stays the same from one start to the
    // next.
    if (!known.empty()) return known;
    const std::string made = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
    if (!registry.WriteString(platform::RegistryRoot::LocalMachine, kSystemIdKey, "SystemID", made)) {
        platform::Trace("<setup> The system identifier could not be written to the registry file");
        // The new identifier is withheld when it could not be stored, as the next start would make
        // a different one.
        return "";
    }
    platform::Trace("<setup> A new system identifier was written for the weather download");
    return made;
}

// Fills databases and adminIndex_ side by side, since list positions and admin indexes drift apart
// once an entry is left out. With admin entries 0, 1 and 2 and entry 1 unreadable, adminIndex_ is
// {0, 2}, and an admin default of 2 gives defaultIndex 1.
void SetupManager::ListInstalledDatabases() {
    databases.clear();
    adminIndex_.clear();
    defaultIndex = -1;
    unreadableEntries = 0;
    if (admin_) {
        int count = 0;
        if (admin_->GetCount(&count) != kAdminOk) count = 0;
        int adminDefault = -1;
        if (admin_->GetDefault(&adminDefault) != kAdminOk) adminDefault = -1;
        for (int i = 0; i < count; ++i) {
            TSetupDatabase entry;
            // An entry that cannot be read is left out rather than given another's name:
            // Remove acts by index and must never hit a different database.
            if (admin_->GetName(i, &entry.name) != kAdminOk || entry.name.empty() ||
                admin_->GetEdition(i, &entry.edition) != kAdminOk) {
                ++unreadableEntries;
                platform::Trace("<SetupManager::ListInstalledDatabases> Entry " + std::to_string(i) +
                                " cannot be read; left out");
                continue;
            }
            entry.isDefault = i == adminDefault;
            if (entry.isDefault) defaultIndex = static_cast<int>(databases.size());
            databases.push_back(entry);
            adminIndex_.push_back(i);
        }
    }
    anyDatabaseInstalled = !databases.empty();
}

// Reads sourcePath and sets mode: -1 for no usable source, 1 for a database not installed yet, and
// 2 to 4 for one whose name is already in the list. selectedIndex is set only in that last case.
void SetupManager::ReadSourceDatabase() {
    std::string name;
    std::int32_t edition = 0;
    if (!admin_ || admin_->ReadSource(sourcePath, &name, &edition) != kAdminOk || name.empty()) {
        selectionName.clear();
        selectionEdition = 0;
        mode = -1;
        selectedIndex = -1;
        return;
    }
    selectionName = name;
    selectionEdition = edition;
    mode = 1;
    selectedIndex = -1;
    for (std::size_t i = 0; i < databases.size(); ++i) {
        if (databases[i].name != name) continue;
        // With edition 12 installed, a source of 12 gives 2, one of 15 gives 3 (newer) and one of
        // 10 gives 4 (older).
        mode = databases[i].edition == edition ? 2 : (edition < databases[i].edition ? 4 : 3);
        selectedIndex = static_cast<int>(i);
        break;
    }
}

// Mode 2 is set because the selection is the installed database itself. An unknown name leaves the
// earlier selection as it was.
void SetupManager::SelectInstalledDatabase(const std::string& name) {
    for (std::size_t i = 0; i < databases.size(); ++i) {
        if (databases[i].name != name) continue;
        selectionName = databases[i].name;
        selectionEdition = databases[i].edition;
        mode = 2;
        selectedIndex = static_cast<int>(i);
        return;
    }
}

int SetupManager::InstallDatabase(const ProgressCallback& progress) {
    if (!admin_) return kOutcomeUnknown;
    // Taken before the import, which would change the answer. Unreadable entries count as
    // installed, so that a new database does not take the default from one of them.
    const bool wasEmpty = databases.empty() && unreadableEntries == 0;
    std::string token;
    AdminResult result = admin_->ImportSource(sourcePath, &token, progress);
    if (result == kAdminOk && wasEmpty) {
        // The first database installed becomes the default.
        int count = 0;
        admin_->GetCount(&count);
        int index = -1;
        for (int i = 0; i < count; ++i) {
            std::string name;
            // Searched by name because the new database need not come first in the catalog; if it
            // is not found, entry 0 is used.
            if (admin_->GetName(i, &name) == kAdminOk && name == token) index = i;
        }
        result = admin_->SetDefault(index >= 0 ? index : 0);
    }
    if (result == kAdminOk) ListInstalledDatabases();
    return OutcomeOf(Operation::Install, result);
}

// selectedIndex only decides whether an update may run; what gets replaced follows from the name
// ImportSource reads from sourcePath.
int SetupManager::UpdateDatabase(const ProgressCallback& progress) {
    if (!admin_ || selectedIndex < 0 || selectedIndex >= static_cast<int>(databases.size())) return kOutcomeUnknown;
    std::string token;
    AdminResult result = admin_->ImportSource(sourcePath, &token, progress);
    if (result == kAdminOk) result = admin_->UpdateInstalled(token);
    if (result == kAdminOk) ListInstalledDatabases();
    return OutcomeOf(Operation::Update, result);
}

int SetupManager::RemoveDatabase() {
    if (!admin_ || selectedIndex < 0 || selectedIndex >= static_cast<int>(databases.size())) return kOutcomeUnknown;
    // selectedIndex counts in databases and must be translated: with adminIndex_ {0, 2}, selection
    // 1 removes admin entry 2.
    const AdminResult result = admin_->Remove(adminIndex_[static_cast<std::size_t>(selectedIndex)]);
    if (result == kAdminOk) ListInstalledDatabases();
    return OutcomeOf(Operation::Remove, result);
}

int SetupManager::SetDefaultDatabase() {
    if (!admin_ || selectedIndex < 0 || selectedIndex >= static_cast<int>(databases.size())) return kOutcomeUnknown;
    const AdminResult result = admin_->SetDefault(adminIndex_[static_cast<std::size_t>(selectedIndex)]);
    // Listing again moves isDefault and defaultIndex to the new default.
    if (result == kAdminOk) ListInstalledDatabases();
    return OutcomeOf(Operation::SetDefault, result);
}

// The engine is tested first, because without it the list is empty too and the second text would
// hide the real cause. The flag is false only for a missing engine.
SetupManager::Status SetupManager::StatusText() const {
    if (!engineInstalled) {
        return {"Kovire system files are not installed. Run Ruruza installation again to install Kovire system files.",
                false};
    }
    if (!anyDatabaseInstalled) {
        return {"At least one chart database must be installed to harddisk before Ruruza can be used.", true};
    }
    return {"Ruruza is now ready for use.", true};
}

}  // namespace setup
