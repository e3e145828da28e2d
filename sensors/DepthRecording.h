#pragma once
// Recording the measured depths into the depth grid. Single-beam depths (DPT, DBT) go
// through RecordDepthSounding, which averages them per cell on four grid levels and
// writes finished cells into the depth tile held in memory; multibeam profiles of a
// profiling sonar ("83P" blocks received on the sonar input, PendingSonarBlock) become
// soundings through ProcessSonarProfile and IDepthStore::AddDepthSounding. When the
// transducer leaves the tile in memory a tile change is requested; the display tick
// then stores the tile and loads the one of the new position (SwapPendingDepthTile).
// The depth store itself (files, drawing, export) is the mariner store's: it is reached
// through IDepthStore. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/core/Arpa_typ.h"

#pragma pack(push, 1)
// One cell of the depth tile (6 bytes, the layout the depth store keeps).
struct DepthTileCell {
    std::uint8_t column;    // tile position across (longitude)
    std::uint8_t row;       // tile position up (latitude)
    std::uint16_t depth10;  // average depth, decimetres; 0 empty
    std::uint8_t count;     // values averaged, at most 255
    std::uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(DepthTileCell) == 6);

constexpr int kDepthTileSide = 256;
// Cell (column, row) is entry column * 256 + row.
using DepthTileCells = std::array<DepthTileCell, std::size_t(kDepthTileSide) * kDepthTileSide>;

// A tile of the depth grid: column = longitude / (grid unit x latitude scale), row =
// latitude / grid unit, both toward zero and lowered by one for a negative coordinate.
struct DepthTileNumber {
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool operator==(const DepthTileNumber&) const = default;
};

// What the recording needs of the depth store. The plain operations (no store
// installed) keep nothing: a swap empties the tile in memory and traces that no store
// is there; soundings are dropped. Tests install fakes.
class IDepthStore {
public:
    virtual ~IDepthStore() = default;
    // Writes `cells` as tile `*store` (when not null), then reads tile `*load` (when not
    // null) into `cells`, empty cells when that tile holds none. False when a write or a
    // read failed; `cells` then holds empty cells if the read failed.
    virtual bool SwapDepthTile(DepthTileCells& cells, const DepthTileNumber* store, const DepthTileNumber* load);
    // Adds one sounding (longitude and latitude in engine units, depth 0..6500 m) to the
    // depth grid at its four cell sizes, changing stored tiles as needed.
    virtual void AddDepthSounding(std::int32_t lon, std::int32_t lat, float depthM);
};
// The installed store; the plain one when none is installed. Never null.
IDepthStore& DepthStore();
// Installs a store (null: back to the plain one); returns the one replaced.
std::unique_ptr<IDepthStore> SetDepthStore(std::unique_ptr<IDepthStore> store);

// The settings the recording reads; the main window fills them before each display
// tick's input polling.
struct DepthRecordingSettings {
    bool featureOn = false;     // own depth recording is part of this installation
    bool savingOn = false;      // the navigator records depths (depth-save box not " off")
    int thinningMode = 0;       // the depth-save box: 1 "voy" and 2 " fld" thin new cells out
    bool fineGrid500 = false;   // cells of 500 units
    bool fineGrid1000 = false;  // cells of 1000 units
    int rangeFromM = 0;         // depths below are not recorded (whole metres)
    int rangeToM = 0;           // depths above are not recorded; 0 no limit
    float tideCorrectionM = 0.0f;
    bool backupRunning = false;  // a backup or restore of the mariner data runs
};
extern DepthRecordingSettings DepthSettings;

// Where the depth sounder is, in engine units (the display tick places it from the own
// position, the heading and the ship's geometry). While not known nothing is recorded.
extern EnginePosition TransducerPosition;
extern bool TransducerKnown;

// The state of one grid level.
struct DepthGridLevel {
    std::int32_t tileColumn = 0, tileRow = 0;  // tile of the last sounding
    std::int32_t cellColumn = 0, cellRow = 0;  // cell of the last sounding
    std::int32_t accColumn = 0, accRow = 0;    // cell being accumulated
    DepthTileNumber accTile;                   // the tile that cell lies in
    float sum = 0.0f;                          // depths of that cell (m)
    std::int32_t count = 0;                    // 0: no cell is being accumulated
};

struct DepthGridState {
    std::int32_t gridUnit = 256000;  // engine units: the tile's side
    DepthTileNumber currentTile;     // the transducer's tile as last seen on level 0
    DepthTileNumber memoryTile;      // the tile the cells in memory belong to
    bool memoryTileValid = false;    // false until the first tile was loaded
    bool tileChangePending = false;  // the display tick must change the tile in memory
    bool tileModified = false;       // a cell was written since the main window last looked
    int tileChangeCountdown = 0;     // seconds; no new tile change while above 0
    std::array<DepthGridLevel, 4> levels;
    // The last cell written: tile position and average (decimetres).
    std::int32_t lastWrittenX = -1000, lastWrittenY = -1000, lastWrittenAverage = 0;
    // The spike filter: the last three accepted depths, halved (oldest first).
    std::array<float, 3> history{};
};
extern DepthGridState DepthGrid;
// The depth tile held in memory.
extern DepthTileCells DepthTileInMemory;

// Depth bands (decimetres) of the four levels: a finished cell of level k is written only
// when its average lies in [band[k], band[k + 1]).
std::array<std::int32_t, 6> DepthBands();
// Cell base size (engine units): 2000, or 1000 / 500 in the fine grid modes.
std::int32_t DepthCellBaseSize();

// 1 / cos(latitude), cut to one decimal, plus 0.1, of `v` (engine units; with `scaled`
// `v` is in grid units) snapped down to a multiple of the grid unit.
float LatitudeScaleFactor(std::int32_t v, bool scaled);

// One measured depth (metres below the surface). Returns 8 (the parse result's depth
// bit) when a tile change is pending, else 0.
int RecordDepthSounding(float depth);
// One level: adds `depth` (m) to the cell of the transducer on level `level` (0..3) with
// cells of `cellSize` units, finishing the previous cell when the transducer left it.
void AccumulateDepthCell(int level, std::int32_t cellSize, float depth);

// The waiting sonar block (PendingSonarBlock) into soundings; the block is released.
void ProcessSonarProfile();
// A sonar block into its soundings (position in engine units, depth in metres), read no
// further than `length` bytes whatever its beam count claims. Empty for a block too
// short for its header.
struct SonarSounding {
    EnginePosition position;
    float depthM = 0.0f;
};
std::vector<SonarSounding> SonarSoundings(const std::uint8_t* block, std::size_t length, EnginePosition transducer);

// The display tick: when a tile change is pending, stores the tile in memory (when
// `save` and it belongs to a tile) and loads the current tile; clears the request.
// False when nothing was pending or the store failed.
bool SwapPendingDepthTile(bool save);
// Shutdown: stores the tile in memory when `modified` and it belongs to a tile. False
// when the store failed.
bool WriteBackDepthTile(bool modified);
// The 1-s supervision: counts the tile change countdown down (it rests at -1).
void CountDownDepthTileChange();

// Everything back to program start (the tile in memory emptied).
void ResetDepthRecording();

// The display tick: the transducer lies `offsetNm` from the reference position (degrees)
// in the direction heading + `offsetAngleRad` (a relative bearing). A reference of 0 N
// 0 E is no position: the transducer is then not known.
void PlaceTransducer(double lonDeg, double latDeg, double headingDeg, float offsetNm, float offsetAngleRad);
