/*
 * Converts between the store's keyed records and plain vectors: the headers of one type, the
 * points of one object, and the cells of a depth tile in both directions. Headers and tile keys
 * are collected by walking an index until a read fails or, for headers, the type changes. Tiles
 * are found by a four-byte key. Writing one first reads it by that key, since the rewrite and the
 * delete act on the record this read has made current.
 */
#include "mariner/MarinerStoreAccess.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "mariner/MarinerRecords.h"
#include "platform/win/Trace.h"

std::vector<MarinerObjectHeader> StoreObjectReader::HeadersOfType(int type) {
    std::vector<MarinerObjectHeader> headers;
    // A type beyond 16 bits would be cut by the cast below: 65537 would list the objects of type
    // 1.
    if (type < 0 || type > std::numeric_limits<std::uint16_t>::max()) return headers;
    ctree::KeyedFile& file = store_.IdFile();
    MarinerObjectHeader h{};
    int rc = file.FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(static_cast<std::uint16_t>(type), 0), &h, sizeof h);
    while (rc == ctree::kOk && h.type == type) {
        headers.push_back(h);
        rc = file.Next(kIdByTypeIndex, &h, sizeof h);
    }
    return headers;
}

std::vector<MarinerObjectPoint> StoreObjectReader::PointsOf(std::uint32_t id) { return store_.ReadPoints(id); }

// The key is bytes 2..5 of the record's fixed part, behind the reserved word, so tile 1/2 gives 01
// 00 02 00.
ctree::Key DepthTileIndexKey(const DepthTileKey& key) {
    DepthTileHeader h{};
    h.firstTile = key.latTile;
    h.secondTile = key.lonTile;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&h);
    return ctree::Key(bytes + offsetof(DepthTileHeader, firstTile), bytes + sizeof h);
}

bool StoreDepthTileFile::Read(const DepthTileKey& key, std::vector<DepthTileCell>& cells) {
    cells.clear();
    ctree::KeyedFile& file = store_.DepthFile();
    std::vector<std::uint8_t> record(kDepthTileMaxBytes);
    if (file.ReadByKey(kDepthIndex, DepthTileIndexKey(key), record.data(), record.size()) != ctree::kOk) return false;
    const std::size_t length = std::min(file.CurrentLength(), record.size());
    if (length < kDepthTileHeaderBytes) return false;
    // The division drops a partial last entry: a length of 20 gives (20 - 6) / 6 = 2 cells and
    // ignores two bytes.
    const std::size_t entries = (length - kDepthTileHeaderBytes) / sizeof(DepthTileCell);
    cells.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        DepthTileCell c;
        std::memcpy(&c, record.data() + kDepthTileHeaderBytes + i * sizeof c, sizeof c);
        if (c.depth10 != 0) cells.push_back(c);
    }
    return true;
}

bool StoreDepthTileFile::Write(const DepthTileKey& key, const std::vector<DepthTileCell>& cells) {
    ctree::KeyedFile& file = store_.DepthFile();
    if (!file.IsOpen()) return false;
    if (cells.size() > std::size_t(kDepthTileSide) * kDepthTileSide) {
        platform::Trace("<DepthTiles> Tile " + std::to_string(key.latTile) + "/" + std::to_string(key.lonTile) +
                        " has more cells than a tile holds: not written");
        return false;
    }
    DepthTileHeader header{};
    const bool exists = file.ReadByKey(kDepthIndex, DepthTileIndexKey(key), &header, sizeof header) == ctree::kOk;
    // A tile without cells has no record, so an empty list deletes the stored one; with nothing
    // stored there is nothing to do, and that counts as success.
    if (cells.empty()) return !exists || file.DeleteCurrent() == ctree::kOk;

    std::vector<std::uint8_t> record(kDepthTileHeaderBytes + cells.size() * sizeof(DepthTileCell));
    header = DepthTileHeader{};
    header.firstTile = key.latTile;
    header.secondTile = key.lonTile;
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + kDepthTileHeaderBytes, cells.data(), cells.size() * sizeof(DepthTileCell));
    const int rc = exists ? file.Rewrite(record.data(), record.size()) : file.Add(record.data(), record.size());
    return rc == ctree::kOk;
}

std::vector<DepthTileKey> StoreDepthTileFile::Keys() {
    std::vector<DepthTileKey> keys;
    ctree::KeyedFile& file = store_.DepthFile();
    DepthTileHeader h{};
    for (int rc = file.First(kDepthIndex, &h, sizeof h); rc == ctree::kOk; rc = file.Next(kDepthIndex, &h, sizeof h))
        keys.push_back(DepthTileKey{h.firstTile, h.secondTile});
    return keys;
}
