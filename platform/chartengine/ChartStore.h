#pragma once
// The chart store: one SQLite file per chart database, in the chart databases folder
// <program folder>/Charts, named <database name>.db. It holds the datasets (header
// fields, coverage and quality areas, with an R*Tree over the dataset bounds), their
// objects (attributes and geometry as compact blobs), the supplementary data sets and
// the navigator's manual updates.
//
// Threads: one ChartStore serialises its own calls with a mutex, so it may be shared;
// loaded datasets are immutable and shared through the process-wide dataset cache.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ManualUpdates.h"

struct sqlite3;

namespace chartengine {

// <program folder>/Charts (created when missing).
std::filesystem::path ChartsFolder();
// A database name may become a file name: 1..64 characters of letters, digits, blank
// and ( ) + - _ . , not starting with '.' or a blank and without "..".
bool IsValidDatabaseName(std::string_view name);
// An S-57 cell name: 1..8 characters, capital letters, digits and '_'.
bool IsValidCellName(std::string_view name);
// The file of a named database in the chart databases folder; none for an invalid name.
std::optional<std::filesystem::path> DatabasePath(std::string_view name);
// A new database is built under a working name beside its final file
// ("<name>.db.importing-<pid>") and takes its name once it holds a dataset, so that an
// import killed before that leaves nothing listed.
std::filesystem::path ImportingPath(const std::filesystem::path& database);
// Gives a closed working file its final name once its content is on the disk: false
// (working file kept) when the final name exists or the file system refuses.
bool PublishImportingFile(const std::filesystem::path& working, const std::filesystem::path& database);
// Removes the working files (and their SQLite side files) that a folder holds from
// imports whose process has ended.
void RemoveAbandonedImports(const std::filesystem::path& folder);

// One dataset as listed by the store (no objects).
struct DatasetInfo {
    Guid guid{};
    DatasetHeader header;
    int scaleBand = 0;
    GeoRect bounds = GeoRect::Empty();
    std::size_t objectCount = 0;
    std::string importedAt;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

// A supplementary data set of the database (number, name, switched on).
struct SupplementaryDataSet {
    int number = 0;
    std::string name;
    bool on = false;
};

// One stored attribute with its S-57 value type ('A','E','F','I','L','S'; '?' unknown).
struct StoredAttribute {
    std::uint16_t code = 0;
    char type = '?';
    std::string value;
};

// A dataset's object rows in the store's encoding, made by ChartStore::EncodeObjects on
// any thread (an import's reader threads), so that the writing thread only inserts.
struct EncodedObjects {
    struct Row {
        std::string attributes, geometry, slaves;
    };
    std::vector<Row> rows;  // one per object, in the dataset's order
};

class BackgroundCheckpoint;

class ChartStore {
public:
    // The schema version (user_version) and SQLite application id of the files this
    // program writes. Files made before the id was written carry 0 and the store's tables.
    static constexpr int kSchemaVersion = 2;
    static constexpr std::int32_t kApplicationId = 0x5A564348;  // "ZVCH"

    ChartStore();
    ~ChartStore();
    ChartStore(const ChartStore&) = delete;
    ChartStore& operator=(const ChartStore&) = delete;

    // Opens a database file. With create, a missing or empty file is made a store with
    // the schema and the given database name (the file's stem when empty). Any other file
    // is checked first as CheckFile does: a file that is not a chart store of this
    // schema or an older one is refused before anything is written to it.
    bool Open(const std::filesystem::path& file, bool create, std::string* error = nullptr,
              std::string_view databaseName = {});
    // Opens, as Open with create does, the working file of a new database (ImportingPath).
    // It is written without syncs and with its rollback journal in memory: a crash leaves
    // it under its working name, never listed and removed as abandoned, and
    // PublishImportingFile puts it on the disk before it takes its final name. Open the
    // published file again with Open.
    bool OpenWorking(const std::filesystem::path& file, std::string* error = nullptr,
                     std::string_view databaseName = {});
    // Gives the working file opened with OpenWorking its final name (PublishImportingFile)
    // and opens it there as Open does. False with the reason: the store is closed then,
    // and the working file kept when it could not take the name.
    bool Publish(const std::filesystem::path& database, std::string* error = nullptr,
                 std::string_view databaseName = {});
    void Close();
    bool IsOpen() const;
    const std::filesystem::path& File() const { return file_; }

    // Checks read-only that an existing file is a chart store this program can open: the
    // SQLite header and size, the application id or the store's tables, and the schema
    // version. Nothing is written and no journal, -wal or -shm file is made for a file
    // without a pending -wal, so a refused file stays exactly as it was. False with the
    // reason (without the file name) in `error`. Any thread.
    static bool CheckFile(const std::filesystem::path& file, std::string* error = nullptr);

    std::string DatabaseName() const;
    // Every S-57 chart database reports the S-57 product family GUID.
    Guid DatabaseGuid() const;

    std::vector<DatasetInfo> Datasets() const;
    std::optional<DatasetInfo> FindDataset(std::string_view cellName) const;
    std::optional<DatasetInfo> FindDataset(const Guid& guid) const;

    // Writes a whole dataset in one transaction, replacing a stored dataset of the same
    // cell. `cancelled` is polled between objects; a cancel or any failure rolls back
    // and leaves the store as it was. Attribute value types come from `typeOf`
    // (attribute code -> S-57 type letter), '?' when not given. A dataset holding an
    // object id twice is refused. `encoded`, when given, holds EncodeObjects' rows of this
    // dataset (made with the same `typeOf`); otherwise each row is encoded as it is inserted.
    bool WriteDataset(const Dataset& dataset, const std::function<bool()>& cancelled = {}, std::string* error = nullptr,
                      const std::function<char(std::uint16_t)>& typeOf = {}, const EncodedObjects* encoded = nullptr);
    // The object rows of a dataset as WriteDataset stores them. Any thread; no store needed.
    static EncodedObjects EncodeObjects(const Dataset& dataset, const std::function<char(std::uint16_t)>& typeOf = {});
    // During an import of many datasets: the write-ahead log is copied back into the
    // file once it holds some tens of megabytes rather than after every dataset, by a
    // thread of the store's own beside the writing one, and the page cache is large
    // enough to keep the indexes' pages between datasets (off: the usual sizes and
    // SQLite's own checkpoints again). Each dataset stays one transaction.
    // `logBytes`: the log's length that starts a copy (tests take a small one).
    void SetBulkWriting(bool bulk, std::int64_t logBytes = std::int64_t{64} << 20);
    // Removes a dataset with its objects and manual updates. False when absent.
    bool RemoveDataset(std::string_view cellName);

    // Loads a dataset with its objects (sorted by id) and builds its spatial index.
    // Goes through the process-wide cache: every caller gets the same shared copy
    // until the dataset is written or removed again.
    DatasetPtr LoadDataset(const Guid& guid) const;
    // Loads without the cache (benchmarks, tools).
    DatasetPtr LoadDatasetUncached(const Guid& guid) const;

    // Stored attributes of one object, with their types (for dumps and inspectors).
    std::vector<StoredAttribute> ObjectAttributes(const Guid& dataset, std::uint32_t objectId) const;

    // Object count per class code over all datasets, ascending by code.
    std::vector<std::pair<std::uint16_t, std::size_t>> ClassCounts() const;
    // Datasets whose bounds meet rect, optionally within a scale band range. Their
    // objects are found through the loaded dataset's own index (Dataset::ObjectsIn).
    std::vector<Guid> DatasetsIn(const GeoRect& rect, int minBand = 0, int maxBand = 99) const;

    std::vector<SupplementaryDataSet> Supplementary() const;
    bool PutSupplementary(const SupplementaryDataSet& set);

    // Drops every cached dataset of every store (tests, memory pressure).
    static void PurgeCache();

    // Manual updates
    // Stores update records in one transaction: each gets its row id, date (now) and
    // committed mark; the scale-independent dataset is created when a record needs it.
    // Nothing is stored when any record fails. Drops the datasets from the cache.
    bool WriteManualUpdates(std::vector<ManualUpdateRow>& rows, std::string* error = nullptr);
    // The stored records, of one dataset or of all (empty name), in writing order,
    // with `orphan` set where the dataset lacks the record's object.
    std::vector<ManualUpdateRow> ManualUpdates(std::string_view datasetName = {}) const;
    // Names of the datasets that have records, ascending.
    std::vector<std::string> UpdatedDatasetNames() const;
    // Removes the records of a dataset, or of one object of it together with the
    // records related to that object. The number removed; -1 on failure (nothing removed).
    int RejectManualUpdates(std::string_view datasetName, const std::optional<Guid>& object = std::nullopt);
    // The largest FIDN of the objects added by records of a dataset (0 when none).
    std::uint32_t LastAddedFeatureId(std::string_view datasetName) const;

private:
    bool OpenFile(const std::filesystem::path& file, bool create, bool working, std::string* error,
                  std::string_view databaseName);
    bool Migrate(int fromVersion, std::string* error);
    DatasetPtr LoadLocked(const Guid& guid) const;
    bool Exec(const char* sql, std::string* error = nullptr) const;

    mutable std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    bool working_ = false;                              // opened with OpenWorking
    std::unique_ptr<BackgroundCheckpoint> checkpoint_;  // during bulk writing
};

}  // namespace chartengine
