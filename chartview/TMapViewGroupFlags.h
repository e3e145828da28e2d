#pragma once
// Per-view records of the chart view's display switches: the ten overlay switches
// applied at once by MapView::SetOverlayFlags, and the viewing-group flags (one per
// object class) that the view's own class filter and its display-setting
// synchronisation consult.
#include <array>
#include <cstdint>

#pragma pack(push, 1)
// Ten bytes, each 0 or non-zero (see MapView::SetOverlayFlags).
struct TMapViewOverlayFlags {
    std::uint8_t coverageQueries = 0;     // 0: overlay switch 0 (every draw query gets flag 16)
    std::uint8_t northArrow = 1;          // 1: parameter 17
    std::uint8_t noDataFill = 1;          // 2: parameter 76 := !byte
    std::uint8_t databaseBoundaries = 1;  // 3: parameter 25
    std::uint8_t scaleBoundRegions = 1;   // 4: parameter 26
    std::uint8_t parameter45Off = 1;      // 5: parameter 45 := !byte
    std::uint8_t eraseWindow = 0;         // 6: parameter 29
    std::uint8_t modeA = 0;               // 7, 8, 9: the overlay mode word
    std::uint8_t modeB = 0;
    std::uint8_t modeC = 0;
};
#pragma pack(pop)
static_assert(sizeof(TMapViewOverlayFlags) == 10);

// Fills the defaults 0, 1, 1, 1, 1, 1, 0, 0, 0, 0 and returns the record.
TMapViewOverlayFlags& InitOverlayFlags(TMapViewOverlayFlags& flags);

// 224 signed 32-bit flags (non-zero = set: 1 draw the class, -1 do not draw it), one
// per object class code: 1..160 at code - 1, 301..312 at 161..172, 400..402 at
// 173..175, 500..504 at 176..180, 17000..17018 at 181..199, 17050..17065 at 200..215,
// 53351..53355 at 216..220, 53357 and 53358 at 221 and 222, 54000 at 223. Index 160
// and every other code (300 among them) have no flag.
struct TMapViewGroupFlags {
    std::array<std::int32_t, 224> flags{};
};
static_assert(sizeof(TMapViewGroupFlags) == 896);

// Flag index of a class code; -1 for a code without flag.
int ViewingGroupIndex(std::int32_t classCode);
void ClearViewingGroups(TMapViewGroupFlags& flags);
bool HasViewingGroups(const TMapViewGroupFlags& flags);
// The flag of a code; 0 for a code without flag.
std::int32_t GetViewingGroupFlag(const TMapViewGroupFlags& flags, std::int32_t classCode);
// Sets the flag of a code; false (nothing set) for a code without flag.
bool SetViewingGroupFlag(TMapViewGroupFlags& flags, std::int32_t classCode, std::int32_t value);
