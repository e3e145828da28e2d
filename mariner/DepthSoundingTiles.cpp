/*
 * Walks stored depth soundings tile by tile and draws, clips, exports, edits or deletes them.
 * ProcessDepthGrid picks the tile keys, takes the cells from the file or from the tile in memory,
 * turns them into positions and branches on the mode. The tile in memory, its number and the
 * pending flag are shared with the recording, so the walk swaps tiles through MemoryTile, which
 * writes one back before loading another and needs Finish at the end. DepthNeighbourhood supplies
 * the means against which IsDepthSpike judges a sounding. A depth of 0 means an empty cell.
 */
#include "mariner/DepthSoundingTiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QString>

#include "chartdisplay/OverlayColors.h"
#include "frame/core/DisplayHelpers.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

constexpr int kSide = kDepthTileSide;
constexpr int kSums = kDepthTileSide + 1;
// Tiles this far east or west of the area's range are passed over unread.
constexpr int kTileSlack = 10;
// The binary export leaves out depths of 3000.0 m and more.
constexpr std::uint16_t kExportDepthLimit = 30000;
// Mode 3: a sounding within this many pixels of the click (both ways) is picked.
constexpr int kPickPixels = 4;
constexpr int kPopupWidth = 54;

std::size_t CellIndex(int column, int row) { return std::size_t(column) * kSide + std::size_t(row); }

// Whole tiles, lowered by one for a negative coordinate: the recording's numbering.
std::int32_t TileIndex(double coordinate, double tileSide) {
    // The cast cuts toward zero, so negative coordinates need the extra step: with a side of
    // 256000, -1 gives 0 and then -1, while -256000 lies exactly on an edge and stays -1.
    const auto index = static_cast<std::int32_t>(coordinate / tileSide);
    return coordinate < 0.0 && double(index) * tileSide != coordinate ? index - 1 : index;
}

// The longitude stretch of a latitude band: 1 / cos(latitude of its southern edge), cut
// to one decimal, plus 0.1 (as the recording computes it).
double TileScale(std::int32_t latTile, const DepthGridGeometry& g) {
    const double degrees = double(latTile) * double(g.tileSide) * 90.0 / double(geodesy::kUnitsPer90Degrees);
    // The lower limit of 0.01 keeps the division finite near the poles and caps the stretch at
    // 100.1. At the equator the result is 1.1; at 48 degrees 10 / 0.669 = 14.9 is cut to 14 and
    // gives 1.5.
    const double c = std::max(std::cos(geodesy::DegreesToRadians(degrees)), 0.01);
    return double(static_cast<float>(std::floor(10.0 / c) / 10.0 + 0.1));
}

void ClearCell(DepthTileCell& cell) {
    cell.depth10 = 0;
    cell.count = 0;
    cell.spare = 0;
}

std::vector<DepthTileCell> NonEmptyCells(const DepthTileCells& cells) {
    std::vector<DepthTileCell> out;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r) {
            DepthTileCell cell = cells[CellIndex(c, r)];
            if (cell.depth10 == 0) continue;
            // The position in the array is the cell: the entry names it.
            cell.column = static_cast<std::uint8_t>(c);
            cell.row = static_cast<std::uint8_t>(r);
            out.push_back(cell);
        }
    return out;
}

void WriteLe(std::FILE* f, std::uint32_t v, int bytes) {
    unsigned char b[4];
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    std::fwrite(b, 1, std::size_t(bytes), f);
}

// The walk's hold on the recording's tile in memory: loads tiles, writes changed ones
// back, and gives the recording its own tile again at the end.
class MemoryTile {
public:
    explicit MemoryTile(bool* pending) : pending_(pending) {
        startValid_ = DepthGrid.memoryTileValid;
        start_ = DepthGrid.memoryTile;
    }

    bool Holds(const DepthTileNumber& tile) const { return DepthGrid.memoryTileValid && DepthGrid.memoryTile == tile; }
    bool Pending() const { return pending_ != nullptr && *pending_; }
    void MarkChanged() { changed_ = true; }

    // Makes `tile` the tile in memory; false when the one there could not be written
    // (it then stays, with its soundings).
    bool Load(const DepthTileNumber& tile) {
        if (Holds(tile)) return true;
        if (!WriteBack()) return false;
        const bool ok = DepthStore().SwapDepthTile(DepthTileInMemory, nullptr, &tile);
        DepthGrid.memoryTile = tile;
        DepthGrid.memoryTileValid = true;
        changed_ = false;
        if (!ok) platform::Trace("<ProcessDepthGrid> A depth tile could not be read");
        return true;
    }

    // Writes the tile in memory when the walk changed it or it holds unwritten soundings.
    bool WriteBack() {
        if (!DepthGrid.memoryTileValid || !(changed_ || Pending())) return true;
        const DepthTileNumber tile = DepthGrid.memoryTile;
        if (!DepthStore().SwapDepthTile(DepthTileInMemory, &tile, nullptr)) {
            platform::Trace("<ProcessDepthGrid> The depth tile in memory was not written");
            return false;
        }
        changed_ = false;
        // Reset only after a successful write, so that soundings that could not be stored stay due
        // for the next attempt.
        if (pending_ != nullptr) *pending_ = false;
        return true;
    }

    // The recording writes into the tile it last loaded: it gets that tile back, or its
    // soundings would be dropped until it left the tile.
    void Finish() {
        if (!WriteBack()) return;
        if (startValid_ && !Holds(start_)) Load(start_);
    }

private:
    bool* pending_;
    bool changed_ = false;
    bool startValid_ = false;
    DepthTileNumber start_;
};

}  // namespace

// The numbers are narrowed to 16 bits. With 256000 units to a tile, 32-bit coordinates reach about
// 8389 tiles either way, which fits.
DepthTileKey KeyOf(const DepthTileNumber& tile) {
    return DepthTileKey{static_cast<std::int16_t>(tile.row), static_cast<std::int16_t>(tile.column)};
}

DepthTileNumber TileOf(const DepthTileKey& key) { return DepthTileNumber{key.lonTile, key.latTile}; }

bool DepthTileStore::SwapDepthTile(DepthTileCells& cells, const DepthTileNumber* store, const DepthTileNumber* load) {
    bool ok = true;
    if (store != nullptr) ok = file_->Write(KeyOf(*store), NonEmptyCells(cells));
    if (load != nullptr) {
        // The entries cover filled cells only, so the array is emptied first; otherwise cells of
        // the previous tile would remain. This is also why storing has to come before loading. A
        // tile that cannot be read becomes an empty one.
        cells.fill(DepthTileCell{});
        std::vector<DepthTileCell> entries;
        if (file_->Read(KeyOf(*load), entries)) {
            for (const DepthTileCell& e : entries) cells[CellIndex(e.column, e.row)] = e;
        }
    }
    return ok;
}

DepthGridGeometry RecordingGridGeometry() {
    DepthGridGeometry g;
    g.tileSide = DepthGrid.gridUnit > 0 ? DepthGrid.gridUnit : 256000;
    g.cellSize = DepthCellBaseSize();
    return g;
}

geodesy::UnitPoint CellCentre(const DepthTileNumber& tile, int column, int row, const DepthGridGeometry& g) {
    // The stretch applies to longitude alone and depends on the tile's row, so the same column
    // number can mean another longitude in another latitude band. For column 2 of row 0 and a side
    // of 256000 the western edge is about 2 * 256000 * 1.1 = 563200.
    const double s = TileScale(tile.row, g);
    const double lon = double(tile.column) * g.tileSide * s + (column + 0.5) * g.cellSize * s;
    const double lat = double(tile.row) * g.tileSide + (row + 0.5) * g.cellSize;
    return geodesy::UnitPoint{static_cast<std::int32_t>(std::clamp(lon, -2147483648.0, 2147483647.0)),
                              static_cast<std::int32_t>(std::clamp(lat, -2147483648.0, 2147483647.0))};
}

// The radius is in cells: deeper soundings are compared over a wider square. A limit belongs to
// the next step, so 99.9 gives 5 and 100.0 gives 9.
int SpikeCheckRadius(double f) {
    if (f < 100.0) return 5;
    if (f < 200.0) return 9;
    if (f < 400.0) return 17;
    if (f < 800.0) return 33;
    if (f < 1600.0) return 65;
    return 129;
}

DepthNeighbourhood::DepthNeighbourhood(const DepthTileCells& cells)
    : sum_(std::size_t(kSums) * kSums, 0), count_(std::size_t(kSums) * kSums, 0) {
    const auto at = [](int c, int r) { return std::size_t(c) * kSums + std::size_t(r); };
    for (int c = 0; c < kSide; ++c) {
        for (int r = 0; r < kSide; ++r) {
            const std::uint16_t d = cells[CellIndex(c, r)].depth10;
            // An entry holds the sum of the cells in the columns and rows before it. The two
            // neighbouring sums overlap in the rectangle at (c, r), so that one is taken off once:
            // with depths 10, 20 in column 0 and 30, 40 in column 1, entry (2, 2) is 40 + 30 + 40
            // - 10 = 100. Column 0 and row 0 stay zero, which spares a special case at the edge.
            sum_[at(c + 1, r + 1)] = d + sum_[at(c, r + 1)] + sum_[at(c + 1, r)] - sum_[at(c, r)];
            count_[at(c + 1, r + 1)] =
                (d != 0 ? 1 : 0) + count_[at(c, r + 1)] + count_[at(c + 1, r)] - count_[at(c, r)];
        }
    }
}

bool DepthNeighbourhood::MeanAround(int column, int row, int radius, std::uint16_t ownDepth10, double& mean) const {
    const auto at = [](int c, int r) { return std::size_t(c) * kSums + std::size_t(r); };
    // c0 and r0 lie inside the square, c1 and r1 one past it. The square is cut at the tile's
    // edges, so soundings of the next tile do not count: column 3 with radius 5 starts at column
    // 0, not -2.
    const int c0 = std::max(0, column - radius), c1 = std::min(kSide - 1, column + radius) + 1;
    const int r0 = std::max(0, row - radius), r1 = std::min(kSide - 1, row + radius) + 1;
    std::int64_t sum = sum_[at(c1, r1)] - sum_[at(c0, r1)] - sum_[at(c1, r0)] + sum_[at(c0, r0)];
    std::int64_t count = count_[at(c1, r1)] - count_[at(c0, r1)] - count_[at(c1, r0)] + count_[at(c0, r0)];
    // The own depth must be the value the tables were built from, or sum and count go wrong. With
    // it taken out, a wild sounding cannot pull the mean towards itself.
    if (ownDepth10 != 0) {
        sum -= ownDepth10;
        --count;
    }
    if (count <= 0) return false;
    mean = double(sum) / double(count);
    return true;
}

// A sounding without neighbours counts as a spike. Depths are in 0.1 m: up to a mean of 3000 the
// tolerance is 200, beyond that it grows by a fifth of the excess, so a mean of 5000 allows 2000 *
// 0.2 + 200 = 600. A difference equal to the tolerance passes.
bool IsDepthSpike(const DepthNeighbourhood& around, int column, int row, std::uint16_t depth10, int radius) {
    double mean = 0.0;
    if (!around.MeanAround(column, row, radius, depth10, mean)) return true;
    const double tolerance = mean > 3000.0 ? (mean - 3000.0) * 0.2 + 200.0 : 200.0;
    return std::fabs(double(depth10) - mean) > tolerance;
}

int SpikeCheckTile(DepthTileCells& cells, double displayedFactor) {
    // The sums are taken once, before the first cell is cleared, so the verdicts do not depend on
    // the order of the loop. Only the array changes; storing it is up to the caller.
    const DepthNeighbourhood around(cells);
    int cleared = 0;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r) {
            DepthTileCell& cell = cells[CellIndex(c, r)];
            if (cell.depth10 == 0) continue;
            const int radius = SpikeCheckRadius(cell.depth10 * displayedFactor);
            if (IsDepthSpike(around, c, r, cell.depth10, radius)) {
                ClearCell(cell);
                ++cleared;
            }
        }
    return cleared;
}

DepthWalkResult ProcessDepthGrid(IDepthTileFile& file, const DepthGridGeometry& g, const ViewExtent& area,
                                 DepthWalkMode mode, const DepthWalkSettings& s, DepthWalkContext& ctx) {
    DepthWalkResult result;
    if (g.tileSide <= 0 || g.cellSize <= 0) return result;
    const bool wholeFile = mode == DepthWalkMode::Export && s.wholeFile;
    const bool check = mode == DepthWalkMode::Draw && s.checkRequested && !s.depthFilter;
    std::FILE* out = nullptr;
    if (mode == DepthWalkMode::Export) {
        out = std::fopen(ctx.exportFile.c_str(), "wb");
        if (out == nullptr) {
            platform::Trace("<ProcessDepthGrid> The depth export file cannot be created: " + ctx.exportFile.string());
            return result;
        }
    }
    if (mode == DepthWalkMode::Clip && ctx.clipFile == nullptr) return result;
    if (check && ctx.showCheckPanel) ctx.showCheckPanel(true);

    const double T = g.tileSide;
    const std::int32_t latFirst = TileIndex(area.southLat, T) - 1;
    const std::int32_t latLast = TileIndex(area.northLat, T);
    // These bounds sort out tiles only roughly. The columns are worked out with the stretch of the
    // southern and northern edge, while the rows between have their own; kTileSlack widens the
    // range, and the test of the cell centres below decides.
    const std::int32_t lonFirst = TileIndex(area.westLon, T * TileScale(TileIndex(area.southLat, T), g));
    const std::int32_t lonLast = TileIndex(area.eastLon, T * TileScale(TileIndex(area.northLat, T), g));

    MemoryTile memory(ctx.pendingSoundings);
    std::vector<DepthTileKey> keys;
    for (const DepthTileKey& k : file.Keys()) {
        if (!wholeFile && (k.latTile < latFirst || k.latTile > latLast || k.lonTile < lonFirst - kTileSlack ||
                           k.lonTile > lonLast + kTileSlack))
            continue;
        keys.push_back(k);
    }
    // Soundings held only in memory count as well.
    if (memory.Pending() && DepthGrid.memoryTileValid) {
        // Added even when the tile is outside the bounds above; its cells still face the area
        // test.
        const DepthTileKey k = KeyOf(DepthGrid.memoryTile);
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());

    const double displayedFactor = s.unitFactor * 0.1;
    std::unique_ptr<DepthNeighbourhood> around;  // of the tile in memory, for the check
    bool stop = false;
    for (const DepthTileKey& key : keys) {
        if (stop) break;
        const DepthTileNumber tile = TileOf(key);
        // The tile in memory may be newer than its record in the file, so its cells are taken from
        // there. `entries` is a copy either way: a change counts only when made in memory or
        // written back.
        const bool inMemory = memory.Holds(tile);
        std::vector<DepthTileCell> entries;
        if (inMemory)
            entries = NonEmptyCells(DepthTileInMemory);
        else if (!file.Read(key, entries))
            continue;
        bool recordChanged = false;
        around.reset();
        for (DepthTileCell& e : entries) {
            if (e.depth10 == 0) continue;
            const geodesy::UnitPoint centre = CellCentre(tile, e.column, e.row, g);
            if (!wholeFile && (centre.lon < area.westLon || centre.lon > area.eastLon || centre.lat < area.southLat ||
                               centre.lat > area.northLat))
                continue;
            ++result.visited;
            IntPoint px{};
            const bool havePixel = ctx.view != nullptr && ctx.view->PositionToPixel(centre, px);
            double f = e.depth10 * displayedFactor;

            if (mode == DepthWalkMode::Clip) {
                if (f > 0.0) {
                    std::fprintf(ctx.clipFile, "%ld %ld %.1f\n",
                                 static_cast<long>((double(centre.lon) - area.westLon) * s.clipLonScale),
                                 static_cast<long>(centre.lat - area.southLat), -f);
                    ++result.exported;
                    if (havePixel) MarkCoverageGrid(px.x, px.y);
                }
            } else if (mode == DepthWalkMode::Draw) {
                QColor colour = OverlayColour(5);
                // The filter only chooses the colour; soundings outside it are still drawn. A
                // maximum of 0 stands for 10000, and both limits are exclusive.
                if (s.depthFilter) {
                    const double max = s.maxDepthM == 0.0 ? 10000.0 : s.maxDepthM;
                    colour = OverlayColour(s.minDepthM < f && f < max ? 1 : 3);
                }
                if (s.displaySource > 2) f /= 100.0;
                if (ctx.canvas != nullptr && havePixel) {
                    QPainter& p = *ctx.canvas;
                    p.setPen(colour);
                    // Step 0 writes one decimal and step 1 a whole number. Steps 2 to 11 give a
                    // block of two by two pixels together with the last drawPoint; other steps
                    // leave a single pixel.
                    if (s.scaleStep == 0 || s.scaleStep == 1) {
                        p.drawText(px.x, px.y, QString::asprintf(s.scaleStep == 0 ? "%.1f" : "%.0f", f));
                    } else if (s.scaleStep >= 2 && s.scaleStep <= 11) {
                        p.drawPoint(px.x - 1, px.y);
                        p.drawPoint(px.x, px.y - 1);
                        p.drawPoint(px.x - 1, px.y - 1);
                    }
                    p.drawPoint(px.x, px.y);
                }
                if (check) {
                    if (!memory.Holds(tile)) {
                        if (!memory.Load(tile)) continue;
                        around.reset();
                    }
                    // Judged against the tile as it stood when the check reached it, so
                    // that the order of the walk does not decide which spike survives.
                    if (!around) around = std::make_unique<DepthNeighbourhood>(DepthTileInMemory);
                    DepthTileCell& cell = DepthTileInMemory[CellIndex(e.column, e.row)];
                    if (cell.depth10 != 0 &&
                        IsDepthSpike(*around, e.column, e.row, cell.depth10, SpikeCheckRadius(f))) {
                        ClearCell(cell);
                        memory.MarkChanged();
                        ++result.cleared;
                    }
                }
            } else if (mode == DepthWalkMode::Edit) {
                // Offsets up to 3 pixels are accepted. The first sounding in walk order that fits
                // is taken, not the nearest one, and `stop` ends the outer loop after it.
                if (!havePixel || std::abs(px.x - ctx.cursor.x) >= kPickPixels ||
                    std::abs(px.y - ctx.cursor.y) >= kPickPixels)
                    continue;
                result.edited = true;
                stop = true;
                const int shown = static_cast<int>(f);
                const IntPoint at{std::min(ctx.windowRight - kPopupWidth, px.x + 2),
                                  std::min(ctx.windowBottom - 16, px.y + 29)};
                if (ctx.popup == nullptr) break;
                const int value = ctx.popup->Ask(shown, at, kPopupWidth);
                // An unchanged answer leaves the depth alone; otherwise 12.3, shown as 12, would
                // be stored as 12.0.
                if (value == shown) break;
                // The popup shows displayed units: back to 0.1 m through the unit factor.
                const double factor = s.unitFactor > 0.0 ? s.unitFactor : 1.0;
                // With a factor of 3.28 an answer of 33 gives 330 / 3.28 = 100.6, stored as 101.
                // Results below 10, which is 1 m, turn into 0 and delete the sounding; the upper
                // cut keeps the value within 16 bits.
                long depth10 = std::lround(double(value) * 10.0 / factor);
                if (depth10 < 10) depth10 = 0;
                const auto newDepth = static_cast<std::uint16_t>(std::min(depth10, 65535L));
                if (memory.Holds(tile)) {
                    DepthTileCell& cell = DepthTileInMemory[CellIndex(e.column, e.row)];
                    cell.depth10 = newDepth;
                    if (newDepth == 0) ClearCell(cell);
                    memory.MarkChanged();
                } else {
                    e.depth10 = newDepth;
                    if (newDepth == 0) ClearCell(e);
                    recordChanged = true;
                }
                break;
            } else {
                // Deleting and exporting compare stored tenths, both limits included: 5 and 20
                // take 50 to 200. A limit of 0 is open.
                const bool taken = s.allDepths || ((s.minDepthM == 0.0 || e.depth10 >= s.minDepthM * 10.0) &&
                                                   (s.maxDepthM == 0.0 || e.depth10 <= s.maxDepthM * 10.0));
                if (!taken) continue;
                if (mode == DepthWalkMode::Delete) {
                    if (!memory.Load(tile)) continue;
                    ClearCell(DepthTileInMemory[CellIndex(e.column, e.row)]);
                    memory.MarkChanged();
                    ++result.cleared;
                } else if (e.depth10 != 0 && e.depth10 < kExportDepthLimit) {
                    WriteLe(out, static_cast<std::uint32_t>(centre.lon), 4);
                    WriteLe(out, static_cast<std::uint32_t>(centre.lat), 4);
                    WriteLe(out, e.depth10, 2);
                    ++result.exported;
                }
            }
        }
        if (recordChanged) {
            std::vector<DepthTileCell> kept;
            for (const DepthTileCell& e : entries)
                if (e.depth10 != 0) kept.push_back(e);
            if (!file.Write(key, kept)) platform::Trace("<ProcessDepthGrid> The edited depth tile was not written");
        }
    }
    // Called in every mode: pending soundings are written here even when the walk changed nothing,
    // and a check or delete may have moved the recording's tile out of memory.
    memory.Finish();
    if (check) {
        if (ctx.showCheckPanel) ctx.showCheckPanel(false);
        // Cleared soundings were painted before they were checked, so they stay visible until the
        // next drawing.
        result.redrawRequested = true;
    }
    if (out != nullptr) std::fclose(out);
    return result;
}
