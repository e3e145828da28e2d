#pragma once
// The palette the chart manager builds for one palette number: the distinct colours of
// all presentations in one logical palette of at most 1024 entries, each presentation
// keeping a colour index map from its own colour numbers into it. One record per
// MapManager::SetPalette call, shared by all symbolizations of that call.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QRgb>

#include "chartdata/PaletteFiles.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/ResultCodes.h"

struct TMapSymbolization;

// Entry flags of the logical palette.
constexpr std::uint8_t kPaletteEntryReserved = 1;  // PC_RESERVED: a presentation colour
constexpr std::uint8_t kPaletteEntryExplicit = 2;  // PC_EXPLICIT: never matched by colour
constexpr std::size_t kLogicalPaletteSize = 1024;

struct SymbolizationPaletteRecord {
    chartengine::ColourPalettePtr palette;  // made last from the logical palette
    std::int32_t paletteIndex = 0;          // MapPaletteIndex being built
    std::string presentationName;           // of the symbolization being processed
    std::filesystem::path paletteFile;
    bool calibrate = false;  // colours are taken as read
    HRESULT result = OLE_E_BLANK;
    std::vector<QRgb> entries;        // the logical palette, at most 1024 colours
    std::vector<std::uint8_t> flags;  // one per entry

    // Position of an entry of the same red, green and blue (explicit entries do not
    // count); -1 when there is none.
    int Find(QRgb colour) const;
    // Appends a colour (flag reserved) unless an equal one exists; its position. A full
    // palette gives the position of the nearest colour instead.
    int Add(QRgb colour);
};

// Reads a presentation's colours (Windows colour values) into *list: the record's
// palette file section named after the presentation, else the presentation's own
// palette file (Path + name + ".pal" of its registry key), else the symbolization's
// engine colours. S_OK with at least one colour, E_FAIL with none, E_INVALIDARG for no
// list or no symbolization.
HRESULT ReadPresentationPalette(const SymbolizationPaletteRecord& record, const TMapSymbolization& symbolization,
                                std::vector<tagCMColorEntry>* list);

// The engine palette whose colours stand for a palette number: Day Blackback draws
// as dusk and Day Whiteback as night (the engine palette modes 3 and 4 they share),
// so their colours are the dusk and night colours wherever the engine supplies them.
// -1 outside 0..4.
int EnginePaletteForPaletteNumber(int paletteIndex);
