#pragma once
// The records of the mariner object store, its five file sets with their keys, and the
// working buffers every caller reads and writes records through. Positions in the store
// are signed 1/600000 degree (north and east positive), times unsigned Unix seconds.
//
// The id, point and info sets live in one SQLite file of the data folder
// (<program folder>/Data_A .. Data_F/mariner.db), the depth tiles in their own
// (Data_A/seadpt.db, or Data_F/seadpt.db while data folder F is selected) and the AIS
// stations in <program folder>/Replay/aisinfo.db. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "chartdisplay/IMarinerStore.h"  // MarinerObjectHeader, MarinerObjectPoint, MarinerObjectType
#include "platform/ctree/KeyedFile.h"
#include "sensors/AisInput.h"  // AisStaticRecord

// Data file and index file numbers, as the callers address them.
constexpr int kIdDataFile = 0;
constexpr int kIdByTypeIndex = 1;   // type + id
constexpr int kIdByStartIndex = 2;  // type + start latitude + start longitude
constexpr int kIdIndex = 3;         // id
constexpr int kPointDataFile = 4;
constexpr int kPointIndex = 5;  // id + point number
constexpr int kInfoRecordDataFile = 6;
constexpr int kInfoRecordIndex = 7;  // owner + sequence
constexpr int kDepthDataFile = 8;
constexpr int kDepthIndex = 9;  // first tile + second tile
// The aisinfo set (data file 10, indexes 11..14) is defined in sensors/AisFiles.h.

// Text bytes an info record carries at most, and its fixed part.
constexpr std::size_t kInfoTextBytes = 4800;
constexpr std::size_t kInfoHeaderBytes = 8;
// A depth tile record: 6 bytes of keys, one 6-byte entry per non-empty cell of 256 x 256.
constexpr std::size_t kDepthTileHeaderBytes = 6;
constexpr std::size_t kDepthTileMaxBytes = kDepthTileHeaderBytes + 6 * 65536;

// Highest point number of an object; critical points of routes use 501..549.
constexpr int kFirstExtraPointNumber = 501;
constexpr int kLastExtraPointNumber = 549;
// The temporary route's id: never given to a stored object.
constexpr std::uint32_t kTemporaryRouteId = 65535;

#pragma pack(push, 1)

// The free text of an object (sequence 0) or of a route waypoint (its point number), or an
// AIS message record (owner = Unix time or MMSI). Stored with the length 8 + text length.
struct MarinerInfoRecord {
    std::uint16_t reserved;
    std::uint32_t owner;
    std::uint16_t sequence;
    char text[kInfoTextBytes];  // not terminated
};

// The fixed part of a depth tile record; the cell entries follow.
struct DepthTileHeader {
    std::uint16_t reserved;
    std::int16_t firstTile;
    std::int16_t secondTile;
};

#pragma pack(pop)

static_assert(sizeof(MarinerInfoRecord) == kInfoHeaderBytes + kInfoTextBytes);
static_assert(sizeof(DepthTileHeader) == kDepthTileHeaderBytes);
static_assert(sizeof(AisStaticRecord) == 84);

// Point values of a track point (MarinerObjectPoint::values, bytes 20..37).
enum TrackPointValue : int {
    kTrackSpeed = 0,        // byte 20: speed over ground, 0.1 kn
    kTrackCourse = 1,       // byte 22: course over ground, 0.1 degree
    kTrackTemperature = 2,  // byte 24: water temperature, 0.01 degree (signed)
    kTrackDepth = 3,        // byte 26: depth
    kTrackDepthScale = 4,   // byte 28: non-zero: depth in 0.1 m, else 0.01 m
};
// Line points: the u16 at byte 36 of the first point is 9999 for a closed outline.
constexpr int kLineClosedValue = 8;
constexpr std::uint16_t kLineClosedMark = 9999;

// The working buffers shared by every caller of the store. The store's operations fill
// them immediately before use; their content after another store call is not to be
// relied on. The own track being recorded is SettingsRecord.RecordingTrackId.
extern MarinerObjectHeader HeaderBuffer;
extern MarinerObjectPoint PointBuffer;
extern MarinerInfoRecord InfoBuffer;
// The header of the object the navigator picked on the chart (the information window
// edits it).
extern MarinerObjectHeader PickedHeader;
extern AisStaticRecord AisRecordBuffer;
// The last result code of the keyed record store an operation kept.
extern std::int16_t StoreResult;

// The file set definitions. `dataFolder` is <program folder>/Data_X; `replayFolder` is
// <program folder>/Replay. The id, point and info sets share the file "mariner.db".
ctree::FileSetDefinition MarinerIdFileSet(const std::filesystem::path& dataFolder);
ctree::FileSetDefinition MarinerPointFileSet(const std::filesystem::path& dataFolder);
ctree::FileSetDefinition MarinerInfoFileSet(const std::filesystem::path& dataFolder);
ctree::FileSetDefinition DepthTileFileSet(const std::filesystem::path& depthFolder);
ctree::FileSetDefinition MarinerAisFileSet(const std::filesystem::path& replayFolder);
// The SQLite file holding the id, point and info sets of a data folder.
std::filesystem::path MarinerStoreFile(const std::filesystem::path& dataFolder);

// Keys as the callers build them (segments little-endian, in record order).
ctree::Key IdKey(std::uint32_t id);
ctree::Key TypeIdKey(std::uint16_t type, std::uint32_t id);
ctree::Key TypeStartKey(std::uint16_t type, std::int32_t startLat, std::int32_t startLon);
ctree::Key PointKey(std::uint32_t id, std::uint16_t number);
ctree::Key InfoKey(std::uint32_t owner, std::uint16_t sequence);

// A length in nautical miles as the header's u16 measure in `unitsPerNm` units: rounded,
// clamped to 0..65535 rather than wrapped (a long track keeps the largest length, not a
// small one).
std::uint16_t ClampedMeasure(double nm, double unitsPerNm);
// 1/600000 degree from degrees (truncated toward zero, as the store writes positions).
std::int32_t StoreUnitsFromDegrees(double degrees);
