#include "platform/ctree/KeyedFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/win/Trace.h"

namespace ctree {

namespace {

// Marks our files among other SQLite files ("ZKF1").
constexpr int kApplicationId = 0x5A4B4631;
// What the write-ahead log keeps of the disk after a checkpoint.
constexpr long long kWalKeptBytes = 4ll * 1024 * 1024;
// The room an undoable set keeps on its disk for its undo (beside the file, in its lock).
constexpr off_t kUndoRoomBytes = 8 * 1024 * 1024;
// The rows an undoable set added that were changed beside it: its undo leaves them.
constexpr char kKeptTable[] =
    "CREATE TABLE IF NOT EXISTS undo_kept(tbl TEXT NOT NULL, rid INTEGER NOT NULL, PRIMARY KEY(tbl, rid));";

std::string Table(int dataFile) { return "data" + std::to_string(dataFile); }
std::string Column(int index) { return "k" + std::to_string(index); }

std::size_t KeyLength(const IndexDefinition& index) {
    std::size_t n = 0;
    for (const KeySegment& s : index.segments) n += static_cast<std::size_t>(s.length);
    return n;
}

// The definition as text: a data file opens only with the definition it was made with.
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

std::uint8_t UpperLatin1(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint8_t>(c - 0x20);
    return c;
}

// Ordering form of one segment: numbers big-endian with the sign bit flipped, texts
// upper-cased and zero after their end, so that the bytes compare as the keys order.
void TransformSegment(const KeySegment& seg, const std::uint8_t* in, std::uint8_t* out) {
    const auto n = static_cast<std::size_t>(seg.length);
    if (n == 0) return;
    if (seg.mode == SegmentMode::UpperText) {
        UpperCaseKeyText(in, n, out);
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

std::function<void(const std::string&)>& RoomRefusalHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// One SQLite file and its connection, shared by the data files that live in it.
struct Connection {
    sqlite3* db = nullptr;
    std::string file;
    std::map<std::string, sqlite3_stmt*> statements;
    int depth = 0;                 // transaction nesting
    bool rollbackPending = false;  // an inner Rollback: the outermost Commit rolls back
    // Begun by BeginUndoable: the nested levels are savepoints, each undone on its own.
    bool undoable = false;
    // SQLite rolled the open transaction back itself (as it may on a full disk): the
    // changes asked for until its outermost end are refused, or each would stand alone.
    bool lost = false;
    // The last change was refused for want of room on the disk; said once until a change
    // is taken again, not once per refused write.
    bool full = false;
    std::uint64_t roomRefusals = 0;
    // The room refusal handler was told of this file; told again once a change was taken.
    bool roomTold = false;

    // Runs `sql` on the file's connection. A disk found full is traced once, as a refused
    // write is, until a change is taken again, and counted as a refusal for room.
    bool Exec(sqlite3* handle, const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        if ((sqlite3_extended_errcode(handle) & 0xFF) == SQLITE_FULL) {
            if (!full)
                platform::Trace("<KeyedFile> " + sql.substr(0, 60) + ": " + file + ": " +
                                (message ? message : sqlite3_errstr(rc)) +
                                " (the writes refused until there is room are not traced one by one)");
            full = true;
            ++roomRefusals;
        } else {
            platform::Trace("<KeyedFile> " + sql.substr(0, 60) + ": " + (message ? message : sqlite3_errstr(rc)));
        }
        sqlite3_free(message);
        return false;
    }

    // A change refused for want of room: counted, and told once (not for an undoable set).
    void RefusedForRoom() {
        full = true;
        ++roomRefusals;
        if (roomTold || UndoActive()) return;
        roomTold = true;
        if (RoomRefusalHandler()) RoomRefusalHandler()(file);
    }

    // An undoable set of changes (BeginUndoable): its changes are stored piece by piece,
    // each piece committed with a journal in the file of how to undo it (the rows it
    // added, the former images of the rows it changed or deleted), so that the set is
    // undone whole while the changes made beside it between its pieces stay.
    struct UndoSet {
        bool active = true;                // between ResumeUndoable and PauseUndoable: a piece is open
        int depth = 1;                     // its own nesting (1: the set itself)
        std::vector<sqlite3_int64> marks;  // the journal's end at each nested Begin
        // A piece was refused (SQLite rolled it back): the set is undone at its end.
        bool lost = false;
        int lockFd = -1;  // held while the set is open: no other process undoes it
    };
    std::unique_ptr<UndoSet> undo;
    std::vector<std::string> journaled;  // the data tables the journal covers

    ~Connection() {
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        if ((depth > 0 || (undo && undo->active)) && db != nullptr)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (undo && undo->lockFd >= 0) ::close(undo->lockFd);
        if (db != nullptr) sqlite3_close(db);
    }

    bool UndoActive() const { return undo && undo->active; }

    // Takes the lock that marks the file's journal as in use by this process; -1 when
    // another process holds it.
    int LockJournal() const {
        const std::string lockFile = file + "-undo";
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The data tables of the file (not the rejected or old copies).
    std::vector<std::string> DataTables() {
        std::vector<std::string> names;
        Statement s(db,
                    "SELECT name FROM sqlite_master WHERE type='table' AND name GLOB 'data[0-9]*' AND name NOT GLOB "
                    "'*_*' ORDER BY name");
        while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0)));
        return names;
    }

    std::vector<std::string> ColumnsOf(const std::string& table) {
        std::vector<std::string> columns;
        Statement s(db, "PRAGMA table_info(" + table + ")");
        while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 1)));
        return columns;
    }

    sqlite3_int64 QueryInt(const std::string& sql) {
        Statement s(db, sql);
        return s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW ? sqlite3_column_int64(s.Get(), 0) : 0;
    }

    bool JournalPresent() { return TableExists("undo_log"); }
    sqlite3_int64 JournalEnd() { return QueryInt("SELECT coalesce(max(seq), 0) FROM undo_log"); }

    // The journal tables (in the file) and the triggers that fill them (of this connection
    // only), which record the former image of a row changed or deleted while a piece is
    // open, unless the piece added that row itself.
    bool PrepareJournal() {
        journaled = DataTables();
        std::string sql =
            "CREATE TABLE IF NOT EXISTS undo_log(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, lo INTEGER NOT NULL, "
            "hi INTEGER NOT NULL, image INTEGER NOT NULL);" +
            std::string(kKeptTable) +
            "CREATE TEMP TABLE IF NOT EXISTS undo_base(tbl TEXT PRIMARY KEY, base INTEGER NOT NULL);";
        for (const std::string& t : journaled) {
            const std::string image = "undo_image_" + t;
            sql += "CREATE TABLE IF NOT EXISTS " + image + " AS SELECT 0 AS seq, * FROM " + t + " WHERE 0;";
            sql += "CREATE INDEX IF NOT EXISTS " + image + "_seq ON " + image + "(seq);";
            for (const char* op : {"UPDATE", "DELETE"}) {
                sql += std::string("CREATE TEMP TRIGGER IF NOT EXISTS undo_") + op + "_" + t + " BEFORE " + op +
                       " ON main." + t + " WHEN OLD.rid <= (SELECT base FROM undo_base WHERE tbl='" + t +
                       "') BEGIN INSERT INTO undo_log(tbl, lo, hi, image) VALUES('" + t +
                       "', OLD.rid, OLD.rid, 1); INSERT INTO " + image + " SELECT last_insert_rowid(), * FROM " + t +
                       " WHERE rid = OLD.rid; END;";
            }
        }
        return Exec(db, sql);
    }

    void DropTriggers() {
        std::string sql;
        for (const std::string& t : journaled)
            for (const char* op : {"UPDATE", "DELETE"})
                sql += std::string("DROP TRIGGER IF EXISTS temp.undo_") + op + "_" + t + ";";
        sql += "DROP TABLE IF EXISTS temp.undo_base;";
        Exec(db, sql);
    }

    // The last row number each table has given.
    std::map<std::string, sqlite3_int64> Sequences() {
        std::map<std::string, sqlite3_int64> seqs;
        Statement s(db, "SELECT name, seq FROM sqlite_sequence");
        while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
            seqs[reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0))] = sqlite3_column_int64(s.Get(), 1);
        return seqs;
    }

    // Starts a segment of the journal: rows numbered above the bases are the piece's own.
    bool StartSegment() {
        if (!Exec(db, "DELETE FROM temp.undo_base")) return false;
        const auto seqs = Sequences();
        Statement s(db, "INSERT INTO temp.undo_base(tbl, base) VALUES(?1, ?2)");
        for (const std::string& t : journaled) {
            const auto it = seqs.find(t);
            sqlite3_reset(s.Get());
            sqlite3_bind_text(s.Get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(s.Get(), 2, it != seqs.end() ? it->second : 0);
            if (sqlite3_step(s.Get()) != SQLITE_DONE) return false;
        }
        return true;
    }

    // Ends the open segment: the rows it added go into the journal as ranges. Then the
    // next segment starts.
    bool CutSegment() {
        const auto seqs = Sequences();
        std::map<std::string, sqlite3_int64> bases;
        {
            Statement s(db, "SELECT tbl, base FROM temp.undo_base");
            while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
                bases[reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0))] =
                    sqlite3_column_int64(s.Get(), 1);
        }
        Statement add(db, "INSERT INTO undo_log(tbl, lo, hi, image) VALUES(?1, ?2, ?3, 0)");
        for (const auto& [t, base] : bases) {
            const auto it = seqs.find(t);
            if (it == seqs.end() || it->second <= base) continue;
            sqlite3_reset(add.Get());
            sqlite3_bind_text(add.Get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(add.Get(), 2, base + 1);
            sqlite3_bind_int64(add.Get(), 3, it->second);
            if (sqlite3_step(add.Get()) != SQLITE_DONE) return false;
        }
        return StartSegment();
    }

    // Applies the journal's entries after `mark`, newest first, and removes them: within
    // the open transaction when `inPiece`, else in transactions of their own, a few
    // entries each, so that an undo on a nearly full disk needs little room at a time.
    // False when the store refused (what is left stays in the journal).
    bool UndoAfter(sqlite3_int64 mark, bool inPiece) {
        if (inPiece) Exec(db, "DELETE FROM temp.undo_base");
        // The log's room goes back to the disk first: on a full disk it is the room the
        // undo writes in.
        if (!inPiece) {
            Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            // The room kept for the undo is given back for it.
            if (undo && undo->lockFd >= 0 && ::ftruncate(undo->lockFd, 0) != 0)
                platform::Trace("<KeyedFile> " + file + ": the room kept for an undo cannot be given back");
        }
        bool ok = true;
        bool retried = false;
        for (;;) {
            if (!inPiece && !Exec(db, "BEGIN IMMEDIATE")) return false;
            int undone = 0;
            bool more = false;
            {
                Statement read(
                    db, "SELECT seq, tbl, lo, hi, image FROM undo_log WHERE seq > ?1 ORDER BY seq DESC LIMIT 64");
                sqlite3_bind_int64(read.Get(), 1, mark);
                struct Entry {
                    sqlite3_int64 seq, lo, hi;
                    std::string tbl;
                    bool image;
                };
                std::vector<Entry> entries;
                while (read.Valid() && sqlite3_step(read.Get()) == SQLITE_ROW)
                    entries.push_back({sqlite3_column_int64(read.Get(), 0), sqlite3_column_int64(read.Get(), 2),
                                       sqlite3_column_int64(read.Get(), 3),
                                       reinterpret_cast<const char*>(sqlite3_column_text(read.Get(), 1)),
                                       sqlite3_column_int(read.Get(), 4) != 0});
                more = entries.size() == 64;
                for (const Entry& e : entries) {
                    if (!UndoEntry(e.tbl, e.seq, e.lo, e.hi, e.image)) {
                        ok = false;
                        break;
                    }
                    ++undone;
                }
                if (ok && !entries.empty())
                    ok = Exec(db, "DELETE FROM undo_log WHERE seq >= " + std::to_string(entries.back().seq) +
                                      " AND seq > " + std::to_string(mark));
            }
            if (inPiece) {
                if (!ok) return false;
                if (!more) break;
                continue;
            }
            if (!ok || !Exec(db, "COMMIT")) {
                if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL) ++roomRefusals;
                if (sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
                // The log of a refused write may hold disk room that the next try needs.
                Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
                if (retried) return false;
                retried = true;
                ok = true;
                continue;
            }
            retried = false;
            // What this piece of the undo wrote goes into the file, and its room back.
            Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            if (!more) break;
        }
        if (inPiece) return StartSegment();
        return true;
    }

    bool UndoEntry(const std::string& t, sqlite3_int64 seq, sqlite3_int64 lo, sqlite3_int64 hi, bool image) {
        if (std::find(journaled.begin(), journaled.end(), t) == journaled.end()) journaled.push_back(t);
        {
            // The rows a set added go, but those changed beside it since: the officer's stand.
            const bool kept = !image && TableExists("undo_kept");
            Statement remove(db, "DELETE FROM " + t + " WHERE rid BETWEEN ?1 AND ?2" +
                                     (kept ? " AND rid NOT IN (SELECT rid FROM undo_kept WHERE tbl = ?3)" : ""));
            sqlite3_bind_int64(remove.Get(), 1, lo);
            sqlite3_bind_int64(remove.Get(), 2, hi);
            if (kept) sqlite3_bind_text(remove.Get(), 3, t.c_str(), -1, SQLITE_TRANSIENT);
            if (!remove.Valid() || sqlite3_step(remove.Get()) != SQLITE_DONE) return false;
        }
        if (!image) return true;
        std::string columns;
        for (const std::string& c : ColumnsOf(t)) columns += (columns.empty() ? "" : ", ") + c;
        const std::string imageTable = "undo_image_" + t;
        Statement put(
            db, "INSERT INTO " + t + "(" + columns + ") SELECT " + columns + " FROM " + imageTable + " WHERE seq = ?1");
        sqlite3_bind_int64(put.Get(), 1, seq);
        const int rc = put.Valid() ? sqlite3_step(put.Get()) : SQLITE_ERROR;
        if (rc == SQLITE_CONSTRAINT) {
            // Its key was taken meanwhile by a change made beside the set: that one stays,
            // the former record is kept aside.
            platform::Trace("<KeyedFile> undo: a record of " + t + " is kept aside, its key is taken");
            if (!Exec(db, "CREATE TABLE IF NOT EXISTS " + t + "_rejected(rid INTEGER, data BLOB)") ||
                !Exec(db, "INSERT INTO " + t + "_rejected(rid, data) SELECT rid, data FROM " + imageTable +
                              " WHERE seq = " + std::to_string(seq)))
                return false;
        } else if (rc != SQLITE_DONE) {
            return false;
        }
        return Exec(db, "DELETE FROM " + imageTable + " WHERE seq = " + std::to_string(seq));
    }

    // A change made beside an open set (not in a piece of it) to row `rid` of `t`, within
    // the change's transaction: the set's undo leaves the row as that change leaves it. The
    // former images the set kept of the row are dropped, and a row the set added is kept
    // out of the removal of the set's rows. A later piece that changes the row again keeps
    // the image of the officer's version, which its undo then puts back.
    bool TakeOutOfUndo(const std::string& t, sqlite3_int64 rid) {
        bool added = false, imaged = false;
        {
            Statement find(db,
                           "SELECT coalesce(max(image = 0), 0), coalesce(max(image), 0) FROM undo_log WHERE tbl = ?1 "
                           "AND lo <= ?2 AND hi >= ?2");
            if (!find.Valid()) return false;
            sqlite3_bind_text(find.Get(), 1, t.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(find.Get(), 2, rid);
            if (sqlite3_step(find.Get()) != SQLITE_ROW) return false;
            added = sqlite3_column_int(find.Get(), 0) != 0;
            imaged = sqlite3_column_int(find.Get(), 1) != 0;
        }
        const std::string row = std::to_string(rid);
        const std::string quoted = "'" + t + "'";
        std::string sql;
        if (imaged) {
            if (TableExists("undo_image_" + t))
                sql += "DELETE FROM undo_image_" + t + " WHERE seq IN (SELECT seq FROM undo_log WHERE tbl = " + quoted +
                       " AND image = 1 AND lo = " + row + ");";
            sql += "DELETE FROM undo_log WHERE tbl = " + quoted + " AND image = 1 AND lo = " + row + ";";
        }
        if (added) {
            if (!TableExists("undo_kept")) sql += kKeptTable;
            sql += "INSERT OR IGNORE INTO undo_kept(tbl, rid) VALUES(" + quoted + ", " + row + ");";
        }
        return sql.empty() || Exec(db, sql);
    }

    // Empties the journal (its set is kept or undone).
    bool ClearJournal() {
        std::string sql = "DELETE FROM undo_log;";
        if (TableExists("undo_kept")) sql += "DELETE FROM undo_kept;";
        for (const std::string& t : DataTables())
            if (TableExists("undo_image_" + t)) sql += "DELETE FROM undo_image_" + t + ";";
        return Exec(db, sql);
    }

    void EndUndoSet() {
        DropTriggers();
        if (undo && undo->lockFd >= 0) {
            if (::ftruncate(undo->lockFd, 0) != 0)
                platform::Trace("<KeyedFile> " + file + ": kept room not given back");
            ::close(undo->lockFd);
        }
        undo.reset();
    }

    // A journal left by a process that stopped within its set: the set is undone.
    bool UndoLeftovers() {
        if (!JournalPresent() || QueryInt("SELECT count(*) FROM undo_log") == 0) return true;
        const int fd = LockJournal();
        if (fd < 0) return false;
        journaled = DataTables();
        platform::Trace("<KeyedFile> " + file + ": undoing a set of changes left unfinished");
        // The room the stopped set kept for its undo.
        if (::ftruncate(fd, 0) != 0) platform::Trace("<KeyedFile> " + file + ": its kept room cannot be given back");
        bool ok = UndoAfter(0, false);
        if (ok) {
            ok = Exec(db, "BEGIN IMMEDIATE") && ClearJournal() && Exec(db, "COMMIT");
            if (!ok && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
        }
        ::close(fd);
        return ok;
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

    int ApplicationId() {
        Statement s(db, "PRAGMA application_id");
        if (!s.Valid() || sqlite3_step(s.Get()) != SQLITE_ROW) return -1;
        return sqlite3_column_int(s.Get(), 0);
    }

    bool TableExists(const std::string& name) {
        Statement s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
        if (!s.Valid()) return false;
        sqlite3_bind_text(s.Get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(s.Get()) == SQLITE_ROW;
    }

    // A file that holds no table yet (made by sqlite3 or cut short before its schema).
    bool Empty() {
        Statement s(db, "SELECT count(*) FROM sqlite_master");
        return s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW && sqlite3_column_int(s.Get(), 0) == 0;
    }

    // Runs `change` as one transaction of its own, or inside the caller's.
    template <typename F>
    bool Atomically(F&& change) {
        const bool own = depth == 0;
        if (own) {
            if (!Exec(db, "BEGIN IMMEDIATE")) return false;
        } else if (!Exec(db, "SAVEPOINT atomically")) {
            return false;
        }
        const bool ok = change();
        if (own) {
            if (ok && Exec(db, "COMMIT")) return true;
            Exec(db, "ROLLBACK");
            return false;
        }
        if (ok) return Exec(db, "RELEASE atomically");
        Exec(db, "ROLLBACK TO atomically");
        Exec(db, "RELEASE atomically");
        return false;
    }
};

// The open connections by file, so that the data files of one file share one.
std::mutex g_connectionsLock;
std::map<std::string, std::weak_ptr<Connection>> g_connections;

std::string ConnectionName(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    return ec ? file.string() : canonical.string();
}

std::shared_ptr<Connection> Connect(const FileSetDefinition& d, bool create) {
    const std::filesystem::path file = DatabaseFile(d);
    const std::string name = ConnectionName(file);
    std::lock_guard<std::mutex> lock(g_connectionsLock);
    if (auto existing = g_connections[name].lock()) return existing;
    auto c = std::make_shared<Connection>();
    c->file = name;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.string().c_str(), &c->db, flags, nullptr) != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(c->db, 5000);
    // With syncEachWrite every change is on disk before the call returns: the navigator's
    // records survive a power failure. WAL keeps the file whole when the process dies.
    // The write-ahead log of a large transaction is cut back once it has gone into the
    // file: otherwise it keeps its largest size on the disk for good.
    if (!Exec(c->db, std::string("PRAGMA journal_mode=WAL; PRAGMA journal_size_limit=") +
                         std::to_string(kWalKeptBytes) +
                         "; PRAGMA synchronous=" + (d.syncEachWrite ? "FULL;" : "NORMAL;")))
        return nullptr;
    // What a process stopped within an undoable set left is undone before anything is read.
    if (!c->UndoLeftovers())
        platform::Trace("<KeyedFile> " + name + ": an unfinished set of changes is not undone yet");
    g_connections[name] = c;
    return c;
}

}  // namespace

void SetRoomRefusalHandler(std::function<void(const std::string& file)> handler) {
    RoomRefusalHandler() = std::move(handler);
}

void UpperCaseKeyText(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < length && in[i] != 0; ++i) {
        std::uint8_t c = in[i];
        if ((c == 0xC2 || c == 0xC3) && i + 1 < length && (in[i + 1] & 0xC0) == 0x80) {
            c = static_cast<std::uint8_t>(((c & 0x03) << 6) | (in[i + 1] & 0x3F));
            ++i;
        }
        out[o++] = UpperLatin1(c);
    }
    while (o < length) out[o++] = 0;
}

struct KeyedFile::Impl {
    std::shared_ptr<Connection> conn;
    sqlite3* db = nullptr;  // conn->db while open
    FileSetDefinition def;
    std::string table;

    bool haveCurrent = false;     // a record was read or added since the file was opened
    bool currentDeleted = false;  // its place is still known for next and previous
    sqlite3_int64 currentRow = 0;
    std::vector<std::uint8_t> current;  // the current record as it stands now
    std::vector<std::uint8_t> place;    // the walk's place: the record as it was read
    std::set<sqlite3_int64> rewritten;  // records rewritten since the last positioning read

    // The running batch read.
    struct Batch {
        bool active = false;
        int index = 0;
        Key low, high;  // ordered keys bounding the prefix
        Key lastKey;    // where the last entry returned stood
        sqlite3_int64 lastRow = 0;
        bool started = false;
        std::int32_t total = 0, returned = 0;
    } batch;

    ~Impl() { CloseDb(); }

    void CloseDb() {
        db = nullptr;
        conn.reset();
        haveCurrent = false;
        currentDeleted = false;
        current.clear();
        place.clear();
        rewritten.clear();
        batch = Batch{};
    }

    sqlite3_stmt* Prepare(const std::string& sql) { return conn->Prepare(sql); }

    const IndexDefinition* FindIndex(int number) const {
        for (const IndexDefinition& ix : def.indexes)
            if (ix.number == number) return &ix;
        return nullptr;
    }

    Key Transform(const IndexDefinition& ix, const std::uint8_t* raw, std::size_t rawLength) const {
        Key padded(KeyLength(ix), 0);
        // An empty key (a batch over every record) comes without bytes at all.
        const std::size_t copied = std::min(rawLength, padded.size());
        if (copied > 0) std::memcpy(padded.data(), raw, copied);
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

    // The lowest and the highest ordered key that begin with the first `significantBytes`
    // of `key`. The prefix must end on a segment boundary to be transformed on its own;
    // the bounds are the prefix followed by the lowest and the highest ordered bytes.
    std::pair<Key, Key> PrefixBounds(const IndexDefinition& ix, const Key& key, int significantBytes) const {
        const std::size_t keyLength = KeyLength(ix);
        const std::size_t significant = std::min(static_cast<std::size_t>(std::max(significantBytes, 0)), keyLength);
        const Key ordered = Transform(ix, key.data(), key.size());
        Key low(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(significant));
        Key high = low;
        low.resize(keyLength, 0x00);
        high.resize(keyLength, 0xFF);
        return {std::move(low), std::move(high)};
    }

    bool LengthFits(std::size_t length) const {
        return def.variableLength ? length >= def.recordLength : length == def.recordLength;
    }

    bool CreateSchema() {
        std::string sql = "CREATE TABLE " + table + "(rid INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
        for (const IndexDefinition& ix : def.indexes) sql += ", " + Column(ix.number) + " BLOB NOT NULL";
        sql += ");";
        for (const IndexDefinition& ix : def.indexes) {
            const std::string c = Column(ix.number);
            const std::string name = table + "_" + c;
            sql += ix.duplicates ? "CREATE INDEX " + name + " ON " + table + "(" + c + ", rid);"
                                 : "CREATE UNIQUE INDEX " + name + " ON " + table + "(" + c + ");";
        }
        sql += "CREATE TABLE IF NOT EXISTS definitions(data INTEGER PRIMARY KEY, signature TEXT NOT NULL);";
        return Exec(db, sql);
    }

    bool WriteSignature() {
        Statement s(db, "INSERT OR REPLACE INTO definitions(data, signature) VALUES(?1, ?2)");
        if (!s.Valid()) return false;
        const std::string sig = Signature(def);
        sqlite3_bind_int(s.Get(), 1, def.dataFile);
        sqlite3_bind_text(s.Get(), 2, sig.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(s.Get()) == SQLITE_DONE;
    }

    bool SignatureMatches() {
        if (!conn->TableExists("definitions") || !conn->TableExists(table)) return false;
        Statement s(db, "SELECT signature FROM definitions WHERE data=?1");
        if (!s.Valid()) return false;
        sqlite3_bind_int(s.Get(), 1, def.dataFile);
        if (sqlite3_step(s.Get()) != SQLITE_ROW) return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
        return text != nullptr && Signature(def) == text;
    }

    // Every index of the definition is there (a lost index is rebuilt from the records).
    bool IndexesPresent() {
        for (const IndexDefinition& ix : def.indexes) {
            Statement s(db, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1");
            const std::string name = table + "_" + Column(ix.number);
            if (!s.Valid()) return false;
            sqlite3_bind_text(s.Get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s.Get()) != SQLITE_ROW) return false;
        }
        return true;
    }

    bool Attach(const FileSetDefinition& d, bool create) {
        CloseDb();
        def = d;
        table = Table(d.dataFile);
        conn = Connect(d, create);
        if (!conn) return false;
        db = conn->db;
        return true;
    }

    // Reads the row of a prepared query (rid, data) into the current record and `out`.
    int TakeRow(sqlite3_stmt* s, void* out, std::size_t capacity, bool positioning) {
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
        place = current;
        haveCurrent = true;
        currentDeleted = false;
        if (positioning) rewritten.clear();
        sqlite3_reset(s);  // no read snapshot is held between calls
        if (out != nullptr) {
            const std::size_t copied = std::min(n, capacity);
            if (copied > 0) std::memcpy(out, current.data(), copied);
        }
        return kOk;
    }

    std::string SelectSql(int index, const char* where, const char* order) const {
        const std::string c = Column(index);
        std::string sql = "SELECT rid, data FROM " + table;
        if (where != nullptr) {
            std::string w = where;
            for (std::size_t at; (at = w.find('K')) != std::string::npos;) w.replace(at, 1, c);
            sql += " WHERE " + w;
        }
        sql += std::string(" ORDER BY ") + c + " " + order + ", rid " + order + " LIMIT 1";
        return sql;
    }

    int Search(int index, const Key* key, const char* where, const char* order, void* out, std::size_t capacity) {
        if (db == nullptr) return kNotOpen;
        const IndexDefinition* ix = FindIndex(index);
        if (ix == nullptr) return kNoSuchKey;
        sqlite3_stmt* s = Prepare(SelectSql(index, where, order));
        if (s == nullptr) return kNoSuchKey;
        Key ordered;
        if (key != nullptr) {
            ordered = Transform(*ix, key->data(), key->size());
            sqlite3_bind_blob(s, 1, ordered.data(), static_cast<int>(ordered.size()), SQLITE_TRANSIENT);
        }
        return TakeRow(s, out, capacity, true);
    }

    // Next (forward) or previous from the walk's place, passing over records rewritten in
    // this walk (they were visited already, under their old keys).
    int Step(int index, bool forward, void* out, std::size_t capacity) {
        if (db == nullptr) return kNotOpen;
        const IndexDefinition* ix = FindIndex(index);
        if (ix == nullptr) return kNoSuchKey;
        if (!haveCurrent) return kNoCurrentRecord;
        sqlite3_stmt* s = Prepare(forward ? SelectSql(index, "(K, rid) > (?1, ?2)", "ASC")
                                          : SelectSql(index, "(K, rid) < (?1, ?2)", "DESC"));
        if (s == nullptr) return kNoSuchKey;
        Key ordered = OrderedKey(*ix, place.data(), place.size());
        sqlite3_int64 row = currentRow;
        for (;;) {
            sqlite3_reset(s);
            sqlite3_bind_blob(s, 1, ordered.data(), static_cast<int>(ordered.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, row);
            const int rc = sqlite3_step(s);
            if (rc != SQLITE_ROW) {
                if (rc != SQLITE_DONE) platform::Trace(std::string("<KeyedFile> read: ") + sqlite3_errmsg(db));
                sqlite3_reset(s);
                return kNoSuchKey;
            }
            const sqlite3_int64 found = sqlite3_column_int64(s, 0);
            if (rewritten.count(found) == 0) break;
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 1));
            const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
            ordered = OrderedKey(*ix, bytes, n);
            row = found;
        }
        sqlite3_reset(s);
        sqlite3_bind_blob(s, 1, ordered.data(), static_cast<int>(ordered.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, row);
        return TakeRow(s, out, capacity, false);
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
        Connection& c = *conn;
        if (rc == SQLITE_DONE) {
            c.full = false;
            if (!c.UndoActive()) c.roomTold = false;
            return kOk;
        }
        if (rc == SQLITE_CONSTRAINT) return kKeyExists;
        if ((rc & 0xFF) == SQLITE_FULL) {
            if (!c.full)
                platform::Trace("<KeyedFile> write: " + c.file + ": " + sqlite3_errmsg(db) +
                                " (the writes refused until there is room are not traced one by one)");
            c.RefusedForRoom();
        } else {
            platform::Trace(std::string("<KeyedFile> write: ") + sqlite3_errmsg(db));
        }
        if (c.UndoActive()) {
            if (sqlite3_get_autocommit(db) != 0) c.undo->lost = true;
        } else if (c.depth > 0 && sqlite3_get_autocommit(db) != 0) {
            c.lost = true;
        }
        return kWriteFailed;
    }

    // Runs `change`, a rewrite or deletion of row `rid`. Beside an open undoable set (not
    // in a piece of it) the row leaves the set's undo in the change's own transaction: what
    // the officer saves is on disk when the call returns and is never undone with the set.
    template <typename F>
    int ChangeOfRow(sqlite3_int64 rid, F&& change) {
        Connection& c = *conn;
        if (c.UndoActive() || !c.JournalPresent()) return change();
        const bool own = c.depth == 0;
        if (!c.Exec(db, own ? "BEGIN IMMEDIATE" : "SAVEPOINT beside_undo")) return kWriteFailed;
        int result = kWriteFailed;
        if (c.TakeOutOfUndo(table, rid)) {
            result = change();
        } else if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL) {
            c.RefusedForRoom();
        }
        if (result == kOk) {
            if (c.Exec(db, own ? "COMMIT" : "RELEASE beside_undo")) return kOk;
            if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL) c.RefusedForRoom();
            result = kWriteFailed;
        }
        if (sqlite3_get_autocommit(db) == 0) {
            if (own)
                Exec(db, "ROLLBACK");
            else
                Exec(db, "ROLLBACK TO beside_undo; RELEASE beside_undo");
        } else if (!own) {
            c.lost = true;  // SQLite rolled the caller's transaction back
        }
        return result;
    }

    // A change may not run: its transaction is gone (it would be stored on its own).
    bool ChangeRefused() const {
        if (conn->UndoActive()) return conn->undo->lost;
        return conn->depth > 0 && conn->lost;
    }

    std::string InsertSql(const std::string& into, bool withRow) const {
        std::string sql = "INSERT INTO " + into + "(" + (withRow ? "rid, " : "") + "data";
        for (const IndexDefinition& ix : def.indexes) sql += ", " + Column(ix.number);
        sql += ") VALUES(?1";
        const std::size_t n = def.indexes.size() + (withRow ? 2 : 1);
        for (std::size_t i = 2; i <= n; ++i) sql += ", ?" + std::to_string(i);
        sql += ")";
        return sql;
    }

    // Copies the records of an existing data file, whatever its index columns, into a fresh
    // table with this definition's keys. Records whose unique key another record already
    // holds are kept in a table of their own rather than dropped. A file of the older
    // one-data-file form (table "records") is taken over the same way.
    bool RebuildTable() {
        std::string source = table;
        if (!conn->TableExists(source)) {
            if (!conn->TableExists("records")) return false;
            source = "records";
        }
        return conn->Atomically([&] {
            const std::string old = table + "_old";
            if (!Exec(db, "ALTER TABLE " + source + " RENAME TO " + old)) return false;
            // Drop the old indexes (their names would collide with the new ones).
            std::vector<std::string> names;
            {
                Statement s(db,
                            "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL");
                if (s.Valid()) sqlite3_bind_text(s.Get(), 1, old.c_str(), -1, SQLITE_TRANSIENT);
                while (s.Valid() && sqlite3_step(s.Get()) == SQLITE_ROW)
                    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0)));
            }
            for (const std::string& n : names)
                if (!Exec(db, "DROP INDEX \"" + n + "\"")) return false;
            if (source == "records" && !Exec(db, "DROP TABLE IF EXISTS definition")) return false;
            if (!CreateSchema() || !WriteSignature()) return false;
            const std::string rejected = table + "_rejected";
            if (!Exec(db, "CREATE TABLE IF NOT EXISTS " + rejected + "(rid INTEGER, data BLOB)")) return false;
            Statement read(db, "SELECT rid, data FROM " + old + " ORDER BY rid");
            Statement add(db, InsertSql(table, true));
            Statement reject(db, "INSERT INTO " + rejected + "(rid, data) VALUES(?1, ?2)");
            if (!read.Valid() || !add.Valid() || !reject.Valid()) return false;
            while (sqlite3_step(read.Get()) == SQLITE_ROW) {
                const sqlite3_int64 rid = sqlite3_column_int64(read.Get(), 0);
                const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(read.Get(), 1));
                const auto n = static_cast<std::size_t>(sqlite3_column_bytes(read.Get(), 1));
                sqlite3_reset(add.Get());
                // ?1 is the row, ?2 the record, the keys follow.
                sqlite3_bind_int64(add.Get(), 1, rid);
                sqlite3_bind_blob(add.Get(), 2, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
                BindKeys(add.Get(), 3, bytes, n);
                const int rc = sqlite3_step(add.Get());
                if (rc == SQLITE_DONE) continue;
                if (rc != SQLITE_CONSTRAINT) return false;
                sqlite3_reset(reject.Get());
                sqlite3_bind_int64(reject.Get(), 1, rid);
                sqlite3_bind_blob(reject.Get(), 2, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
                if (sqlite3_step(reject.Get()) != SQLITE_DONE) return false;
            }
            return Exec(db, "DROP TABLE " + old);
        });
    }

    bool IntegrityOk() {
        Statement check(db, "PRAGMA integrity_check(1)");
        return check.Valid() && sqlite3_step(check.Get()) == SQLITE_ROW &&
               std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0)), "ok") == 0;
    }
};

KeyedFile::KeyedFile() : impl_(std::make_unique<Impl>()) {}
KeyedFile::~KeyedFile() = default;

int KeyedFile::Open(const FileSetDefinition& definition) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DatabaseFile(definition), ec)) return kOpenFailed;
    if (!impl_->Attach(definition, false)) {
        impl_->CloseDb();
        return kOpenFailed;
    }
    if (impl_->conn->ApplicationId() != kApplicationId || !impl_->SignatureMatches() || !impl_->IndexesPresent()) {
        impl_->CloseDb();
        return kOpenFailed;
    }
    return kOk;
}

int KeyedFile::Rebuild(const FileSetDefinition& definition) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(DatabaseFile(definition), ec)) return kRebuildFailed;
    if (!impl_->Attach(definition, false)) {
        impl_->CloseDb();
        return kRebuildFailed;
    }
    bool ok = impl_->conn->ApplicationId() == kApplicationId;
    if (ok && !impl_->IntegrityOk()) {
        platform::Trace("<KeyedFile> " + definition.path + ": damaged, cannot rebuild");
        ok = false;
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
    const bool existed = std::filesystem::exists(file, ec);
    if (!existed) std::filesystem::create_directories(file.parent_path(), ec);
    if (!impl_->Attach(definition, !existed)) {
        impl_->CloseDb();
        return kCreateFailed;
    }
    Impl& d = *impl_;
    if (existed) {
        // What is there stays: only a file of ours (or one with nothing in it yet) that
        // lacks this data file takes it.
        const bool ours = d.conn->ApplicationId() == kApplicationId;
        if (!(ours || d.conn->Empty()) || d.conn->TableExists(d.table) || !d.IntegrityOk()) {
            platform::Trace("<KeyedFile> " + file.string() + ": not created over what is there");
            d.CloseDb();
            return kCreateFailed;
        }
    }
    const bool ok = d.conn->Atomically([&] {
        return d.CreateSchema() && d.WriteSignature() &&
               Exec(d.db, "PRAGMA application_id=" + std::to_string(kApplicationId));
    });
    if (!ok) {
        d.CloseDb();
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
    sqlite3_stmt* s = impl_->Prepare("SELECT 1 FROM " + impl_->table + " WHERE " + Column(index) + " = ?1 LIMIT 1");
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
    return impl_->Step(index, true, record, capacity);
}
int KeyedFile::Previous(int index, void* record, std::size_t capacity) {
    return impl_->Step(index, false, record, capacity);
}

int KeyedFile::Add(const void* record, std::size_t length) {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (d.ChangeRefused()) return kWriteFailed;
    if (record == nullptr || !d.LengthFits(length)) return kBadLength;
    sqlite3_stmt* s = d.Prepare(d.InsertSql(d.table, false));
    if (s == nullptr) return kWriteFailed;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    sqlite3_bind_blob(s, 1, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
    d.BindKeys(s, 2, bytes, length);
    const int result = d.ResultOfChange(sqlite3_step(s));
    sqlite3_reset(s);
    if (result == kOk) {
        d.currentRow = sqlite3_last_insert_rowid(d.db);
        d.current.assign(bytes, bytes + length);
        d.place = d.current;
        d.rewritten.clear();
        d.haveCurrent = true;
        d.currentDeleted = false;
    }
    return result;
}

int KeyedFile::Rewrite(const void* record, std::size_t length) {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (d.ChangeRefused()) return kWriteFailed;
    if (!d.haveCurrent || d.currentDeleted) return kNoCurrentRecord;
    if (record == nullptr || !d.LengthFits(length)) return kBadLength;
    std::string sql = "UPDATE " + d.table + " SET data = ?1";
    int n = 2;
    for (const IndexDefinition& ix : d.def.indexes) sql += ", " + Column(ix.number) + " = ?" + std::to_string(n++);
    sql += " WHERE rid = ?" + std::to_string(n);
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    const int result = d.ChangeOfRow(d.currentRow, [&] {
        sqlite3_stmt* s = d.Prepare(sql);
        if (s == nullptr) return kWriteFailed;
        sqlite3_bind_blob(s, 1, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
        d.BindKeys(s, 2, bytes, length);
        sqlite3_bind_int64(s, n, d.currentRow);
        const int rc = d.ResultOfChange(sqlite3_step(s));
        sqlite3_reset(s);
        if (rc != kOk) return rc;
        return sqlite3_changes(d.db) == 0 ? kNoCurrentRecord : kOk;
    });
    if (result != kOk) return result;
    d.current.assign(bytes, bytes + length);
    d.rewritten.insert(d.currentRow);
    return kOk;
}

int KeyedFile::DeleteCurrent() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    if (d.ChangeRefused()) return kWriteFailed;
    if (!d.haveCurrent || d.currentDeleted) return kNoCurrentRecord;
    const int result = d.ChangeOfRow(d.currentRow, [&] {
        sqlite3_stmt* s = d.Prepare("DELETE FROM " + d.table + " WHERE rid = ?1");
        if (s == nullptr) return kWriteFailed;
        sqlite3_bind_int64(s, 1, d.currentRow);
        const int rc = d.ResultOfChange(sqlite3_step(s));
        sqlite3_reset(s);
        if (rc != kOk) return rc;
        return sqlite3_changes(d.db) == 0 ? kNoCurrentRecord : kOk;
    });
    if (result != kOk) return result;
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
    sqlite3_stmt* s = impl_->Prepare("SELECT count(*) FROM " + impl_->table);
    if (s == nullptr || sqlite3_step(s) != SQLITE_ROW) return 0;
    const auto n = static_cast<std::size_t>(sqlite3_column_int64(s, 0));
    sqlite3_reset(s);
    return n;
}

std::uint64_t KeyedFile::ChangeStamp() {
    Impl& d = *impl_;
    if (d.db == nullptr) return 0;
    std::uint64_t version = 0;
    if (sqlite3_stmt* s = d.Prepare("PRAGMA data_version")) {
        if (sqlite3_step(s) == SQLITE_ROW) version = static_cast<std::uint64_t>(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
    }
    const auto changes = static_cast<std::uint64_t>(sqlite3_total_changes64(d.db));
    // Changes of this connection in the low 40 bits, other connections' commits above.
    return (version << 40) + (changes & ((std::uint64_t{1} << 40) - 1));
}

namespace {
std::string SavepointName(int depth) { return "nested" + std::to_string(depth); }
}  // namespace

int KeyedFile::Begin() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (c.UndoActive()) {
        Connection::UndoSet& u = *c.undo;
        if (!u.lost && !c.CutSegment()) u.lost = true;
        u.marks.push_back(u.lost ? 0 : c.JournalEnd());
        ++u.depth;
        return kOk;
    }
    if (c.depth == 0) {
        if (!Exec(d.db, "BEGIN IMMEDIATE")) return kWriteFailed;
        c.rollbackPending = false;
        c.undoable = false;
        c.lost = false;
    } else if (c.undoable && !c.lost && !Exec(d.db, "SAVEPOINT " + SavepointName(c.depth))) {
        return kWriteFailed;
    }
    ++c.depth;
    return kOk;
}

int KeyedFile::BeginUndoable() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (c.depth != 0 || c.undo) return kWriteFailed;
    const std::uint64_t refusals = c.roomRefusals;
    // A set an earlier run left unfinished goes first.
    if (!c.UndoLeftovers()) {
        // Said as wanting room when that is why: the caller waits for it.
        if (c.roomRefusals == refusals && c.full) ++c.roomRefusals;
        return kWriteFailed;
    }
    const int lockFd = c.LockJournal();
    if (lockFd < 0) return kWriteFailed;
    if (!c.Exec(d.db, "BEGIN IMMEDIATE")) {
        ::close(lockFd);
        return kWriteFailed;
    }
    if (!c.PrepareJournal() || !c.ClearJournal() || !c.Exec(d.db, "COMMIT")) {
        if (sqlite3_get_autocommit(d.db) == 0) c.Exec(d.db, "ROLLBACK");
        c.DropTriggers();
        ::close(lockFd);
        return kWriteFailed;
    }
    // Room on the disk kept for the set's undo, which writes too: given back when the set
    // ends, or to the undo on a full disk.
    if (::posix_fallocate(lockFd, 0, kUndoRoomBytes) != 0)
        platform::Trace("<KeyedFile> " + c.file + ": no room kept for an undo");
    c.undo = std::make_unique<Connection::UndoSet>();
    c.undo->lockFd = lockFd;
    c.undo->active = false;
    const int rc = ResumeUndoable();
    if (rc != kOk) c.EndUndoSet();  // nothing of it was stored
    return rc;
}

int KeyedFile::PauseUndoable() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (!c.UndoActive()) return kOk;
    Connection::UndoSet& u = *c.undo;
    u.active = false;
    if (sqlite3_get_autocommit(d.db) != 0) {
        u.lost = true;
        return kWriteFailed;
    }
    if (!u.lost && c.CutSegment() && c.Exec(d.db, "DELETE FROM temp.undo_base") && c.Exec(d.db, "COMMIT")) return kOk;
    if ((sqlite3_extended_errcode(d.db) & 0xFF) == SQLITE_FULL) {
        c.full = true;
        ++c.roomRefusals;
    }
    if (sqlite3_get_autocommit(d.db) == 0) c.Exec(d.db, "ROLLBACK");
    u.lost = true;
    return kWriteFailed;
}

int KeyedFile::ResumeUndoable() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (!c.undo) return kNoCurrentRecord;
    if (c.undo->active) return kOk;
    // A change of the file's own is open: the set waits until it has ended.
    if (c.depth != 0) return kWriteFailed;
    if (!c.Exec(d.db, "BEGIN IMMEDIATE")) return kWriteFailed;
    c.undo->active = true;
    if (!c.undo->lost && !c.StartSegment()) c.undo->lost = true;
    return kOk;
}

bool KeyedFile::UndoablePaused() const {
    return impl_->db != nullptr && impl_->conn->undo && !impl_->conn->undo->active;
}

namespace {

// The end of an undoable set, kept (`keep`) or undone: kOk when kept as asked.
int EndUndoable(Connection& c, bool keep) {
    Connection::UndoSet& u = *c.undo;
    sqlite3* db = c.db;
    if (!u.active && !u.lost && sqlite3_get_autocommit(db) != 0 && !c.Exec(db, "BEGIN IMMEDIATE")) u.lost = true;
    u.active = false;
    int result = kOk;
    if (keep && !u.lost) {
        // The last piece and the emptied journal go to disk together: the set is kept.
        if (c.Exec(db, "DELETE FROM temp.undo_base") && c.ClearJournal() && c.Exec(db, "COMMIT")) {
            c.EndUndoSet();
            return kOk;
        }
        if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL) {
            c.full = true;
            ++c.roomRefusals;
        }
    }
    if (keep) result = kWriteFailed;
    if (sqlite3_get_autocommit(db) == 0) c.Exec(db, "ROLLBACK");
    // What the pieces stored is taken back; what the journal cannot undo now (no room)
    // is undone when the file is next opened or the next set begins.
    if (c.UndoAfter(0, false)) {
        if (c.Exec(db, "BEGIN IMMEDIATE") && c.ClearJournal() && c.Exec(db, "COMMIT")) {
        } else if (sqlite3_get_autocommit(db) == 0) {
            c.Exec(db, "ROLLBACK");
        }
    } else {
        platform::Trace("<KeyedFile> " + c.file + ": the set of changes is undone once there is room");
        if (!keep) result = kWriteFailed;
    }
    c.EndUndoSet();
    return result;
}

}  // namespace

int KeyedFile::Commit() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (c.UndoActive()) {
        Connection::UndoSet& u = *c.undo;
        if (u.depth > 1) {
            --u.depth;
            u.marks.pop_back();
            return u.lost ? kWriteFailed : kOk;
        }
        return EndUndoable(c, true);
    }
    if (c.depth == 0) return kNoCurrentRecord;
    if (--c.depth > 0) {
        if (c.lost) return kWriteFailed;
        if (c.undoable && !Exec(d.db, "RELEASE " + SavepointName(c.depth))) return kWriteFailed;
        return kOk;
    }
    const bool lost = std::exchange(c.lost, false);
    c.undoable = false;
    if (lost) return kWriteFailed;
    if (c.rollbackPending) {
        Exec(d.db, "ROLLBACK");
        c.rollbackPending = false;
        return kWriteFailed;
    }
    if (Exec(d.db, "COMMIT")) return kOk;
    if ((sqlite3_extended_errcode(d.db) & 0xFF) == SQLITE_FULL) c.RefusedForRoom();
    Exec(d.db, "ROLLBACK");
    return kWriteFailed;
}

int KeyedFile::Rollback() {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    Connection& c = *d.conn;
    if (c.UndoActive()) {
        Connection::UndoSet& u = *c.undo;
        if (u.depth > 1) {
            --u.depth;
            const sqlite3_int64 mark = u.marks.back();
            u.marks.pop_back();
            if (u.lost || !u.active) return kOk;
            if (!c.CutSegment() || !c.UndoAfter(mark, true)) u.lost = true;
            return kOk;
        }
        return EndUndoable(c, false);
    }
    if (c.depth == 0) return kNoCurrentRecord;
    if (--c.depth > 0) {
        if (c.lost) return kOk;
        if (c.undoable) {
            const std::string name = SavepointName(c.depth);
            return Exec(d.db, "ROLLBACK TO " + name) && Exec(d.db, "RELEASE " + name) ? kOk : kWriteFailed;
        }
        c.rollbackPending = true;
        return kOk;
    }
    c.rollbackPending = false;
    c.undoable = false;
    // Rolled back by SQLite already: nothing is left to undo.
    if (std::exchange(c.lost, false)) return kOk;
    return Exec(d.db, "ROLLBACK") ? kOk : kWriteFailed;
}

std::uint64_t KeyedFile::RoomRefusals() const { return impl_->db != nullptr ? impl_->conn->roomRefusals : 0; }

bool KeyedFile::InTransaction() const {
    return impl_->db != nullptr && (impl_->conn->depth > 0 || impl_->conn->UndoActive());
}

int KeyedFile::KeepOutOfUndo(int index, const Key& key, int significantBytes) {
    Impl& d = *impl_;
    if (d.db == nullptr) return kNotOpen;
    const IndexDefinition* ix = d.FindIndex(index);
    if (ix == nullptr) return kNoSuchKey;
    Connection& c = *d.conn;
    if (c.UndoActive() || !c.JournalPresent()) return kOk;
    if (d.ChangeRefused()) return kWriteFailed;
    const auto [low, high] = d.PrefixBounds(*ix, key, significantBytes);
    std::vector<sqlite3_int64> rows;
    {
        Statement s(d.db, "SELECT rid FROM " + d.table + " WHERE " + Column(index) + " BETWEEN ?1 AND ?2");
        if (!s.Valid()) return kWriteFailed;
        sqlite3_bind_blob(s.Get(), 1, low.data(), static_cast<int>(low.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(s.Get(), 2, high.data(), static_cast<int>(high.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s.Get()) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(s.Get(), 0));
    }
    if (rows.empty()) return kOk;
    // Each row in a change of its own would cost a commit per point: all in one.
    const bool own = c.depth == 0;
    if (!c.Exec(d.db, own ? "BEGIN IMMEDIATE" : "SAVEPOINT keep_out")) return kWriteFailed;
    bool ok = true;
    for (sqlite3_int64 rid : rows)
        if (!(ok = c.TakeOutOfUndo(d.table, rid))) break;
    if (ok && c.Exec(d.db, own ? "COMMIT" : "RELEASE keep_out")) return kOk;
    if ((sqlite3_extended_errcode(d.db) & 0xFF) == SQLITE_FULL) c.RefusedForRoom();
    if (sqlite3_get_autocommit(d.db) == 0)
        Exec(d.db, own ? "ROLLBACK" : "ROLLBACK TO keep_out; RELEASE keep_out");
    else if (!own)
        c.lost = true;
    return kWriteFailed;
}

int KeyedFile::BatchStart(int index, const Key& key, int significantBytes, void* buffer, std::size_t bufferSize,
                          BatchCounts& counts) {
    Impl& d = *impl_;
    counts = BatchCounts{};
    d.batch = Impl::Batch{};
    if (d.db == nullptr) return kNotOpen;
    const IndexDefinition* ix = d.FindIndex(index);
    if (ix == nullptr || d.def.variableLength) return kNoSuchKey;
    auto [low, high] = d.PrefixBounds(*ix, key, significantBytes);
    sqlite3_stmt* s = d.Prepare("SELECT count(*) FROM " + d.table + " WHERE " + Column(index) + " BETWEEN ?1 AND ?2");
    if (s == nullptr) return kNoSuchKey;
    sqlite3_bind_blob(s, 1, low.data(), static_cast<int>(low.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, high.data(), static_cast<int>(high.size()), SQLITE_TRANSIENT);
    const std::int32_t total = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
    sqlite3_reset(s);
    d.batch.active = true;
    d.batch.index = index;
    d.batch.low = std::move(low);
    d.batch.high = std::move(high);
    d.batch.total = total;
    return BatchNext(buffer, bufferSize, counts);
}

int KeyedFile::BatchNext(void* buffer, std::size_t bufferSize, BatchCounts& counts) {
    Impl& d = *impl_;
    counts = BatchCounts{};
    if (d.db == nullptr) return kNotOpen;
    Impl::Batch& b = d.batch;
    if (!b.active) return kNoSuchKey;
    const std::size_t entry = 4 + d.def.recordLength;
    const std::size_t room = entry > 0 ? bufferSize / entry : 0;
    counts.total = b.total;
    if (room == 0) return kBadLength;
    const std::string c = Column(b.index);
    std::string sql = "SELECT rid, data, " + c + " FROM " + d.table + " WHERE " + c + " BETWEEN ?1 AND ?2";
    if (b.started) sql += " AND (" + c + ", rid) > (?3, ?4)";
    sql += " ORDER BY " + c + ", rid LIMIT ?5";
    sqlite3_stmt* s = d.Prepare(sql);
    if (s == nullptr) return kNoSuchKey;
    sqlite3_bind_blob(s, 1, b.low.data(), static_cast<int>(b.low.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, b.high.data(), static_cast<int>(b.high.size()), SQLITE_TRANSIENT);
    if (b.started) {
        sqlite3_bind_blob(s, 3, b.lastKey.data(), static_cast<int>(b.lastKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 4, b.lastRow);
    }
    sqlite3_bind_int64(s, 5, static_cast<sqlite3_int64>(room));
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const sqlite3_int64 rid = sqlite3_column_int64(s, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 1));
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(s, 1));
        const auto* key = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 2));
        const auto keyLength = static_cast<std::size_t>(sqlite3_column_bytes(s, 2));
        std::uint8_t* at = out + static_cast<std::size_t>(n) * entry;
        const auto position = static_cast<std::uint32_t>(rid);
        std::memcpy(at, &position, 4);
        std::memset(at + 4, 0, d.def.recordLength);
        // A damaged file can hold an empty record: nothing to copy then, not even from null.
        std::copy_n(bytes, bytes != nullptr ? std::min(length, d.def.recordLength) : 0, at + 4);
        b.lastKey.assign(key, key + keyLength);
        b.lastRow = rid;
        b.started = true;
        ++n;
    }
    sqlite3_reset(s);
    b.returned += n;
    counts.returned = n;
    counts.available = std::max(0, b.total - b.returned);
    return n > 0 ? kOk : kNoSuchKey;
}

void KeyedFile::BatchEnd() { impl_->batch = Impl::Batch{}; }

}  // namespace ctree
