#include "platform/chartengine/ChartStore.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/chartengine/SpatialIndex.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace chartengine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- names and paths

fs::path ChartsFolder() {
    fs::path folder = platform::ProgramFolder() / "Charts";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

bool IsValidDatabaseName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '(' || c == ')' || c == '+' || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsValidCellName(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::optional<fs::path> DatabasePath(std::string_view name) {
    if (!IsValidDatabaseName(name)) return std::nullopt;
    return ChartsFolder() / (std::string(name) + ".db");
}

namespace {
constexpr std::string_view kImportingMark = ".importing-";
}  // namespace

fs::path ImportingPath(const fs::path& database) {
    return database.string() + std::string(kImportingMark) + std::to_string(::getpid());
}

namespace {
// Puts a file's (or a folder's) content and size on the disk; errno set when it fails.
bool SyncPath(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}
}  // namespace

bool PublishImportingFile(const fs::path& working, const fs::path& database) {
    // A working file is written without syncs (ChartStore::OpenWorking): its content is
    // on the disk before any name points to it as a database.
    if (!SyncPath(working, false)) return false;
    // link() never replaces: a database made meanwhile under that name is kept.
    if (::link(working.c_str(), database.c_str()) != 0) return false;
    std::error_code ec;
    // A log the closed store could not fold in holds its newest pages: it goes along.
    const fs::path log = working.string() + "-wal";
    if (fs::exists(log, ec)) fs::rename(log, database.string() + "-wal", ec);
    fs::remove(working, ec);
    fs::remove(working.string() + "-shm", ec);
    // The new name itself survives a crash: a file left under the working name alone
    // would be taken for an abandoned import and removed.
    fs::path folder = database.parent_path();
    if (folder.empty()) folder = ".";
    if (!SyncPath(folder, true))
        platform::Trace("<PublishImportingFile> cannot sync the folder of " + database.filename().string() + ": " +
                        std::error_code(errno, std::generic_category()).message());
    return true;
}

void RemoveAbandonedImports(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> abandoned;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t mark = name.find(kImportingMark);
        if (mark == std::string::npos || !it->is_regular_file(ec)) continue;
        // The process id, then nothing or a SQLite side file's suffix ("-wal", "-shm", "-journal").
        const std::string rest = name.substr(mark + kImportingMark.size());
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0 || digits > 9) continue;
        const std::string tail = rest.substr(digits);
        if (!tail.empty() && tail != "-wal" && tail != "-shm" && tail != "-journal") continue;
        long number = 0;
        std::from_chars(rest.data(), rest.data() + digits, number);
        const pid_t pid = static_cast<pid_t>(number);
        // A live process (ours included) may still be importing; EPERM means it exists.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM) continue;
        abandoned.push_back(it->path());
    }
    for (const fs::path& f : abandoned) {
        std::error_code re;
        if (fs::remove(f, re)) platform::Trace("<RemoveAbandonedImports> removed " + f.filename().string());
    }
}

// ---------------------------------------------------------------- blob coding
// Little-endian throughout, so files move between machines.

namespace {

// Appends to a caller's string, so that a buffer can serve row after row.
class Writer {
public:
    explicit Writer(std::string& out) : out(out) {}
    void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        out.append(b, 2);
    }
    void U32(std::uint32_t v) {
        const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
        out.append(b, 4);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bytes(std::string_view s) { out.append(s); }
    // 32-bit numbers and (lon, lat) points lie in memory as in the blobs on a
    // little-endian host: a cell's millions of them go in as blocks.
    void U32s(const std::vector<std::uint32_t>& values) {
        if constexpr (std::endian::native == std::endian::little) {
            if (!values.empty()) out.append(reinterpret_cast<const char*>(values.data()), 4 * values.size());
        } else {
            for (std::uint32_t v : values) U32(v);
        }
    }
    void Points(const std::vector<UnitPoint>& points) {
        if constexpr (std::endian::native == std::endian::little && sizeof(UnitPoint) == 8) {
            if (!points.empty()) out.append(reinterpret_cast<const char*>(points.data()), 8 * points.size());
        } else {
            for (const UnitPoint& p : points) {
                I32(p.lon);
                I32(p.lat);
            }
        }
    }
    std::string& out;
};

class Reader {
public:
    Reader(const void* data, std::size_t size) : p_(static_cast<const unsigned char*>(data)), end_(p_ + size) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return p_ == end_; }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    std::uint8_t U8() {
        if (!Need(1)) return 0;
        return *p_++;
    }
    std::uint16_t U16() {
        if (!Need(2)) return 0;
        std::uint16_t v = p_[0] | (p_[1] << 8);
        p_ += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = std::uint32_t(p_[0]) | (std::uint32_t(p_[1]) << 8) | (std::uint32_t(p_[2]) << 16) |
                          (std::uint32_t(p_[3]) << 24);
        p_ += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    const unsigned char* Raw() const { return p_; }
    void Skip(std::size_t n) {
        if (Need(n)) p_ += n;
    }
    std::string Bytes(std::size_t n) {
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    bool Need(std::size_t n) {
        if (!ok_ || Left() < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const unsigned char* p_;
    const unsigned char* end_;
    bool ok_ = true;
};

void PutRings(Writer& w, const std::vector<std::vector<UnitPoint>>& rings) {
    w.U32(static_cast<std::uint32_t>(rings.size()));
    for (const auto& ring : rings) {
        w.U32(static_cast<std::uint32_t>(ring.size()));
        w.Points(ring);
    }
}

bool GetRings(Reader& r, std::vector<std::vector<UnitPoint>>& rings) {
    const std::uint32_t n = r.U32();
    if (!r.Ok() || n > r.Left() / 4) return false;
    rings.resize(n);
    for (auto& ring : rings) {
        const std::uint32_t m = r.U32();
        if (!r.Ok() || m > r.Left() / 8) return false;
        ring.resize(m);
        for (UnitPoint& p : ring) {
            p.lon = r.I32();
            p.lat = r.I32();
        }
    }
    return r.Ok();
}

std::string EncodePolygons(const std::vector<Polygon>& polygons) {
    std::string out;
    Writer w(out);
    w.U32(static_cast<std::uint32_t>(polygons.size()));
    for (const Polygon& p : polygons) PutRings(w, p.rings);
    return out;
}

std::string EncodeQuality(const std::vector<QualityArea>& areas) {
    std::string out;
    Writer w(out);
    w.U32(static_cast<std::uint32_t>(areas.size()));
    for (const QualityArea& q : areas) {
        w.I32(q.catzoc);
        PutRings(w, q.area.rings);
    }
    return out;
}

bool DecodePolygons(const void* data, std::size_t size, std::vector<Polygon>& out) {
    Reader r(data, size);
    const std::uint32_t n = r.U32();
    if (!r.Ok() || n > r.Left() / 4) return false;
    out.resize(n);
    for (Polygon& p : out)
        if (!GetRings(r, p.rings)) return false;
    return true;
}

bool DecodeQuality(const void* data, std::size_t size, std::vector<QualityArea>& out) {
    Reader r(data, size);
    const std::uint32_t n = r.U32();
    if (!r.Ok() || n > r.Left() / 8) return false;
    out.resize(n);
    for (QualityArea& q : out) {
        q.catzoc = r.I32();
        if (!GetRings(r, q.area.rings)) return false;
    }
    return true;
}

// Geometry: part count, part starts, vertex count, vertices as (lon, lat) pairs.
// The encoders below replace `out`'s content and keep its room.
void EncodeGeometry(const ChartObject& o, std::string& out) {
    out.clear();
    out.reserve(8 + 4 * o.partStarts.size() + 8 * o.vertices.size());
    Writer w(out);
    w.U32(static_cast<std::uint32_t>(o.partStarts.size()));
    w.U32s(o.partStarts);
    w.U32(static_cast<std::uint32_t>(o.vertices.size()));
    w.Points(o.vertices);
}

bool DecodeGeometry(const void* data, std::size_t size, ChartObject& o) {
    if (size == 0) return true;
    Reader r(data, size);
    const std::uint32_t parts = r.U32();
    if (!r.Ok() || parts > r.Left() / 4) return false;
    o.partStarts.resize(parts);
    for (auto& s : o.partStarts) s = r.U32();
    const std::uint32_t n = r.U32();
    if (!r.Ok() || n > r.Left() / 8) return false;
    o.vertices.resize(n);
    if constexpr (std::endian::native == std::endian::little && sizeof(UnitPoint) == 8) {
        // The blob holds (lon, lat) int32 pairs, the layout of UnitPoint on this host.
        // An object without vertices has no data pointer; memcpy from null is undefined.
        if (n > 0) std::memcpy(o.vertices.data(), r.Raw(), 8u * n);
        r.Skip(8u * n);
    } else {
        for (UnitPoint& p : o.vertices) {
            p.lon = r.I32();
            p.lat = r.I32();
        }
    }
    for (auto s : o.partStarts)
        if (s > n) return false;
    return r.Ok();
}

void EncodeAttributes(const ChartObject& o, const std::function<char(std::uint16_t)>& typeOf, std::string& out) {
    std::size_t bytes = 2;
    for (const Attribute& a : o.attributes) bytes += 5 + std::min<std::size_t>(a.value.size(), 0xFFFF);
    out.clear();
    out.reserve(bytes);
    Writer w(out);
    w.U16(static_cast<std::uint16_t>(o.attributes.size()));
    for (const Attribute& a : o.attributes) {
        const std::size_t len = std::min<std::size_t>(a.value.size(), 0xFFFF);
        w.U16(a.code);
        w.U8(static_cast<std::uint8_t>(typeOf ? typeOf(a.code) : '?'));
        w.U16(static_cast<std::uint16_t>(len));
        w.Bytes(std::string_view(a.value).substr(0, len));
    }
}

// The drawing model keeps code and value only.
bool DecodeModelAttributes(const void* data, std::size_t size, std::vector<Attribute>& out) {
    if (size == 0) return true;
    Reader r(data, size);
    const std::uint16_t n = r.U16();
    if (n > r.Left() / 5) return false;
    out.resize(n);
    for (Attribute& a : out) {
        a.code = r.U16();
        r.U8();
        const std::uint16_t len = r.U16();
        if (!r.Ok() || len > r.Left()) return false;
        a.value.assign(reinterpret_cast<const char*>(r.Raw()), len);
        r.Skip(len);
    }
    return r.Ok();
}

bool DecodeAttributes(const void* data, std::size_t size, std::vector<StoredAttribute>& out) {
    if (size == 0) return true;
    Reader r(data, size);
    const std::uint16_t n = r.U16();
    out.resize(n);
    for (StoredAttribute& a : out) {
        a.code = r.U16();
        a.type = static_cast<char>(r.U8());
        a.value = r.Bytes(r.U16());
    }
    return r.Ok();
}

void EncodeIds(const std::vector<std::uint32_t>& ids, std::string& out) {
    out.clear();
    Writer(out).U32s(ids);
}

void EncodeRow(const ChartObject& o, const std::function<char(std::uint16_t)>& typeOf, EncodedObjects::Row& row) {
    EncodeAttributes(o, typeOf, row.attributes);
    EncodeGeometry(o, row.geometry);
    EncodeIds(o.slaves, row.slaves);
}

// ---------------------------------------------------------------- statements

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            platform::Trace(std::string("<ChartStore> SQL prepare failed: ") + sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& Bind(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Statement& Bind(int i, std::string_view v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int i, const void* data, std::size_t size) {
        sqlite3_bind_blob(stmt_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int i, const std::string& s) { return BindBlob(i, s.data(), s.size()); }
    // The caller keeps `s` unchanged until the statement is reset.
    Statement& BindBlobStatic(int i, const std::string& s) {
        sqlite3_bind_blob(stmt_, i, s.empty() ? "" : s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& BindNull(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool Run() {
        const int rc = Step();
        Reset();
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::int64_t Int(int c) const { return sqlite3_column_int64(stmt_, c); }
    double Real(int c) const { return sqlite3_column_double(stmt_, c); }
    bool IsNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::string Text(int c) const {
        const unsigned char* t = sqlite3_column_text(stmt_, c);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, c)) : std::string();
    }
    std::pair<const void*, std::size_t> Blob(int c) const {
        const void* p = sqlite3_column_blob(stmt_, c);
        return {p, p ? static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)) : 0};
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A dataset's objects are one contiguous range of row ids (datasets.first_object ..
// last_object), written in one transaction: loading, replacing and removing a dataset
// go through that range, so the objects table carries no index of its own and no
// foreign key (whose cascade would scan the table without one). The program finds
// objects through the loaded datasets' own spatial index: objects_rtree stays empty;
// it is kept so that earlier programs can still write these files, and entries they
// wrote (as stores of earlier programs hold) are removed with their objects. Stores
// made by earlier programs keep their object indexes and foreign key; nothing relies
// on them.
constexpr const char* kBaseSchema = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE datasets(
  id INTEGER PRIMARY KEY,
  guid BLOB NOT NULL UNIQUE,
  cell TEXT NOT NULL UNIQUE,
  file_name TEXT, edition INTEGER, update_number INTEGER, update_date TEXT, issue_date TEXT,
  agency INTEGER, producer TEXT, intu INTEGER, cscl INTEGER, duni INTEGER, huni INTEGER,
  puni INTEGER, hdat INTEGER, vdat INTEGER, sdat INTEGER, comf INTEGER, somf INTEGER,
  comment TEXT, scale_band INTEGER,
  south INTEGER, west INTEGER, north INTEGER, east INTEGER,
  coverage BLOB, quality BLOB, object_count INTEGER, imported_at TEXT,
  first_object INTEGER, last_object INTEGER);
CREATE TABLE objects(
  id INTEGER PRIMARY KEY,
  dataset_id INTEGER NOT NULL,
  object_id INTEGER NOT NULL, rcid INTEGER NOT NULL, objl INTEGER NOT NULL, prim INTEGER NOT NULL,
  agen INTEGER, fidn INTEGER, fids INTEGER, depth REAL,
  attributes BLOB, geometry BLOB, slaves BLOB);
CREATE VIRTUAL TABLE objects_rtree USING rtree_i32(id, west, east, south, north);
CREATE VIRTUAL TABLE datasets_rtree USING rtree_i32(id, west, east, south, north);
CREATE TABLE supplementary(number INTEGER PRIMARY KEY, name TEXT NOT NULL, enabled INTEGER NOT NULL);
)SQL";

// The manual updates (schema 2); migrating a store of schema 1 runs the same text.
constexpr const char* kManualUpdateSchema = R"SQL(
CREATE TABLE manual_updates(
  id INTEGER PRIMARY KEY,
  dataset_name TEXT NOT NULL,
  reference BLOB NOT NULL UNIQUE,
  object_guid BLOB NOT NULL, related_guid BLOB,
  operation INTEGER NOT NULL, class_code INTEGER NOT NULL, primitive INTEGER NOT NULL,
  attributes BLOB, metrics BLOB,
  update_date REAL NOT NULL, user TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL);
CREATE INDEX manual_updates_dataset ON manual_updates(dataset_name);
CREATE INDEX manual_updates_object ON manual_updates(object_guid);
)SQL";
const std::string kSchema = std::string(kBaseSchema) + kManualUpdateSchema;

// The header columns of every dataset in one index, so that listing the datasets reads
// the index alone: a dataset's row holds its coverage and quality areas (hundreds of
// kilobytes in a real cell) before the columns that end the header, and a listing
// through the rows would read all of them. Made for stores of any schema when they are
// opened (stores written before it lack it); the files stay readable by earlier programs.
constexpr const char* kHeaderIndex =
    "CREATE INDEX IF NOT EXISTS datasets_header ON datasets(cell, guid, file_name, edition, update_number, "
    "update_date, issue_date, agency, producer, intu, cscl, duni, huni, puni, hdat, vdat, sdat, comf, somf, comment, "
    "scale_band, south, west, north, east, object_count, imported_at)";

std::string NowUtc() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// ---------------------------------------------------------------- dataset cache

struct CacheKey {
    std::string file;
    Guid guid;
    bool operator<(const CacheKey& o) const { return std::tie(file, guid) < std::tie(o.file, o.guid); }
};
std::mutex g_cacheMutex;
std::map<CacheKey, DatasetPtr> g_cache;

std::string CacheFileKey(const fs::path& file) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(file, ec);
    return (ec ? file : canon).string();
}

void Invalidate(const fs::path& file, const Guid& guid) {
    std::lock_guard lock(g_cacheMutex);
    g_cache.erase(CacheKey{CacheFileKey(file), guid});
}

Guid GuidFromBlob(const std::pair<const void*, std::size_t>& blob) {
    Guid g{};
    if (blob.second == 16) std::memcpy(g.data(), blob.first, 16);
    return g;
}

// Calls run(west, east) with the rectangle's longitude span in engine units: twice,
// one part on each side, for a rectangle across the antimeridian.
template <typename F>
void ForEachLongitudeSpan(const GeoRect& rect, F&& run) {
    if (rect.CrossesAntimeridian()) {
        run(rect.west, INT32_MAX);
        run(INT32_MIN, rect.east);
    } else {
        run(rect.west, rect.east);
    }
}

// ---------------------------------------------------------------- manual update rows

constexpr const char* kUpdateColumns =
    "id, dataset_name, reference, object_guid, related_guid, operation, class_code, primitive, attributes, "
    "metrics, update_date";

ManualUpdateRow ReadUpdateRow(const Statement& s) {
    ManualUpdateRow row;
    row.id = s.Int(0);
    row.datasetName = s.Text(1);
    row.reference = GuidFromBlob(s.Blob(2));
    row.object = GuidFromBlob(s.Blob(3));
    if (!s.IsNull(4)) row.related = GuidFromBlob(s.Blob(4));
    row.operation = static_cast<int>(s.Int(5));
    row.classCode = static_cast<int>(s.Int(6));
    row.primitive = static_cast<Primitive>(s.Int(7));
    auto a = s.Blob(8);
    BlobReader ra(static_cast<const std::uint8_t*>(a.first), a.second);
    if (a.second && !ReadAttributes(ra, &row.attributes)) row.attributes.clear();
    auto m = s.Blob(9);
    if (m.second && !DecodeMetrics(static_cast<const std::uint8_t*>(m.first), m.second, &row.metrics))
        row.metrics = MetricsBlob();
    row.date = s.Real(10);
    row.committed = true;
    return row;
}

std::string UserOf(const ManualUpdateRow& row) {
    for (const BlobAttribute& a : row.attributes)
        if (a.code == kAttrUpdateUser) return AttributeText(a.value);
    return {};
}

// ---------------------------------------------------------------- checking a file

enum class FileKind {
    Missing,      // no file: a store may be created
    EmptyFile,    // zero bytes: a store may be created
    EmptySqlite,  // an SQLite file without tables: a store may be created
    Store,        // a chart store of this schema or an older one
    Refused,      // anything else: never opened for writing
};

struct Inspection {
    FileKind kind = FileKind::Refused;
    std::string reason;
};

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// A file: URI of an absolute path ('%', '?' and '#' would end or change the path).
std::string FileUri(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    std::string uri = "file://";
    for (char c : (ec ? file : absolute).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri;
}

// Less room on the disk of `file` than the log of a store needs to be opened.
bool NoRoomBeside(const fs::path& file) {
    constexpr std::uintmax_t kOpenRoomBytes = 1024 * 1024;
    std::error_code ec;
    const fs::space_info space = fs::space(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    return !ec && space.available < kOpenRoomBytes;
}

// Looks at a file without changing it: the header bytes first, then SQLite, read-only.
Inspection InspectFile(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) return {FileKind::Missing, "no such file"};
    if (!fs::is_regular_file(status)) return {FileKind::Refused, "not a regular file"};
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return {FileKind::Refused, "cannot be read: " + ec.message()};
    if (size == 0) return {FileKind::EmptyFile, "empty file"};

    unsigned char header[100] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {FileKind::Refused, "cannot be read"};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        // The literal's own terminating zero is the 16th byte of the magic string.
        if (in.gcount() != static_cast<std::streamsize>(sizeof header) ||
            std::memcmp(header, "SQLite format 3", 16) != 0)
            return {FileKind::Refused, "not an SQLite database file"};
    }
    std::uint32_t pageSize = BigEndian(header + 16, 2);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return {FileKind::Refused, "damaged database header"};

    // A -wal left by a crash holds the newest pages; the file alone may then look short.
    std::error_code walEc;
    const std::uintmax_t walSize = fs::file_size(fs::path(file.string() + "-wal"), walEc);
    const bool walPending = !walEc && walSize > 0;
    if (!walPending) {
        // The page count in the header counts only when its version stamp matches.
        const std::uint32_t pages = BigEndian(header + 28, 4);
        const bool countValid = pages != 0 && BigEndian(header + 24, 4) == BigEndian(header + 92, 4);
        if (size % pageSize != 0 || (countValid && std::uint64_t{pages} * pageSize > size))
            return {FileKind::Refused,
                    "truncated database (" + std::to_string(size) + " bytes, " +
                        (countValid ? std::to_string(std::uint64_t{pages} * pageSize) : std::string("whole pages")) +
                        " expected)"};
    }

    // immutable: SQLite takes no lock and neither reads nor makes a journal, -wal or
    // -shm. A pending -wal (always there while a store is open elsewhere) is read
    // through a plain read-only connection instead, which takes the locks and never
    // checkpoints or writes the file (it may add the -shm of that -wal).
    const std::string uri = FileUri(file) + (walPending ? "?mode=ro" : "?mode=ro&immutable=1");
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (rc != SQLITE_OK) return {FileKind::Refused, std::string("cannot be read: ") + sqlite3_errstr(rc)};
    std::string failure;
    auto number = [&](const char* sql) -> std::int64_t {
        if (!failure.empty()) return 0;
        sqlite3_stmt* stmt = nullptr;
        std::int64_t value = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_ROW)
            failure = sqlite3_errmsg(db);
        else
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
    const std::int64_t applicationId = number("PRAGMA application_id");
    const std::int64_t version = number("PRAGMA user_version");
    const std::int64_t objects = number("SELECT count(*) FROM sqlite_master");
    const std::int64_t storeTables =
        number("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('meta','datasets','objects')");
    if (!failure.empty()) return {FileKind::Refused, "damaged database: " + failure};

    const bool ours = applicationId == ChartStore::kApplicationId || (applicationId == 0 && storeTables == 3);
    if (!ours) {
        if (applicationId == 0 && version == 0 && objects == 0)
            return {FileKind::EmptySqlite, "an SQLite file without tables, not a chart database"};
        return {FileKind::Refused, "another program's SQLite file, not a chart database"};
    }
    if (version > ChartStore::kSchemaVersion)
        return {FileKind::Refused, "chart database of schema " + std::to_string(version) +
                                       ", newer than this program's " + std::to_string(ChartStore::kSchemaVersion)};
    if (version < 1 || storeTables != 3) return {FileKind::Refused, "incomplete chart database"};
    return {FileKind::Store, {}};
}

}  // namespace

// ---------------------------------------------------------------- ChartStore

constexpr int kNewPageSize = 16384;
// Page cache in KiB: usual, and during bulk writing, where the R*Tree and the object
// indexes of a large store (tens of megabytes each) stay cached from dataset to dataset.
constexpr int kCacheKiB = 65536;
constexpr int kBulkCacheKiB = 262144;

// Copies the write-ahead log back into the file during bulk writing, on a thread and a
// connection of its own, so that the writing thread goes on with the next dataset. Its
// checkpoints are passive: they never block the writer, and copy only committed pages,
// syncing the log before and the file after as SQLite's own checkpoints do. When the
// writer outruns it and the log grows past a hard limit, the writer checkpoints itself
// once, so that the log starts over.
class BackgroundCheckpoint {
public:
    BackgroundCheckpoint(const fs::path& file, int thresholdFrames)
        : file_(file), threshold_(std::max(thresholdFrames, 1)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~BackgroundCheckpoint() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
    BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

    // SQLite's hook after each commit on the writing connection (its thread, inside the
    // commit): `frames` is the length of the log.
    static int AfterCommit(void* self, sqlite3* writer, const char*, int frames) {
        auto* checkpoint = static_cast<BackgroundCheckpoint*>(self);
        if (frames >= kHardLimitFactor * checkpoint->threshold_) {
            // Passive, as SQLite's own: never waits for readers; when the thread's copy
            // is running it is tried again after the next commit.
            const int rc = sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                platform::Trace(std::string("<ChartStore> Checkpoint failed: ") + sqlite3_errstr(rc));
            return SQLITE_OK;
        }
        if (frames >= checkpoint->threshold_) {
            std::lock_guard lock(checkpoint->mutex_);
            checkpoint->due_ = true;
        }
        checkpoint->wake_.notify_all();
        return SQLITE_OK;
    }

private:
    static constexpr int kHardLimitFactor = 4;

    void Run() {
        try {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK) {
                platform::Trace("<ChartStore> No checkpoint connection: " +
                                std::string(db ? sqlite3_errmsg(db) : "cannot open"));
                sqlite3_close(db);
                return;
            }
            // A connection finds the log when it first reads; before that a checkpoint
            // does nothing.
            if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
                platform::Trace(std::string("<ChartStore> Checkpoint connection cannot read: ") + sqlite3_errmsg(db));
            for (;;) {
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return stop_ || due_; });
                    if (stop_) break;
                    due_ = false;
                }
                const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                    platform::Trace(std::string("<ChartStore> Background checkpoint failed: ") + sqlite3_errmsg(db));
            }
            sqlite3_close(db);
        } catch (const std::exception& e) {
            platform::Trace(std::string("<ChartStore> Caught in the checkpoint thread: ") + e.what());
        }
    }

    const fs::path file_;
    const int threshold_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool due_ = false;
    std::thread thread_;
};

ChartStore::ChartStore() = default;
ChartStore::~ChartStore() { Close(); }

bool ChartStore::Exec(const char* sql, std::string* error) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) *error = message ? message : "SQL error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool ChartStore::CheckFile(const fs::path& file, std::string* error) {
    Inspection found = InspectFile(file);
    if (found.kind == FileKind::Store) return true;
    if (error) *error = std::move(found.reason);
    return false;
}

bool ChartStore::Open(const fs::path& file, bool create, std::string* error, std::string_view databaseName) {
    return OpenFile(file, create, false, error, databaseName);
}

bool ChartStore::OpenWorking(const fs::path& file, std::string* error, std::string_view databaseName) {
    return OpenFile(file, true, true, error, databaseName);
}

bool ChartStore::OpenFile(const fs::path& file, bool create, bool working, std::string* error,
                          std::string_view databaseName) {
    std::lock_guard lock(mutex_);
    Close();
    std::string ignored;
    std::string& err = error ? *error : ignored;
    // Checked before SQLite opens it for writing: switching the journal mode alone
    // rewrites another program's file and leaves a -wal and -shm beside it.
    const Inspection found = InspectFile(file);
    switch (found.kind) {
        case FileKind::Missing:
            if (!create) {
                err = "no chart database at " + file.string();
                return false;
            }
            break;
        case FileKind::EmptyFile:
        case FileKind::EmptySqlite:
            if (!create) {
                err = "not a chart database: " + file.string() + ": " + found.reason;
                return false;
            }
            break;
        case FileKind::Refused:
            err = "not a chart database: " + file.string() + ": " + found.reason;
            return false;
        case FileKind::Store:
            break;
    }
    const bool fresh = found.kind != FileKind::Store;
    // The connection is only used under mutex_, so SQLite's own locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        err = db_ ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    file_ = file;
    working_ = working;
    auto fail = [&](const std::string& why) {
        err = why;
        sqlite3_close(db_);
        db_ = nullptr;
        file_.clear();
        working_ = false;
        return false;
    };
    // Pages of 16 KiB for new stores: a cell's thousands of object rows and index entries
    // go in with a fraction of the page writes of the 4 KiB default. Set before the
    // file gets its header; existing stores keep theirs.
    if (fresh && !Exec(("PRAGMA page_size=" + std::to_string(kNewPageSize)).c_str(), &err))
        return fail("not a chart database: " + err);
    // A working file needs neither a log nor syncs: until it is published nothing relies
    // on it, and a rollback (a cancelled or failed dataset) works from the memory journal.
    const std::string settings = std::string(working ? "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; "
                                                     : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") +
                                 "PRAGMA foreign_keys=ON; PRAGMA mmap_size=268435456; PRAGMA cache_size=-" +
                                 std::to_string(kCacheKiB);
    if (!Exec(settings.c_str(), &err)) {
        // On a full disk the log's shared index cannot be made beside the store: the
        // charts are then read as they stand (the display needs nothing more), and
        // nothing is written to them until they are opened again with room.
        if (fresh || working || !NoRoomBeside(file)) return fail("not a chart database: " + err);
        const std::string why = err;
        sqlite3_close(db_);
        db_ = nullptr;
        std::error_code walEc;
        const std::uintmax_t walSize = fs::file_size(fs::path(file.string() + "-wal"), walEc);
        const std::string uri = FileUri(file) + (!walEc && walSize > 0 ? "?mode=ro" : "?mode=ro&immutable=1");
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            !Exec(("PRAGMA mmap_size=268435456; PRAGMA cache_size=-" + std::to_string(kCacheKiB)).c_str(), &err))
            return fail("the disk is full (" + why + ")");
        sqlite3_busy_timeout(db_, 5000);
        platform::Trace("<ChartStore::Open> " + file.string() + ": the disk is full (" + why +
                        "): read as it stands, nothing is written to it until it is opened with room");
    }

    int version = 0;
    {
        Statement s(db_, "PRAGMA user_version");
        if (s.Step() == SQLITE_ROW) version = static_cast<int>(s.Int(0));
    }
    if (fresh) {
        // Only an empty file becomes a chart store; never take over another SQLite file.
        Statement count(db_, "SELECT count(*) FROM sqlite_master");
        if (version != 0 || count.Step() != SQLITE_ROW || count.Int(0) != 0)
            return fail("not a chart database: " + file.string());
        std::string name = databaseName.empty() ? file.stem().string() : std::string(databaseName);
        if (!Exec("BEGIN", &err) || !Exec(kSchema.c_str(), &err)) {
            Exec("ROLLBACK");
            return fail("cannot create schema: " + err);
        }
        Statement meta(db_, "INSERT INTO meta(key, value) VALUES(?1, ?2)");
        meta.Bind(1, "name").Bind(2, name).Run();
        meta.Bind(1, "product_guid").Bind(2, kS57ProductFamilyGuid).Run();
        meta.Bind(1, "created_at").Bind(2, NowUtc()).Run();
        const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                       "; PRAGMA application_id=" + std::to_string(kApplicationId);
        if (!Exec(setVersion.c_str(), &err) || !Exec("COMMIT", &err)) {
            Exec("ROLLBACK");
            return fail("cannot create schema: " + err);
        }
    } else if (version < 1 || version > kSchemaVersion) {
        // Changed by someone else between the check and the opening.
        return fail("not a chart database: " + file.string() + ": schema " + std::to_string(version));
    } else if (version < kSchemaVersion && !Migrate(version, &err)) {
        return fail("cannot migrate the chart database " + file.string() + ": " + err);
    }
    std::string indexError;
    if (!Exec(kHeaderIndex, &indexError))
        platform::Trace("<ChartStore::Open> No dataset header index in " + file.filename().string() + ": " +
                        indexError);
    return true;
}

bool ChartStore::Publish(const fs::path& database, std::string* error, std::string_view databaseName) {
    std::lock_guard lock(mutex_);
    std::string ignored;
    std::string& err = error ? *error : ignored;
    if (!db_ || !working_) {
        err = "no working file is open";
        return false;
    }
    // Switched to the log here, without syncs, so that the published file needs no
    // synced switch of its own when it is opened again.
    if (!Exec("PRAGMA journal_mode=WAL", &err)) {
        Close();
        return false;
    }
    const fs::path working = file_;
    Close();
    if (!PublishImportingFile(working, database)) {
        err = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return Open(database, true, error, databaseName);
}

void ChartStore::SetBulkWriting(bool bulk, std::int64_t logBytes) {
    std::lock_guard lock(mutex_);
    if (!db_) return;
    // SQLite's default: a checkpoint whenever the log passes 1000 pages, which during an
    // import is after every cell, copying the same index pages again and again, on the
    // writing thread. The hook goes first: the thread it calls must outlive it.
    sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpoint_.reset();
    // A working file has no log to copy back.
    if (bulk && !working_) {
        Statement s(db_, "PRAGMA page_size");
        const std::int64_t pageSize = s.Step() == SQLITE_ROW ? s.Int(0) : 4096;
        const auto pages = static_cast<int>(
            std::clamp<std::int64_t>(logBytes / std::max<std::int64_t>(pageSize, 512), 1, INT32_MAX / 8));
        try {
            checkpoint_ = std::make_unique<BackgroundCheckpoint>(file_, pages);
            // Replaces SQLite's own checkpoints after commits.
            sqlite3_wal_hook(db_, &BackgroundCheckpoint::AfterCommit, checkpoint_.get());
        } catch (const std::system_error& e) {
            // No thread to be had: SQLite's own checkpoints, only less often.
            platform::Trace(std::string("<ChartStore::SetBulkWriting> No checkpoint thread: ") + e.what());
            checkpoint_.reset();
            Exec(("PRAGMA wal_autocheckpoint=" + std::to_string(pages)).c_str());
        }
    } else if (!working_) {
        Exec("PRAGMA wal_autocheckpoint=1000");
    }
    Exec(("PRAGMA cache_size=-" + std::to_string(bulk ? kBulkCacheKiB : kCacheKiB)).c_str());
}

void ChartStore::Close() {
    std::lock_guard lock(mutex_);
    if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
    // Its connection closes first, so that the writer's close, the last one, copies the
    // log back and removes it.
    checkpoint_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    file_.clear();
    working_ = false;
}

bool ChartStore::IsOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

std::string ChartStore::DatabaseName() const {
    std::lock_guard lock(mutex_);
    if (!db_) return {};
    Statement s(db_, "SELECT value FROM meta WHERE key='name'");
    return s.Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

Guid ChartStore::DatabaseGuid() const { return *GuidFromString(kS57ProductFamilyGuid); }

namespace {
constexpr const char* kDatasetColumns =
    "guid, cell, file_name, edition, update_number, update_date, issue_date, agency, producer, intu, cscl, "
    "duni, huni, puni, hdat, vdat, sdat, comf, somf, comment, scale_band, south, west, north, east, "
    "object_count, imported_at";

DatasetInfo ReadInfo(const Statement& s) {
    DatasetInfo d;
    d.guid = GuidFromBlob(s.Blob(0));
    DatasetHeader& h = d.header;
    h.cellName = s.Text(1);
    h.fileName = s.Text(2);
    h.edition = static_cast<int>(s.Int(3));
    h.update = static_cast<int>(s.Int(4));
    h.updateDate = s.Text(5);
    h.issueDate = s.Text(6);
    h.producingAgency = static_cast<int>(s.Int(7));
    h.producerName = s.Text(8);
    h.intendedUsage = static_cast<int>(s.Int(9));
    h.compilationScale = static_cast<int>(s.Int(10));
    h.depthUnits = static_cast<int>(s.Int(11));
    h.heightUnits = static_cast<int>(s.Int(12));
    h.positionUnits = static_cast<int>(s.Int(13));
    h.horizontalDatum = static_cast<int>(s.Int(14));
    h.verticalDatum = static_cast<int>(s.Int(15));
    h.soundingDatum = static_cast<int>(s.Int(16));
    h.coordinateFactor = static_cast<int>(s.Int(17));
    h.soundingFactor = static_cast<int>(s.Int(18));
    h.comment = s.Text(19);
    d.scaleBand = static_cast<int>(s.Int(20));
    d.bounds.south = static_cast<std::int32_t>(s.Int(21));
    d.bounds.west = static_cast<std::int32_t>(s.Int(22));
    d.bounds.north = static_cast<std::int32_t>(s.Int(23));
    d.bounds.east = static_cast<std::int32_t>(s.Int(24));
    if (s.IsNull(21)) d.bounds = GeoRect::Empty();
    d.objectCount = static_cast<std::size_t>(s.Int(25));
    d.importedAt = s.Text(26);
    return d;
}
}  // namespace

std::vector<DatasetInfo> ChartStore::Datasets() const {
    std::lock_guard lock(mutex_);
    std::vector<DatasetInfo> out;
    if (!db_) return out;
    Statement s(db_, (std::string("SELECT ") + kDatasetColumns + " FROM datasets ORDER BY cell").c_str());
    while (s.Step() == SQLITE_ROW) out.push_back(ReadInfo(s));
    return out;
}

std::optional<DatasetInfo> ChartStore::FindDataset(std::string_view cellName) const {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    Statement s(db_, (std::string("SELECT ") + kDatasetColumns + " FROM datasets WHERE cell=?1").c_str());
    s.Bind(1, cellName);
    if (s.Step() == SQLITE_ROW) return ReadInfo(s);
    return std::nullopt;
}

std::optional<DatasetInfo> ChartStore::FindDataset(const Guid& guid) const {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    Statement s(db_, (std::string("SELECT ") + kDatasetColumns + " FROM datasets WHERE guid=?1").c_str());
    s.BindBlob(1, guid.data(), guid.size());
    if (s.Step() == SQLITE_ROW) return ReadInfo(s);
    return std::nullopt;
}

namespace {

// The first object id that a dataset holds twice (ids are the objects' keys in the store).
std::optional<std::uint32_t> DuplicateObjectId(const Dataset& ds) {
    auto before = [](const ChartObject& a, const ChartObject& b) { return a.id < b.id; };
    // Read cells come in ascending id order: checked without a copy.
    if (std::adjacent_find(ds.objects.begin(), ds.objects.end(), [&](const ChartObject& a, const ChartObject& b) {
            return !before(a, b);
        }) == ds.objects.end())
        return std::nullopt;
    std::vector<std::uint32_t> ids;
    ids.reserve(ds.objects.size());
    for (const ChartObject& o : ds.objects) ids.push_back(o.id);
    std::sort(ids.begin(), ids.end());
    const auto twice = std::adjacent_find(ids.begin(), ids.end());
    if (twice == ids.end()) return std::nullopt;
    return *twice;
}

// Removes a dataset's object rows (inside the caller's transaction) through their row
// range, with the R*Tree entries that stores of earlier programs hold for them.
bool RemoveObjectRows(sqlite3* db, std::int64_t datasetId) {
    Statement range(db, "SELECT first_object, last_object FROM datasets WHERE id=?1");
    range.Bind(1, datasetId);
    // No range: the dataset never had objects.
    if (range.Step() != SQLITE_ROW || range.IsNull(0) || range.IsNull(1)) return true;
    const std::int64_t first = range.Int(0), last = range.Int(1);
    bool treeHasEntries = false;
    {
        Statement any(db, "SELECT EXISTS(SELECT 1 FROM objects_rtree)");
        treeHasEntries = any.Step() == SQLITE_ROW && any.Int(0) != 0;
    }
    if (treeHasEntries) {
        Statement delTree(db,
                          "DELETE FROM objects_rtree WHERE id IN "
                          "(SELECT id FROM objects WHERE id BETWEEN ?2 AND ?3 AND dataset_id=?1)");
        if (!delTree.Bind(1, datasetId).Bind(2, first).Bind(3, last).Run()) return false;
    }
    Statement delObjects(db, "DELETE FROM objects WHERE id BETWEEN ?2 AND ?3 AND dataset_id=?1");
    return delObjects.Bind(1, datasetId).Bind(2, first).Bind(3, last).Run();
}

}  // namespace

EncodedObjects ChartStore::EncodeObjects(const Dataset& ds, const std::function<char(std::uint16_t)>& typeOf) {
    EncodedObjects out;
    out.rows.resize(ds.objects.size());
    for (std::size_t i = 0; i < ds.objects.size(); ++i) EncodeRow(ds.objects[i], typeOf, out.rows[i]);
    return out;
}

bool ChartStore::WriteDataset(const Dataset& ds, const std::function<bool()>& cancelled, std::string* error,
                              const std::function<char(std::uint16_t)>& typeOf, const EncodedObjects* encoded) {
    // Without rows made beforehand each row is encoded as it is inserted, into one
    // buffer: a cell's rows together run to megabytes, memory that would be mapped and
    // faulted in for every dataset.
    if (encoded && encoded->rows.size() != ds.objects.size()) encoded = nullptr;
    EncodedObjects::Row scratch;
    std::lock_guard lock(mutex_);
    std::string ignored;
    std::string& err = error ? *error : ignored;
    if (!db_) {
        err = "store not open";
        return false;
    }
    if (!IsValidCellName(ds.header.cellName)) {
        err = "invalid cell name '" + ds.header.cellName + "'";
        return false;
    }
    if (const auto duplicate = DuplicateObjectId(ds)) {
        err = "object id " + std::to_string(*duplicate) + " appears twice in " + ds.header.cellName;
        return false;
    }
    if (!Exec("BEGIN IMMEDIATE", &err)) return false;
    auto rollback = [&](const std::string& why) {
        err = why.empty() ? std::string(sqlite3_errmsg(db_)) : why;
        Exec("ROLLBACK");
        return false;
    };

    // Replace: the old dataset goes inside the same transaction.
    {
        Statement old(db_, "SELECT id FROM datasets WHERE cell=?1");
        old.Bind(1, ds.header.cellName);
        if (old.Step() == SQLITE_ROW) {
            const std::int64_t oldId = old.Int(0);
            Statement delTree2(db_, "DELETE FROM datasets_rtree WHERE id=?1");
            Statement delDataset(db_, "DELETE FROM datasets WHERE id=?1");
            if (!RemoveObjectRows(db_, oldId) || !delTree2.Bind(1, oldId).Run() || !delDataset.Bind(1, oldId).Run())
                return rollback("");
        }
    }

    GeoRect bounds = ds.bounds;
    if (bounds.IsEmpty())
        for (const ChartObject& o : ds.objects)
            if (!o.bounds.IsEmpty()) {
                bounds.Include({o.bounds.west, o.bounds.south});
                bounds.Include({o.bounds.east, o.bounds.north});
            }
    const DatasetHeader& h = ds.header;
    Statement ins(db_,
                  "INSERT INTO datasets(guid, cell, file_name, edition, update_number, update_date, issue_date, "
                  "agency, producer, intu, cscl, duni, huni, puni, hdat, vdat, sdat, comf, somf, comment, "
                  "scale_band, south, west, north, east, coverage, quality, object_count, imported_at) VALUES("
                  "?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,"
                  "?26,?27,?28,?29)");
    const Guid guid = DatasetGuid(h.cellName);
    const std::string coverage = EncodePolygons(ds.coverage), quality = EncodeQuality(ds.quality);
    ins.BindBlob(1, guid.data(), guid.size())
        .Bind(2, h.cellName)
        .Bind(3, h.fileName)
        .Bind(4, std::int64_t{h.edition})
        .Bind(5, std::int64_t{h.update})
        .Bind(6, h.updateDate)
        .Bind(7, h.issueDate)
        .Bind(8, std::int64_t{h.producingAgency})
        .Bind(9, h.producerName)
        .Bind(10, std::int64_t{h.intendedUsage})
        .Bind(11, std::int64_t{h.compilationScale})
        .Bind(12, std::int64_t{h.depthUnits})
        .Bind(13, std::int64_t{h.heightUnits})
        .Bind(14, std::int64_t{h.positionUnits})
        .Bind(15, std::int64_t{h.horizontalDatum})
        .Bind(16, std::int64_t{h.verticalDatum})
        .Bind(17, std::int64_t{h.soundingDatum})
        .Bind(18, std::int64_t{h.coordinateFactor})
        .Bind(19, std::int64_t{h.soundingFactor})
        .Bind(20, h.comment)
        .Bind(21, std::int64_t{ds.scaleBand});
    if (bounds.IsEmpty()) {
        for (int i = 22; i <= 25; ++i) ins.BindNull(i);
    } else {
        ins.Bind(22, std::int64_t{bounds.south})
            .Bind(23, std::int64_t{bounds.west})
            .Bind(24, std::int64_t{bounds.north})
            .Bind(25, std::int64_t{bounds.east});
    }
    ins.BindBlob(26, coverage)
        .BindBlob(27, quality)
        .Bind(28, static_cast<std::int64_t>(ds.objects.size()))
        .Bind(29, NowUtc());
    if (!ins.Run()) return rollback("");
    const std::int64_t datasetId = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
    if (!bounds.IsEmpty()) {
        Statement tree(db_, "INSERT INTO datasets_rtree(id, west, east, south, north) VALUES(?1,?2,?3,?4,?5)");
        // A dataset crossing the 180th meridian is indexed over the full width.
        const bool wraps = bounds.CrossesAntimeridian();
        tree.Bind(1, datasetId)
            .Bind(2, std::int64_t{wraps ? INT32_MIN : bounds.west})
            .Bind(3, std::int64_t{wraps ? INT32_MAX : bounds.east})
            .Bind(4, std::int64_t{bounds.south})
            .Bind(5, std::int64_t{bounds.north});
        if (!tree.Run()) return rollback("");
    }

    Statement obj(db_,
                  "INSERT INTO objects(dataset_id, object_id, rcid, objl, prim, agen, fidn, fids, depth, "
                  "attributes, geometry, slaves) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
    std::int64_t firstRow = 0, lastRow = -1;
    for (std::size_t i = 0; i < ds.objects.size(); ++i) {
        if (cancelled && (i % 256) == 255 && cancelled()) return rollback("cancelled");
        const ChartObject& o = ds.objects[i];
        const EncodedObjects::Row* row = &scratch;
        if (encoded)
            row = &encoded->rows[i];
        else
            EncodeRow(o, typeOf, scratch);
        obj.Bind(1, datasetId)
            .Bind(2, std::int64_t{o.id})
            .Bind(3, std::int64_t{o.recordId})
            .Bind(4, std::int64_t{o.classCode})
            .Bind(5, std::int64_t{static_cast<int>(o.primitive)})
            .Bind(6, std::int64_t{o.agency})
            .Bind(7, std::int64_t{o.featureId})
            .Bind(8, std::int64_t{o.subdivision});
        if (std::isnan(o.depth))
            obj.BindNull(9);
        else
            obj.Bind(9, o.depth);
        // A row outlives the statement's step (Run resets it before the scratch row is
        // encoded again): SQLite need not copy it.
        obj.BindBlobStatic(10, row->attributes).BindBlobStatic(11, row->geometry).BindBlobStatic(12, row->slaves);
        if (!obj.Run()) return rollback("");
        const auto rowId = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
        if (i == 0) firstRow = rowId;
        lastRow = rowId;
    }
    if (cancelled && cancelled()) return rollback("cancelled");
    // The rows of one dataset are contiguous (one writer, one transaction, ascending
    // row ids): loading, replacing and removing go through this range.
    if (!ds.objects.empty() && lastRow - firstRow + 1 != static_cast<std::int64_t>(ds.objects.size()))
        return rollback("the objects' rows are not contiguous");
    if (!ds.objects.empty()) {
        Statement range(db_, "UPDATE datasets SET first_object=?2, last_object=?3 WHERE id=?1");
        if (!range.Bind(1, datasetId).Bind(2, firstRow).Bind(3, lastRow).Run()) return rollback("");
    }
    if (!Exec("COMMIT", &err)) return rollback(err);
    Invalidate(file_, guid);
    return true;
}

bool ChartStore::RemoveDataset(std::string_view cellName) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    Statement find(db_, "SELECT id, guid FROM datasets WHERE cell=?1");
    find.Bind(1, cellName);
    if (find.Step() != SQLITE_ROW) return false;
    const std::int64_t id = find.Int(0);
    const Guid guid = GuidFromBlob(find.Blob(1));
    // The dataset's manual updates leave in the same transaction, whichever key their
    // table uses (the dataset's GUID or its cell name); a store without the table has none.
    bool updatesByGuid = false, updatesByName = false;
    {
        Statement columns(db_, "PRAGMA table_info(manual_updates)");
        while (columns.Step() == SQLITE_ROW) {
            const std::string column = columns.Text(1);
            updatesByGuid = updatesByGuid || column == "dataset_guid";
            updatesByName = updatesByName || column == "dataset_name";
        }
    }
    if (!Exec("BEGIN IMMEDIATE")) return false;
    Statement delTree2(db_, "DELETE FROM datasets_rtree WHERE id=?1");
    Statement delDataset(db_, "DELETE FROM datasets WHERE id=?1");
    bool updatesGone = true;
    if (updatesByGuid) {
        Statement delUpdates(db_, "DELETE FROM manual_updates WHERE dataset_guid=?1");
        updatesGone = delUpdates.BindBlob(1, guid.data(), guid.size()).Run();
    }
    if (updatesGone && updatesByName) {
        Statement delUpdates(db_, "DELETE FROM manual_updates WHERE dataset_name=?1");
        updatesGone = delUpdates.Bind(1, cellName).Run();
    }
    if (!RemoveObjectRows(db_, id) || !delTree2.Bind(1, id).Run() || !updatesGone || !delDataset.Bind(1, id).Run() ||
        !Exec("COMMIT")) {
        Exec("ROLLBACK");
        return false;
    }
    Invalidate(file_, guid);
    return true;
}

DatasetPtr ChartStore::LoadDataset(const Guid& guid) const {
    std::lock_guard lock(mutex_);
    if (!db_) return nullptr;
    const CacheKey key{CacheFileKey(file_), guid};
    {
        std::lock_guard cacheLock(g_cacheMutex);
        auto it = g_cache.find(key);
        if (it != g_cache.end()) return it->second;
    }
    DatasetPtr loaded = LoadLocked(guid);
    if (loaded) {
        std::lock_guard cacheLock(g_cacheMutex);
        g_cache.emplace(key, loaded);  // another thread may have won: keep its copy
        return g_cache[key];
    }
    return loaded;
}

DatasetPtr ChartStore::LoadDatasetUncached(const Guid& guid) const {
    std::lock_guard lock(mutex_);
    if (!db_) return nullptr;
    return LoadLocked(guid);
}

DatasetPtr ChartStore::LoadLocked(const Guid& guid) const {
    Statement s(db_, (std::string("SELECT ") + kDatasetColumns +
                      ", id, coverage, quality, first_object, last_object FROM datasets WHERE guid=?1")
                         .c_str());
    s.BindBlob(1, guid.data(), guid.size());
    if (s.Step() != SQLITE_ROW) return nullptr;
    auto ds = std::make_shared<Dataset>();
    DatasetInfo info = ReadInfo(s);
    ds->guid = info.guid;
    ds->header = std::move(info.header);
    ds->scaleBand = info.scaleBand;
    ds->bounds = s.IsNull(21) ? GeoRect::Empty() : info.bounds;
    ds->databaseName = DatabaseName();
    const std::int64_t datasetId = s.Int(27);
    auto cov = s.Blob(28);
    auto qual = s.Blob(29);
    if ((cov.second && !DecodePolygons(cov.first, cov.second, ds->coverage)) ||
        (qual.second && !DecodeQuality(qual.first, qual.second, ds->quality))) {
        platform::Trace("<ChartStore::LoadDataset> Damaged coverage of " + ds->header.cellName);
        ds->coverage.clear();
        ds->quality.clear();
    }

    // One query for all objects of the dataset: a scan of its contiguous row range.
    Statement o(db_,
                "SELECT object_id, rcid, objl, prim, agen, fidn, fids, depth, attributes, geometry, slaves "
                "FROM objects WHERE id BETWEEN ?2 AND ?3 AND dataset_id=?1");
    o.Bind(1, datasetId)
        .Bind(2, s.IsNull(30) ? std::int64_t{0} : s.Int(30))
        .Bind(3, s.IsNull(31) ? std::int64_t{-1} : s.Int(31));
    ds->objects.reserve(info.objectCount);
    std::size_t damaged = 0;
    while (o.Step() == SQLITE_ROW) {
        ChartObject obj;
        obj.id = static_cast<std::uint32_t>(o.Int(0));
        obj.recordId = static_cast<std::uint32_t>(o.Int(1));
        obj.classCode = static_cast<std::uint16_t>(o.Int(2));
        obj.primitive = static_cast<Primitive>(o.Int(3));
        obj.agency = static_cast<std::uint16_t>(o.Int(4));
        obj.featureId = static_cast<std::uint32_t>(o.Int(5));
        obj.subdivision = static_cast<std::uint16_t>(o.Int(6));
        if (!o.IsNull(7)) obj.depth = o.Real(7);
        auto a = o.Blob(8);
        auto g = o.Blob(9);
        if (!DecodeModelAttributes(a.first, a.second, obj.attributes) || !DecodeGeometry(g.first, g.second, obj)) {
            ++damaged;  // a damaged row is left out rather than drawn wrongly
            continue;
        }
        auto sl = o.Blob(10);
        Reader r(sl.first, sl.second);
        while (r.Left() >= 4) obj.slaves.push_back(r.U32());
        // Object bounds never cross the 180th meridian: plain minimum and maximum.
        if (!obj.vertices.empty()) {
            GeoRect& b = obj.bounds;
            b = {obj.vertices[0].lat, obj.vertices[0].lon, obj.vertices[0].lat, obj.vertices[0].lon};
            for (const UnitPoint& p : obj.vertices) {
                b.south = std::min(b.south, p.lat);
                b.north = std::max(b.north, p.lat);
                b.west = std::min(b.west, p.lon);
                b.east = std::max(b.east, p.lon);
            }
        }
        ds->objects.push_back(std::move(obj));
    }
    auto byId = [](const ChartObject& x, const ChartObject& y) { return x.id < y.id; };
    if (!std::is_sorted(ds->objects.begin(), ds->objects.end(), byId))
        std::sort(ds->objects.begin(), ds->objects.end(), byId);
    if (damaged)
        platform::Trace("<ChartStore::LoadDataset> " + std::to_string(damaged) + " damaged objects left out of " +
                        ds->header.cellName);
    // Masters are the reverse of the stored slave lists.
    for (const ChartObject& m : ds->objects)
        for (std::uint32_t slave : m.slaves) {
            auto it = std::lower_bound(ds->objects.begin(), ds->objects.end(), slave,
                                       [](const ChartObject& x, std::uint32_t v) { return x.id < v; });
            if (it != ds->objects.end() && it->id == slave) it->masters.push_back(m.id);
        }
    if (ds->bounds.IsEmpty())
        for (const ChartObject& obj : ds->objects)
            if (!obj.bounds.IsEmpty()) {
                ds->bounds.Include({obj.bounds.west, obj.bounds.south});
                ds->bounds.Include({obj.bounds.east, obj.bounds.north});
            }
    ds->scaleIndependent = ds->header.cellName == kExtraScaleCell;
    ds->supplementarySet = SupplementarySetOf(ds->header);
    {
        // The navigator's committed manual updates of this dataset.
        Statement u(db_,
                    (std::string("SELECT ") + kUpdateColumns + " FROM manual_updates WHERE dataset_name=?1 ORDER BY id")
                        .c_str());
        u.Bind(1, ds->header.cellName);
        std::vector<ManualUpdateRow> rows;
        while (u.Step() == SQLITE_ROW) rows.push_back(ReadUpdateRow(u));
        if (!rows.empty()) {
            ApplyManualUpdates(*ds, rows);
            for (const ChartObject& obj : ds->objects)
                if (obj.updateFlags && !obj.bounds.IsEmpty()) {
                    ds->bounds.Include({obj.bounds.west, obj.bounds.south});
                    ds->bounds.Include({obj.bounds.east, obj.bounds.north});
                }
        }
    }
    ds->index = std::make_shared<const SpatialIndex>(ds->objects);
    return ds;
}

std::vector<StoredAttribute> ChartStore::ObjectAttributes(const Guid& dataset, std::uint32_t objectId) const {
    std::lock_guard lock(mutex_);
    std::vector<StoredAttribute> out;
    if (!db_) return out;
    // A scan of the dataset's row range (the objects carry no index by object id).
    Statement s(db_,
                "SELECT o.attributes FROM datasets d JOIN objects o ON o.id BETWEEN d.first_object AND d.last_object "
                "AND o.dataset_id=d.id WHERE d.guid=?1 AND o.object_id=?2");
    s.BindBlob(1, dataset.data(), dataset.size()).Bind(2, std::int64_t{objectId});
    if (s.Step() == SQLITE_ROW) {
        auto b = s.Blob(0);
        if (!DecodeAttributes(b.first, b.second, out)) out.clear();
    }
    return out;
}

std::vector<std::pair<std::uint16_t, std::size_t>> ChartStore::ClassCounts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint16_t, std::size_t>> out;
    if (!db_) return out;
    Statement s(db_, "SELECT objl, count(*) FROM objects GROUP BY objl ORDER BY objl");
    while (s.Step() == SQLITE_ROW)
        out.emplace_back(static_cast<std::uint16_t>(s.Int(0)), static_cast<std::size_t>(s.Int(1)));
    return out;
}

std::vector<Guid> ChartStore::DatasetsIn(const GeoRect& rect, int minBand, int maxBand) const {
    std::lock_guard lock(mutex_);
    std::vector<Guid> out;
    if (!db_ || rect.IsEmpty()) return out;
    Statement s(db_,
                "SELECT d.guid FROM datasets d JOIN datasets_rtree t ON t.id=d.id "
                "WHERE t.west<=?1 AND t.east>=?2 AND t.south<=?3 AND t.north>=?4 "
                "AND d.scale_band BETWEEN ?5 AND ?6 ORDER BY d.scale_band, d.cell");
    auto run = [&](std::int32_t west, std::int32_t east) {
        s.Bind(1, std::int64_t{east})
            .Bind(2, std::int64_t{west})
            .Bind(3, std::int64_t{rect.north})
            .Bind(4, std::int64_t{rect.south})
            .Bind(5, std::int64_t{minBand})
            .Bind(6, std::int64_t{maxBand});
        while (s.Step() == SQLITE_ROW) {
            Guid g = GuidFromBlob(s.Blob(0));
            if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
        }
        s.Reset();
    };
    ForEachLongitudeSpan(rect, run);
    return out;
}

std::vector<SupplementaryDataSet> ChartStore::Supplementary() const {
    std::lock_guard lock(mutex_);
    std::vector<SupplementaryDataSet> out;
    if (!db_) return out;
    Statement s(db_, "SELECT number, name, enabled FROM supplementary ORDER BY number");
    while (s.Step() == SQLITE_ROW) out.push_back({static_cast<int>(s.Int(0)), s.Text(1), s.Int(2) != 0});
    return out;
}

bool ChartStore::PutSupplementary(const SupplementaryDataSet& set) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    Statement s(db_,
                "INSERT INTO supplementary(number, name, enabled) VALUES(?1,?2,?3) "
                "ON CONFLICT(number) DO UPDATE SET name=excluded.name, enabled=excluded.enabled");
    return s.Bind(1, std::int64_t{set.number}).Bind(2, set.name).Bind(3, std::int64_t{set.on ? 1 : 0}).Run();
}

void ChartStore::PurgeCache() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

// ---------------------------------------------------------------- manual updates

bool ChartStore::Migrate(int fromVersion, std::string* error) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    if (!Exec("BEGIN IMMEDIATE", &err)) return false;
    auto rollback = [&] {
        Exec("ROLLBACK");
        return false;
    };
    if (fromVersion < 2) {
        // Schema 1 had a placeholder table nothing wrote to; rows found there are kept
        // aside rather than dropped.
        std::int64_t rows = 0;
        {
            Statement count(db_, "SELECT count(*) FROM manual_updates");
            if (count.Step() == SQLITE_ROW) rows = count.Int(0);
        }
        const char* aside = rows > 0 ? "DROP INDEX IF EXISTS manual_updates_dataset; "
                                       "ALTER TABLE manual_updates RENAME TO manual_updates_schema1;"
                                     : "DROP TABLE IF EXISTS manual_updates;";
        if (!Exec(aside, &err) || !Exec(kManualUpdateSchema, &err)) return rollback();
    }
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if (!Exec(setVersion.c_str(), &err) || !Exec("COMMIT", &err)) return rollback();
    platform::Trace("<ChartStore> Migrated " + file_.filename().string() + " from schema " +
                    std::to_string(fromVersion));
    return true;
}

bool ChartStore::WriteManualUpdates(std::vector<ManualUpdateRow>& rows, std::string* error) {
    std::lock_guard lock(mutex_);
    std::string ignored;
    std::string& err = error ? *error : ignored;
    if (!db_) {
        err = "store not open";
        return false;
    }
    if (rows.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE", &err)) return false;
    auto rollback = [&](const std::string& why) {
        err = why.empty() ? std::string(sqlite3_errmsg(db_)) : why;
        Exec("ROLLBACK");
        return false;
    };
    std::vector<std::string> datasets;
    for (const ManualUpdateRow& row : rows)
        if (std::find(datasets.begin(), datasets.end(), row.datasetName) == datasets.end())
            datasets.push_back(row.datasetName);
    for (const std::string& name : datasets) {
        Statement find(db_, "SELECT id FROM datasets WHERE cell=?1");
        find.Bind(1, name);
        if (find.Step() == SQLITE_ROW) continue;
        if (name != kExtraScaleCell) return rollback("no dataset " + name);
        const Guid guid = DatasetGuid(name);
        Statement ins(db_,
                      "INSERT INTO datasets(guid, cell, file_name, edition, update_number, scale_band, object_count, "
                      "imported_at) VALUES(?1, ?2, ?2, 0, 0, 0, 0, ?3)");
        if (!ins.BindBlob(1, guid.data(), guid.size()).Bind(2, name).Bind(3, NowUtc()).Run()) return rollback("");
    }
    const double date = NowAsVariantDate();
    const std::string now = NowUtc();
    Statement ins(db_,
                  "INSERT INTO manual_updates(dataset_name, reference, object_guid, related_guid, operation, "
                  "class_code, primitive, attributes, metrics, update_date, user, created_at) "
                  "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
    for (ManualUpdateRow& row : rows) {
        std::vector<std::uint8_t> attributes, metrics;
        BlobWriter wa(&attributes);
        WriteAttributes(wa, row.attributes);
        if (row.metrics.kind != 0) metrics = EncodeMetrics(row.metrics);
        row.date = date;
        ins.Bind(1, row.datasetName)
            .BindBlob(2, row.reference.data(), row.reference.size())
            .BindBlob(3, row.object.data(), row.object.size());
        if (row.related)
            ins.BindBlob(4, row.related->data(), row.related->size());
        else
            ins.BindNull(4);
        ins.Bind(5, std::int64_t{row.operation})
            .Bind(6, std::int64_t{row.classCode})
            .Bind(7, std::int64_t{static_cast<int>(row.primitive)})
            .BindBlob(8, attributes.data(), attributes.size());
        if (metrics.empty())
            ins.BindNull(9);
        else
            ins.BindBlob(9, metrics.data(), metrics.size());
        ins.Bind(10, date).Bind(11, UserOf(row)).Bind(12, now);
        if (!ins.Run()) return rollback("");
        row.id = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
    }
    if (!Exec("COMMIT", &err)) return rollback(err);
    for (ManualUpdateRow& row : rows) row.committed = true;
    for (const std::string& name : datasets) Invalidate(file_, DatasetGuid(name));
    return true;
}

std::vector<ManualUpdateRow> ChartStore::ManualUpdates(std::string_view datasetName) const {
    std::lock_guard lock(mutex_);
    std::vector<ManualUpdateRow> out;
    if (!db_) return out;
    Statement s(db_, (std::string("SELECT ") + kUpdateColumns +
                      " FROM manual_updates WHERE ?1='' OR dataset_name=?1 ORDER BY id")
                         .c_str());
    // An empty view may carry no pointer, which SQLite would take as NULL.
    const std::string name(datasetName);
    s.Bind(1, std::string_view(name.c_str(), name.size()));
    while (s.Step() == SQLITE_ROW) out.push_back(ReadUpdateRow(s));
    // A record whose object the dataset's data lacks (removed by a newer edition). The
    // feature names (agency, number, subdivision) of each dataset concerned are read once,
    // by a scan of its row range.
    using FeatureName = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
    std::map<std::string, std::vector<FeatureName>> names;
    Statement scan(db_,
                   "SELECT o.agen, o.fidn, o.fids FROM datasets d JOIN objects o "
                   "ON o.id BETWEEN d.first_object AND d.last_object AND o.dataset_id=d.id WHERE d.cell=?1");
    auto namesOf = [&](const std::string& dataset) -> const std::vector<FeatureName>& {
        auto [it, added] = names.try_emplace(dataset);
        if (added) {
            scan.Bind(1, dataset);
            while (scan.Step() == SQLITE_ROW) it->second.emplace_back(scan.Int(0), scan.Int(1), scan.Int(2));
            scan.Reset();
            std::sort(it->second.begin(), it->second.end());
        }
        return it->second;
    };
    for (ManualUpdateRow& row : out) {
        bool found = false;
        for (const ManualUpdateRow& other : out)
            if (other.operation == kUpdateAdd && other.object == row.object && other.datasetName == row.datasetName)
                found = true;
        if (!found) {
            const Guid& g = row.object;
            const FeatureName name{g[0] | (g[1] << 8),
                                   static_cast<std::uint32_t>(g[2] | (g[3] << 8) | (g[4] << 16) |
                                                              (static_cast<std::uint32_t>(g[5]) << 24)),
                                   g[6] | (g[7] << 8)};
            const auto& known = namesOf(row.datasetName);
            found = std::binary_search(known.begin(), known.end(), name);
        }
        row.orphan = !found;
    }
    return out;
}

std::vector<std::string> ChartStore::UpdatedDatasetNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (!db_) return out;
    Statement s(db_, "SELECT DISTINCT dataset_name FROM manual_updates ORDER BY dataset_name");
    while (s.Step() == SQLITE_ROW) out.push_back(s.Text(0));
    return out;
}

int ChartStore::RejectManualUpdates(std::string_view datasetName, const std::optional<Guid>& object) {
    std::lock_guard lock(mutex_);
    if (!db_) return -1;
    if (!Exec("BEGIN IMMEDIATE")) return -1;
    bool ok;
    if (object) {
        // The object's records and those related to it (the lights of a deleted beacon).
        Statement del(db_,
                      "DELETE FROM manual_updates WHERE dataset_name=?1 AND (object_guid=?2 OR related_guid=?2 OR "
                      "object_guid IN (SELECT object_guid FROM manual_updates WHERE related_guid=?2))");
        ok = del.Bind(1, datasetName).BindBlob(2, object->data(), object->size()).Run();
    } else {
        Statement del(db_, "DELETE FROM manual_updates WHERE dataset_name=?1");
        ok = del.Bind(1, datasetName).Run();
    }
    const int removed = ok ? sqlite3_changes(db_) : -1;
    if (!ok || !Exec("COMMIT")) {
        Exec("ROLLBACK");
        return -1;
    }
    Invalidate(file_, DatasetGuid(datasetName));
    return removed;
}

std::uint32_t ChartStore::LastAddedFeatureId(std::string_view datasetName) const {
    std::uint32_t last = 0;
    for (const ManualUpdateRow& row : ManualUpdates(datasetName)) {
        if (row.operation != kUpdateAdd) continue;
        std::uint32_t fidn = 0;
        for (int i = 3; i >= 0; --i) fidn = (fidn << 8) | row.object[2 + i];
        last = std::max(last, fidn);
    }
    return last;
}

}  // namespace chartengine
