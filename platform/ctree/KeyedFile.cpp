#include "platform/ctree/KeyedFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/win/Trace.h"

namespace ctree {

namespace {

// Marks our files among other SQLite files ("ZKF1").
constexpr int kApplicationId = 0x5A4B4631;

std::string Column(int index) { return "k" + std::to_string(index); }

std::size_t KeyLength(const IndexDefinition& index) {
    std::size_t n = 0;
    for (const KeySegment& s : index.segments) n += static_cast<std::size_t>(s.length);
    return n;
}

// The definition as text: a file set opens only with the definition it was made with.
std::string Signature(const FileSetDefinition& d) {
    std::string s = "data=" + std::to_string(d.dataFile) + ";length=" + std::to_string(d.recordLength) +
                    (d.variableLength ? ";variable" : ";fixed");
    for (const IndexDefinition& ix : d.indexes) {
        s += ";index=" + std::to_string(ix.number) + (ix.duplicates ? "d" : "u");
        for (const KeySegment& seg : ix.segments)
            s += ":" + std::to_string(seg.offset) + "/" + std::to_string(seg.length) +
                 (seg.mode == SegmentMode::UpperText ? "t" : "n");
    }
    return s;
}

// Ordering form of one segment: numbers big-endian with the sign bit flipped, texts
// upper-cased and zero after their end, so that the bytes compare as the keys order.
void TransformSegment(const KeySegment& seg, const std::uint8_t* in, std::uint8_t* out) {
    const auto n = static_cast<std::size_t>(seg.length);
    if (seg.mode == SegmentMode::UpperText) {
        bool ended = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (in[i] == 0) ended = true;
            out[i] = ended ? 0 : static_cast<std::uint8_t>(std::toupper(in[i]));
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
    out[0] ^= 0x80;
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        platform::Trace("<KeyedFile> " + sql.substr(0, 60) + ": " + (message ? message : sqlite3_errstr(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::filesystem::path DatabaseFile(const FileSetDefinition& d) { return d.path + ".db"; }

}  // namespace

struct KeyedFile::Impl {
    sqlite3* db = nullptr;
    FileSetDefinition def;
    std::map<std::string, sqlite3_stmt*> statements;

    bool haveCurrent = false;     // a record was read or added since the file was opened
    bool currentDeleted = false;  // its place is still known for next and previous
    sqlite3_int64 currentRow = 0;
    std::vector<std::uint8_t> current;

    ~Impl() { CloseDb(); }

    void CloseDb() {
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        statements.clear();
        if (db != nullptr) sqlite3_close(db);
        db = nullptr;
        haveCurrent = false;
        currentDeleted = false;
        current.clear();
    }

    sqlite3_stmt* Prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            platform::Trace("<KeyedFile> " + sql + ": " + sqlite3_errmsg(db));
            return nullptr;
        }
        statements.emplace(sql, stmt);
        return stmt;
    }

    const IndexDefinition* FindIndex(int number) const {
        for (const IndexDefinition& ix : def.indexes)
            if (ix.number == number) return &ix;
        return nullptr;
    }

    Key Transform(const IndexDefinition& ix, const std::uint8_t* raw, std::size_t rawLength) const {
        Key padded(KeyLength(ix), 0);
        std::memcpy(padded.data(), raw, std::min(rawLength, padded.size()));
        Key out(padded.size(), 0);
        std::size_t at = 0;
        for (const KeySegment& seg : ix.segments) {
            TransformSegment(seg, padded.data() + at, out.data() + at);
            at += static_cast<std::size_t>(seg.length);
        }
        return out;
    }

    // The key of a record as the callers build it (the segments' bytes in order).
    Key RawKey(const IndexDefinition& ix, const std::uint8_t* record, std::size_t length) const {
        Key key;
        for (const KeySegment& seg : ix.segments)
            for (int i = 0; i < seg.length; ++i) {
                const auto at = static_cast<std::size_t>(seg.offset + i);
                key.push_back(at < length ? record[at] : 0);
            }
        return key;
    }

    Key OrderedKey(const IndexDefinition& ix, const std::uint8_t* record, std::size_t length) const {
        const Key raw = RawKey(ix, record, length);
        return Transform(ix, raw.data(), raw.size());
    }

    bool LengthFits(std::size_t length) const {
        return def.variableLength ? length >= def.recordLength : length == def.recordLength;
    }

    bool CreateSchema() {
        std::string sql = "CREATE TABLE records(rid INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
        for (const IndexDefinition& ix : def.indexes) sql += ", " + Column(ix.number) + " BLOB NOT NULL";
        sql += ");";
        for (const IndexDefinition& ix : def.indexes) {
            const std::string c = Column(ix.number);
            sql += ix.duplicates ? "CREATE INDEX ix" + c + " ON records(" + c + ", rid);"
                                 : "CREATE UNIQUE INDEX ix" + c + " ON records(" + c + ");";
        }
        sql += "CREATE TABLE definition(signature TEXT NOT NULL);";
        return Exec(db, sql);
    }

    bool WriteSignature() {
        sqlite3_stmt* s = Prepare("INSERT INTO definition(signature) VALUES(?1)");
        if (s == nullptr) return false;
        const std::string sig = Signature(def);
        sqlite3_bind_text(s, 1, sig.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(s) == SQLITE_DONE;
    }

    bool SignatureMatches() {
        Statement s(db, "SELECT signature FROM definition");
        if (!s.Valid() || sqlite3_step(s.Get()) != SQLITE_ROW) return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
        return text != nullptr && Signature(def) == text;
    }

    bool OpenDb(const FileSetDefinition& d, bool create) {
        CloseDb();
        def = d;
        const std::string file = DatabaseFile(d).string();
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            if (db != nullptr) sqlite3_close(db);
            db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db, 5000);
        // With syncEachWrite every change is on disk before the call returns: the
        // navigator's records survive a power failure.
        if (!Exec(db, std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
                          (d.syncEachWrite ? "FULL;" : "NORMAL;"))) {
            CloseDb();
            return false;
        }
        return true;
    }

    int ApplicationId() {
        Statement s(db, "PRAGMA application_id");
        if (!s.Valid() || sqlite3_step(s.Get()) != SQLITE_ROW) return -1;
        return sqlite3_column_int(s.Get(), 0);
    }

    // Reads the row of a prepared query (rid, data) into the current record and `out`.
    int TakeRow(sqlite3_stmt* s, void* out, std::size_t capacity) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) platform::Trace(std::string("<KeyedFile> read: ") + sqlite3_errmsg(db));
            sqlite3_reset(s);
            return kNoSuchKey;
        }
        currentRow = sqlite3_column_int64(s, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 1));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
        current.assign(bytes, bytes + n);
        haveCurrent = true;
        currentDeleted = false;
        sqlite3_reset(s);  // no read snapshot is held between calls
        if (out != nullptr) {
            const std::size_t copied = std::min(n, capacity);
            if (copied > 0) std::memcpy(out, current.data(), copied);
        }
        return kOk;
    }

    int Search(int index, const Key* key, const char* where, const char* order, void* out, std::size_t capacity,
               bool byPlace = false) {
        if (db == nullptr) return kNotOpen;
        const IndexDefinition* ix = FindIndex(index);
        if (ix == nullptr) return kNoSuchKey;
        const std::string c = Column(index);
        std::string sql = "SELECT rid, data FROM records";
        if (where != nullptr) {
            std::string w = where;
            for (std::size_t at; (at = w.find('K')) != std::string::npos;) w.replace(at, 1, c);
            sql += " WHERE " + w;
        }
        sql += std::string(" ORDER BY ") + c + " " + order + ", rid " + order + " LIMIT 1";
        sqlite3_stmt* s = Prepare(sql);
        if (s == nullptr) return kNoSuchKey;
        Key ordered;
        if (byPlace) {
            if (!haveCurrent) return kNoCurrentRecord;
            ordered = OrderedKey(*ix, current.data(), current.size());
            sqlite3_bind_int64(s, 2, currentRow);
        } else if (key != nullptr) {
            ordered = Transform(*ix, key->data(), key->size());
        }
        if (byPlace || key != nullptr)
            sqlite3_bind_blob(s, 1, ordered.data(), static_cast<int>(ordered.size()), SQLITE_TRANSIENT);
        return TakeRow(s, out, capacity);
    }

    bool BindKeys(sqlite3_stmt* s, int first, const std::uint8_t* record, std::size_t length) {
        int n = first;
        for (const IndexDefinition& ix : def.indexes) {
            const Key k = OrderedKey(ix, record, length);
            if (sqlite3_bind_blob(s, n++, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT) != SQLITE_OK)
                return false;
        }
        return true;
    }

    int ResultOfChange(int rc) const {
        if (rc == SQLITE_DONE) return kOk;
        if (rc == SQLITE_CONSTRAINT) return kKeyExists;
        platform::Trace(std::string("<KeyedFile> write: ") + sqlite3_errmsg(db));
        return kWriteFailed;
    }

    // Copies the records of an existing file, whatever its index columns, into a fresh table
    // with this definition's keys. Records whose unique key another record already holds are
    // kept in a table of their own rather than dropped.
    bool RebuildTable() {
        if (!Exec(db, "BEGIN IMMEDIATE")) return false;
        auto rollback = [this] {
            Exec(db, "ROLLBACK");
            return false;
        };
        if (!Exec(db, "DROP TABLE IF EXISTS definition; ALTER TABLE records RENAME TO records_old;")) return rollback();
        // Drop the old indexes (their names would collide with the new ones).
        {
            std::vector<std::string> names;
            Statement s(
                db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='records_old' AND sql IS NOT NULL");
            while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0)));
            for (const std::string& n : names)
                if (!Exec(db, "DROP INDEX \"" + n + "\"")) return rollback();
        }
        if (!CreateSchema() || !WriteSignature()) return rollback();
        if (!Exec(db, "CREATE TABLE IF NOT EXISTS rejected(rid INTEGER, data BLOB)")) return rollback();
        std::string insert = "INSERT INTO records(rid, data";
        for (const IndexDefinition& ix : def.indexes) insert += ", " + Column(ix.number);
        insert += ") VALUES(?1, ?2";
        for (std::size_t i = 0; i < def.indexes.size(); ++i) insert += ", ?" + std::to_string(i + 3);
        insert += ")";
        Statement read(db, "SELECT rid, data FROM records_old ORDER BY rid");
        Statement add(db, insert);
        Statement reject(db, "INSERT INTO rejected(rid, data) VALUES(?1, ?2)");
        if (!read.Valid() || !add.Valid() || !reject.Valid()) return rollback();
        while (sqlite3_step(read.Get()) == SQLITE_ROW) {
            const sqlite3_int64 rid = sqlite3_column_int64(read.Get(), 0);
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(read.Get(), 1));
            const auto n = static_cast<std::size_t>(sqlite3_column_bytes(read.Get(), 1));
            sqlite3_reset(add.Get());
            sqlite3_bind_int64(add.Get(), 1, rid);
            sqlite3_bind_blob(add.Get(), 2, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
            BindKeys(add.Get(), 3, bytes, n);
            const int rc = sqlite3_step(add.Get());
            if (rc == SQLITE_DONE) continue;
            if (rc != SQLITE_CONSTRAINT) return rollback();
            sqlite3_reset(reject.Get());
            sqlite3_bind_int64(reject.Get(), 1, rid);
            sqlite3_bind_blob(reject.Get(), 2, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
            if (sqlite3_step(reject.Get()) != SQLITE_DONE) return rollback();
        }
        if (!Exec(db, "DROP TABLE records_old") || !Exec(db, "COMMIT")) return rollback();
        return true;
    }
};

KeyedFile::KeyedFile() : impl_(std::make_unique<Impl>()) {}
KeyedFile::~KeyedFile() = default;

int KeyedFile::Open(const FileSetDefinition& definition) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DatabaseFile(definition), ec)) return kOpenFailed;
    if (!impl_->OpenDb(definition, false)) return kOpenFailed;
    if (impl_->ApplicationId() != kApplicationId || !impl_->SignatureMatches()) {
        impl_->CloseDb();
        return kOpenFailed;
    }
    return kOk;
}

int KeyedFile::Rebuild(const FileSetDefinition& definition) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DatabaseFile(definition), ec)) return kRebuildFailed;
    if (!impl_->OpenDb(definition, false)) return kRebuildFailed;
    bool ok = impl_->ApplicationId() == kApplicationId;
    if (ok) {
        Statement check(impl_->db, "PRAGMA integrity_check(1)");
        ok = check.Valid() && sqlite3_step(check.Get()) == SQLITE_ROW &&
             std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0)), "ok") == 0;
        if (!ok) platform::Trace("<KeyedFile> " + definition.path + ": damaged, cannot rebuild");
    }
    if (ok) ok = impl_->RebuildTable();
    if (!ok) {
        impl_->CloseDb();
        return kRebuildFailed;
    }
    return kOk;
}

int KeyedFile::Create(const FileSetDefinition& definition) {
    impl_->CloseDb();
    const std::filesystem::path file = DatabaseFile(definition);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        // Keep what is there: a damaged store may still be read by hand.
        const auto stamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const std::string aside = file.string() + ".damaged-" + std::to_string(stamp);
        std::filesystem::rename(file, aside, ec);
        if (ec) return kCreateFailed;
        for (const char* tail : {"-wal", "-shm"}) {
            const std::filesystem::path extra = file.string() + tail;
            if (std::filesystem::exists(extra, ec)) std::filesystem::rename(extra, aside + tail, ec);
        }
        platform::Trace("<KeyedFile> " + file.string() + " kept as " + aside);
    }
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!impl_->OpenDb(definition, true)) return kCreateFailed;
    const bool ok = Exec(impl_->db, "BEGIN IMMEDIATE") && impl_->CreateSchema() && impl_->WriteSignature() &&
                    Exec(impl_->db, "PRAGMA application_id=" + std::to_string(kApplicationId)) &&
                    Exec(impl_->db, "COMMIT");
    if (!ok) {
        impl_->CloseDb();
        return kCreateFailed;
    }
    return kOk;
}

void KeyedFile::Close() { impl_->CloseDb(); }
bool KeyedFile::IsOpen() const { return impl_->db != nullptr; }
const FileSetDefinition& KeyedFile::Definition() const { return impl_->def; }

Key KeyedFile::TransformKey(int index, const Key& key) const {
    const IndexDefinition* ix = impl_->FindIndex(index);
    return ix != nullptr ? impl_->Transform(*ix, key.data(), key.size()) : Key{};
}

Key KeyedFile::KeyOfRecord(int index, const void* record, std::size_t length) const {
    const IndexDefinition* ix = impl_->FindIndex(index);
    return ix != nullptr ? impl_->RawKey(*ix, static_cast<const std::uint8_t*>(record), length) : Key{};
}

bool KeyedFile::KeyExists(int index, const Key& key) {
    if (impl_->db == nullptr) return false;
    const IndexDefinition* ix = impl_->FindIndex(index);
    if (ix == nullptr) return false;
    sqlite3_stmt* s = impl_->Prepare("SELECT 1 FROM records WHERE " + Column(index) + " = ?1 LIMIT 1");
    if (s == nullptr) return false;
    const Key ordered = impl_->Transform(*ix, key.data(), key.size());
    sqlite3_bind_blob(s, 1, ordered.data(), static_cast<int>(ordered.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return found;
}

int KeyedFile::ReadByKey(int index, const Key& key, void* record, std::size_t capacity) {
    return impl_->Search(index, &key, "K = ?1", "ASC", record, capacity);
}
int KeyedFile::FirstAtOrAfter(int index, const Key& key, void* record, std::size_t capacity) {
    return impl_->Search(index, &key, "K >= ?1", "ASC", record, capacity);
}
int KeyedFile::FirstAfter(int index, const Key& key, void* record, std::size_t capacity) {
    return impl_->Search(index, &key, "K > ?1", "ASC", record, capacity);
}
int KeyedFile::LastAtOrBefore(int index, const Key& key, void* record, std::size_t capacity) {
    return impl_->Search(index, &key, "K <= ?1", "DESC", record, capacity);
}
int KeyedFile::LastBefore(int index, const Key& key, void* record, std::size_t capacity) {
    return impl_->Search(index, &key, "K < ?1", "DESC", record, capacity);
}
int KeyedFile::First(int index, void* record, std::size_t capacity) {
    return impl_->Search(index, nullptr, nullptr, "ASC", record, capacity);
}
int KeyedFile::Last(int index, void* record, std::size_t capacity) {
    return impl_->Search(index, nullptr, nullptr, "DESC", record, capacity);
}
int KeyedFile::Next(int index, void* record, std::size_t capacity) {
    return impl_->Search(index, nullptr, "(K, rid) > (?1, ?2)", "ASC", record, capacity, true);
}
int KeyedFile::Previous(int index, void* record, std::size_t capacity) {
    return impl_->Search(index, nullptr, "(K, rid) < (?1, ?2)", "DESC", record, capacity, true);
}

int KeyedFile::Add(const void* record, std::size_t length) {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (record == nullptr || !d.LengthFits(length)) return kBadLength;
    std::string sql = "INSERT INTO records(data";
    for (const IndexDefinition& ix : d.def.indexes) sql += ", " + Column(ix.number);
    sql += ") VALUES(?1";
    for (std::size_t i = 0; i < d.def.indexes.size(); ++i) sql += ", ?" + std::to_string(i + 2);
    sql += ")";
    sqlite3_stmt* s = d.Prepare(sql);
    if (s == nullptr) return kWriteFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    sqlite3_bind_blob(s, 1, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    d.BindKeys(s, 2, bytes, length);
    const int result = d.ResultOfChange(sqlite3_step(s));
    if (result == kOk) {
        d.currentRow = sqlite3_last_insert_rowid(d.db);
        d.current.assign(bytes, bytes + length);
        d.haveCurrent = true;
        d.currentDeleted = false;
    }
    return result;
}

int KeyedFile::Rewrite(const void* record, std::size_t length) {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (!d.haveCurrent || d.currentDeleted) return kNoCurrentRecord;
    if (record == nullptr || !d.LengthFits(length)) return kBadLength;
    std::string sql = "UPDATE records SET data = ?1";
    int n = 2;
    for (const IndexDefinition& ix : d.def.indexes) sql += ", " + Column(ix.number) + " = ?" + std::to_string(n++);
    sql += " WHERE rid = ?" + std::to_string(n);
    sqlite3_stmt* s = d.Prepare(sql);
    if (s == nullptr) return kWriteFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    sqlite3_bind_blob(s, 1, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    d.BindKeys(s, 2, bytes, length);
    sqlite3_bind_int64(s, n, d.currentRow);
    const int result = d.ResultOfChange(sqlite3_step(s));
    if (result != kOk) return result;
    if (sqlite3_changes(d.db) == 0) return kNoCurrentRecord;
    d.current.assign(bytes, bytes + length);
    return kOk;
}

int KeyedFile::DeleteCurrent() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (!d.haveCurrent || d.currentDeleted) return kNoCurrentRecord;
    sqlite3_stmt* s = d.Prepare("DELETE FROM records WHERE rid = ?1");
    if (s == nullptr) return kWriteFailed;
    sqlite3_bind_int64(s, 1, d.currentRow);
    const int result = d.ResultOfChange(sqlite3_step(s));
    if (result != kOk) return result;
    if (sqlite3_changes(d.db) == 0) return kNoCurrentRecord;
    d.currentDeleted = true;
    return kOk;
}

std::size_t KeyedFile::CurrentLength() const {
    return impl_->haveCurrent && !impl_->currentDeleted ? impl_->current.size() : 0;
}

int KeyedFile::ReadCurrent(void* buffer, std::size_t bytes) const {
    if (impl_->db == nullptr) return kNotOpen;
    if (!impl_->haveCurrent || impl_->currentDeleted) return kNoCurrentRecord;
    const std::size_t n = std::min(bytes, impl_->current.size());
    if (n > 0) std::memcpy(buffer, impl_->current.data(), n);
    return kOk;
}

std::size_t KeyedFile::Count() {
    if (impl_->db == nullptr) return 0;
    sqlite3_stmt* s = impl_->Prepare("SELECT count(*) FROM records");
    if (s == nullptr || sqlite3_step(s) != SQLITE_ROW) return 0;
    const auto n = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return n;
}

}  // namespace ctree
