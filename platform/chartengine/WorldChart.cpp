/*
 * Builds the world background chart from the GSHHG shoreline files, read through netCDF, and
 * stores it in its own database. EnsureWorldChart looks at what the database holds and calls
 * BuildWorldChart when something is lacking. That reads each installed resolution, chains its
 * segments into coastlines and land areas, cuts the finer resolutions into tiles, writes the
 * datasets and then removes shorelines left from an earlier build. The table of WorldLevels steers
 * all these steps, and the cell names made from it are how later runs recognise their own
 * datasets.
 */
#include "platform/chartengine/WorldChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <unordered_map>

#include <netcdf.h>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"

namespace chartengine {

namespace fs = std::filesystem;

// The order matters: ReadWorldShorelines takes the first entry for the crude level, the one that
// must be present. A tile size of 0 means that the level is stored whole.
const std::array<WorldLevel, 3>& WorldLevels() {
    // Band 1 is drawn at every scale, band 2 up to 1:4 000 000 (ZoomOutLimit); of the
    // datasets drawn the most detailed claims the picture first. So the intermediate
    // shorelines (1 km) are drawn to 1:4 000 000 and the low ones (5 km) beyond; the crude
    // ones (25 km), always built and whole (the route finder's land), are seen only at
    // scales for which no finer resolution is installed. The finer ones come in tiles of
    // 10 degrees: a picture reads, prepares and draws the few in view, never a continent.
    static constexpr std::array<WorldLevel, 3> kLevels = {{
        {'c', kWorldCellName, 1, 10000000, 0},
        {'l', "WL", 1, 3000000, 10},
        {'i', "WI", 2, 1000000, 10},
    }};
    return kLevels;
}

namespace {
// The names under which the finer resolutions were stored whole before they had tiles.
constexpr std::array<const char*, 2> kWholeFinerCells = {"WORLD001", "WORLD002"};

// Two digits each for row and column, so row 3, column 7 of "WL" gives "WL0307". IsWorldTile
// parses exactly this form, so the two must change together.
std::string TileName(const WorldLevel& level, int row, int column) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d%02d", row, column);
    return std::string(level.cellName) + digits;
}
}  // namespace

// Accepts a level's prefix followed by four digits whose row and column lie on the grid. With
// tiles of 10 degrees there are 18 rows and 36 columns: "WL1735" is a tile, "WL1800" is not.
bool IsWorldTile(const std::string& cellName) {
    for (const WorldLevel& l : WorldLevels()) {
        const std::string prefix = l.cellName;
        if (l.tileDegrees <= 0 || cellName.size() != prefix.size() + 4 || cellName.compare(0, prefix.size(), prefix))
            continue;
        const std::string digits = cellName.substr(prefix.size());
        // Checked before std::stoi, which would throw on text that does not start with a number.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const int row = std::stoi(digits.substr(0, 2)), column = std::stoi(digits.substr(2));
        if (row < 180 / l.tileDegrees && column < 360 / l.tileDegrees) return true;
    }
    return false;
}

bool IsWorldCell(const std::string& cellName) { return cellName == kWorldCellName || IsWorldTile(cellName); }

// The first folder that holds the file wins. The error code overload keeps a missing or unreadable
// folder from throwing; it just counts as not found.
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

// Owns one open netCDF file for the length of a read. It cannot be copied, because two owners
// would close the same id twice. Callers must ask Ok() before reading.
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
        // Only one-dimensional variables are accepted, because the length of that single dimension
        // sizes the buffer that `get` fills. An empty variable succeeds without a read.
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
    // The first element of a one-dimensional integer variable. A missing or empty one gives 0,
    // which ReadGshhg rejects together with negative values.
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

// One stretch of shoreline inside one bin, with its points in degrees. Segments with the same
// polygon number are later chained into an outline; the level tells the land/ocean shore (1) from
// the inner ones.
struct Segment {
    int polygon = 0;
    int level = 0;
    std::vector<geodesy::LatLon> points;
};

std::int64_t Key(const geodesy::LatLon& p) {
    // Points on bin borders are shared by the two segments that meet there; 1e-5 degree
    // cells match them, and 360 degrees east is the same meridian as 0.
    double lon = std::fmod(p.lon + 360.0, 360.0);
    // Without this, 359.999999 would round to 36000000 and not match a point at 0.
    if (lon > 359.99999) lon = 0.0;
    // Longitude and latitude are packed into one number. The latitude part is at most 18000000,
    // below the factor of 100000000, so the two cannot mix: longitude 10.5, latitude 50 gives
    // 105000014000000.
    return static_cast<std::int64_t>(std::llround(lon * 1e5)) * 100000000LL +
           static_cast<std::int64_t>(std::llround((p.lat + 90.0) * 1e5));
}

// Makes an object with a single part and takes its bounds from the converted vertices. The one id
// serves as object, record and feature id; CutIntoTiles passes 0 and numbers the objects when it
// files them.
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

// Sutherland-Hodgman clipping of a closed ring to lo <= lon <= hi (or lat, with
// `latitude`). Returns a closed ring, empty when nothing is inside.
std::vector<geodesy::LatLon> ClipRing(const std::vector<geodesy::LatLon>& ring, double lo, double hi,
                                      bool latitude = false) {
    auto value = [latitude](const geodesy::LatLon& p) { return latitude ? p.lat : p.lon; };
    // Clips against one edge. It walks the sides from a to b, so the ring must repeat its first
    // point at the end, or its last side would be lost.
    auto clip = [&](const std::vector<geodesy::LatLon>& in, double edge, bool keepBelow) {
        std::vector<geodesy::LatLon> out;
        auto inside = [&](const geodesy::LatLon& p) { return keepBelow ? value(p) <= edge : value(p) >= edge; };
        for (std::size_t i = 0; i + 1 < in.size(); ++i) {
            const auto& a = in[i];
            const auto& b = in[i + 1];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) {
                // The ends lie on different sides of the edge, so the divisor is not zero.
                // Example: from longitude 170, latitude 0 to longitude 190, latitude 10 with the
                // edge at 180, t is 0.5 and the cut falls at latitude 5. The clipped coordinate is
                // then set to the edge itself, so that rounding cannot leave it slightly outside.
                const double t = (edge - value(a)) / (value(b) - value(a));
                geodesy::LatLon cut{a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon)};
                (latitude ? cut.lat : cut.lon) = edge;
                out.push_back(cut);
            }
        }
        if (!out.empty()) out.push_back(out.front());
        return out;
    };
    // Two passes, first the upper limit, then the lower. A closed ring needs at least four points,
    // a triangle and its repeated start; fewer enclose nothing. A ring that enters the window
    // several times stays one ring, its parts joined along the edge.
    auto r = clip(ring, hi, true);
    if (r.size() < 4) return {};
    r = clip(r, lo, false);
    return r.size() < 4 ? std::vector<geodesy::LatLon>{} : r;
}

// An area object of a closed ring; its longitudes kept off the 180th meridian's far side,
// which engine units cannot hold.
ChartObject AreaObject(std::uint32_t id, std::uint16_t cls, std::vector<geodesy::LatLon> ring) {
    // A window's east edge at 180 becomes 179.9999999, so it stays distinct from the west edge at
    // -180.
    for (auto& p : ring) p.lon = std::clamp(p.lon, -180.0, 179.9999999);
    ChartObject area = LineObject(id, cls, Primitive::Area, ring);
    // The ring must not be empty; callers pass at least four points. The closing test is made on
    // the converted units, since these are what is stored.
    const UnitPoint first = area.vertices.front();
    if (area.vertices.back().lon != first.lon || area.vertices.back().lat != first.lat) area.vertices.push_back(first);
    return area;
}

// A polygon of the rectangle from (south, west) to (north, east), degrees.
Polygon RectPolygon(double south, double west, double north, double east) {
    Polygon p;
    p.rings.push_back({geodesy::ToUnits({south, west}), geodesy::ToUnits({south, east}),
                       geodesy::ToUnits({north, east}), geodesy::ToUnits({north, west}),
                       geodesy::ToUnits({south, west})});
    return p;
}

}  // namespace

// Places the points of each bin, chains the land/ocean segments into outlines, and adds coastline
// pieces and land areas to `out`. `out` is reset only after the whole file has been decoded, so a
// file that cannot be opened or is damaged leaves it as it was. `error` may be null.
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
    // The arrays are used in parallel below, per bin, per segment and per point, so their lengths
    // must agree before one index can serve two of them.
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
        // Bins run eastward from longitude 0, row by row from the north pole down. With bins of
        // 1200 minutes (20 degrees) and 18 to a row, bin 19 is the second in the second row: west
        // edge 20, south edge 90 - 2 * 20 = 50.
        const double west = static_cast<double>(b % static_cast<std::size_t>(binsPerRow)) * binDeg;
        const double south = 90.0 - static_cast<double>(b / static_cast<std::size_t>(binsPerRow) + 1) * binDeg;
        // The count is read into a signed short but meant as unsigned, so values over 32767 need
        // the cast.
        for (int s = 0; s < static_cast<unsigned short>(segmentsInBin[b]); ++s) {
            const std::size_t seg = static_cast<std::size_t>(firstSegment[b]) + static_cast<std::size_t>(s);
            if (seg >= segmentInfo.size()) {
                err = "damaged GSHHG file";
                return false;
            }
            const unsigned info = static_cast<unsigned>(segmentInfo[seg]);
            // The point count sits above bit 9 and the level in bits 6 to 8; the six lowest bits
            // are not used here. Example: 2624 is 5 * 512 + 64, thus 5 points of level 1.
            const std::size_t npts = info >> 9, first = static_cast<std::size_t>(firstPoint[seg]);
            if (first + npts > relLon.size()) {
                err = "damaged GSHHG file";
                return false;
            }
            Segment sg;
            sg.level = static_cast<int>((info >> 6) & 7);
            sg.polygon = gshhsId[seg];
            for (std::size_t k = 0; k < npts; ++k) {
                // Offsets 0 to 65535 span the whole bin, both edges included. They too are
                // unsigned values in a short: a stored -1 is 65535 and lands on the far edge,
                // where it meets offset 0 of the next bin. The matching in Key relies on this.
                const double dx = static_cast<unsigned short>(relLon[first + k]) / 65535.0 * binDeg;
                const double dy = static_cast<unsigned short>(relLat[first + k]) / 65535.0 * binDeg;
                sg.points.push_back({south + dy, west + dx});
            }
            // A single point makes no line.
            if (sg.points.size() >= 2) segments.push_back(std::move(sg));
        }
    }

    const S57Dictionary& dict = S57Dictionary::Instance();
    const ObjectClassInfo* coalne = dict.FindClass("COALNE");
    const ObjectClassInfo* lndare = dict.FindClass("LNDARE");
    // The codes 30 and 71 step in when the dictionary does not know the class.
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
    // Only level 1 is kept, so lakes and the islands in them are left out. The lists point into
    // `segments`, which must not change from here on.
    for (const Segment& s : segments)
        if (s.level == 1) byPolygon[s.polygon].push_back(&s);
    for (auto& [polygon, parts] : byPolygon) {
        // Finds the segments that begin at a given point. Segments are joined only in their own
        // direction, the end of one to the start of the next.
        std::unordered_map<std::int64_t, std::vector<std::size_t>> startsAt;
        for (std::size_t i = 0; i < parts.size(); ++i) startsAt[Key(parts[i]->points.front())].push_back(i);
        std::vector<bool> used(parts.size(), false);
        // Every segment not yet used starts a new outline, so a polygon with a gap gives several
        // lines instead of none.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (used[i]) continue;
            std::vector<geodesy::LatLon> line = parts[i]->points;
            used[i] = true;
            // Each pass uses up one segment, so the loop ends. On a closed outline it stops when
            // the only segment starting at the end of the line is the first one, already used.
            for (bool extended = true; extended;) {
                extended = false;
                auto it = startsAt.find(Key(line.back()));
                if (it == startsAt.end()) break;
                for (std::size_t j : it->second)
                    if (!used[j]) {
                        used[j] = true;
                        const auto& pts = parts[j]->points;
                        // Starts at 1 because the first point repeats the end of the line. After a
                        // point at longitude 359.9 the next one at 0.1 is stored as 360.1, so the
                        // line can run past 360.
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
                // Neighbouring pieces share a vertex, so no gap shows between them. A line of 2500
                // points gives the points 0 to 1000, 1000 to 2000 and 2000 to 2499.
                const std::size_t to = std::min(line.size(), from + kCoastlinePiece + 1);
                out.objects.push_back(
                    LineObject(id++, coalneCode, Primitive::Line,
                               std::vector<geodesy::LatLon>(line.begin() + static_cast<std::ptrdiff_t>(from),
                                                            line.begin() + static_cast<std::ptrdiff_t>(to))));
            }
            // Measured on the continuous longitudes, so an outline across 0 does not look 360
            // degrees wide.
            double minLon = 1e9, maxLon = -1e9;
            for (const auto& p : line) {
                minLon = std::min(minLon, p.lon);
                maxLon = std::max(maxLon, p.lon);
            }
            std::vector<geodesy::LatLon> ring = line;
            // Tested before the closing test below: longitudes 0 and 360 have the same key, so an
            // outline round the earth would otherwise pass as closed.
            if (maxLon - minLon >= 359.0) {
                // An outline all round the earth (Antarctica) encloses the pole: close it
                // along the pole instead of along itself.
                if (line.size() < 3) continue;
                // Only the sign of the sum matters: it tells which pole the outline surrounds.
                double meanLat = 0;
                for (const auto& p : line) meanLat += p.lat;
                const double pole = meanLat < 0 ? -90.0 : 90.0;
                // From the end of the line down or up to the pole, along the pole back to the
                // first longitude, and to the start. A southern line from 0 to 360 gets (-90,
                // 360), (-90, 0) and its first point.
                ring.push_back({pole, line.back().lon});
                ring.push_back({pole, line.front().lon});
                ring.push_back(line.front());
            } else if (Key(line.front()) != Key(line.back())) {
                continue;  // an outline that does not close cannot be filled
            }
            // Engine units cannot hold a ring across the 180th meridian: clip the ring
            // into the windows [-180, 180] and [180, 540] and shift each back.
            const double shift = std::floor((minLon + 180.0) / 360.0) * 360.0;
            // Brings the westernmost point into -180 to 180, so that two windows are enough. A
            // ring from 350 to 370 moves to -10 to 10 and fills the first window only. A ring from
            // 170 to 190 stays and is split at 180, its eastern part ending up at -180 to -170.
            for (auto& p : ring) p.lon -= shift;
            for (int window = 0; window < 2; ++window) {
                const double lo = -180.0 + 360.0 * window, hi = lo + 360.0;
                auto clipped = ClipRing(ring, lo, hi);
                if (clipped.size() < 4) continue;
                for (auto& p : clipped) p.lon -= 360.0 * window;
                out.objects.push_back(AreaObject(id++, lndareCode, std::move(clipped)));
            }
        }
    }
    // Every resolution covers the whole earth, and its bounds say so: a finer one is then
    // never taken for a chart that no coarser one holds, and each is drawn in its band only.
    const Polygon world = RectPolygon(-90, -180, 90, 179.9999999);
    for (const UnitPoint& p : world.rings.front()) out.bounds.Include(p);
    out.coverage.push_back(world);
    return !out.objects.empty();
}

// Files every object under the tiles it touches and returns one dataset for each tile that got
// any. Rows count from the south pole and columns from 180 degrees west: with tiles of 10 degrees,
// latitude 52.3, longitude 4.5 lies in row 14, column 18.
std::vector<Dataset> CutIntoTiles(const Dataset& whole, const WorldLevel& level) {
    const int size = level.tileDegrees > 0 ? level.tileDegrees : 360;
    // Rounded up, so that a size that does not divide 180 or 360 still covers the earth. A level
    // without tiles gets the size 360 and thus a single tile.
    const int rows = (180 + size - 1) / size, columns = (360 + size - 1) / size;
    std::vector<std::vector<ChartObject>> tiles(static_cast<std::size_t>(rows * columns));
    // The clamp takes latitude 90 into the top row; by the division alone it would fall in row 18
    // of 0 to 17.
    auto rowOf = [&](double lat) { return std::clamp(static_cast<int>(std::floor((lat + 90.0) / size)), 0, rows - 1); };
    auto columnOf = [&](double lon) {
        return std::clamp(static_cast<int>(std::floor((lon + 180.0) / size)), 0, columns - 1);
    };
    auto tileOf = [&](const geodesy::LatLon& p) { return rowOf(p.lat) * columns + columnOf(p.lon); };
    auto add = [&](int tile, ChartObject o) {
        auto& list = tiles[static_cast<std::size_t>(tile)];
        // Ids are given anew within each tile, from 1 in order of filing, because one object of
        // the whole may end up in several tiles.
        o.id = o.recordId = o.featureId = static_cast<std::uint32_t>(list.size() + 1);
        list.push_back(std::move(o));
    };
    for (const ChartObject& o : whole.objects) {
        if (o.vertices.size() < 2) continue;
        std::vector<geodesy::LatLon> pts;
        pts.reserve(o.vertices.size());
        for (const UnitPoint& v : o.vertices) pts.push_back(geodesy::FromUnits(v));
        if (o.primitive == Primitive::Line) {
            // Runs within one tile; the segment that leaves a tile belongs to both tiles,
            // so that neither shows a gap at the edge (but not one across the 180th meridian).
            const std::size_t n = pts.size();
            std::size_t start = 0;
            int tile = tileOf(pts[0]);
            // Runs on to k == n, one past the last point, so that the last run is written by the
            // same code as the others.
            for (std::size_t k = 1; k <= n; ++k) {
                if (k < n && tileOf(pts[k]) == tile) continue;
                const bool wraps = k < n && std::fabs(pts[k].lon - pts[k - 1].lon) > 180.0;
                // The last point of the run, included. With points 0 to 2 in one tile and 3 to 5
                // in the next, the first tile gets 0 to 3 and the second 2 to 5, so both hold the
                // side from 2 to 3. Across the 180th meridian the runs are 0 to 2 and 3 to 5.
                const std::size_t end = k < n && !wraps ? k : k - 1;
                if (end > start)
                    add(tile,
                        LineObject(0, o.classCode, Primitive::Line,
                                   std::vector<geodesy::LatLon>(pts.begin() + static_cast<std::ptrdiff_t>(start),
                                                                pts.begin() + static_cast<std::ptrdiff_t>(end + 1))));
                if (k == n) break;
                start = wraps ? k : k - 1;
                // The tile is that of point k, although the new run may start one point earlier,
                // still in the old tile.
                tile = tileOf(pts[k]);
            }
        } else if (o.primitive == Primitive::Area) {
            // The box limits the tiles to try. Plain minimum and maximum are enough, because
            // ReadGshhg has already split the areas at the 180th meridian.
            double south = 90, north = -90, west = 180, east = -180;
            for (const auto& p : pts) {
                south = std::min(south, p.lat), north = std::max(north, p.lat);
                west = std::min(west, p.lon), east = std::max(east, p.lon);
            }
            for (int c = columnOf(west); c <= columnOf(east); ++c) {
                // Cut to the column first; the rows are then cut from this smaller strip rather
                // than from the whole ring. Column 18 with size 10 covers longitudes 0 to 10.
                const auto strip = ClipRing(pts, -180.0 + c * size, -180.0 + (c + 1) * size);
                if (strip.size() < 4) continue;
                for (int r = rowOf(south); r <= rowOf(north); ++r) {
                    auto piece = ClipRing(strip, -90.0 + r * size, -90.0 + (r + 1) * size, true);
                    if (piece.size() >= 4) add(r * columns + c, AreaObject(0, o.classCode, std::move(piece)));
                }
            }
        }
    }
    std::vector<Dataset> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto& objects = tiles[static_cast<std::size_t>(r * columns + c)];
            // A tile without shoreline or land gets no dataset. One stored under that name by an
            // earlier build is removed in BuildWorldChart.
            if (objects.empty()) continue;
            Dataset tile;
            tile.header = whole.header;
            tile.header.cellName = TileName(level, r, c);
            tile.header.fileName = tile.header.cellName + ".000";
            tile.scaleBand = whole.scaleBand;
            tile.guid = DatasetGuid(tile.header.cellName);
            const double south = -90.0 + r * size, west = -180.0 + c * size;
            // The tile claims its full rectangle, sea included, not just the extent of its
            // objects. The east edge of the last column is held below 180.
            const Polygon rect =
                RectPolygon(south, west, std::min(90.0, south + size), std::min(179.9999999, west + size));
            for (const UnitPoint& p : rect.rings.front()) tile.bounds.Include(p);
            tile.coverage.push_back(rect);
            tile.objects = std::move(objects);
            out.push_back(std::move(tile));
        }
    return out;
}

// Reads the levels in table order and replaces the content of `out`. The crude level is required;
// a finer one that is not installed is passed over. Given a `crudeFile`, it reads that file alone
// and does not search the installed folders.
bool ReadWorldShorelines(std::vector<Dataset>& out, std::string* error, const fs::path& crudeFile) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    out.clear();
    for (const WorldLevel& level : WorldLevels()) {
        // Compares addresses, so `level` must stay a reference into the table; a copy would not
        // match.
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
        // Unlike a missing file, a file that is present but cannot be read fails the whole call,
        // for the finer levels too.
        if (!ReadGshhg(*file, ds, &err, level)) return false;
        if (level.tileDegrees <= 0) {
            out.push_back(std::move(ds));
            continue;
        }
        std::vector<Dataset> tiles = CutIntoTiles(ds, level);
        std::move(tiles.begin(), tiles.end(), std::back_inserter(out));
    }
    return true;
}

// Reads all shorelines before it opens the database, so a missing or damaged file leaves the
// stored chart untouched. An empty `gshhgFile` means the installed files.
bool BuildWorldChart(const fs::path& databaseFile, std::string* error, const fs::path& gshhgFile) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    std::vector<Dataset> world;
    if (!ReadWorldShorelines(world, &err, gshhgFile)) return false;
    ChartStore store;
    if (!store.Open(databaseFile, true, &err, kWorldDatabaseName)) return false;
    const S57Dictionary& dict = S57Dictionary::Instance();
    std::vector<std::string> written;
    for (const Dataset& ds : world) {
        // A failed write returns before the removal below, so the earlier shorelines are not
        // cleared away after an incomplete build.
        if (!store.WriteDataset(ds, {}, &err, [&dict](std::uint16_t c) { return dict.ValueType(c); })) return false;
        written.push_back(ds.header.cellName);
    }
    // Shorelines of an earlier build that this one does not hold (a resolution stored
    // whole, a tile now empty) would be drawn under the new ones.
    std::sort(written.begin(), written.end());
    // Runs after all writes and relies on `written` being sorted for the binary search. Datasets
    // whose names are not those of shorelines are left alone.
    for (const DatasetInfo& info : store.Datasets()) {
        const std::string& name = info.header.cellName;
        const bool shoreline = IsWorldCell(name) || std::find(kWholeFinerCells.begin(), kWholeFinerCells.end(), name) !=
                                                        kWholeFinerCells.end();
        // The removal is the last condition, so it is tried only for shorelines that this build
        // did not write.
        if (shoreline && !std::binary_search(written.begin(), written.end(), name) && !store.RemoveDataset(name)) {
            err = "cannot remove the earlier shorelines " + name;
            return false;
        }
    }
    return true;
}

// Returns at once when the stored chart is complete, and otherwise builds it again in full. A
// database that cannot be opened counts as incomplete.
bool EnsureWorldChart(std::string* error) {
    auto path = DatabasePath(kWorldDatabaseName);
    std::error_code ec;
    if (!path) return false;
    if (fs::exists(*path, ec)) {
        // The store lives only in this block, so it is destroyed before BuildWorldChart opens the
        // same file.
        ChartStore store;
        // The crude shorelines are the minimum; without them the remaining checks cannot make the
        // chart complete.
        bool complete = store.Open(*path, false, error) && store.FindDataset(kWorldCellName).has_value();
        // A database built before a resolution was installed (or before it was read), or
        // holding a finer one whole, is built again.
        std::vector<std::string> names;
        if (complete)
            for (const DatasetInfo& info : store.Datasets()) names.push_back(info.header.cellName);
        for (const char* whole : kWholeFinerCells)
            complete = complete && std::find(names.begin(), names.end(), whole) == names.end();
        for (const WorldLevel& level : WorldLevels()) {
            // A finer level counts only when its file is installed now. Tiles in the database
            // whose source file has since gone do not cause a new build.
            if (level.tileDegrees <= 0 || !complete || !FindGshhgFile(level.resolution)) continue;
            // One tile of the level is enough, since a build writes all of them. The prefix test
            // is needed because IsWorldTile accepts the tiles of every level.
            complete = std::any_of(names.begin(), names.end(), [&level](const std::string& name) {
                return IsWorldTile(name) && name.rfind(level.cellName, 0) == 0;
            });
        }
        if (complete) return true;
    }
    return BuildWorldChart(*path, error);
}

}  // namespace chartengine
