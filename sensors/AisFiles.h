#pragma once
// The two files of the record store that the AIS side reads and writes: the station file
// (one AisStaticRecord per station, keyed by name, MMSI, IMO number and call sign) and
// the info file (text messages received and sent, keyed by the time they were stored,
// and met/hydro reports, keyed by the station's MMSI; sequence 0). The mariner store
// opens them at start-up and sets these pointers; null: not open, nothing is found and
// nothing is stored. GUI thread only.
#include <cstddef>
#include <string>

#include "platform/ctree/KeyedFile.h"

constexpr int kAisStationDataFile = 10;
constexpr int kAisNameIndex = 11;      // name, first 12 characters, upper-cased, duplicates
constexpr int kAisMmsiIndex = 12;      // MMSI, unique
constexpr int kAisImoIndex = 13;       // IMO number, duplicates
constexpr int kAisCallSignIndex = 14;  // call sign, 8 characters, upper-cased, duplicates

constexpr int kInfoDataFile = 6;
constexpr int kInfoIndex = 7;  // owner id (int32) and sequence (int16)
// Record layout of the info file: 2 reserved bytes, owner id, sequence, then the text.
constexpr std::size_t kInfoFixedPart = 8;
constexpr std::size_t kInfoTextLimit = 4800;

struct AisFileLinks {
    ctree::KeyedFile* stationFile = nullptr;
    ctree::KeyedFile* infoFile = nullptr;
};
extern AisFileLinks AisFiles;

// The definitions of the two file sets; `path` without extension (the program folder's
// "Replay/aisinfo" and the data folder's "info").
ctree::FileSetDefinition AisStationFileSet(const std::string& path);
ctree::FileSetDefinition InfoFileSet(const std::string& path);
