/*
 * Builds the colour tables of two presentations, the standard one and the paper chart, in five
 * palettes, and translates between token numbers and names. The day bright RGB values are the
 * starting point: Build and BuildPaperChart copy or dim them, override single tokens and pack the
 * result as QRgb. PaletteColours and PaperChartColours build their tables on first use and then
 * hand out references to them. The paper tables draw on the standard ones, so the first paper
 * request also triggers the standard build. Colour and token-name arrays are indexed by
 * ColourToken, so their order must follow the enum.
 */
#include "platform/chartengine/ColourTokens.h"

#include <algorithm>

namespace chartengine {

namespace {

// A name's position is its token number, so a new token must go in at the same place here, in the
// enum and in kDayBright. A name left out at the end would still compile and leave an empty entry.
constexpr std::string_view kTokenNames[kColourTokenCount] = {
    "NODTA", "CURSR", "CHBLK", "CHGRD", "CHGRF", "CHRED", "CHGRN", "CHYLW", "CHMGD", "CHMGF", "CHBRN", "CHWHT", "SCLBR",
    "CHCOR", "LITRD", "LITGN", "LITYW", "ISDNG", "DNGHL", "TRFCD", "TRFCF", "LANDA", "LANDF", "CSTLN", "SNDG1", "SNDG2",
    "DEPSC", "DEPCN", "DEPDW", "DEPMD", "DEPMS", "DEPVS", "DEPIT", "RADHI", "RADLO", "ARPAT", "NINFO", "RESBL", "ADINF",
    "RESGR", "SHIPS", "PSTRK", "SYTRK", "PLRTE", "APLRT", "UINFD", "UINFF", "UIBCK", "UIAFD", "UINFR", "UINFG", "UINFO",
    "UINFB", "UINFM", "UIBDR", "UIAFF", "OUTLW", "OUTLL", "RES01", "RES02", "RES03", "RES04", "RES05", "LAND2"};

struct Rgb {
    int r, g, b;
};

// Day bright: the colours of a chart read in full daylight. Our own choice of values,
// tuned for contrast between neighbouring depth shades and the land.
constexpr Rgb kDayBright[kColourTokenCount] = {
    {150, 160, 166}, {222, 120, 30},  {12, 12, 14},    {124, 128, 130}, {168, 172, 174}, {230, 40, 48},
    {60, 190, 70},   {238, 220, 40},  {200, 60, 190},  {214, 150, 210}, {170, 130, 60},  {250, 250, 250},
    {226, 120, 24},  {232, 112, 0},   {240, 56, 64},   {80, 210, 70},   {242, 216, 50},  {196, 48, 200},
    {236, 144, 30},  {196, 48, 200},  {214, 150, 210}, {198, 176, 118}, {140, 104, 52},  {78, 80, 72},
    {126, 130, 132}, {10, 10, 12},    {12, 12, 14},    {120, 124, 126}, {236, 242, 246}, {196, 220, 236},
    {160, 198, 226}, {116, 168, 214}, {152, 186, 150}, {250, 248, 140}, {200, 192, 60},  {70, 224, 110},
    {160, 140, 60},  {70, 150, 224},  {226, 224, 80},  {78, 196, 92},   {10, 10, 10},    {122, 122, 122},
    {216, 110, 36},  {222, 64, 40},   {226, 126, 56},  {180, 190, 196}, {120, 124, 126}, {224, 226, 222},
    {196, 200, 196}, {228, 56, 60},   {70, 190, 80},   {226, 124, 28},  {60, 120, 220},  {196, 60, 196},
    {120, 124, 126}, {180, 186, 186}, {24, 24, 26},    {212, 214, 196}, {60, 210, 190},  {220, 120, 120},
    {120, 160, 220}, {200, 200, 120}, {150, 120, 200}, {184, 160, 98}};

// Adding 0.5 before the cast rounds to nearest, and the clamp keeps each channel in a byte. At k =
// 0.26, {222, 120, 30} gives 57.72, 31.2 and 7.8, hence {58, 31, 8}.
Rgb Scale(Rgb c, double k) {
    auto f = [k](int v) { return std::clamp(static_cast<int>(v * k + 0.5), 0, 255); };
    return {f(c.r), f(c.g), f(c.b)};
}

// qRgb sets alpha to 255, so every table entry is opaque.
QRgb ToQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// Palettes other than day bright: dimmed colours for dusk and night, dark chart
// ink turned light so it stays readable on the dark water, and our own values for
// the large areas a navigator sees first (water shades, land, no data).
ColourTable Build(int index) {
    ColourTable t{};
    // Filling every token first means a palette below lists only the tokens that differ from day
    // bright.
    for (int i = 0; i < kColourTokenCount; ++i) t[i] = ToQRgb(kDayBright[i]);
    if (index == DayBright) return t;

    auto set = [&t](ColourToken token, Rgb c) { t[token] = ToQRgb(c); };
    if (index == DayBlackback) {
        set(NODTA, {96, 104, 110});
        set(UIBCK, {20, 22, 24});
        set(UIAFD, {40, 44, 46});
        set(UINFD, {200, 204, 206});
        set(DEPDW, {226, 234, 240});
        return t;
    }
    if (index == DayWhiteback) {
        set(NODTA, {178, 186, 190});
        set(DEPDW, {255, 255, 255});
        set(DEPMD, {206, 228, 242});
        set(UIBCK, {255, 255, 255});
        return t;
    }
    const bool dusk = index == Dusk;
    const double k = dusk ? 0.55 : 0.26;
    // Dimming starts again from the day values and overwrites the whole table. It has to come
    // before the set calls, whose colours are final and must not be scaled.
    for (int i = 0; i < kColourTokenCount; ++i) t[i] = ToQRgb(Scale(kDayBright[i], k));
    // Ink that is black by day becomes a grey that reads on dark water.
    const Rgb ink = dusk ? Rgb{150, 154, 156} : Rgb{88, 90, 92};
    // Scaling would push these near-black day colours even closer to black, so they get a fixed
    // grey instead.
    for (ColourToken token : {CHBLK, SNDG2, DEPSC, SHIPS, OUTLW}) set(token, ink);
    set(CSTLN, dusk ? Rgb{132, 136, 130} : Rgb{76, 78, 72});
    set(SNDG1, dusk ? Rgb{98, 102, 104} : Rgb{56, 58, 60});
    set(CHWHT, dusk ? Rgb{136, 138, 140} : Rgb{70, 70, 72});
    set(NODTA, dusk ? Rgb{62, 68, 72} : Rgb{30, 34, 36});
    set(DEPDW, dusk ? Rgb{6, 8, 12} : Rgb{0, 0, 0});
    set(DEPMD, dusk ? Rgb{24, 38, 56} : Rgb{6, 14, 22});
    set(DEPMS, dusk ? Rgb{38, 62, 88} : Rgb{10, 22, 36});
    set(DEPVS, dusk ? Rgb{54, 88, 122} : Rgb{16, 32, 52});
    set(DEPIT, dusk ? Rgb{58, 82, 56} : Rgb{18, 30, 18});
    set(LANDA, dusk ? Rgb{84, 72, 44} : Rgb{36, 30, 16});
    set(LAND2, dusk ? Rgb{76, 66, 40} : Rgb{32, 26, 14});
    set(UIBCK, dusk ? Rgb{30, 32, 34} : Rgb{8, 8, 8});
    return t;
}

// The paper chart by day: the colours of a printed chart. Tokens not set here keep
// their day bright colours.
ColourTable PaperChartDay() {
    // Calls Build rather than PaletteColours, so it gets its own copy to modify.
    ColourTable t = Build(DayBright);
    auto set = [&t](ColourToken token, Rgb c) { t[token] = ToQRgb(c); };
    set(NODTA, {222, 222, 214});
    set(CHBLK, {16, 16, 16});
    set(CHGRD, {92, 92, 92});
    set(CHGRF, {156, 156, 150});
    set(CHRED, {218, 24, 36});
    set(CHGRN, {0, 146, 64});
    set(CHYLW, {250, 206, 0});
    set(CHMGD, {196, 0, 132});
    set(CHMGF, {232, 168, 212});
    set(LANDA, {246, 218, 150});
    set(LAND2, {226, 188, 116});
    set(LANDF, {120, 88, 38});
    set(CSTLN, {16, 16, 16});
    set(SNDG1, {40, 40, 40});
    set(SNDG2, {8, 8, 8});
    set(DEPSC, {16, 16, 16});
    set(DEPCN, {70, 110, 160});
    set(DEPDW, {252, 252, 248});
    set(DEPMD, {252, 252, 248});
    set(DEPMS, {198, 228, 250});
    set(DEPVS, {152, 204, 240});
    set(DEPIT, {186, 212, 156});
    return t;
}

// The paper chart in a palette: the day colours dimmed as the other palettes dim theirs,
// with the ink lightened and the water and land shades of its own.
ColourTable BuildPaperChart(int index) {
    const ColourTable day = PaperChartDay();
    // The three day palettes share the undimmed paper colours and differ only in the few tokens
    // copied from the standard palette.
    if (index != Dusk && index != Night) {
        ColourTable t = day;
        const ColourTable& own = PaletteColours(index);
        // The chart's background and the user-interface tokens follow the palette.
        for (ColourToken token : {UIBCK, UIAFD, UINFD}) t[token] = own[token];
        // Day whiteback keeps the paper's own NODTA; only blackback takes over the darker one.
        if (index == DayBlackback) t[NODTA] = own[NODTA];
        return t;
    }
    const bool dusk = index == Dusk;
    const double k = dusk ? 0.55 : 0.26;
    // The standard dusk or night table is the base, so tokens not touched below, such as CHBLK and
    // CSTLN, keep its lightened ink instead of a dimmed paper black. The listed tokens are scaled
    // from the paper day colours, not from this table, which is already dimmed. At night the paper
    // CHGRN {0, 146, 64} becomes {0, 38, 17}.
    ColourTable t = PaletteColours(index);
    for (ColourToken token : {CHRED, CHGRN, CHYLW, CHMGD, CHMGF, CHGRD, CHGRF, LANDF, DEPCN})
        t[token] = ToQRgb(Scale({qRed(day[token]), qGreen(day[token]), qBlue(day[token])}, k));
    auto set = [&t](ColourToken token, Rgb c) { t[token] = ToQRgb(c); };
    set(DEPDW, dusk ? Rgb{32, 36, 42} : Rgb{10, 12, 16});
    set(DEPMD, dusk ? Rgb{32, 36, 42} : Rgb{10, 12, 16});
    set(DEPMS, dusk ? Rgb{50, 74, 98} : Rgb{16, 28, 42});
    set(DEPVS, dusk ? Rgb{66, 100, 136} : Rgb{24, 40, 62});
    set(DEPIT, dusk ? Rgb{72, 94, 58} : Rgb{26, 38, 20});
    set(LANDA, dusk ? Rgb{124, 104, 60} : Rgb{56, 46, 20});
    set(LAND2, dusk ? Rgb{108, 88, 50} : Rgb{48, 38, 16});
    set(NODTA, dusk ? Rgb{70, 70, 66} : Rgb{34, 34, 32});
    return t;
}

}  // namespace

std::string_view PaletteName(int paletteIndex) {
    static constexpr std::string_view kNames[kPaletteCount] = {"Day Bright", "Day Blackback", "Day Whiteback", "Dusk",
                                                               "Night"};
    // Out of range gives an empty view, which callers can test for.
    if (paletteIndex < 0 || paletteIndex >= kPaletteCount) return {};
    return kNames[paletteIndex];
}

std::string_view ColourTokenName(int token) {
    if (token < 0 || token >= kColourTokenCount) return {};
    return kTokenNames[token];
}

// The two aliases are tested first because kTokenNames lacks them and the search would return -1.
// The rest is a linear search over 64 names, better done once per name than for each drawn object.
int ColourTokenIndex(std::string_view name) {
    if (name == "BKAJ1") return RES04;
    if (name == "BKAJ2") return RES05;
    for (int i = 0; i < kColourTokenCount; ++i)
        if (kTokenNames[i] == name) return i;
    return -1;
}

// The static table is initialised once, even when several threads make the first call, and is only
// read afterwards. The returned reference stays valid until the program shuts down, so callers
// need not copy the table.
const ColourTable& PaletteColours(int paletteIndex) {
    static const std::array<ColourTable, kPaletteCount> kTables = [] {
        std::array<ColourTable, kPaletteCount> all{};
        for (int i = 0; i < kPaletteCount; ++i) all[i] = Build(i);
        return all;
    }();
    if (paletteIndex < 0 || paletteIndex >= kPaletteCount) paletteIndex = DayBright;
    return kTables[paletteIndex];
}

// Initialising this table calls PaletteColours from within BuildPaperChart. That is sound only in
// this direction: if Build ever asked for paper colours, the two static initialisers would wait on
// each other.
const ColourTable& PaperChartColours(int paletteIndex) {
    static const std::array<ColourTable, kPaletteCount> kTables = [] {
        std::array<ColourTable, kPaletteCount> all{};
        for (int i = 0; i < kPaletteCount; ++i) all[i] = BuildPaperChart(i);
        return all;
    }();
    if (paletteIndex < 0 || paletteIndex >= kPaletteCount) paletteIndex = DayBright;
    return kTables[paletteIndex];
}

}  // namespace chartengine
