/*
 * Gathers the settings of a depth walk from the global records, and feeds the 3D clip file with
 * depth cells and object headers from a store. The cells come from the stored tiles first and then
 * from the tile in memory, both through one filter on value and area. Installing and releasing the
 * program's source go by its exact type, so a source of another type is left in place.
 */
#include "frame/app/MarinerDepthSettings.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "frame/app/AppGlobals.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerStoreAccess.h"
#include "sensors/DepthRecording.h"

DepthWalkSettings DepthWalkSettingsNow(bool checkRequested) {
    const DisplayStateRecordData& d = DisplayStateRecord;
    DepthWalkSettings s;
    // A negative limit becomes 0, which means no limit on that side.
    s.minDepthM = std::max<double>(d.DepthFrom3D, 0.0);
    s.maxDepthM = std::max<double>(d.DepthTo3D, 0.0);
    s.depthFilter = s.minDepthM > 0.0 || s.maxDepthM > 0.0;
    s.checkRequested = checkRequested;
    // A multiplier of 0 would show every sounding as 0 m.
    s.unitFactor = SettingsRecord.depthScaleMultiplier > 0 ? SettingsRecord.depthScaleMultiplier : 1.0;
    s.displaySource = d.Clip3DSource;
    s.scaleStep = Form1 != nullptr ? Form1->Scale.scaleStep : 0;
    // The data page's selection: "All" copies every depth whatever the depths of
    // interest; without "Limited area" an export takes the whole file.
    const std::int32_t selection = SettingsRecord.DataSelectionBits;
    // Bit 0 is "All" and bit 2 is "Limited area", the latter read inverted: a selection of 5 gives
    // allDepths true and wholeFile false, a selection of 0 the opposite of both.
    s.allDepths = (selection & 1) != 0;
    s.wholeFile = (selection & 4) == 0;
    return s;
}

void StoreClip3DSource::DepthTileCells(const Clip3DArea& area, const std::function<void(const Clip3DTileCell&)>& take) {
    const geodesy::GeoRect& r = area.rect;
    const DepthGridGeometry geometry = RecordingGridGeometry();
    auto takeCell = [&](const DepthTileNumber& tile, const DepthTileCell& cell) {
        // A depth of 0 marks an empty cell.
        if (cell.depth10 == 0) return;
        const geodesy::UnitPoint centre = CellCentre(tile, cell.column, cell.row, geometry);
        // Across the antimeridian west is greater than east, so either side is enough: from 179 to
        // -179 degrees, 179.5 passes the first test and -179.5 the second. Requiring both would
        // reject every cell.
        const bool inLon = r.CrossesAntimeridian() ? (centre.lon >= r.west || centre.lon <= r.east)
                                                   : (centre.lon >= r.west && centre.lon <= r.east);
        if (!inLon || centre.lat < r.south || centre.lat > r.north) return;
        take(Clip3DTileCell{centre, cell.depth10});
    };
    // The tile in memory is newer than its stored record while it holds unsaved soundings.
    const bool memoryNewer = DepthTileDirty && DepthGrid.memoryTileValid;
    if (store_.DepthFile().IsOpen()) {
        StoreDepthTileFile file(store_);
        std::vector<DepthTileCell> cells;
        for (const DepthTileKey& key : file.Keys()) {
            // The stored copy of this tile is out of date; its cells are taken from memory below,
            // once, even when the file is not open.
            if (memoryNewer && key == KeyOf(DepthGrid.memoryTile)) continue;
            // A tile that cannot be read is left out and the walk goes on.
            if (!file.Read(key, cells)) continue;
            const DepthTileNumber tile = TileOf(key);
            for (const DepthTileCell& cell : cells) takeCell(tile, cell);
        }
    }
    if (memoryNewer)
        for (const DepthTileCell& cell : DepthTileInMemory) takeCell(DepthGrid.memoryTile, cell);
}

void StoreClip3DSource::ObjectHeaders(const std::function<void(const MarinerObjectHeader&)>& take) {
    ctree::KeyedFile& ids = store_.IdFile();
    if (!ids.IsOpen()) return;
    MarinerObjectHeader h{};
    // Any code other than kOk ends the walk, an error as well as the end of the index.
    for (int rc = ids.First(kIdIndex, &h, sizeof h); rc == ctree::kOk; rc = ids.Next(kIdIndex, &h, sizeof h)) take(h);
}

namespace {
// Its own type, so that a source a test installed is neither replaced nor removed.
class ProgramClip3DSource final : public StoreClip3DSource {
public:
    ProgramClip3DSource() : StoreClip3DSource(ObjectStore()) {}
};
}  // namespace

void InstallClip3DStoreSource() {
    // typeid on the reference gives the type of the installed object, so a second call finds the
    // program's source and changes nothing.
    if (typeid(Clip3DStoreSource()) == typeid(NullClip3DStoreSource))
        SetClip3DStoreSource(std::make_unique<ProgramClip3DSource>());
}

void ReleaseClip3DStoreSource() {
    if (typeid(Clip3DStoreSource()) == typeid(ProgramClip3DSource)) SetClip3DStoreSource(nullptr);
}
