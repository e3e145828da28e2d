#pragma once
// The depth sounding tiles of the mariner store: the grid of averaged own-ship
// soundings, one stored record per tile of 256 x 256 cells. One tile at a time is held
// in memory: it is the depth recording's (DepthTileInMemory with DepthGrid's
// memoryTile), swapped with the file through the installed IDepthStore. The walk over
// the stored tiles of an area draws the soundings, removes spikes, lets the navigator
// correct one sounding, deletes soundings and exports them. GUI thread only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "chartdisplay/ChartViewForDisplay.h"
#include "sensors/DepthRecording.h"

class IChartViewForDisplay;
class QPainter;

// The key of a stored tile record: latitude tile first, so that the records of one
// band of latitude follow each other.
struct DepthTileKey {
    std::int16_t latTile = 0;  // DepthTileNumber::row
    std::int16_t lonTile = 0;  // DepthTileNumber::column
    auto operator<=>(const DepthTileKey&) const = default;
};
DepthTileKey KeyOf(const DepthTileNumber& tile);
DepthTileNumber TileOf(const DepthTileKey& key);

// The seadpt file set as the tiles need it. Records hold only non-empty cells (depth
// not 0), each a 6-byte DepthTileCell naming its own cell.
class IDepthTileFile {
public:
    virtual ~IDepthTileFile() = default;
    // The cells of record `key`; false when there is none or it cannot be read.
    virtual bool Read(const DepthTileKey& key, std::vector<DepthTileCell>& cells) = 0;
    // Rewrites record `key` (adds it when new); with no cells deletes it. False when the
    // file refused.
    virtual bool Write(const DepthTileKey& key, const std::vector<DepthTileCell>& cells) = 0;
    // The keys of every record, ascending.
    virtual std::vector<DepthTileKey> Keys() = 0;
};

// The depth recording's store over a tile file: SwapDepthTile writes the tile in memory
// back (its non-empty cells in index order; none deletes the record) and reads another.
class DepthTileStore : public IDepthStore {
public:
    explicit DepthTileStore(std::shared_ptr<IDepthTileFile> file) : file_(std::move(file)) {}
    bool SwapDepthTile(DepthTileCells& cells, const DepthTileNumber* store, const DepthTileNumber* load) override;

private:
    std::shared_ptr<IDepthTileFile> file_;
};

// Grid geometry (engine units): the tile's side and a cell's width, both before the
// longitude is stretched by LatitudeScaleFactor of the tile's latitude band.
struct DepthGridGeometry {
    std::int32_t tileSide = 256000;
    std::int32_t cellSize = 2000;
};
// The geometry the depth recording writes with (DepthGrid.gridUnit, DepthCellBaseSize).
DepthGridGeometry RecordingGridGeometry();

// The centre (engine units) of cell (column, row) of `tile`.
geodesy::UnitPoint CellCentre(const DepthTileNumber& tile, int column, int row, const DepthGridGeometry& geometry);

// Neighbourhood half-width (cells) of the spike check for a displayed depth F (metres
// by the unit factor): 5 below 100, 9 below 200, 17 below 400, 33 below 800, 65 below
// 1600 and 129 from 1600, the same doubling all the way down: deep water is sounded more
// sparsely, so its neighbourhood must grow, not shrink.
int SpikeCheckRadius(double displayedDepth);

// Sums and counts of the non-empty cells of one tile, for the mean depth of any
// rectangle of cells in constant time.
class DepthNeighbourhood {
public:
    // Takes the sums of `cells` as they are now; later changes are not seen.
    explicit DepthNeighbourhood(const DepthTileCells& cells);
    // Mean depth (0.1 m) of the non-empty cells within +-radius of (column, row),
    // clipped to the tile, the cell's own depth `ownDepth10` (0.1 m, 0 empty) left out;
    // false when no other cell there has a depth.
    bool MeanAround(int column, int row, int radius, std::uint16_t ownDepth10, double& mean) const;

private:
    // (kDepthTileSide + 1)^2 prefix sums: entry (c, r) covers columns < c, rows < r.
    std::vector<std::int64_t> sum_;
    std::vector<std::int32_t> count_;
};

// True when the cell's depth (0.1 m) is a spike against the mean M of its neighbours:
// no neighbour has a depth, or the difference exceeds 200 (20 m), widened to
// (M - 3000) x 0.2 + 200 for M above 3000.
bool IsDepthSpike(const DepthNeighbourhood& around, int column, int row, std::uint16_t depth10, int radius);

// Runs the spike check over every non-empty cell of a tile, against the tile as it
// stood before the pass; returns the number of cells cleared. displayedFactor turns
// 0.1 m into the displayed depth (unit factor x 0.1, divided by 100 for the display
// sources above 2).
int SpikeCheckTile(DepthTileCells& cells, double displayedFactor);

// Modes of the walk.
enum class DepthWalkMode : int { Clip = 1, Draw = 2, Edit = 3, Delete = 4, Export = 5 };

// The depth popup: shows `value` (whole metres) at `topLeft` (pixel of the chart
// window), `width` pixels wide, modally; returns the value entered (0 = delete).
class IDepthValuePopup {
public:
    virtual ~IDepthValuePopup() = default;
    virtual int Ask(int value, const IntPoint& topLeft, int width) = 0;
};

struct DepthWalkSettings {
    double minDepthM = 0.0;  // of interest; 0 = no limit
    double maxDepthM = 0.0;  // of interest; 0 = no limit
    bool depthFilter = false;
    bool checkRequested = false;
    double unitFactor = 1.0;    // displayed = depth x factor x 0.1
    int displaySource = 0;      // above 2 divides the displayed value by 100
    int scaleStep = 0;          // of the main chart
    bool allDepths = false;     // the data copy takes every depth
    bool wholeFile = false;     // the data copy takes the whole file (depths ticked, no area)
    double clipLonScale = 1.0;  // mode 1: (longitude - west) is multiplied by it
};

// Where the walk draws, asks and writes.
struct DepthWalkContext {
    const IChartViewForDisplay* view = nullptr;  // main chart: cell centres to pixels
    QPainter* canvas = nullptr;                  // mode 2
    IDepthValuePopup* popup = nullptr;           // mode 3
    IntPoint cursor;                             // mode 3: the click
    int windowRight = 0, windowBottom = 0;       // mode 3: the chart window's edges
    std::FILE* clipFile = nullptr;               // mode 1, opened by the caller
    std::filesystem::path exportFile;            // mode 5: <working folder>/Temp/zavivuv.dat
    // Mode 2 with the check: the check panel shown (true) and hidden (false).
    std::function<void(bool)> showCheckPanel;
    // The sounder input's pending flag: the tile in memory holds soundings not yet
    // written. Read at the start; cleared when the walk wrote that tile back.
    bool* pendingSoundings = nullptr;
};

struct DepthWalkResult {
    int visited = 0;               // soundings inside the area
    int exported = 0;              // modes 1 and 5
    int cleared = 0;               // modes 2 (spikes) and 4
    bool edited = false;           // mode 3: a sounding was picked (the picked flag)
    bool redrawRequested = false;  // mode 2 with the check: the caller redraws the overlay
};

// The walk over the stored tiles (and the tile in memory) covering an area (engine
// units: west, south, east, north; bounds inclusive).
DepthWalkResult ProcessDepthGrid(IDepthTileFile& file, const DepthGridGeometry& geometry, const ViewExtent& area,
                                 DepthWalkMode mode, const DepthWalkSettings& settings, DepthWalkContext& context);
