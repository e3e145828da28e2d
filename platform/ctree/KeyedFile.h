#pragma once
// The keyed record store: one data file of fixed- or variable-length records with its
// indexes, kept in one SQLite file. Keys are built from segments of the record (signed
// little-endian numbers that order numerically, or texts that compare upper-cased), so a
// caller finds records by key, walks an index forwards and backwards, and rewrites or
// deletes the record it read last (the current record), as the mariner object store and
// the AIS files rely on. GUI thread only; no lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace ctree {

// Result codes the callers test.
constexpr int kOk = 0;
constexpr int kKeyExists = 2;          // a unique key is taken: the record was not added
constexpr int kNotOpen = 26;           // the file set is not open
constexpr int kBadLength = 33;         // a record of the wrong length for the file set
constexpr int kNoCurrentRecord = 100;  // rewrite or delete with no record read before
constexpr int kNoSuchKey = 101;        // no record with that key, or none before / after it
constexpr int kOpenFailed = 12;        // the file is missing or is no file set of ours
constexpr int kCreateFailed = 17;
constexpr int kRebuildFailed = 18;
constexpr int kWriteFailed = 36;  // the database refused the change (disk full, damage)

enum class SegmentMode {
    SignedNumber,  // a signed little-endian integer of 1, 2 or 4 bytes, ordered numerically
    UpperText,     // bytes compared upper-cased (ASCII), shorter texts padded with zero
};

struct KeySegment {
    int offset = 0;  // in the record
    int length = 0;
    SegmentMode mode = SegmentMode::SignedNumber;
};

struct IndexDefinition {
    int number = 0;  // the index file number the callers address it by
    std::vector<KeySegment> segments;
    bool duplicates = false;  // equal keys are kept in the order the records were added
};

struct FileSetDefinition {
    std::string path;  // the file without extension; the store adds ".db"
    int dataFile = 0;  // the data file number the callers address the records by
    bool variableLength = false;
    // Fixed-length sets: the record length. Variable-length sets: the fixed part every
    // record has at least (the key segments lie within it).
    std::size_t recordLength = 0;
    std::vector<IndexDefinition> indexes;
    // Every change is on disk before the call returns (survives a power failure). Off for
    // files written many times a minute whose last changes may be lost on a power failure
    // (never damaged: the file stays consistent).
    bool syncEachWrite = true;
};

// A key as the callers build it: the bytes of its segments, one after the other, as they
// stand in the record (numbers little-endian). Shorter than the whole key: the missing
// bytes are zero.
using Key = std::vector<std::uint8_t>;

class KeyedFile {
public:
    KeyedFile();
    ~KeyedFile();
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;

    // Opens an existing file set: kOpenFailed when the file is missing or is not a file
    // set of this definition.
    int Open(const FileSetDefinition& definition);
    // Rebuilds the indexes of an existing file set from its records and opens it;
    // kRebuildFailed when there is no file set to rebuild.
    int Rebuild(const FileSetDefinition& definition);
    // Creates an empty file set and opens it. A damaged file in the way is kept beside
    // it under a new name, never overwritten.
    int Create(const FileSetDefinition& definition);
    void Close();
    bool IsOpen() const;
    const FileSetDefinition& Definition() const;

    // The key in the index's ordering form (what the callers "transform" before a search).
    Key TransformKey(int index, const Key& key) const;
    // The key of `record` in an index, as the callers build it.
    Key KeyOfRecord(int index, const void* record, std::size_t length) const;
    bool KeyExists(int index, const Key& key);

    // Reads into `record` (at most `capacity` bytes; a variable-length record longer than
    // that is cut) and makes the record found the current one. Each returns kOk or
    // kNoSuchKey (also at the ends of an index); the current record is kept on failure.
    int ReadByKey(int index, const Key& key, void* record, std::size_t capacity);
    int FirstAtOrAfter(int index, const Key& key, void* record, std::size_t capacity);
    int FirstAfter(int index, const Key& key, void* record, std::size_t capacity);
    int LastAtOrBefore(int index, const Key& key, void* record, std::size_t capacity);
    int LastBefore(int index, const Key& key, void* record, std::size_t capacity);
    int First(int index, void* record, std::size_t capacity);
    int Last(int index, void* record, std::size_t capacity);
    // The record after / before the current one in an index (the current record's place
    // is remembered also after it was deleted).
    int Next(int index, void* record, std::size_t capacity);
    int Previous(int index, void* record, std::size_t capacity);

    // Adds a record: kKeyExists when a unique key is taken, kBadLength for a fixed-length
    // set's record of another length or a variable one shorter than its fixed part.
    // The record added becomes the current one.
    int Add(const void* record, std::size_t length);
    // Replaces the current record (kKeyExists when its new keys collide with another's).
    int Rewrite(const void* record, std::size_t length);
    int DeleteCurrent();
    // Length and bytes of the current record (variable-length sets; fixed ones too).
    std::size_t CurrentLength() const;
    int ReadCurrent(void* buffer, std::size_t bytes) const;
    // Number of records.
    std::size_t Count();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ctree
