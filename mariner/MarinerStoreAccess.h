#pragma once
// The mariner object store as the algorithms read and write it: the object reader of the
// danger test and the track to route conversion, and the seadpt tile file of the depth
// soundings. Both hold a reference to the store and go through its files at every call,
// so a store closed between calls answers "nothing stored" (and refuses writes) instead
// of reading a file of another data folder. GUI thread only.
#include <cstdint>
#include <vector>

#include "mariner/DepthSoundingTiles.h"
#include "mariner/MarinerObjectReader.h"
#include "mariner/MarinerObjectStore.h"

class StoreObjectReader : public IMarinerObjectReader {
public:
    explicit StoreObjectReader(MarinerObjectStore& store) : store_(store) {}
    // Walks index 1 from (type, 0) until a header of another type or a failed read.
    // The walk moves the id file's current record.
    std::vector<MarinerObjectHeader> HeadersOfType(int type) override;
    // Index 5 from (id, 0), read in batches; the point file's current record stays.
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) override;

private:
    MarinerObjectStore& store_;
};

// The seadpt file: one variable-length record per tile, the 6-byte fixed part (its key:
// latitude tile, longitude tile) followed by one 6-byte entry per non-empty cell.
class StoreDepthTileFile : public IDepthTileFile {
public:
    explicit StoreDepthTileFile(MarinerObjectStore& store) : store_(store) {}
    // A record whose length is not the fixed part plus whole cells gives its whole cells;
    // cells naming no depth are left out.
    bool Read(const DepthTileKey& key, std::vector<DepthTileCell>& cells) override;
    // At most 65536 cells are written (one per cell of a tile); more is refused.
    bool Write(const DepthTileKey& key, const std::vector<DepthTileCell>& cells) override;
    std::vector<DepthTileKey> Keys() override;

private:
    MarinerObjectStore& store_;
};

// The seadpt index key of a tile.
ctree::Key DepthTileIndexKey(const DepthTileKey& key);
