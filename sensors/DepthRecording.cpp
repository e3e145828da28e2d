#include "sensors/DepthRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/NetworkInput.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"

DepthRecordingSettings DepthSettings;
EnginePosition TransducerPosition{};
bool TransducerKnown = false;
DepthGridState DepthGrid;
DepthTileCells DepthTileInMemory{};

namespace {

// Above this difference (radians) between COG and heading the ship is not going ahead
// (drifting, turning on the spot): its depths are not recorded.
constexpr double kMaxCourseHeadingDifference = 0.872665;
// Minimum distance in tile positions between a newly written empty cell and the last
// written one when new cells are thinned out, by level.
constexpr int kThinningStep[4] = {2, 3, 5, 10};
// A sonar block's header ends with the range resolution at bytes 85 and 86; its ranges
// begin at byte 256.
constexpr std::size_t kSonarHeaderLength = 87;
constexpr std::size_t kSonarRangesOffset = 256;

std::unique_ptr<IDepthStore>& InstalledStore() {
    static std::unique_ptr<IDepthStore> store = std::make_unique<IDepthStore>();
    return store;
}

// Whole tiles toward zero, lowered by one for a negative coordinate.
std::int32_t TileIndex(double coordinate, double tileSide) {
    const auto index = static_cast<std::int32_t>(coordinate / tileSide);
    return coordinate < 0.0 ? index - 1 : index;
}

std::uint16_t BigEndian16(const std::uint8_t* block, std::size_t offset) {
    return static_cast<std::uint16_t>((block[offset] << 8) | block[offset + 1]);
}

}  // namespace

bool IDepthStore::SwapDepthTile(DepthTileCells& cells, const DepthTileNumber* store, const DepthTileNumber*) {
    cells.fill(DepthTileCell{});
    if (store != nullptr) platform::Trace("<IDepthStore::SwapDepthTile> Not available: no depth store installed");
    return false;
}

void IDepthStore::AddDepthSounding(std::int32_t, std::int32_t, float) {}

IDepthStore& DepthStore() { return *InstalledStore(); }

std::unique_ptr<IDepthStore> SetDepthStore(std::unique_ptr<IDepthStore> store) {
    if (!store) store = std::make_unique<IDepthStore>();
    return std::exchange(InstalledStore(), std::move(store));
}

std::array<std::int32_t, 6> DepthBands() {
    if (DepthSettings.fineGrid500) return {0, 600, 1200, 2000, 65536, 65536};
    if (DepthSettings.fineGrid1000) return {0, 800, 1600, 2000, 65536, 65536};
    return {0, 1000, 2000, 3000, 65536, 65536};
}

std::int32_t DepthCellBaseSize() {
    if (DepthSettings.fineGrid500) return 500;
    if (DepthSettings.fineGrid1000) return 1000;
    return 2000;
}

float LatitudeScaleFactor(std::int32_t v, bool scaled) {
    const std::int64_t unit = DepthGrid.gridUnit > 0 ? DepthGrid.gridUnit : 1;
    std::int64_t units = v;
    if (scaled) units *= unit;
    // Down to a multiple of the grid unit (toward the south for negative latitudes).
    std::int64_t snapped = units / unit;
    if (units < 0 && units % unit != 0) --snapped;
    snapped *= unit;
    const double degrees = static_cast<double>(snapped) * 90.0 / static_cast<double>(geodesy::kUnitsPer90Degrees);
    // Near a pole the factor would grow without bound; the position checks keep fixes
    // within 85 degrees, where it is below 12.
    const double c = std::max(std::cos(geodesy::DegreesToRadians(degrees)), 0.01);
    return static_cast<float>(std::floor(10.0 / c) / 10.0 + 0.1);
}

void AccumulateDepthCell(int level, std::int32_t cellSize, float depth) {
    if (level < 0 || level > 3 || cellSize <= 0) return;
    DepthGridState& g = DepthGrid;
    DepthGridLevel& l = g.levels[std::size_t(level)];
    const double unit = g.gridUnit;
    const double scale = LatitudeScaleFactor(TransducerPosition.lat, false);
    const double lon = TransducerPosition.lon;
    const double lat = TransducerPosition.lat;
    l.tileColumn = TileIndex(lon, unit * scale);
    l.tileRow = TileIndex(lat, unit);
    const DepthTileNumber tile{l.tileColumn, l.tileRow};
    if (tile != g.currentTile || !g.memoryTileValid) {
        if (level == 0 && g.tileChangeCountdown <= 0 && !g.tileChangePending) {
            g.tileChangePending = true;
            g.currentTile = tile;
            if (g.tileChangeCountdown == 0) g.tileChangeCountdown = 5;
        }
        return;
    }
    l.cellColumn = static_cast<std::int32_t>(std::fabs((lon - tile.column * unit * scale) / (cellSize * scale)));
    l.cellRow = static_cast<std::int32_t>(std::fabs((lat - tile.row * unit) / cellSize));
    if (l.count > 0 && l.cellColumn == l.accColumn && l.cellRow == l.accRow) {
        l.sum += depth;
        ++l.count;
        return;
    }
    // A new cell: the one accumulated so far is finished. It is written only into the
    // tile it lies in: after a tile change its position would name a cell of the new tile.
    const bool inMemoryTile = g.memoryTileValid && l.accTile == g.memoryTile;
    if (l.count > 0 && inMemoryTile) {
        // The cell's own average; a cell of one sounding keeps that sounding.
        // Held within the int range: a wild depth must not make the conversion undefined.
        const double mean10 = std::clamp(double(l.sum) * 10.0 / double(l.count), -1e9, 1e9);
        const std::int32_t average = static_cast<std::int32_t>(mean10);
        const std::array<std::int32_t, 6> bands = DepthBands();
        if (average >= bands[std::size_t(level)] && average < bands[std::size_t(level) + 1]) {
            const std::int32_t x = (1 << level) * l.accColumn + level;
            const std::int32_t y = (1 << level) * l.accRow + level;
            int q = kThinningStep[level];
            const int mode = DepthSettings.thinningMode;
            if (mode == 1) {
                q *= 2;
                const bool fine = DepthSettings.fineGrid500 || DepthSettings.fineGrid1000;
                if (fine && std::abs(average - g.lastWrittenAverage) * 10 < g.lastWrittenAverage) q *= 2;
            }
            // A position outside the tile (cells finer than the tile holds) is not written:
            // it would lie beyond the tile's cells.
            if (x >= 0 && x < kDepthTileSide && y >= 0 && y < kDepthTileSide) {
                DepthTileCell& cell = DepthTileInMemory[std::size_t(x) * kDepthTileSide + std::size_t(y)];
                const bool empty = cell.count == 0 && cell.depth10 == 0;
                const bool nearLast = std::abs(x - g.lastWrittenX) < q && std::abs(y - g.lastWrittenY) < q;
                if (!((mode == 1 || mode == 2) && empty && nearLast)) {
                    const std::int64_t stored = cell.depth10;
                    const std::int64_t count = cell.count;
                    const std::int64_t mean = (stored * count + average) / (count + 1);
                    cell.column = static_cast<std::uint8_t>(x);
                    cell.row = static_cast<std::uint8_t>(y);
                    cell.depth10 = static_cast<std::uint16_t>(std::clamp<std::int64_t>(mean, 0, 65535));
                    cell.count = static_cast<std::uint8_t>(std::min<std::int64_t>(count + 1, 255));
                    g.tileModified = true;
                    g.lastWrittenX = x;
                    g.lastWrittenY = y;
                    g.lastWrittenAverage = average;
                }
            }
        }
    }
    l.accColumn = l.cellColumn;
    l.accRow = l.cellRow;
    l.accTile = tile;
    l.sum = depth;
    l.count = 1;
}

int RecordDepthSounding(float depth) {
    const DepthRecordingSettings& s = DepthSettings;
    if (!s.featureOn) return 0;
    const float d = depth - s.tideCorrectionM;
    // A depth that is no number would stop the spike filter for good.
    if (!std::isfinite(d)) return 0;
    const OwnShipStateRecord& o = OwnShipState;
    if (o.headingFresh > 0 &&
        geodesy::DegreesToRadians(std::fabs(double(o.cog1) - double(o.heading1))) > kMaxCourseHeadingDifference)
        return 0;
    if (d < 1.0f) return 0;
    DepthGridState& g = DepthGrid;
    const bool passes = d > g.history[0] && d > g.history[1] && d > g.history[2];
    int result = 0;
    if (passes) {
        if (s.backupRunning) return 0;
        if (!s.savingOn || d < float(s.rangeFromM) || (s.rangeToM != 0 && d > float(s.rangeToM))) {
            g.levels[0].sum = 0.0f;
            g.levels[0].count = 0;
        } else if (o.sog1 < 1.0f) {
            // Lying still: the same cell again and again would outweigh the others.
        } else if (g.tileChangePending) {
            result = kParseDepth;
        } else if (TransducerKnown) {
            const std::int32_t base = DepthCellBaseSize();
            AccumulateDepthCell(0, base, d);
            if (g.tileChangePending) {
                result = kParseDepth;
            } else {
                for (int k = 1; k <= 3; ++k) AccumulateDepthCell(k, base << k, d);
            }
        }
    }
    g.history[0] = g.history[1];
    g.history[1] = g.history[2];
    g.history[2] = d / 2.0f;
    return result;
}

std::vector<SonarSounding> SonarSoundings(const std::uint8_t* block, std::size_t length, EnginePosition transducer) {
    std::vector<SonarSounding> soundings;
    if (block == nullptr || length < kSonarHeaderLength) return soundings;
    const double heading = (block[68] & 0x80) != 0 ? (BigEndian16(block, 68) & 0x7FFF) * 0.1 : 0.0;
    const std::size_t claimed = BigEndian16(block, 70);
    const double startAngle = BigEndian16(block, 76) * 0.01 - 180.0;
    const double angleStep = block[78] * 0.01;
    const double velocity = (block[83] & 0x80) != 0 ? (BigEndian16(block, 83) & 0x7FFF) : 15000.0;  // 0.1 m/s
    const double resolution = BigEndian16(block, 85);
    const double metresPerUnit = resolution * velocity / 15000000.0;
    // The beam count is the device's word; the block's length is ours. Reading stops at
    // the block's end whatever the count claims.
    const std::size_t held = length > kSonarRangesOffset ? (length - kSonarRangesOffset) / 2 : 0;
    const std::size_t beams = std::min(claimed, held);
    const geodesy::LatLon from = geodesy::FromUnits(geodesy::UnitPoint{transducer.lon, transducer.lat});
    soundings.reserve(beams);
    for (std::size_t i = 0; i < beams; ++i) {
        const std::uint16_t range = BigEndian16(block, kSonarRangesOffset + 2 * i);
        if (range == 0) continue;
        const double angle = startAngle + static_cast<double>(i) * angleStep;
        const double r = range * metresPerUnit;
        const double depth = std::cos(geodesy::DegreesToRadians(angle)) * r;
        const double across = std::sin(geodesy::DegreesToRadians(angle)) * r;
        const double direction = angle > 0.0 ? heading + 90.0 : heading - 90.0;
        const double distanceNm = std::fabs(across) * 0.00054;
        SonarSounding s;
        s.position = transducer;
        if (distanceNm > 0.0) {
            const geodesy::UnitPoint p = geodesy::ToUnits(geodesy::RhumbDirect(from, direction, distanceNm));
            s.position = EnginePosition{p.lon, p.lat};
        }
        s.depthM = static_cast<float>(std::fabs(depth));
        soundings.push_back(s);
    }
    return soundings;
}

void ProcessSonarProfile() {
    if (PendingSonarBlock.empty()) return;
    if (DepthGrid.tileChangeCountdown < 0) DepthGrid.tileChangeCountdown = 10;
    // Without a transducer position the soundings would land at 0 N 0 E.
    if (TransducerKnown && DepthSettings.savingOn) {
        const std::vector<SonarSounding> soundings =
            SonarSoundings(PendingSonarBlock.data(), PendingSonarBlock.size(), TransducerPosition);
        IDepthStore& store = DepthStore();
        for (const SonarSounding& s : soundings) store.AddDepthSounding(s.position.lon, s.position.lat, s.depthM);
    }
    PendingSonarBlock.clear();
}

bool SwapPendingDepthTile(bool save) {
    DepthGridState& g = DepthGrid;
    if (!g.tileChangePending) return false;
    const DepthTileNumber* store = save && g.memoryTileValid ? &g.memoryTile : nullptr;
    const DepthTileNumber load = g.currentTile;
    const bool ok = DepthStore().SwapDepthTile(DepthTileInMemory, store, &load);
    g.memoryTile = load;
    g.memoryTileValid = true;
    g.tileChangePending = false;
    g.tileModified = false;
    return ok;
}

bool WriteBackDepthTile(bool modified) {
    DepthGridState& g = DepthGrid;
    if (!(modified || g.tileModified) || !g.memoryTileValid) return true;
    const DepthTileNumber tile = g.memoryTile;
    g.tileModified = false;
    return DepthStore().SwapDepthTile(DepthTileInMemory, &tile, nullptr);
}

void CountDownDepthTileChange() {
    if (DepthGrid.tileChangeCountdown >= 0) --DepthGrid.tileChangeCountdown;
}

void PlaceTransducer(double lonDeg, double latDeg, double headingDeg, float offsetNm, float offsetAngleRad) {
    if ((lonDeg == 0.0 && latDeg == 0.0) || !std::isfinite(lonDeg) || !std::isfinite(latDeg)) {
        TransducerKnown = false;
        return;
    }
    geodesy::LatLon p{latDeg, lonDeg};
    if (offsetNm > 0.0f && std::isfinite(headingDeg)) {
        const geodesy::LatLon moved =
            geodesy::RhumbDirect(p, headingDeg + geodesy::RadiansToDegrees(offsetAngleRad), offsetNm);
        if (std::isfinite(moved.lat) && std::isfinite(moved.lon)) p = moved;
    }
    const geodesy::UnitPoint u = geodesy::ToUnits(p);
    TransducerPosition = EnginePosition{u.lon, u.lat};
    TransducerKnown = true;
}

void ResetDepthRecording() {
    DepthSettings = DepthRecordingSettings{};
    TransducerPosition = EnginePosition{};
    TransducerKnown = false;
    DepthGrid = DepthGridState{};
    DepthTileInMemory.fill(DepthTileCell{});
}
