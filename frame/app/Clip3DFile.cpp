/*
 * Writes the depth points of a chart area as a VTK text file, own soundings first and chart depths
 * after them. Points pass through PointLines, which formats, counts and limits them, while a
 * coverage grid records where own depths lie so that chart depths there can be dropped. The header
 * goes out with a zero count and is overwritten once the number is known, and the old file is
 * replaced only after every write has succeeded. The installed store source is the one state that
 * outlives a call; the export itself reads the store given in its inputs.
 */
#include "frame/app/Clip3DFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <QSaveFile>
#include <QString>

#include "chartdata/IManagedView.h"
#include "platform/win/Trace.h"

namespace {

// Store positions are in 1/600000 degree.
constexpr double kStoreUnitsPerDegree = 600000.0;
// The depth coverage of the chart area: one byte per cell of 10 x 10 pixels, 160 columns
// by 120 rows (1600 x 1200 pixels), column by column. 0 no own depth, 1 next to one,
// 2 holds one.
constexpr int kCoverageCellPixels = 10;
constexpr int kCoverageColumns = 160;
constexpr int kCoverageRows = 120;
using CoverageGrid = std::array<std::uint8_t, kCoverageColumns * kCoverageRows>;

// Cells lie column by column: column 2, row 5 is index 2 x 120 + 5 = 245. There is no range check,
// so callers clamp first.
std::uint8_t& Cell(CoverageGrid& grid, int col, int row) {
    return grid[static_cast<std::size_t>(col * kCoverageRows + row)];
}

// Marks the cell of an own depth's pixel and its neighbours (all but the one up and to
// the left); the cell is kept one short of the last column and row so that its
// neighbours stay in the grid.
void MarkCoverage(CoverageGrid& grid, int x, int y) {
    // Pixel 1595 falls in column 159 and is moved to 158; column 159 is then marked as its
    // neighbour, so a chart depth there is still dropped.
    const int col = std::clamp(x / kCoverageCellPixels, 0, kCoverageColumns - 2);
    const int row = std::clamp(y / kCoverageCellPixels, 0, kCoverageRows - 2);
    Cell(grid, col, row) = 2;
    // A neighbour mark may overwrite the 2 of an earlier own depth with 1. That changes nothing
    // for the export, which tests for non-zero.
    if (row > 0) {
        Cell(grid, col, row - 1) = 1;
        Cell(grid, col + 1, row - 1) = 1;
    }
    if (col > 0) {
        Cell(grid, col - 1, row) = 1;
        Cell(grid, col - 1, row + 1) = 1;
    }
    Cell(grid, col + 1, row) = 1;
    Cell(grid, col, row + 1) = 1;
    Cell(grid, col + 1, row + 1) = 1;
}

// Returned by reference so that SetClip3DStoreSource can swap the pointer in place; it is created
// empty on first use.
std::unique_ptr<IClip3DStoreSource>& InstalledSource() {
    static std::unique_ptr<IClip3DStoreSource> source;
    return source;
}

// "%.1f" in the C locale whatever the process's locale: the viewer reads a full stop.
void AppendOneDecimal(std::string& line, double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    line.append(text, result.ec == std::errc() ? result.ptr : text);
}

// The field is padded to six characters, so Header(0) and Header(999999) have the same length and
// one can overwrite the other exactly.
std::string Header(int count) {
    char line[40];
    std::snprintf(line, sizeof line, "POINTS %6d double\r\n", count);
    return std::string("# vtk DataFile Version 2.0\r\nZavivu Output\r\nASCII\r\nDATASET POLYDATA\r\n") + line;
}

// Collects the point lines and keeps the count within the six characters of the header.
class PointLines {
public:
    explicit PointLines(QSaveFile& file) : file_(file) {}
    // False once the file is full (the point is left out).
    bool Add(std::int32_t x, std::int32_t y, double z, bool negate = false) {
        // Seven digits would lengthen the header and run over the first point line. A refused
        // point sets the cut mark; reaching the limit does not.
        if (count_ >= kClip3DMaxPoints) {
            cut_ = true;
            return false;
        }
        std::string line = std::to_string(x) + ' ' + std::to_string(y) + ' ';
        // The sign is put in front as text, so z must not be negative when negate is set.
        if (negate) line += '-';
        AppendOneDecimal(line, z);
        line += "\r\n";
        // After one failed write no further write is tried, but counting goes on; the caller
        // learns of the failure from Ok().
        ok_ = ok_ && file_.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
        ++count_;
        return true;
    }
    bool Full() const { return count_ >= kClip3DMaxPoints; }
    int Count() const { return count_; }
    bool Cut() const { return cut_; }
    bool Ok() const { return ok_; }

private:
    QSaveFile& file_;
    int count_ = 0;
    bool cut_ = false;
    bool ok_ = true;
};

bool HasSoundings(int source) { return source == kClip3DSoundings || source == kClip3DBoth; }
bool HasChart(int source) { return source == kClip3DChart || source == kClip3DBoth; }

}  // namespace

// One cosine serves the whole area: with the south edge at 60 degrees it is 0.5, and east-west
// offsets are halved throughout.
Clip3DArea Clip3DAreaOf(const geodesy::GeoRect& rect) {
    Clip3DArea area;
    area.rect = rect;
    area.cosSouth = std::cos(geodesy::UnitsToDegrees(rect.south) * M_PI / 180.0);
    return area;
}

// The longitude becomes a double before the subtraction, so a wide difference can't overflow 32
// bits. An offset of 1001 units with cosine 0.5 gives 500.
std::int32_t Clip3DLocalX(const Clip3DArea& area, std::int32_t lon) {
    return static_cast<std::int32_t>((static_cast<double>(lon) - area.rect.west) * area.cosSouth);
}

std::int32_t Clip3DLocalY(const Clip3DArea& area, std::int32_t lat) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lat) - area.rect.south);
}

// Unlike MarkCoverage this reaches the last column and row, because it touches no neighbours:
// pixel 1700 gives column 159, pixel -25 column 0.
std::pair<int, int> CoverageCellOf(int pixelX, int pixelY) {
    return {std::clamp(pixelX / kCoverageCellPixels, 0, kCoverageColumns - 1),
            std::clamp(pixelY / kCoverageCellPixels, 0, kCoverageRows - 1)};
}

// The reference is good until the source is replaced and the caller of SetClip3DStoreSource lets
// the old one go.
IClip3DStoreSource& Clip3DStoreSource() {
    static NullClip3DStoreSource none;
    return InstalledSource() ? *InstalledSource() : none;
}

// After the swap the parameter holds the former source, which passes to the caller; it is null if
// none was installed.
std::unique_ptr<IClip3DStoreSource> SetClip3DStoreSource(std::unique_ptr<IClip3DStoreSource> source) {
    std::swap(InstalledSource(), source);
    return source;
}

// The output is written on success alone. A length of 25 with factor 1 gives 2.5 metres.
bool DepthMarkDepth(const MarinerObjectHeader& header, double depthFactor, double& metres) {
    if (header.type != kObjectSymbol) return false;
    // The length is bounded because a name may fill its field with no terminating zero.
    const std::string name(header.name, strnlen(header.name, sizeof header.name));
    if (name.empty()) return false;
    double depth = 0.0;
    if (name.front() == '@') {
        const std::uint16_t length = header.length;
        if (length == 0) return false;
        depth = length * depthFactor * 0.1;
    } else if (name.front() == '/') {
        // The number after the slash; leading blanks are passed over.
        const std::size_t start = name.find_first_not_of(' ', 1);
        if (start == std::string::npos) return false;
        const char* first = name.data() + start;
        const char* last = name.data() + name.size();
        // from_chars takes no leading plus sign. It stops at the first character that doesn't fit,
        // so "/12.5m" gives 12.5.
        if (*first == '+') ++first;
        const auto result = std::from_chars(first, last, depth);
        // from_chars also accepts "inf" and "nan", which are no depths.
        if (result.ec != std::errc() || !std::isfinite(depth)) return false;
    } else {
        return false;
    }
    if (!(depth > 0.0)) return false;
    metres = depth;
    return true;
}

Clip3DResult WriteClip3DFile(const std::filesystem::path& file, const Clip3DInputs& inputs) {
    Clip3DResult result;
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) {
        platform::Trace("<TForm1::ExportClip3D> Cannot write " + file.string());
        return result;
    }
    const std::string placeholder = Header(0);
    bool ok = out.write(placeholder.data(), static_cast<qint64>(placeholder.size())) ==
              static_cast<qint64>(placeholder.size());
    CoverageGrid coverage{};
    PointLines lines(out);
    const Clip3DArea& area = inputs.area;
    // Without a pixel function, or for a position with no pixel, the own depth is still written
    // but marks no coverage.
    auto pixelOf = [&](const geodesy::UnitPoint& p, int& x, int& y) {
        return inputs.positionToPixel && inputs.positionToPixel(p, x, y);
    };

    if (HasSoundings(inputs.source) && inputs.store != nullptr) {
        inputs.store->DepthTileCells(area, [&](const Clip3DTileCell& cell) {
            const std::int32_t value = cell.value;
            // Depths are written as negative heights: a value of 123 with factor 1 becomes -12.3.
            if (!lines.Add(Clip3DLocalX(area, cell.position.lon), Clip3DLocalY(area, cell.position.lat),
                           -(value * inputs.depthFactor * 0.1))) {
                return;
            }
            int x = 0, y = 0;
            if (pixelOf(cell.position, x, y)) MarkCoverage(coverage, x, y);
        });
        inputs.store->ObjectHeaders([&](const MarinerObjectHeader& header) {
            double metres = 0.0;
            if (!DepthMarkDepth(header, inputs.depthFactor, metres)) return;
            const std::int32_t lat = header.startLat, lon = header.startLon;
            const geodesy::UnitPoint p{geodesy::LonToUnits(lon / kStoreUnitsPerDegree),
                                       geodesy::LatToUnits(lat / kStoreUnitsPerDegree)};
            // The header walk isn't limited to the area as the tile walk is, so marks outside are
            // dropped here.
            if (!area.rect.Contains(p)) return;
            // Only a mark with a depth takes the chart depths' place in its cell.
            if (!lines.Add(Clip3DLocalX(area, p.lon), Clip3DLocalY(area, p.lat), metres, true)) return;
            int x = 0, y = 0;
            if (pixelOf(p, x, y)) MarkCoverage(coverage, x, y);
        });
    }

    // Has to follow both store walks, since the coverage must be complete before a chart depth is
    // tested against it.
    if (HasChart(inputs.source) && inputs.chartPoints && !lines.Full()) {
        std::list<TMap3DPoint> points;
        inputs.chartPoints(points);
        for (const TMap3DPoint& point : points) {
            const auto [col, row] = CoverageCellOf(point.pixelX, point.pixelY);
            // Both 1 and 2 drop the chart depth, so an own sounding also clears the neighbouring
            // cells it marked.
            if (Cell(coverage, col, row) != 0) continue;
            if (!lines.Add(point.x, point.y, point.z)) break;
        }
    }

    if (lines.Cut()) {
        platform::Trace("<TForm1::ExportClip3D> More than " + std::to_string(kClip3DMaxPoints) +
                        " depth points: the rest is left out");
    }
    // The count takes six characters both times: the header keeps its length.
    const std::string header = Header(lines.Count());
    ok = ok && lines.Ok() && out.seek(0) &&
         out.write(header.data(), static_cast<qint64>(header.size())) == static_cast<qint64>(header.size());
    if (!ok) {
        // After cancelWriting, commit discards the temporary file instead of renaming it, so its
        // result isn't needed.
        out.cancelWriting();
        out.commit();
        platform::Trace("<TForm1::ExportClip3D> Writing failed, the previous clip file stays: " + file.string());
        return result;
    }
    // The rename happens here, so the result is filled in afterwards; on every failure the caller
    // gets written = false and 0 points.
    if (!out.commit()) {
        platform::Trace("<TForm1::ExportClip3D> Cannot replace " + file.string());
        return result;
    }
    result.written = true;
    result.points = lines.Count();
    result.cut = lines.Cut();
    return result;
}
