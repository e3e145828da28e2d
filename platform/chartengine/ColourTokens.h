#pragma once
// The 64 colour tokens of the chart presentation and their colours in the five
// palettes (0 day bright, 1 day blackback, 2 day whiteback, 3 dusk, 4 night).
// A token's number is its position in every colour table of the system.
#include <array>
#include <cstdint>
#include <string_view>

#include <QColor>
#include <QRgb>

namespace chartengine {

enum ColourToken : std::uint8_t {
    NODTA = 0,
    CURSR,
    CHBLK,
    CHGRD,
    CHGRF,
    CHRED,
    CHGRN,
    CHYLW,
    CHMGD,
    CHMGF,
    CHBRN,
    CHWHT,
    SCLBR,
    CHCOR,
    LITRD,
    LITGN,
    LITYW,
    ISDNG,
    DNGHL,
    TRFCD,
    TRFCF,
    LANDA,
    LANDF,
    CSTLN,
    SNDG1,
    SNDG2,
    DEPSC,
    DEPCN,
    DEPDW,
    DEPMD,
    DEPMS,
    DEPVS,
    DEPIT,
    RADHI,
    RADLO,
    ARPAT,
    NINFO,
    RESBL,
    ADINF,
    RESGR,
    SHIPS,
    PSTRK,
    SYTRK,
    PLRTE,
    APLRT,
    UINFD,
    UINFF,
    UIBCK,
    UIAFD,
    UINFR,
    UINFG,
    UINFO,
    UINFB,
    UINFM,
    UIBDR,
    UIAFF,
    OUTLW,
    OUTLL,
    RES01,
    RES02,
    RES03,
    RES04,
    RES05,
    LAND2
};

constexpr int kColourTokenCount = 64;
constexpr int kPaletteCount = 5;

// Palette numbers as the chart manager and the views use them.
enum PaletteIndex : int { DayBright = 0, DayBlackback = 1, DayWhiteback = 2, Dusk = 3, Night = 4 };

// The name of a palette as palette files key it ("Day Bright" ... "Night"); empty
// for a number outside 0..4.
std::string_view PaletteName(int paletteIndex);

// The token's name ("NODTA" ...); position 61 is "RES04", 62 "RES05".
std::string_view ColourTokenName(int token);
// The position of a token name, exact and case-sensitive; the alternative names
// "BKAJ1" (61) and "BKAJ2" (62) are accepted; -1 for an unknown name.
int ColourTokenIndex(std::string_view name);

// One palette: a colour per token, red in the low byte as QRgb keeps it (0xAARRGGBB).
using ColourTable = std::array<QRgb, kColourTokenCount>;

// The built-in colours of a palette; an index outside 0..4 gives day bright.
const ColourTable& PaletteColours(int paletteIndex);
// The built-in colours of the paper-chart presentation in a palette: buff land, white
// deep water, blue shallows, green drying areas and black ink, dimmed for dusk and
// night; an index outside 0..4 gives day bright.
const ColourTable& PaperChartColours(int paletteIndex);

inline QColor TokenColour(const ColourTable& table, ColourToken token) { return QColor::fromRgb(table[token]); }

}  // namespace chartengine
