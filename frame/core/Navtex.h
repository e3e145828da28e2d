#pragma once
// NAVTEX station list (NavtexStations.txt, fixed columns, read at start) and the store
// of received NAVTEX messages (Navtex.txt, newest first, saved hourly and at exit).
// Reception and listing belong to the sensors; this file owns the two record types and
// the two files. GUI thread only.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

constexpr int kNavtexStationCount = 200;
constexpr int kNavtexMessageCount = 201;  // entries 0..199 form the ring
constexpr int kNavtexRingSize = 200;

#pragma pack(push, 1)
// One NAVTEX transmitting station, 58 bytes.
struct NavtexStation {
    std::int16_t number;  // station number
    char name[14];        // up to 13 bytes, zero-terminated (UTF-8)
    char text2[19];       // second text of the station line, up to 18 bytes
    std::int32_t lon;     // engine units, west negative
    std::int32_t lat;     // engine units, south negative
    std::uint8_t reserved1[9];
    std::uint8_t idLetter1;  // 'A'..'Z'; any other byte means none
    std::uint8_t idLetter2;  // same rule
    std::int16_t rangeNm;    // range of the station (NM)
    std::uint8_t selected;   // saved in SettingsRecord offsets 13932 + index
    std::uint8_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(NavtexStation) == 58);

// One received NAVTEX message. The fixed fields keep the order of the record; the
// text is owned by the record (a std::string, so the record is not a raw 46-byte block).
struct navtexmsgtyp {
    std::int32_t number = 0;      // message number of the receiver's sentence
    std::int32_t errorCount = 0;  // characters received in error
    char id[5] = {};              // station letter, subject letter, two-digit serial
    double receptionTime = 0.0;   // days since 30 December 1899
    std::uint8_t frequency = 0;   // 1 = 490 kHz, 2 = 518 kHz, 3 = 4209 kHz
    std::uint8_t listFlag1 = 0;
    std::uint8_t listFlag2 = 0;
    std::uint8_t inCurrentList = 0;                // set and cleared by the list; not saved
    std::int32_t coordinate1 = 0;                  // first coordinate of a position in the text, 0 = none
    std::int32_t coordinate2 = 0;                  // second coordinate of that position
    std::array<std::int32_t, 2> receptionMarks{};  // -100 each when none; not saved
    std::string text;                              // UTF-8
};

// The global NAVTEX tables: fixed for the process life, all zero/empty at program
// load. Entries 0..199 of NavtexMessages form the ring; NAVTEX reception owns the
// ring position (the index of the newest message).
extern navtexmsgtyp NavtexMessages[kNavtexMessageCount];
extern NavtexStation NavtexStations[kNavtexStationCount];
// Index of the newest message in the ring (0..199), kept by NAVTEX reception.
extern int NavtexRingPosition;

// <program folder>/NavtexStations.txt (the working folder; found case-insensitively), or
// the installed list when the folder has none (no room to seed it).
std::filesystem::path NavtexStationFile();
// <program folder>/Navtex.txt.
std::filesystem::path NavtexMessageFile();

// Reads the station list: the first line is a heading; line i after it fills station i
// (a line shorter than 60 characters leaves station i empty), at most 200 stations.
// Each station's selection flag is taken from selection[i] (SettingsRecord 13932 + i).
// Returns false when the file cannot be opened: the caller shows "Missing Navtext
// station data" and switches NAVTEX off.
bool ReadNavtexStations(const std::filesystem::path& file, std::span<NavtexStation> stations,
                        std::span<const std::uint8_t> selection);

// Writes the ring (at least 200 entries) to `file`, newest first: from ringPosition
// (limited to 0..199 in the caller's variable) down to 0, then 199 down to
// ringPosition + 1, skipping empty texts. The file is replaced atomically. Returns
// false when it could not be written (the old file is then left as it was).
bool SaveNavtexMessages(const std::filesystem::path& file, std::span<const navtexmsgtyp> ring, int& ringPosition);

// Reads `file` into the ring: the first record goes to entry 199, the next to 198, and
// so on down to 0. Reading stops at a line that is not a record header; a damaged
// header is skipped. Returns false when the file cannot be opened. The ring position
// is not changed.
bool LoadNavtexMessages(const std::filesystem::path& file, std::span<navtexmsgtyp> ring);

// The bytes SaveNavtexMessages writes (exposed for tests and diagnostics).
std::string FormatNavtexStore(std::span<const navtexmsgtyp> ring, int ringPosition);
