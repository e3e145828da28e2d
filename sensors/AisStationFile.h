#pragma once
// The AIS station file (AisFiles.stationFile) as the target table and the AIS data window
// use it: one AisStaticRecord per MMSI, found by MMSI and browsed by name, MMSI, IMO
// number or call sign. Every call takes AisFiles.stationFile as it stands: while it is
// null (the file is not open) nothing is found and nothing is written. The store keeps
// one current record per file, so each operation here positions it itself and relies on
// nothing left over from an earlier call. GUI thread only.
#include <cstdint>
#include <string_view>

#include "platform/ctree/KeyedFile.h"
#include "sensors/AisInput.h"
#include "sensors/TargetUpdate.h"

// Search keys as the station file's indexes take them.
// Name index: the first 12 bytes of the name, zero padded (the store compares upper-cased).
ctree::Key AisNameKey(std::string_view name);
// MMSI and IMO indexes: the number, 4 bytes little-endian.
ctree::Key AisNumberKey(std::int32_t number);
// Call sign index: 8 bytes, zero padded.
ctree::Key AisCallSignKey(std::string_view callSign);

class AisStationFile : public IAisStationStore {
public:
    // The stored record of `mmsi`; false when there is none or the file is not open.
    bool Find(std::int32_t mmsi, AisStaticRecord& out) override;
    // Rewrites the stored record of the record's MMSI, or adds it when there is none.
    // A store that refuses the change leaves a trace; the target table goes on without.
    void Write(const AisStaticRecord& record) override;

    // In index `index` (kAisNameIndex .. kAisCallSignIndex): up finds the first station
    // whose key lies above `key`, down the last one below it. Stations with equal keys
    // (names, IMO numbers, call signs) follow each other in the order they were added.
    bool Seek(int index, const ctree::Key& key, bool up, AisStaticRecord& out);
    // From the station of `mmsi`: the next (up) or previous (down) station in `index`.
    // When no station has that MMSI: the first one with a higher MMSI, in either
    // direction. False at either end of the index and when nothing is stored.
    bool Step(int index, std::int32_t mmsi, bool up, AisStaticRecord& out);
};
