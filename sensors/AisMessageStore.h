#pragma once
// The AIS text messages and met/hydro reports kept in the info file (AisFiles.infoFile,
// sensors/AisFiles.h). A record is 2 bytes for the store, the owner id (int32), the
// sequence (int16) and a variable part:
// - a text message: id = the second it was stored (seconds since 1970, always above
//   1 000 000 000), the header text, a line feed, the message text;
// - a met/hydro report: id = the station's MMSI (below 1 000 000 000), sequence 0, one
//   AisMetHydroData (50 bytes).
// Every function takes the file; a null or closed file stores nothing and finds nothing.
// GUI thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sensors/AisInput.h"

namespace ctree {
class KeyedFile;
}

// Ids above this are text messages, ids below it met/hydro stations.
constexpr std::int32_t kInfoMessageIdFloor = 1000000000;
// Text messages older than this (31 days) are deleted when a message list is built.
constexpr std::int32_t kAisMessageKeepSeconds = 2678400;
// The list reads no more than this of each record: the header is within it.
constexpr std::size_t kMessageListReadBytes = 200;

struct StoredMessageKey {
    std::int32_t id = 0;
    std::int16_t sequence = 0;
    bool operator==(const StoredMessageKey&) const = default;
};

struct StoredMessageHeader {
    StoredMessageKey key;
    std::string header;
};

// Stores a text message at `now` (seconds since 1970). A second message in the same
// second takes the next sequence number, so both are kept. Returns ctree::kOk or the
// store's code (ctree::kNotOpen without a file); `key` receives where it went.
int StoreTextMessage(ctree::KeyedFile* file, std::int32_t now, std::string_view header, std::string_view text,
                     StoredMessageKey* key = nullptr);

// The headers of the stored text messages, newest first, from `now` back. Messages older
// than 31 days are deleted on the way. `all`: every header; else only those whose MMSI
// (HeaderMmsi) is `mmsi`.
std::vector<StoredMessageHeader> ListTextMessages(ctree::KeyedFile* file, std::int32_t now, bool all,
                                                  std::int32_t mmsi);

// Header and text of one stored message; false when it is not there.
bool ReadTextMessage(ctree::KeyedFile* file, const StoredMessageKey& key, std::string& header, std::string& text);

// The station's report: rewrites its record, or adds it. A number that is no MMSI (0, or
// above 999 999 999, where it would be taken for a text message) is not stored.
int StoreMetHydroReport(ctree::KeyedFile* file, std::int32_t mmsi, const AisMetHydroData& report);
// The station's stored report; false when there is none.
bool ReadMetHydroReport(ctree::KeyedFile* file, std::int32_t mmsi, AisMetHydroData& report);
