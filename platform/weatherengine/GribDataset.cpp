/*
 * Turns GRIB files with regular latitude/longitude grids into time-ordered steps per variable and
 * interpolates them in space and time. LoadInProcess checks the framing and collects steps that
 * still own their ecCodes handle; values are decoded on first use. WriteAnswer and ReadAnswer
 * carry the same dataset as bytes, and steps read back need no handle. A query goes from Value
 * through FieldValue to Step::Values, Sample and GridGeometry::Locate. Both loaders finish with
 * BuildKinds, which needs complete, sorted fields. The ecCodes lock is not recursive, so a step
 * owning a handle must not be destroyed while it is held.
 */
#include "platform/weatherengine/GribDataset.h"

#include <eccodes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/win/Trace.h"

namespace weatherengine {

namespace {

constexpr double kTimeEps = 1e-7;  // days (under 10 ms)
// Positions reach us through the chart's angle unit (2^30 per 90 degrees, about 8e-8
// degrees): a grid edge is taken to within this much.
constexpr double kEdgeDegrees = 1e-7;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest field we decode (400 MB of values; a 0.05 degree global grid has 26
// million points): a header claiming more is a crafted file, whose decode would ask
// ecCodes for that much memory.
constexpr long kMaxGridPoints = 50'000'000;

// ecCodes keeps its multi-field state in the shared context: every call goes through
// this lock, so a load on the loading thread and a first decode while drawing never meet.
std::mutex& EccodesMutex() {
    // Created on first use, which the language makes thread-safe. Code that holds it must not call
    // anything that locks it again, such as Step::Decode or the destructor of a step with a
    // handle.
    static std::mutex m;
    return m;
}

// A key that cannot be read gives the fallback. The loader picks fallbacks that its later checks
// refuse, such as 0 for a grid size or NaN for a corner.
long GetLong(codes_handle* h, const char* key, long fallback) {
    long v = 0;
    return codes_get_long(h, key, &v) == 0 ? v : fallback;
}

double GetDouble(codes_handle* h, const char* key, double fallback) {
    double v = 0;
    return codes_get_double(h, key, &v) == 0 ? v : fallback;
}

std::string GetString(codes_handle* h, const char* key) {
    char buf[256] = {};
    size_t len = sizeof buf;
    if (codes_get_string(h, key, buf, &len) != 0) return {};
    return std::string(buf);
}

// Result lies in [0, 360): -90 becomes 270. Adding 360 to a tiny negative remainder can round to
// exactly 360, which the last test turns into 0.
double NormaliseDegrees(double d) {
    double r = std::fmod(d, 360.0);
    if (r < 0) r += 360.0;
    if (r >= 360.0) r -= 360.0;
    return r;
}

// Reads n bytes at offset; false when the file ends first.
bool ReadAt(FILE* f, std::int64_t offset, unsigned char* out, std::size_t n) {
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// Most significant byte first: the bytes 00 01 02 give 258. With n up to 8 the result fits.
std::uint64_t BigEndian(const unsigned char* b, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | b[k];
    return v;
}

// Checks the framing of every message before ecCodes reads the file: each one has a
// length that fits in the file and ends in "7777", and an edition 2 message is a chain
// of sections that meets that end exactly. ecCodes trusts these lengths (a huge one
// makes it allocate or copy that much, and a section chain running past the end makes
// its multi-field reader hand out the same message again and again, each handle owning
// the same buffer), so a file failing here is refused as corrupt. Bytes outside
// messages are skipped as ecCodes skips them. An edition 1 message over 8 MB encodes
// its length in a way only ecCodes knows: the check stops there and leaves the rest to it.
bool MessagesFramed(FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const std::int64_t fileSize = ftello(f);
    if (fileSize < 0) return false;
    std::int64_t pos = 0;
    unsigned char window[4096];
    for (;;) {
        // The next "GRIB" from pos.
        std::int64_t start = -1;
        while (start < 0 && pos + 4 <= fileSize) {
            // The outer condition leaves at least four bytes, so each round has room for a marker
            // and the position moves on by at least one.
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(sizeof window, fileSize - pos));
            if (!ReadAt(f, pos, window, n)) return false;
            for (std::size_t k = 0; k + 4 <= n; ++k) {
                if (std::memcmp(window + k, "GRIB", 4) == 0) {
                    start = pos + static_cast<std::int64_t>(k);
                    break;
                }
            }
            // Steps back three bytes so that a marker split between two windows is found: one
            // starting at offset 4094 lies wholly in the next window, which starts at 4093.
            if (start < 0) pos += static_cast<std::int64_t>(n > 3 ? n - 3 : n);
        }
        // No further message, so the rest of the file is ignored. A file without any message
        // passes here too and is refused by the loader afterwards.
        if (start < 0) return true;
        unsigned char head[16];
        if (!ReadAt(f, start, head, 16)) return false;
        const int edition = head[7];
        std::uint64_t length = 0;
        if (edition == 1) {
            // Edition 1 keeps a three-byte length right after the marker, edition 2 an eight-byte
            // one from byte 8. The edition number is at byte 7 in both.
            length = BigEndian(head + 4, 3);
            if (length & 0x800000u) return true;
        } else if (edition == 2) {
            length = BigEndian(head + 8, 8);
        } else {
            return false;
        }
        const std::int64_t left = fileSize - start;
        // Compared as unsigned before the cast below, so that a length beyond the signed range
        // cannot turn negative and slip through.
        if (length < 16 || length > static_cast<std::uint64_t>(left)) return false;
        const std::int64_t end = start + static_cast<std::int64_t>(length);
        unsigned char tail[4];
        if (!ReadAt(f, end - 4, tail, 4) || std::memcmp(tail, "7777", 4) != 0) return false;
        if (edition == 2) {
            // Edition 2 starts with a fixed section of 16 bytes; the chain runs from there to the
            // four closing bytes.
            std::int64_t section = start + 16;
            while (section < end - 4) {
                unsigned char s[5];
                if (section + 5 > end - 4 || !ReadAt(f, section, s, 5)) return false;
                const std::uint64_t sectionLength = BigEndian(s, 4);
                // Five bytes hold a section's length and number, so a smaller length is
                // impossible. Refusing it also guarantees that the walk advances.
                if (sectionLength < 5 || s[4] < 1 || s[4] > 7 ||
                    sectionLength > static_cast<std::uint64_t>(end - 4 - section))
                    return false;
                section += static_cast<std::int64_t>(sectionLength);
            }
            // Catches messages of 16 to 19 bytes, where the chain's start already lies beyond its
            // end and the loop did not run.
            if (section != end - 4) return false;
        }
        pos = end;
    }
}

}  // namespace

// One variable's field at one time. Decoding happens lazily behind a const dataset, hence the
// mutable members, and decoded makes sure it happens once. The step owns its handle until then. A
// step built by ReadAnswer has no handle and carries its values and ok flag from the start.
struct GribDataset::Step {
    double time = 0.0;  // UTC OLE date
    GridGeometry grid;
    // Raw scan layout, needed to put the values into canonical order.
    bool iNegative = false;
    // Set when the values run along a column first, so that neighbours in the raw array differ in
    // row rather than in column.
    bool jConsecutive = false;
    // Multiplied into each value while decoding, for example 100 to turn a fraction into percent.
    double scale = 1.0;
    // Directions telling where something comes from are turned by 180 degrees while decoding.
    bool fromDirection = false;
    mutable codes_handle* handle = nullptr;  // freed after the decode
    mutable std::once_flag decoded;
    mutable std::vector<double> values;  // canonical order; NaN where missing
    mutable bool ok = false;

    ~Step() {
        // Takes the ecCodes lock, but only if the handle is still there. Clear the handle first
        // when a step has to go while the lock is held.
        if (handle) {
            std::lock_guard lock(EccodesMutex());
            codes_handle_delete(handle);
        }
    }

    // Puts the raw values into rows that follow firstLat and latStep, with columns running
    // eastwards. On failure ok stays false. Without a handle nothing is touched, which preserves
    // the ok flag of steps that came with their values.
    void Decode() const {
        std::lock_guard lock(EccodesMutex());
        if (!handle) return;
        size_t n = 0;
        // Widened before multiplying, because the product of two int sizes could overflow.
        const size_t expected = static_cast<size_t>(grid.ni) * static_cast<size_t>(grid.nj);
        if (codes_get_size(handle, "values", &n) != 0 || n != expected) {
            platform::Trace("<GribDataset::Decode> Values do not fit the grid");
        } else {
            std::vector<double> raw(n);
            // The missing marker counts only when the message has a bitmap; otherwise a genuine
            // value equal to it would be lost.
            const bool bitmap = GetLong(handle, "bitmapPresent", 0) != 0;
            const double missing = GetDouble(handle, "missingValue", 9999.0);
            if (codes_get_double_array(handle, "values", raw.data(), &n) == 0 && n == expected) {
                // Starts with everything missing, so values skipped below remain NaN.
                values.assign(n, kNaN);
                for (size_t k = 0; k < n; ++k) {
                    size_t is = 0, j = 0;
                    // With 3 columns and 2 rows, raw index 3 is column 1, row 1 when columns come
                    // first, and column 0, row 1 otherwise.
                    if (jConsecutive) {
                        is = k / static_cast<size_t>(grid.nj);
                        j = k % static_cast<size_t>(grid.nj);
                    } else {
                        j = k / static_cast<size_t>(grid.ni);
                        is = k % static_cast<size_t>(grid.ni);
                    }
                    // Mirrors rows stored from east to west: of 4 columns, the first one stored
                    // goes to index 3. Rows need no such step, since the sign of latStep carries
                    // their direction.
                    const size_t i = iNegative ? static_cast<size_t>(grid.ni) - 1 - is : is;
                    double v = raw[k];
                    if ((bitmap && v == missing) || !std::isfinite(v)) continue;
                    v *= scale;
                    // A direction from 270 becomes 450 and then 90.
                    if (fromDirection) v = NormaliseDegrees(v + 180.0);
                    values[j * static_cast<size_t>(grid.ni) + i] = v;
                }
                ok = true;
            } else {
                platform::Trace("<GribDataset::Decode> Cannot decode a field");
            }
        }
        // Released after a failure as well: a field is tried once and the handle's memory does not
        // linger.
        codes_handle_delete(handle);
        handle = nullptr;
    }

    const std::vector<double>* Values() const {
        // Threads asking at the same time wait for one decode. Afterwards the flag makes this
        // cheap, and a failed step keeps answering null.
        std::call_once(decoded, [this] { Decode(); });
        return ok ? &values : nullptr;
    }
};

// All steps of one variable. Queries use the first and last step as the time range and search in
// between, so the order by time has to hold.
struct GribDataset::Field {
    Variable variable = Variable::Count;
    std::int32_t kind = 0;
    std::vector<std::unique_ptr<Step>> steps;  // by time
};

// Gives the fractional column and row of a position, or nothing outside the grid. With firstLat 90
// and latStep -1, latitude 45.5 is row 44.5. The row lies in [0, nj - 1]; the column stays below
// ni on a global grid and does not exceed ni - 1 on others.
std::optional<std::pair<double, double>> GridGeometry::Locate(double lat, double lon) const {
    if (ni < 1 || nj < 1) return std::nullopt;
    double fj = 0.0;
    if (nj > 1) {
        fj = (lat - firstLat) / latStep;
        // Converts the edge tolerance from degrees to rows. Positions accepted through it are
        // clamped back onto the edge row, so callers can index without checking again.
        const double eps = kEdgeDegrees / std::fabs(latStep);
        if (fj < -eps || fj > nj - 1 + eps) return std::nullopt;
        fj = std::clamp(fj, 0.0, static_cast<double>(nj - 1));
    } else if (std::fabs(lat - firstLat) > kEdgeDegrees) {
        // A grid with one row answers only on its own latitude, since there is nothing to
        // interpolate towards.
        return std::nullopt;
    }
    double fi = 0.0;
    // Distance eastwards from the first column, which works across 0 degrees: from 350 to 10 it is
    // 20.
    const double d = NormaliseDegrees(lon - firstLon);
    if (ni > 1) {
        fi = d / lonStep;
        // A global grid has one more interval, from its last column back to the first. With 360
        // columns of 1 degree, 359.5 lies between columns 359 and 0.
        const double limit = global ? static_cast<double>(ni) : static_cast<double>(ni - 1);
        if (fi > limit + kEdgeDegrees / lonStep) {
            // Just west of the first column (d close to 360) is the first column.
            if (360.0 - d <= kEdgeDegrees)
                fi = 0.0;
            else
                return std::nullopt;
        }
        fi = std::min(fi, limit);
        // A full turn is the first column again; without this the index would be one past the row.
        if (global && fi >= ni) fi = 0.0;
    } else if (d > kEdgeDegrees && 360.0 - d > kEdgeDegrees) {
        return std::nullopt;
    }
    return std::make_pair(fi, fj);
}

std::optional<std::pair<int, int>> GridGeometry::NearestNode(double lat, double lon) const {
    const auto loc = Locate(lat, lon);
    if (!loc) return std::nullopt;
    int i = static_cast<int>(std::lround(loc->first));
    // Rounding can step past the last column: 359.6 on a global grid of 360 columns rounds to 360,
    // which is column 0.
    if (i >= ni) i = global ? 0 : ni - 1;
    const int j = std::clamp(static_cast<int>(std::lround(loc->second)), 0, nj - 1);
    return std::make_pair(i, j);
}

// Defined here, after Step and Field are complete, because destroying the owned fields needs their
// full types.
GribDataset::~GribDataset() = default;

namespace {

// Spatial interpolation of one step: bilinear on the value, or for a direction on its
// sine and cosine. Any missing corner that carries weight makes the result missing.
std::optional<std::array<double, 2>> Sample(const std::vector<double>& values, const GridGeometry& g, double lat,
                                            double lon, bool direction) {
    const auto loc = g.Locate(lat, lon);
    if (!loc) return std::nullopt;
    const double fi = loc->first, fj = loc->second;
    const int i0 = static_cast<int>(std::floor(fi));
    const int j0 = static_cast<int>(std::floor(fj));
    const double wi = fi - i0, wj = fj - j0;
    // The eastern neighbour wraps on a global grid. At the last column of another grid it is the
    // column itself, which does no harm, since its weight is zero there. Rows work the same way.
    const int i1 = (i0 + 1 >= g.ni) ? (g.global ? 0 : i0) : i0 + 1;
    const int j1 = (j0 + 1 >= g.nj) ? j0 : j0 + 1;
    const int is[2] = {i0, i1};
    const int js[2] = {j0, j1};
    const double wis[2] = {1.0 - wi, wi};
    const double wjs[2] = {1.0 - wj, wj};
    std::array<double, 2> acc{0.0, 0.0};
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            const double w = wis[a] * wjs[b];
            // Skipped before the value is looked at, so a position exactly on a node is not
            // spoiled by a missing neighbour.
            if (w == 0.0) continue;
            const double v =
                values[static_cast<size_t>(js[b]) * static_cast<size_t>(g.ni) + static_cast<size_t>(is[a])];
            if (std::isnan(v)) return std::nullopt;
            if (direction) {
                // Averaging the angles themselves would put the middle of 350 and 10 at 180; the
                // sums of sine and cosine put it at 0.
                const double r = v * M_PI / 180.0;
                acc[0] += w * std::sin(r);
                acc[1] += w * std::cos(r);
            } else {
                acc[0] += w * v;
            }
        }
    }
    // For a direction the sums are returned unfinished, so that FieldValue can blend two times
    // before turning them into an angle.
    return acc;
}

}  // namespace

// Accepts a file as a whole or not at all: one bad message for a variable in use refuses
// everything. Messages with unmapped parameters are skipped. Only headers are interpreted here,
// and the values wait for the first query, so S_OK does not promise that each field decodes.
std::shared_ptr<const GribDataset> GribDataset::LoadInProcess(const std::filesystem::path& path, HRESULT* result) {
    HRESULT dummy = S_OK;
    HRESULT& hr = result ? *result : dummy;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        hr = WE_E_FILE_NOT_FOUND;
        return nullptr;
    }
    // Tested before opening, because fopen can open a directory for reading on POSIX systems.
    if (std::filesystem::is_directory(path, ec)) {
        hr = WE_E_NO_ACCESS;
        return nullptr;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        hr = WE_E_NO_ACCESS;
        return nullptr;
    }
    if (!MessagesFramed(f)) {
        std::fclose(f);
        hr = WE_E_WRONG_FORMAT;
        return nullptr;
    }
    // The framing check leaves the file position wherever its last read ended.
    std::rewind(f);
    std::shared_ptr<GribDataset> ds(new GribDataset());
    // One slot per variable, indexed by its enum value. Declared outside the locked block so that,
    // on failure, the steps and their handles are destroyed after the lock is released.
    std::vector<std::unique_ptr<Field>> fields(static_cast<size_t>(Variable::Count));
    bool anyMessage = false, otherGrid = false, bad = false;
    {
        std::lock_guard lock(EccodesMutex());
        codes_context* ctx = codes_context_get_default();
        // Lets a message that carries several fields come out as one handle per field.
        codes_grib_multi_support_on(ctx);
        for (;;) {
            int err = 0;
            codes_handle* h = codes_handle_new_from_file(ctx, f, PRODUCT_GRIB, &err);
            if (!h) {
                // A null handle without an error is the normal end of the file; with one, reading
                // failed.
                if (err != 0) bad = true;
                break;
            }
            anyMessage = true;
            const std::string shortName = GetString(h, "shortName");
            const std::string level = GetString(h, "typeOfLevel");
            const std::string gridType = GetString(h, "gridType");
            const ParameterMapEntry* entry = FindParameter(shortName, level);
            // Other grid types are tolerated for parameters nobody asks for, but refuse the file
            // when the parameter is one we map.
            if (gridType != "regular_ll") {
                otherGrid = true;
                codes_handle_delete(h);
                if (entry) {
                    bad = true;
                    break;
                }
                continue;
            }
            if (!entry) {
                codes_handle_delete(h);
                continue;
            }
            auto step = std::make_unique<Step>();
            GridGeometry& g = step->grid;
            g.ni = static_cast<int>(GetLong(h, "Ni", 0));
            g.nj = static_cast<int>(GetLong(h, "Nj", 0));
            const long points = GetLong(h, "numberOfPoints", -1);
            const double lat1 = GetDouble(h, "latitudeOfFirstGridPointInDegrees", kNaN);
            const double lon1 = GetDouble(h, "longitudeOfFirstGridPointInDegrees", kNaN);
            const double lat2 = GetDouble(h, "latitudeOfLastGridPointInDegrees", kNaN);
            const double lon2 = GetDouble(h, "longitudeOfLastGridPointInDegrees", kNaN);
            step->iNegative = GetLong(h, "iScansNegatively", 0) != 0;
            step->jConsecutive = GetLong(h, "jPointsAreConsecutive", 0) != 0;
            // ecCodes divides by the length of an edition 1 time unit when it works out
            // the validity time; a unit code it has no length for stops the program.
            const long unit = GetLong(h, "indicatorOfUnitOfTimeRange", -1);
            // The restriction concerns edition 1 only. An unknown unit leaves date and time at -1,
            // which fails the calendar check and refuses the file.
            const bool unitKnown = GetLong(h, "editionNumber", 2) != 1 || (unit >= 0 && unit <= 7) ||
                                   (unit >= 10 && unit <= 14) || unit == 254;
            const long date = unitKnown ? GetLong(h, "validityDate", -1) : -1;
            const long time = unitKnown ? GetLong(h, "validityTime", -1) : -1;
            // The date is packed as year, month, day and the time as hour, minute: 20261213 and
            // 630 are 13 December 2026, 06:30. Hour 24 is let through.
            const bool calendarOk = date >= 100101 && date <= 99991231 && date / 100 % 100 >= 1 &&
                                    date / 100 % 100 <= 12 && date % 100 >= 1 && date % 100 <= 31 && time >= 0 &&
                                    time / 100 <= 24 && time % 100 < 60;
            // The point count has to match the grid exactly, because the decoder computes row and
            // column from it. The comparisons are arranged so that failed reads (0, -1 or NaN) are
            // refused as well.
            if (g.ni < 1 || g.nj < 1 || g.ni > 100000 || g.nj > 100000 || points != static_cast<long>(g.ni) * g.nj ||
                points > kMaxGridPoints || !std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) ||
                !std::isfinite(lon2) || !calendarOk || std::fabs(lat1) > 90.0 + 1e-6 || std::fabs(lat2) > 90.0 + 1e-6) {
                codes_handle_delete(h);
                bad = true;
                break;
            }
            // When columns run westwards the first point is the eastern end, so the ends are
            // swapped to have firstLon at the west.
            const double west = step->iNegative ? lon2 : lon1;
            const double east = step->iNegative ? lon1 : lon2;
            g.firstLon = NormaliseDegrees(west);
            if (g.ni > 1) {
                // Crossing 0 degrees gives a negative span: from 350 to 10 it is -340, corrected
                // to 20.
                double span = east - west;
                while (span <= 0.0) span += 360.0;
                while (span > 360.0) span -= 360.0;
                g.lonStep = span / (g.ni - 1);
                // Global when one more step closes the circle: 0 to 359 in 360 columns has step 1
                // and covers 360. A grid from 0 to 360 in 361 columns would cover 361 and is not
                // global; it holds the closing column itself.
                g.global = std::fabs(g.lonStep * g.ni - 360.0) < g.lonStep * 0.5;
            } else {
                // Not used to locate anything in a single column, but it has to be positive for
                // ReadAnswer to accept the grid.
                g.lonStep = 1.0;
            }
            g.firstLat = lat1;
            // Signed: negative when the rows run from north to south.
            g.latStep = g.nj > 1 ? (lat2 - lat1) / (g.nj - 1) : 0.0;
            // Two or more rows on one latitude would make Locate divide by zero.
            if (g.nj > 1 && g.latStep == 0.0) {
                codes_handle_delete(h);
                bad = true;
                break;
            }
            step->time = OleDateFromCalendar(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                                             static_cast<int>(date % 100), static_cast<int>(time / 100),
                                             static_cast<int>(time % 100), 0);
            const std::string units = GetString(h, "units");
            step->scale = entry->scale;
            // Fields already in percent keep the entry's scale; others are taken as fractions, so
            // 0.4 becomes 40.
            if (entry->fractionToPercent && units != "%") step->scale = 100.0;
            // Metres become millimetres.
            if (entry->variable == Variable::TotalPrecipitation && units == "m") step->scale = 1000.0;
            step->fromDirection = entry->fromDirection;
            // From here the step owns the handle. The failure paths above delete h themselves,
            // while the step is still empty, so its destructor does not reach for the lock held
            // here.
            step->handle = h;
            auto& field = fields[static_cast<size_t>(entry->variable)];
            if (!field) {
                field = std::make_unique<Field>();
                field->variable = entry->variable;
                field->kind = entry->kind;
            }
            // The first message for a variable and time wins. Equal times would also leave a zero
            // interval to divide by in FieldValue.
            const bool duplicate = std::any_of(field->steps.begin(), field->steps.end(), [&](const auto& s) {
                return std::fabs(s->time - step->time) < kTimeEps;
            });
            if (duplicate) {
                // Freed here: the step's own destructor takes the lock this loop holds.
                codes_handle_delete(step->handle);
                step->handle = nullptr;
            } else {
                field->steps.push_back(std::move(step));
            }
        }
        // Drops what ecCodes remembers about this file before it is closed, so that no state stays
        // tied to it.
        codes_grib_multi_support_reset_file(ctx, f);
    }
    std::fclose(f);
    const bool anyField = std::any_of(fields.begin(), fields.end(), [](const auto& p) { return p != nullptr; });
    // A file whose regular grids hold no mapped parameter still loads, with no fields. If other
    // grid types were present as well, it is refused.
    if (bad || !anyMessage || (!anyField && otherGrid)) {
        hr = WE_E_WRONG_FORMAT;
        return nullptr;
    }
    // Accumulated precipitation replaces the rate, so one source serves that kind. This runs after
    // the locked block, since dropping the steps frees their handles under the lock.
    if (fields[static_cast<size_t>(Variable::TotalPrecipitation)]) {
        fields[static_cast<size_t>(Variable::PrecipitationRate)].reset();
    }
    for (auto& field : fields) {
        if (!field) continue;
        // Messages may come in any order in the file.
        std::sort(field->steps.begin(), field->steps.end(),
                  [](const auto& a, const auto& b) { return a->time < b->time; });
        ds->fields_.push_back(std::move(field));
    }
    ds->BuildKinds();
    hr = S_OK;
    return ds;
}

const GribDataset::Field* GribDataset::FindField(Variable v) const {
    for (const auto& f : fields_) {
        if (f->variable == v) return f.get();
    }
    return nullptr;
}

bool GribDataset::HasVariable(Variable v) const { return FindField(v) != nullptr; }

// Gives the grid of the first step as representative. Kind 0 takes the first field there is, and
// for wind and current the u component stands for both. The pointer belongs to the dataset.
const GridGeometry* GribDataset::GridOf(std::int32_t kind, std::int32_t quantity) const {
    std::optional<Variable> v;
    auto wave = [&](Variable h, Variable d, Variable p) -> std::optional<Variable> {
        if (quantity == kQtyWaveHeight) return h;
        if (quantity == kQtyWaveDirection) return d;
        if (quantity == kQtyWavePeriod) return p;
        return std::nullopt;
    };
    switch (kind) {
        case 0:
            for (const auto& f : fields_) {
                if (!f->steps.empty()) return &f->steps.front()->grid;
            }
            return nullptr;
        case kKindPressure:
            v = Variable::Pressure;
            break;
        case kKindTemperature:
            v = Variable::Temperature;
            break;
        case kKindWind:
            v = Variable::WindU;
            break;
        case kKindCurrent:
            v = Variable::CurrentU;
            break;
        case kKindPrecipitation:
            v = HasVariable(Variable::TotalPrecipitation) ? Variable::TotalPrecipitation : Variable::PrecipitationRate;
            break;
        case kKindIce:
            v = Variable::Ice;
            break;
        case kKindSwell:
            v = wave(Variable::SwellHeight, Variable::SwellDirection, Variable::SwellPeriod);
            break;
        case kKindWindWaves:
            v = wave(Variable::WindWaveHeight, Variable::WindWaveDirection, Variable::WindWavePeriod);
            break;
        case kKindTotalWaves:
            v = wave(Variable::WaveHeight, Variable::WaveDirection, Variable::WavePeriod);
            break;
        case kKindDewPoint:
            v = Variable::DewPoint;
            break;
        case kKindCloudCover:
            v = Variable::CloudCover;
            break;
        case kKindSeaTemperature:
            v = Variable::SeaTemperature;
            break;
        case kKindWaterLevel:
            v = Variable::SeaLevel;
            break;
        default:
            break;
    }
    // Reached for unknown kinds and for wave kinds asked for another quantity.
    if (!v) return nullptr;
    const Field* f = FindField(*v);
    return f && !f->steps.empty() ? &f->steps.front()->grid : nullptr;
}

// Looks at the kinds built at load time, so wind with only one component present counts as absent.
bool GribDataset::HasKind(std::int32_t kind) const {
    return std::any_of(kinds_.begin(), kinds_.end(), [&](const KindRange& k) { return k.kind == kind; });
}

// Works out which kinds the fields can serve and over which time span. Call it once, after the
// fields are in place and sorted, because it appends to kinds_.
void GribDataset::BuildKinds() {
    struct Need {
        std::int32_t kind;
        std::vector<Variable> all;  // every one needed (vector kinds)
        std::vector<Variable> any;  // any one suffices
    };
    const Need needs[] = {
        {kKindPressure, {Variable::Pressure}, {}},
        {kKindTemperature, {Variable::Temperature}, {}},
        {kKindWind, {Variable::WindU, Variable::WindV}, {}},
        {kKindCurrent, {Variable::CurrentU, Variable::CurrentV}, {}},
        {kKindPrecipitation, {}, {Variable::TotalPrecipitation, Variable::PrecipitationRate}},
        {kKindIce, {Variable::Ice}, {}},
        {kKindSwell, {}, {Variable::SwellHeight, Variable::SwellDirection, Variable::SwellPeriod}},
        {kKindWindWaves, {}, {Variable::WindWaveHeight, Variable::WindWaveDirection, Variable::WindWavePeriod}},
        {kKindTotalWaves, {}, {Variable::WaveHeight, Variable::WaveDirection, Variable::WavePeriod}},
        {kKindDewPoint, {Variable::DewPoint}, {}},
        {kKindCloudCover, {Variable::CloudCover}, {}},
        {kKindSeaTemperature, {Variable::SeaTemperature}, {}},
        {kKindWaterLevel, {Variable::SeaLevel}, {}},
    };
    double allFirst = kNoValue, allLast = -kNoValue;
    for (const auto& need : needs) {
        double first = kNoValue, last = -kNoValue;
        bool present = false;
        if (!need.all.empty()) {
            present = true;
            // The seeds are swapped here because the span is an intersection: with u from 0 to 10
            // and v from 2 to 12, the kind covers 2 to 10.
            first = -kNoValue;
            last = kNoValue;
            for (Variable v : need.all) {
                const Field* f = FindField(v);
                if (!f || f->steps.empty()) {
                    present = false;
                    break;
                }
                first = std::max(first, f->steps.front()->time);
                last = std::min(last, f->steps.back()->time);
            }
            // Components that share no time cannot form a vector at all.
            if (present && first > last + kTimeEps) present = false;
        } else {
            for (Variable v : need.any) {
                const Field* f = FindField(v);
                if (!f || f->steps.empty()) continue;
                present = true;
                // Alternatives form a union instead, so a single member may be missing for part of
                // the span.
                first = std::min(first, f->steps.front()->time);
                last = std::max(last, f->steps.back()->time);
            }
        }
        if (!present) continue;
        kinds_.push_back({need.kind, first, last});
        // This kind is offered along with pressure and shares its span.
        if (need.kind == kKindPressure) kinds_.push_back({kKindPressureHL, first, last});
        allFirst = std::min(allFirst, first);
        allLast = std::max(allLast, last);
    }
    // Alarm zones can be asked for as soon as any kind is present, over the span of all of them
    // together.
    if (!kinds_.empty()) kinds_.push_back({kKindAlarmZone, allFirst, allLast});
}

// Lists times and grids without decoding anything. The grid pointers refer to the dataset's own
// steps and last as long as it does.
std::vector<GribDataset::StepView> GribDataset::Steps(Variable v) const {
    std::vector<StepView> out;
    if (const Field* f = FindField(v)) {
        for (const auto& s : f->steps) out.push_back({s->time, &s->grid});
    }
    return out;
}

// The index is the position in the list from Steps. The first call for a step decodes it, which
// can take noticeable time; null means no such step or a failed decode.
const std::vector<double>* GribDataset::StepValues(Variable v, std::size_t step) const {
    const Field* f = FindField(v);
    if (!f || step >= f->steps.size()) return nullptr;
    return f->steps[step]->Values();
}

// Interpolates linearly in time between the two steps around utc, each sampled in space first.
// There is no value outside the first and last step, and a missing sample in either step makes the
// result missing.
std::optional<double> GribDataset::FieldValue(Variable v, double utc, double lat, double lon) const {
    const Field* f = FindField(v);
    if (!f || f->steps.empty()) return std::nullopt;
    const auto& steps = f->steps;
    if (utc < steps.front()->time - kTimeEps || utc > steps.back()->time + kTimeEps) return std::nullopt;
    const bool dir = IsDirection(v);
    auto at = [&](size_t k) -> std::optional<std::array<double, 2>> {
        const auto* values = steps[k]->Values();
        if (!values) return std::nullopt;
        return Sample(*values, steps[k]->grid, lat, lon, dir);
    };
    auto finish = [&](const std::array<double, 2>& a) -> double {
        if (!dir) return a[0];
        // Opposite directions of equal weight cancel and leave no angle; 0 is returned for that
        // case.
        if (a[0] == 0.0 && a[1] == 0.0) return 0.0;
        return NormaliseDegrees(std::atan2(a[0], a[1]) * 180.0 / M_PI);
    };
    // Finds the first step not earlier than utc, within the tolerance.
    size_t k1 = 0;
    while (k1 < steps.size() && steps[k1]->time < utc - kTimeEps) ++k1;
    if (k1 >= steps.size()) return std::nullopt;
    // On a step's own time that step alone is used, so a neighbour with missing values does no
    // harm and is not decoded.
    if (std::fabs(steps[k1]->time - utc) <= kTimeEps || k1 == 0) {
        auto a = at(k1);
        if (!a) return std::nullopt;
        return finish(*a);
    }
    const size_t k0 = k1 - 1;
    // Between steps six hours apart, a time 1.5 hours after the first gives 0.25. The divisor is
    // positive, since step k0 is earlier than utc and k1 is not.
    const double w = (utc - steps[k0]->time) / (steps[k1]->time - steps[k0]->time);
    auto a = at(k0);
    auto b = at(k1);
    if (!a || !b) return std::nullopt;
    // Blends sine and cosine before the angle is formed, so directions turn the short way in time
    // as well.
    return finish({(*a)[0] * (1.0 - w) + (*b)[0] * w, (*a)[1] * (1.0 - w) + (*b)[1] * w});
}

// The components are interpolated separately and both have to be there; half a vector would give a
// wrong speed and direction.
std::optional<std::pair<double, double>> GribDataset::VectorValue(Variable u, Variable v, double utc, double lat,
                                                                  double lon) const {
    const auto uu = FieldValue(u, utc, lat, lon);
    if (!uu) return std::nullopt;
    const auto vv = FieldValue(v, utc, lat, lon);
    if (!vv) return std::nullopt;
    return std::make_pair(*uu, *vv);
}

// Returns references to lists that last for the rest of the program. A kind not named in the
// switch gets the empty list.
const std::vector<std::int32_t>& GribDataset::Quantities(std::int32_t kind) {
    static const std::vector<std::int32_t> none;
    static const std::vector<std::int32_t> pressure{kQtyPressure};
    static const std::vector<std::int32_t> temperature{kQtyTemperature};
    static const std::vector<std::int32_t> vector{kQtyDirection, kQtySpeed};
    static const std::vector<std::int32_t> precipitation{kQtyPrecipitation};
    static const std::vector<std::int32_t> ice{kQtyIce};
    static const std::vector<std::int32_t> waves{kQtyWaveDirection, kQtyWaveHeight, kQtyWavePeriod};
    static const std::vector<std::int32_t> cloud{kQtyCloudCover};
    static const std::vector<std::int32_t> level{kQtySeaLevel};
    switch (kind) {
        case kKindPressure:
            return pressure;
        case kKindTemperature:
        case kKindDewPoint:
        case kKindSeaTemperature:
            return temperature;
        case kKindWind:
        case kKindCurrent:
            return vector;
        case kKindPrecipitation:
            return precipitation;
        case kKindIce:
            return ice;
        case kKindSwell:
        case kKindWindWaves:
        case kKindTotalWaves:
            return waves;
        case kKindCloudCover:
            return cloud;
        case kKindWaterLevel:
            return level;
        default:
            return none;
    }
}

// Maps a kind and quantity to the variables behind it. A quantity that does not belong to the kind
// gives nullopt, just like a position or time without data.
std::optional<double> GribDataset::Value(std::int32_t kind, std::int32_t quantity, double utc, double lat,
                                         double lon) const {
    auto vectorQuantity = [&](Variable u, Variable v) -> std::optional<double> {
        const auto uv = VectorValue(u, v, utc, lat, lon);
        if (!uv) return std::nullopt;
        if (quantity == kQtySpeed) return std::hypot(uv->first, uv->second);
        // A calm has no direction and gets 0; atan2 would answer 180 if the second component were
        // negative zero.
        if (uv->first == 0.0 && uv->second == 0.0) return 0.0;
        // Measured from the v axis towards the u axis, so u = 1, v = 0 gives 90 and u = 0, v = -1
        // gives 180.
        return NormaliseDegrees(std::atan2(uv->first, uv->second) * 180.0 / M_PI);
    };
    auto waveQuantity = [&](Variable h, Variable d, Variable p) -> std::optional<double> {
        switch (quantity) {
            case kQtyWaveHeight:
                return FieldValue(h, utc, lat, lon);
            case kQtyWaveDirection:
                return FieldValue(d, utc, lat, lon);
            case kQtyWavePeriod:
                return FieldValue(p, utc, lat, lon);
            default:
                return std::nullopt;
        }
    };
    switch (kind) {
        case kKindPressure:
            return quantity == kQtyPressure ? FieldValue(Variable::Pressure, utc, lat, lon) : std::nullopt;
        case kKindTemperature:
            return quantity == kQtyTemperature ? FieldValue(Variable::Temperature, utc, lat, lon) : std::nullopt;
        case kKindWind:
            // Checked here because the helper treats anything other than speed as direction.
            if (quantity != kQtySpeed && quantity != kQtyDirection) return std::nullopt;
            return vectorQuantity(Variable::WindU, Variable::WindV);
        case kKindCurrent:
            if (quantity != kQtySpeed && quantity != kQtyDirection) return std::nullopt;
            return vectorQuantity(Variable::CurrentU, Variable::CurrentV);
        case kKindPrecipitation:
            if (quantity != kQtyPrecipitation) return std::nullopt;
            // Decided by which field exists, not by its value: where the total is missing at a
            // point, the rate is not tried.
            if (HasVariable(Variable::TotalPrecipitation))
                return FieldValue(Variable::TotalPrecipitation, utc, lat, lon);
            return FieldValue(Variable::PrecipitationRate, utc, lat, lon);
        case kKindIce:
            return quantity == kQtyIce ? FieldValue(Variable::Ice, utc, lat, lon) : std::nullopt;
        case kKindSwell:
            return waveQuantity(Variable::SwellHeight, Variable::SwellDirection, Variable::SwellPeriod);
        case kKindWindWaves:
            return waveQuantity(Variable::WindWaveHeight, Variable::WindWaveDirection, Variable::WindWavePeriod);
        case kKindTotalWaves:
            return waveQuantity(Variable::WaveHeight, Variable::WaveDirection, Variable::WavePeriod);
        case kKindDewPoint:
            return quantity == kQtyTemperature ? FieldValue(Variable::DewPoint, utc, lat, lon) : std::nullopt;
        case kKindCloudCover:
            return quantity == kQtyCloudCover ? FieldValue(Variable::CloudCover, utc, lat, lon) : std::nullopt;
        case kKindSeaTemperature:
            return quantity == kQtyTemperature ? FieldValue(Variable::SeaTemperature, utc, lat, lon) : std::nullopt;
        case kKindWaterLevel:
            return quantity == kQtySeaLevel ? FieldValue(Variable::SeaLevel, utc, lat, lon) : std::nullopt;
        default:
            return std::nullopt;
    }
}

namespace {

// The reader's answer, in this machine's byte order (both ends are this build):
// "ZWGRIB1\n", the result (int32); for S_OK the field count (uint32), and per field its
// variable and kind (int32), its step count (uint32), and per step the time (double),
// the grid (ni, nj as int32; firstLat, firstLon, latStep, lonStep as double; global as
// a byte), a decoded flag (byte) and, when decoded, ni * nj values (double).
constexpr std::string_view kAnswerMagic = "ZWGRIB1\n";

// Writes the object's bytes as they lie in memory, so pass plain numbers of fixed size only; the
// type at the call decides what the reader has to expect.
template <typename T>
bool Put(std::FILE* out, const T& v) {
    return std::fwrite(&v, sizeof v, 1, out) == 1;
}

// A cursor over the answer's bytes that checks the remaining length before each read. It does not
// own the bytes. The position does not pass the end, so the subtractions cannot wrap.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    bool Get(T& v) {
        if (bytes_.size() - at_ < sizeof v) return false;
        // Copied rather than cast, because the single-byte flags leave later numbers unaligned.
        std::memcpy(&v, bytes_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool GetDoubles(std::vector<double>& out, std::size_t n) {
        // Divides instead of multiplying, so a huge count cannot overflow and appear to fit. The
        // check precedes the resize, which bounds the allocation by the size of the input.
        if ((bytes_.size() - at_) / sizeof(double) < n) return false;
        out.resize(n);
        std::memcpy(out.data(), bytes_.data() + at_, n * sizeof(double));
        at_ += n * sizeof(double);
        return true;
    }
    bool Skip(std::string_view text) {
        // Near the end substr returns a shorter piece, which then compares unequal.
        if (bytes_.substr(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Decodes, writes and empties one step after another, so the dataset is used up afterwards and
// must not be queried for values. False means the output is incomplete.
bool GribDataset::WriteAnswer(std::FILE* out, HRESULT result, const GribDataset* dataset) {
    if (std::fwrite(kAnswerMagic.data(), 1, kAnswerMagic.size(), out) != kAnswerMagic.size()) return false;
    // Without a dataset, success would promise fields that do not follow, so S_OK is replaced by a
    // format error.
    const std::int32_t code = dataset ? static_cast<std::int32_t>(result)
                                      : static_cast<std::int32_t>(result == S_OK ? WE_E_WRONG_FORMAT : result);
    if (!Put(out, code)) return false;
    // A failure ends after the code, and ReadAnswer insists on that. Flushing here brings a write
    // error to light while it can still be reported.
    if (!dataset || code != S_OK) return std::fflush(out) == 0;
    if (!Put(out, static_cast<std::uint32_t>(dataset->fields_.size()))) return false;
    for (const auto& field : dataset->fields_) {
        if (!Put(out, static_cast<std::int32_t>(field->variable)) || !Put(out, field->kind) ||
            !Put(out, static_cast<std::uint32_t>(field->steps.size())))
            return false;
        for (const auto& step : field->steps) {
            const GridGeometry& g = step->grid;
            // Decoding happens now if it has not yet. A step that fails is still written, with its
            // flag at 0 and no values, and answers as missing on the other side.
            const std::vector<double>* values = step->Values();
            const std::uint8_t global = g.global ? 1 : 0, decoded = values ? 1 : 0;
            if (!Put(out, step->time) || !Put(out, static_cast<std::int32_t>(g.ni)) ||
                !Put(out, static_cast<std::int32_t>(g.nj)) || !Put(out, g.firstLat) || !Put(out, g.firstLon) ||
                !Put(out, g.latStep) || !Put(out, g.lonStep) || !Put(out, global) || !Put(out, decoded))
                return false;
            if (values) {
                if (std::fwrite(values->data(), sizeof(double), values->size(), out) != values->size()) return false;
                // Written: the reader keeps one step in memory at a time.
                std::vector<double>().swap(step->values);
            }
        }
    }
    return std::fflush(out) == 0;
}

// Checks each count and number before using it, and returns a dataset only if the bytes are
// consumed exactly. Steps get their values directly, so ecCodes is not involved.
std::shared_ptr<const GribDataset> GribDataset::ReadAnswer(std::string_view bytes, HRESULT* result) {
    HRESULT dummy = S_OK;
    HRESULT& hr = result ? *result : dummy;
    hr = WE_E_WRONG_FORMAT;
    AnswerReader in(bytes);
    std::int32_t code = 0;
    if (!in.Skip(kAnswerMagic) || !in.Get(code)) return nullptr;
    if (code != S_OK) {
        if (!in.AtEnd()) return nullptr;
        // Only the two file errors are passed on; any other code becomes a format error.
        hr = code == WE_E_FILE_NOT_FOUND || code == WE_E_NO_ACCESS ? code : WE_E_WRONG_FORMAT;
        return nullptr;
    }
    std::uint32_t fieldCount = 0;
    if (!in.Get(fieldCount) || fieldCount == 0 || fieldCount > static_cast<std::uint32_t>(Variable::Count))
        return nullptr;
    std::shared_ptr<GribDataset> ds(new GribDataset());
    std::vector<bool> seen(static_cast<std::size_t>(Variable::Count), false);
    for (std::uint32_t f = 0; f < fieldCount; ++f) {
        std::int32_t variable = 0, kind = 0;
        std::uint32_t stepCount = 0;
        if (!in.Get(variable) || !in.Get(kind) || !in.Get(stepCount)) return nullptr;
        // The variable indexes the seen list, so its range is checked first. A repeated variable
        // is refused because FindField would find just the first one.
        if (variable < 0 || variable >= static_cast<std::int32_t>(Variable::Count) ||
            seen[static_cast<std::size_t>(variable)] || stepCount == 0 || stepCount > 100000)
            return nullptr;
        seen[static_cast<std::size_t>(variable)] = true;
        auto field = std::make_unique<Field>();
        field->variable = static_cast<Variable>(variable);
        field->kind = kind;
        for (std::uint32_t k = 0; k < stepCount; ++k) {
            auto step = std::make_unique<Step>();
            GridGeometry& g = step->grid;
            std::int32_t ni = 0, nj = 0;
            std::uint8_t global = 0, decoded = 0;
            if (!in.Get(step->time) || !in.Get(ni) || !in.Get(nj) || !in.Get(g.firstLat) || !in.Get(g.firstLon) ||
                !in.Get(g.latStep) || !in.Get(g.lonStep) || !in.Get(global) || !in.Get(decoded))
                return nullptr;
            g.ni = ni;
            g.nj = nj;
            g.global = global != 0;
            // Times have to rise strictly, since FieldValue searches them in order and divides by
            // their difference. Columns have to run eastwards, as Locate assumes.
            if (ni < 1 || nj < 1 || ni > 100000 || nj > 100000 || !std::isfinite(step->time) ||
                !std::isfinite(g.firstLat) || !std::isfinite(g.firstLon) || !std::isfinite(g.latStep) ||
                !std::isfinite(g.lonStep) || !(g.lonStep > 0.0) || (k > 0 && step->time <= field->steps.back()->time))
                return nullptr;
            if (decoded) {
                if (!in.GetDoubles(step->values, static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj)))
                    return nullptr;
                // Set by hand because no decode will do it. Without values it stays false, and the
                // step then answers null.
                step->ok = true;
            }
            field->steps.push_back(std::move(step));
        }
        ds->fields_.push_back(std::move(field));
    }
    // Bytes left over mean that writer and reader disagree about the layout.
    if (!in.AtEnd()) return nullptr;
    ds->BuildKinds();
    hr = S_OK;
    return ds;
}

}  // namespace weatherengine
