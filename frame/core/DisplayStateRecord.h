#pragma once
// The main program's display-state record: one packed block of 14476 bytes, stored byte
// for byte as dta42.res in the program folder. Only the main program uses it. Its four
// arrays belong slot by slot to the past-track ring of SettingsRecord. GUI thread only.
// Bytes named reserved* are not interpreted and are carried unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "frame/core/RecordFile.h"

#pragma pack(push, 1)

struct DisplayStateRecordData {
    double pastTrackLon[720];                 // degrees, companion of PastTrackRing slot i
    double pastTrackLat[720];                 // degrees
    std::int16_t pastTrackDepth10[720];       // depth x 10
    std::int16_t pastTrackWaterTemp100[720];  // water temperature x 100
    std::int32_t DepthSaveMode;               // 0 off, 1 "voy", 2 " fld", 3 "max"
    std::int16_t viewer3DLeft;                // 3D viewer's window, pixels
    std::int16_t viewer3DTop;
    std::int16_t viewer3DWidth;
    std::int16_t viewer3DHeight;
    std::int16_t Clip3DSource;  // 0 chart depths, 1 own soundings, 2 both
    std::int16_t Palette3D;     // 0 grey, 1 blue, 2 blue-red, 3 multi
    std::int32_t DepthFrom3D;   // metres, 0 automatic
    std::int16_t DepthFromPos3D;
    std::int32_t DepthTo3D;  // metres, 0 automatic
    std::int16_t DepthToPos3D;
    std::uint8_t ContoursShown3D;
    std::uint8_t reserved14429;
    std::int16_t ContourInterval3D;  // metres
    std::int16_t ContourPos3D;       // 1..8
    std::int32_t ContourColour3D;
    std::uint8_t Relief3D;
    std::uint8_t MarkCells3D;
    std::int16_t Exaggeration3D;
    std::int16_t TideCorrection3D;   // tenths of a metre
    std::uint8_t DottedLineDepth3D;  // metres: 5, 10 or 20
    std::uint8_t reserved14445;
    std::int32_t ActiveDataFolderBit;  // bit 0 folder A .. bit 5 folder F
    std::int32_t ShownDataFolderBits;
    std::int32_t trackColourBits;  // track display filter, one bit per colour
    std::uint8_t reserved14458;
    std::uint8_t trackLabelNames;
    std::uint8_t trackLabelDates;
    std::uint8_t trackDialogSwitches[3];
    std::uint8_t trackDialogColourState;
    // The past tracks window's styles: the current track's is kept as style + 1 (0 a
    // record that never held one: thin), the highlighted track's as 1..3 (0: thin).
    std::uint8_t pastTrackStyle;
    std::uint8_t trackHighlightStyle;
    std::uint8_t reserved14467;
    std::int32_t objectColourBits;  // object display filter, one bit per colour
    std::uint8_t objectLabelDates;
    std::uint8_t routeLanesDrawn;
    std::uint8_t reserved14474;
    std::uint8_t ais_hideHDG;
};

#pragma pack(pop)

static_assert(sizeof(DisplayStateRecordData) == 14476);

constexpr std::size_t DisplayStateRecordSize = 14476;
constexpr const char* DisplayStateRecordFileName = "dta42.res";

extern DisplayStateRecordData DisplayStateRecord;

// Reads <program folder>/dta42.res into DisplayStateRecord: cleared, then the file's
// 14476 bytes laid over it (bytes beyond are not read). Without the file the active
// data folder is A (1). A damaged file (see DisplayStateRecordFault) is set aside under
// a new name (SetFileAside) and the defaults of a missing file apply. Returns true when
// the file was read and accepted; `outcome`, when given, also tells a missing file from
// one set aside.
bool LoadDisplayStateRecord(RecordLoad* outcome = nullptr);
bool LoadDisplayStateRecord(const std::filesystem::path& file, RecordLoad* outcome = nullptr);

// Why the first `size` bytes of a dta42.res file are not a display-state record the
// program writes: shorter than 14476 bytes, or a field outside its values (flags 0 or 1,
// choices within their lists, past-track positions finite degrees of latitude and
// longitude). nullopt for a good record.
std::optional<std::string> DisplayStateRecordFault(const void* bytes, std::size_t size);

// Writes the whole record atomically. Returns false (old file kept) on failure.
bool WriteDisplayStateRecord(const std::filesystem::path& file);

// The 3D viewer's window as the 2D/3D link reports it, and the screen it must stay on.
struct Viewer3DWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Limits a reported viewer window to a screen of screenWidth x screenHeight pixels:
// at least 300 x 200, top below the 30-pixel title strip, 10 pixels inside the right
// and bottom edges; a window still reaching within 40 pixels of the right (bottom)
// edge gets left (top) 0.
Viewer3DWindow LimitViewer3DWindow(Viewer3DWindow reported, int screenWidth, int screenHeight);
