#pragma once
// The charted lights as the main window animates them: each light as the search
// found it (TMapLightSector) and coded for the animation (TMapLightDisplay).
#include <cstdint>
#include <string_view>

// One light as found; 9999 (or 9999.0) marks an absent value.
struct TMapLightSector {
    static constexpr int kAbsent = 9999;
    double sector1 = kAbsent;                         // SECTR1, degrees (bearing from seaward towards the light)
    double sector2 = kAbsent;                         // SECTR2, degrees
    double period = kAbsent;                          // SIGPER, seconds
    std::int32_t colour = kAbsent;                    // last non-zero entry of COLOUR
    std::int32_t character = kAbsent;                 // LITCHR; 301 for a floodlight
    std::int32_t group = kAbsent;                     // SIGGRP: the digit of a group text such as "(3)"
    std::int32_t pixelX = kAbsent, pixelY = kAbsent;  // in the main view
    std::int32_t lon = 0, lat = 0;                    // engine units; 0 when the light is no point
    double range = kAbsent;                           // VALNMR, nautical miles
    double height = kAbsent;                          // HEIGHT, metres
    std::uint8_t inArea = 1;                          // the point lies in the search area
};

// One light for the main window.
struct TMapLightDisplay {
    std::uint8_t observerInSector = 0;  // set later by the main window
    std::uint8_t lit = 0;               // set later by the main window
    std::uint8_t rhythmClass = 9;       // 0..9
    std::uint8_t colour = 0;            // colour code; 0 when absent
    std::uint8_t flashMask = 0;
    std::uint8_t range = 20;              // tenths of a nautical mile; 20 when absent
    std::uint8_t period = 255;            // whole seconds; 255 when absent
    std::uint16_t periodTenths = 0xFFFF;  // tenths of a second, as charted, for the label; 0xFFFF when absent
    std::uint8_t character = 255;         // LITCHR; 255 when absent
    std::uint8_t group = 255;             // SIGGRP; 255 when absent
    std::int16_t height = 30;             // tenths of a metre; 30 when absent
    std::int32_t sectorStart = 1800;      // tenths of a degree, as seen from the light
    std::int32_t sectorEnd = 1800;
    std::int32_t pixelX = 0, pixelY = 0;
    std::int32_t lon = 0, lat = 0;
};

// The flood-light character (CATLIT list beginning with 8); never handed out.
constexpr std::int32_t kFloodlightCharacter = 301;
// Limits of one light search.
constexpr int kMaxLightRecords = 750;
constexpr int kMaxLightsCollected = 1500;
constexpr int kMaxLightObjectsExamined = 10000;

// Codes a light for the main window: colour table, rhythm class and flash mask from
// the period, character and group, the sector limits turned by 180 degrees.
TMapLightDisplay CodeLightDisplay(const TMapLightSector& light);
// The colour code of an S-57 COLOUR value (0 for one the table does not know).
std::uint8_t LightColourCode(std::int32_t s57Colour);
// The group number of a three-character SIGGRP text such as "(3)"; 0 when none.
std::int32_t SignalGroupNumber(std::string_view text);
