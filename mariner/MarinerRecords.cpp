/*
 * Describes the file sets of the store, builds the keys that search them and converts measures and
 * degrees to stored integers. The id, point and info sets lie in one file and differ by data file
 * number, while depth tiles and AIS stations have files of their own. An index definition names
 * byte positions in a record, and the matching key function appends the same fields in the same
 * order and width, so the two must be changed together.
 */
#include "mariner/MarinerRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sensors/AisFiles.h"

// These buffers are shared by the whole program without a lock, and their contents last only until
// the next writer.
MarinerObjectHeader HeaderBuffer{};
MarinerObjectPoint PointBuffer{};
MarinerInfoRecord InfoBuffer{};
MarinerObjectHeader PickedHeader{};
AisStaticRecord AisRecordBuffer{};
std::int16_t StoreResult = 0;

namespace {

using ctree::SegmentMode;

constexpr const char* kStoreFileName = "mariner";

// Written at every own-ship point: a power failure may lose the last seconds of track,
// a killed process loses nothing committed, and the file is never damaged.
ctree::FileSetDefinition Base(const std::filesystem::path& path, int dataFile) {
    ctree::FileSetDefinition d;
    d.path = path.string();
    d.dataFile = dataFile;
    d.syncEachWrite = false;
    return d;
}

// The width comes from the argument's type: a plain int passed for a 16-bit type would add 4 bytes
// and the key would no longer fit its index.
template <typename T>
void Put(ctree::Key& key, T value) {
    const std::size_t at = key.size();
    key.resize(at + sizeof value);
    std::memcpy(key.data() + at, &value, sizeof value);
}

}  // namespace

// The definitions carry the path without ".db"; DrawFolderObjectsOfType tests for this full name
// before opening anything.
std::filesystem::path MarinerStoreFile(const std::filesystem::path& dataFolder) {
    return dataFolder / (std::string(kStoreFileName) + ".db");
}

ctree::FileSetDefinition MarinerIdFileSet(const std::filesystem::path& dataFolder) {
    ctree::FileSetDefinition d = Base(dataFolder / kStoreFileName, kIdDataFile);
    d.recordLength = sizeof(MarinerObjectHeader);
    // Each segment starts with byte offset and length in MarinerObjectHeader: type at 2, id at 4,
    // start latitude at 8 and longitude at 12.
    d.indexes = {
        {kIdByTypeIndex, {{2, 2, SegmentMode::SignedNumber}, {4, 4, SegmentMode::SignedNumber}}, false},
        {kIdByStartIndex,
         {{2, 2, SegmentMode::SignedNumber}, {8, 4, SegmentMode::SignedNumber}, {12, 4, SegmentMode::SignedNumber}},
         false},
        {kIdIndex, {{4, 4, SegmentMode::SignedNumber}}, false},
    };
    return d;
}

ctree::FileSetDefinition MarinerPointFileSet(const std::filesystem::path& dataFolder) {
    ctree::FileSetDefinition d = Base(dataFolder / kStoreFileName, kPointDataFile);
    d.recordLength = sizeof(MarinerObjectPoint);
    // Id before number keeps the points of one object together in the index.
    d.indexes = {{kPointIndex, {{2, 4, SegmentMode::SignedNumber}, {6, 2, SegmentMode::SignedNumber}}, false}};
    return d;
}

ctree::FileSetDefinition MarinerInfoFileSet(const std::filesystem::path& dataFolder) {
    // The same definition the AIS side uses for its messages, in the shared file.
    ctree::FileSetDefinition d = InfoFileSet((dataFolder / kStoreFileName).string());
    d.syncEachWrite = false;
    return d;
}

ctree::FileSetDefinition DepthTileFileSet(const std::filesystem::path& depthFolder) {
    ctree::FileSetDefinition d = Base(depthFolder / "seadpt", kDepthDataFile);
    d.variableLength = true;
    // For this variable-length set the length covers the fixed head only, which includes the key
    // fields at offsets 2 to 5.
    d.recordLength = kDepthTileHeaderBytes;
    d.indexes = {{kDepthIndex, {{2, 2, SegmentMode::SignedNumber}, {4, 2, SegmentMode::SignedNumber}}, false}};
    return d;
}

ctree::FileSetDefinition MarinerAisFileSet(const std::filesystem::path& replayFolder) {
    return AisStationFileSet((replayFolder / "aisinfo").string());
}

ctree::Key IdKey(std::uint32_t id) {
    ctree::Key k;
    Put(k, id);
    return k;
}

ctree::Key TypeIdKey(std::uint16_t type, std::uint32_t id) {
    ctree::Key k;
    Put(k, type);
    Put(k, id);
    return k;
}

ctree::Key TypeStartKey(std::uint16_t type, std::int32_t startLat, std::int32_t startLon) {
    ctree::Key k;
    Put(k, type);
    Put(k, startLat);
    Put(k, startLon);
    return k;
}

ctree::Key PointKey(std::uint32_t id, std::uint16_t number) {
    ctree::Key k;
    Put(k, id);
    Put(k, number);
    return k;
}

ctree::Key InfoKey(std::uint32_t owner, std::uint16_t sequence) { return PointKey(owner, sequence); }

// 12.34 nm at 10 units per nm gives 123. Infinity gives 0, not 65535, because the finite test
// comes first.
std::uint16_t ClampedMeasure(double nm, double unitsPerNm) {
    const double v = nm * unitsPerNm;
    if (!std::isfinite(v) || v <= 0) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<std::uint16_t>(std::lround(v));
}

// 54.5 degrees become 32,700,000 units. The cast cuts the fraction toward zero, and the clamp
// before it matters because converting an out-of-range double is undefined.
std::int32_t StoreUnitsFromDegrees(double degrees) {
    const double v = degrees * 600000.0;
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
