#include "platform/chartengine/WorldChart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <netcdf.h>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"

namespace chartengine {

namespace fs = std::filesystem;

const std::array<WorldLevel, 3>& WorldLevels() {
    // Band 1 is drawn at every scale, band 2 up to 1:4 000 000 (ZoomOutLimit); of the
    // datasets drawn the most detailed claims the picture first. So the intermediate
    // shorelines (1 km) are drawn to 1:4 000 000 and the low ones (5 km) beyond; the crude
    // ones (25 km), always built (the route finder's land), are seen only at scales for
    // which no finer resolution is installed.
    static constexpr std::array<WorldLevel, 3> kLevels = {{
        {'c', kWorldCellName, 1, 10000000},
        {'l', "WORLD001", 1, 3000000},
        {'i', "WORLD002", 2, 1000000},
    }};
    return kLevels;
}

bool IsWorldCell(const std::string& cellName) {
    for (const WorldLevel& l : WorldLevels())
        if (cellName == l.cellName) return true;
    return false;
}

std::optional<fs::path> FindGshhgFile(char resolution) {
    const std::string name = std::string("binned_GSHHS_") + resolution + ".nc";
    for (const char* folder :
         {"/usr/share/gmt-gshhg", "/usr/share/gshhg-gmt-nc4", "/usr/share/gmt/coast", "/usr/local/share/gmt-gshhg"}) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(folder) / name, ec)) return fs::path(folder) / name;
    }
    return std::nullopt;
}

namespace {

class NcFile {
public:
    explicit NcFile(const fs::path& file) { ok_ = nc_open(file.c_str(), NC_NOWRITE, &id_) == NC_NOERR; }
    ~NcFile() {
        if (ok_) nc_close(id_);
    }
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    bool Ok() const { return ok_; }
    template <typename T, typename F>
    bool Read(const char* name, std::vector<T>& out, F get) {
        int var = 0, ndims = 0, dim = 0;
        std::size_t len = 0;
        if (nc_inq_varid(id_, name, &var) != NC_NOERR || nc_inq_varndims(id_, var, &ndims) != NC_NOERR || ndims != 1 ||
            nc_inq_vardimid(id_, var, &dim) != NC_NOERR || nc_inq_dimlen(id_, dim, &len) != NC_NOERR)
            return false;
        out.resize(len);
        return len == 0 || get(id_, var, out.data()) == NC_NOERR;
    }
    bool Ints(const char* name, std::vector<int>& out) { return Read(name, out, nc_get_var_int); }
    bool Shorts(const char* name, std::vector<short>& out) { return Read(name, out, nc_get_var_short); }
    int Scalar(const char* name) {
        std::vector<int> v;
        return Ints(name, v) && !v.empty() ? v[0] : 0;
    }

private:
    int id_ = 0;
    bool ok_ = false;
};

// Vertices per coastline object.
constexpr std::size_t kCoastlinePiece = 1000;

struct Segment {
    int polygon = 0;
    int level = 0;
    std::vector<geodesy::LatLon> points;
};

std::int64_t Key(const geodesy::LatLon& p) {
    // Points on bin borders are shared by the two segments that meet there; 1e-5 degree
    // cells match them, and 360 degrees east is the same meridian as 0.
    double lon = std::fmod(p.lon + 360.0, 360.0);
    if (lon > 359.99999) lon = 0.0;
    return static_cast<std::int64_t>(std::llround(lon * 1e5)) * 100000000LL +
           static_cast<std::int64_t>(std::llround((p.lat + 90.0) * 1e5));
}

ChartObject LineObject(std::uint32_t id, std::uint16_t cls, Primitive prim, const std::vector<geodesy::LatLon>& pts) {
    ChartObject o;
    o.id = o.recordId = id;
    o.classCode = cls;
    o.primitive = prim;
    o.agency = 0;
    o.featureId = id;
    o.partStarts.push_back(0);
    for (const auto& p : pts) o.vertices.push_back(geodesy::ToUnits({p.lat, geodesy::NormalizeLon(p.lon)}));
    for (const UnitPoint& p : o.vertices) o.bounds.Include(p);
    return o;
}

// Sutherland-Hodgman clipping of a closed ring to lo <= lon <= hi. Returns a closed
// ring, empty when nothing is inside.
std::vector<geodesy::LatLon> ClipLon(const std::vector<geodesy::LatLon>& ring, double lo, double hi) {
    auto clip = [](const std::vector<geodesy::LatLon>& in, double edge, bool keepBelow) {
        std::vector<geodesy::LatLon> out;
        auto inside = [&](const geodesy::LatLon& p) { return keepBelow ? p.lon <= edge : p.lon >= edge; };
        for (std::size_t i = 0; i + 1 < in.size(); ++i) {
            const auto& a = in[i];
            const auto& b = in[i + 1];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = (edge - a.lon) / (b.lon - a.lon);
                out.push_back({a.lat + t * (b.lat - a.lat), edge});
            }
        }
        if (!out.empty()) out.push_back(out.front());
        return out;
    };
    auto r = clip(ring, hi, true);
    if (r.size() < 4) return {};
    r = clip(r, lo, false);
    return r.size() < 4 ? std::vector<geodesy::LatLon>{} : r;
}

}  // namespace

bool ReadGshhg(const fs::path& file, Dataset& out, std::string* error, const WorldLevel& level) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    NcFile nc(file);
    if (!nc.Ok()) {
        err = "cannot open " + file.string();
        return false;
    }
    const int binMinutes = nc.Scalar("Bin_size_in_minutes");
    const int binsPerRow = nc.Scalar("N_bins_in_360_longitude_range");
    std::vector<int> firstSegment, segmentInfo, firstPoint, gshhsId;
    std::vector<short> segmentsInBin, relLon, relLat;
    if (binMinutes <= 0 || binsPerRow <= 0 || !nc.Ints("Id_of_first_segment_in_a_bin", firstSegment) ||
        !nc.Shorts("N_segments_in_a_bin", segmentsInBin) ||
        !nc.Ints("Embedded_npts_levels_exit_entry_for_a_segment", segmentInfo) ||
        !nc.Ints("Id_of_first_point_in_a_segment", firstPoint) || !nc.Ints("Id_of_GSHHS_ID", gshhsId) ||
        !nc.Shorts("Relative_longitude_from_SW_corner_of_bin", relLon) ||
        !nc.Shorts("Relative_latitude_from_SW_corner_of_bin", relLat) || segmentsInBin.size() != firstSegment.size() ||
        firstPoint.size() != segmentInfo.size() || gshhsId.size() != segmentInfo.size() ||
        relLon.size() != relLat.size()) {
        err = "not a GSHHG binned shoreline file: " + file.string();
        return false;
    }
    const double binDeg = binMinutes / 60.0;
    std::vector<Segment> segments;
    for (std::size_t b = 0; b < firstSegment.size(); ++b) {
        const double west = static_cast<double>(b % static_cast<std::size_t>(binsPerRow)) * binDeg;
        const double south = 90.0 - static_cast<double>(b / static_cast<std::size_t>(binsPerRow) + 1) * binDeg;
        for (int s = 0; s < static_cast<unsigned short>(segmentsInBin[b]); ++s) {
            const std::size_t seg = static_cast<std::size_t>(firstSegment[b]) + static_cast<std::size_t>(s);
            if (seg >= segmentInfo.size()) {
                err = "damaged GSHHG file";
                return false;
            }
            const unsigned info = static_cast<unsigned>(segmentInfo[seg]);
            const std::size_t npts = info >> 9, first = static_cast<std::size_t>(firstPoint[seg]);
            if (first + npts > relLon.size()) {
                err = "damaged GSHHG file";
                return false;
            }
            Segment sg;
            sg.level = static_cast<int>((info >> 6) & 7);
            sg.polygon = gshhsId[seg];
            for (std::size_t k = 0; k < npts; ++k) {
                const double dx = static_cast<unsigned short>(relLon[first + k]) / 65535.0 * binDeg;
                const double dy = static_cast<unsigned short>(relLat[first + k]) / 65535.0 * binDeg;
                sg.points.push_back({south + dy, west + dx});
            }
            if (sg.points.size() >= 2) segments.push_back(std::move(sg));
        }
    }

    const S57Dictionary& dict = S57Dictionary::Instance();
    const ObjectClassInfo* coalne = dict.FindClass("COALNE");
    const ObjectClassInfo* lndare = dict.FindClass("LNDARE");
    const std::uint16_t coalneCode = coalne ? coalne->code : 30, lndareCode = lndare ? lndare->code : 71;

    out = Dataset{};
    out.header.cellName = level.cellName;
    out.header.fileName = std::string(level.cellName) + ".000";
    out.header.edition = 1;
    out.header.intendedUsage = level.scaleBand;
    out.header.compilationScale = level.compilationScale;
    out.header.depthUnits = out.header.heightUnits = out.header.positionUnits = 1;
    out.header.horizontalDatum = 2;  // WGS 84
    out.header.comment = "Shorelines: GSHHG (" + file.filename().string() + ")";
    out.scaleBand = level.scaleBand;
    out.guid = DatasetGuid(level.cellName);
    std::uint32_t id = 1;

    // Chain the land/ocean segments of each shoreline polygon into one outline.
    std::map<int, std::vector<const Segment*>> byPolygon;
    for (const Segment& s : segments)
        if (s.level == 1) byPolygon[s.polygon].push_back(&s);
    for (auto& [polygon, parts] : byPolygon) {
        std::unordered_map<std::int64_t, std::vector<std::size_t>> startsAt;
        for (std::size_t i = 0; i < parts.size(); ++i) startsAt[Key(parts[i]->points.front())].push_back(i);
        std::vector<bool> used(parts.size(), false);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (used[i]) continue;
            std::vector<geodesy::LatLon> line = parts[i]->points;
            used[i] = true;
            for (bool extended = true; extended;) {
                extended = false;
                auto it = startsAt.find(Key(line.back()));
                if (it == startsAt.end()) break;
                for (std::size_t j : it->second)
                    if (!used[j]) {
                        used[j] = true;
                        const auto& pts = parts[j]->points;
                        for (std::size_t k = 1; k < pts.size(); ++k) {
                            // Keep longitudes continuous across 0/360 while chaining.
                            geodesy::LatLon p = pts[k];
                            while (p.lon - line.back().lon > 180) p.lon -= 360;
                            while (line.back().lon - p.lon > 180) p.lon += 360;
                            line.push_back(p);
                        }
                        extended = true;
                        break;
                    }
            }
            // The coastline in pieces, so that a picture of one coast does not project the
            // whole continent's.
            for (std::size_t from = 0; from + 1 < line.size(); from += kCoastlinePiece) {
                const std::size_t to = std::min(line.size(), from + kCoastlinePiece + 1);
                out.objects.push_back(
                    LineObject(id++, coalneCode, Primitive::Line,
                               std::vector<geodesy::LatLon>(line.begin() + static_cast<std::ptrdiff_t>(from),
                                                            line.begin() + static_cast<std::ptrdiff_t>(to))));
            }
            double minLon = 1e9, maxLon = -1e9;
            for (const auto& p : line) {
                minLon = std::min(minLon, p.lon);
                maxLon = std::max(maxLon, p.lon);
            }
            std::vector<geodesy::LatLon> ring = line;
            if (maxLon - minLon >= 359.0) {
                // An outline all round the earth (Antarctica) encloses the pole: close it
                // along the pole instead of along itself.
                if (line.size() < 3) continue;
                double meanLat = 0;
                for (const auto& p : line) meanLat += p.lat;
                const double pole = meanLat < 0 ? -90.0 : 90.0;
                ring.push_back({pole, line.back().lon});
                ring.push_back({pole, line.front().lon});
                ring.push_back(line.front());
            } else if (Key(line.front()) != Key(line.back())) {
                continue;  // an outline that does not close cannot be filled
            }
            // Engine units cannot hold a ring across the 180th meridian: clip the ring
            // into the windows [-180, 180] and [180, 540] and shift each back.
            const double shift = std::floor((minLon + 180.0) / 360.0) * 360.0;
            for (auto& p : ring) p.lon -= shift;
            for (int window = 0; window < 2; ++window) {
                const double lo = -180.0 + 360.0 * window, hi = lo + 360.0;
                auto clipped = ClipLon(ring, lo, hi);
                if (clipped.size() < 4) continue;
                for (auto& p : clipped) p.lon = std::clamp(p.lon - 360.0 * window, -180.0, 179.9999999);
                ChartObject land = LineObject(id++, lndareCode, Primitive::Area, clipped);
                const UnitPoint first = land.vertices.front();
                if (land.vertices.back().lon != first.lon || land.vertices.back().lat != first.lat)
                    land.vertices.push_back(first);
                out.objects.push_back(std::move(land));
            }
        }
    }
    // Every resolution covers the whole earth, and its bounds say so: a finer one is then
    // never taken for a chart that no coarser one holds, and each is drawn in its band only.
    Polygon world;
    world.rings.push_back({geodesy::ToUnits({-90, -180}), geodesy::ToUnits({-90, 179.9999999}),
                           geodesy::ToUnits({90, 179.9999999}), geodesy::ToUnits({90, -180}),
                           geodesy::ToUnits({-90, -180})});
    for (const UnitPoint& p : world.rings.front()) out.bounds.Include(p);
    out.coverage.push_back(world);
    return !out.objects.empty();
}

bool ReadWorldShorelines(std::vector<Dataset>& out, std::string* error, const fs::path& crudeFile) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    out.clear();
    for (const WorldLevel& level : WorldLevels()) {
        const bool crude = &level == &WorldLevels()[0];
        std::optional<fs::path> file;
        if (!crudeFile.empty()) {
            if (!crude) break;
            file = crudeFile;
        } else {
            file = FindGshhgFile(level.resolution);
        }
        if (!file) {
            if (!crude) continue;
            err = "GSHHG shorelines not installed (gmt-gshhg-low)";
            return false;
        }
        Dataset ds;
        if (!ReadGshhg(*file, ds, &err, level)) return false;
        out.push_back(std::move(ds));
    }
    return true;
}

bool BuildWorldChart(const fs::path& databaseFile, std::string* error, const fs::path& gshhgFile) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    std::vector<Dataset> world;
    if (!ReadWorldShorelines(world, &err, gshhgFile)) return false;
    ChartStore store;
    if (!store.Open(databaseFile, true, &err, kWorldDatabaseName)) return false;
    const S57Dictionary& dict = S57Dictionary::Instance();
    for (const Dataset& ds : world)
        if (!store.WriteDataset(ds, {}, &err, [&dict](std::uint16_t c) { return dict.ValueType(c); })) return false;
    return true;
}

bool EnsureWorldChart(std::string* error) {
    auto path = DatabasePath(kWorldDatabaseName);
    std::error_code ec;
    if (!path) return false;
    if (fs::exists(*path, ec)) {
        ChartStore store;
        bool complete = store.Open(*path, false, error);
        // A database built before a resolution was installed (or before it was read) is
        // built again with it.
        const auto& levels = WorldLevels();
        for (std::size_t k = 0; complete && k < levels.size(); ++k)
            if (k == 0 || FindGshhgFile(levels[k].resolution))
                complete = store.FindDataset(levels[k].cellName).has_value();
        if (complete) return true;
    }
    return BuildWorldChart(*path, error);
}

}  // namespace chartengine
