#pragma once
// Inputs of the presentation palette file writer (ColorCalibrator::BuildPresentationPalettes)
// and the monitor background levels by which it brightens presentations for the monitor.
#include <array>
#include <filesystem>
#include <vector>

struct TMapSymbolization;  // chartdata/MapManager.h

struct PresentationPaletteInput {
    std::filesystem::path outputFile;    // the palette file to replace (Standard.pal, Ruruza.pal)
    std::filesystem::path colourFolder;  // where the colour tables and Monitor.cfg are
    // The chart manager's symbolizations, in list order; borrowed for the call.
    const std::vector<TMapSymbolization>* symbolizations = nullptr;
    bool dimming = false;  // S-52 and INT 1 from the colour tables, others brightened
};

// Background levels of the monitor colour file's section "Monitor" (1..255).
struct MonitorBackground {
    int backDay = 255;
    int backDusk = 255;
    int backNight = 255;
};

// Auto_Monitor.cfg of the folder when it exists, else Monitor.cfg (case-insensitive);
// empty when neither exists.
std::filesystem::path MonitorColourFilePath(const std::filesystem::path& colourFolder);
// Reads BackDay, BackDusk and BackNight; an empty, missing or non-integer value, or one
// outside 1..255 (traced), counts as 255: no brightening.
MonitorBackground ReadMonitorBackground(const std::filesystem::path& monitorColourFile);
// Brightening factor of each palette number 0..4 (255 / level): Day Bright BackDay,
// Day Blackback and Dusk BackDusk, Day Whiteback and Night BackNight.
std::array<double, 5> BrighteningFactors(const MonitorBackground& background);
