#pragma once
// The keyed record store: a data file of fixed- or variable-length records with its
// indexes. Data files whose definitions name the same path share one SQLite file (a table
// per data file, the packed record as a BLOB beside its key columns, an SQLite index per
// index file with its uniqueness) and one connection, so one transaction covers them all.
// Keys are built from segments of the record (signed little-endian numbers that order
// numerically, or texts that compare upper-cased in Latin-1), so a caller finds records
// by key, walks an index forwards and backwards, and rewrites or deletes the record it
// read last (the current record, one per data file), as the mariner object store and the
// AIS files rely on. GUI thread only; no lock.
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Told when a change of a file is refused for want of room on its disk (`file`: the
// database file), once until a change of that file is taken again. The changes of an
// undoable set are not told: its owner says what becomes of it. GUI thread.
void SetRoomRefusalHandler(std::function<void(const std::string& file)> handler);

enum class SegmentMode {
    SignedNumber,  // a signed little-endian integer of 1, 2 or 4 bytes, ordered numerically
    // A text compared upper-cased in Latin-1 ("ærø" equals "ÆRØ" and sorts after "Z"),
    // shorter texts padded with zero. See UpperCaseKeyText for how bytes are read.
    UpperText,
};

// The ordering form of a text segment: `length` bytes of `in` (up to its first zero)
// upper-cased into `out`, zero-padded. The bytes are read as UTF-8 where a lead byte
// 0xC2 or 0xC3 is followed by a continuation byte (the program writes its texts in UTF-8;
// such a pair is one Latin-1 character), every other byte as Latin-1 (texts from older
// files and from sentences). Latin-1 letters a-z, à-þ (not ÷) become A-Z, À-Þ; ß, ÿ and µ
// have no upper case in Latin-1 and stay.
void UpperCaseKeyText(const std::uint8_t* in, std::size_t length, std::uint8_t* out);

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
    // (never damaged: the file stays consistent); a process that is killed loses nothing
    // committed either way. Data files sharing a file take the first opener's setting.
    bool syncEachWrite = true;
};

// Counts of a batch read.
struct BatchCounts {
    std::int32_t total = 0;      // records matching the key prefix when the batch started
    std::int32_t available = 0;  // not yet returned
    std::int32_t returned = 0;   // by this call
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

    // Opens an existing file set: kOpenFailed when the file is missing or does not hold
    // the data file of this definition.
    int Open(const FileSetDefinition& definition);
    // Rebuilds the indexes of an existing file set from its records and opens it;
    // kRebuildFailed when there is no file set to rebuild or the file is damaged.
    int Rebuild(const FileSetDefinition& definition);
    // Creates an empty file set and opens it: a missing file is made, or the data file is
    // added to an existing file of ours. kCreateFailed when the data file is already there
    // or the file in the way is not ours or damaged: what exists is never truncated,
    // replaced or moved (the navigator's work may still be read from it).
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
    // The record after / before the walk's place in an index. The place is the record last
    // read (or added) as it was read: a rewrite that changes its keys or a delete leaves
    // the place where it was, and records rewritten since the last positioning read (any
    // read but Next and Previous) are passed over, so a walk that rewrites keys visits
    // every record once.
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
    // A stamp that changes whenever the file changes: a record written through any data
    // file of this connection, or a commit by another connection (process). 0 when not
    // open. For caches of what the file holds.
    std::uint64_t ChangeStamp();

    // Transactions over the whole file (every data file sharing it): a multi-record change
    // between Begin and Commit is on disk whole or not at all. They nest: only the
    // outermost Commit writes, and a Rollback at any depth makes the outermost Commit roll
    // back too (it then returns kWriteFailed). The current records are kept; after a
    // rollback a rewrite or delete of a record that no longer exists gives kNoCurrentRecord.
    int Begin();
    int Commit();
    int Rollback();
    bool InTransaction() const;
    // Begins an undoable set of changes: a long change (a restore of many objects) that is
    // to be kept whole or undone whole, while other changes of the file go on beside it.
    // Its changes are stored piece by piece: each piece (from BeginUndoable or
    // ResumeUndoable to PauseUndoable) is committed with a journal, kept in the file, of
    // how to undo it. While the set is paused, changes through the file are its own again:
    // on disk when made, and never undone with the set. Within a piece, nested Begin and
    // Commit / Rollback are undone each on its own (an inner Rollback takes back only
    // what the set changed since its Begin, across pieces too). The outermost Commit (in a
    // piece) keeps the set; a Rollback, or a Commit after a piece was refused (kWriteFailed
    // then), undoes every piece. A set left open by a process that stopped is undone when
    // the file is next opened, or before the next set begins. kWriteFailed when a
    // transaction or a set is open already, or an unfinished set cannot be undone (when
    // for want of room, RoomRefusals counts it).
    int BeginUndoable();
    // Ends the open piece of the undoable set (committed with its journal); kWriteFailed
    // when the store refused it: the set is then undone at its end.
    int PauseUndoable();
    // Opens the next piece; kWriteFailed while a transaction of the file's own is open.
    int ResumeUndoable();
    bool UndoablePaused() const;
    // How many changes of the file (and of the files sharing it) were refused for want of
    // room on its disk since it was opened: a caller compares it before and after its
    // change. Told once in the trace until a change is taken again, not once per refused
    // write. A transaction that SQLite rolled back itself on a full disk refuses every
    // change until its outermost Commit (kWriteFailed) or Rollback.
    std::uint64_t RoomRefusals() const;

    // Batch read of the records whose key in `index` begins with the first
    // `significantBytes` bytes of `key`, in key order: each entry is the record's 4-byte
    // position (little-endian) followed by the record, so `bufferSize` / (4 + record
    // length) entries fit (fixed-length sets only). BatchStart begins the batch and fills
    // the first entries, BatchNext the next ones, BatchEnd frees it. Each returns kOk with
    // at least one entry, else kNoSuchKey (nothing more) or another code. A batch does not
    // touch the current record, and the records may be rewritten while it runs.
    // Beside an open undoable set (between its pieces): the records whose key of `index`
    // begins with the first `significantBytes` of `key` leave the set's undo, as a rewrite
    // of each would take it out (the officer's save of an object whose header alone
    // changed keeps its points with it). kOk also when no set is open.
    int KeepOutOfUndo(int index, const Key& key, int significantBytes);

    int BatchStart(int index, const Key& key, int significantBytes, void* buffer, std::size_t bufferSize,
                   BatchCounts& counts);
    int BatchNext(void* buffer, std::size_t bufferSize, BatchCounts& counts);
    void BatchEnd();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ctree
