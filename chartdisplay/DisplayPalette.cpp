/*
 * Copies colours from the chart view's table into the shared OverlayColors array through a fixed
 * list of pairs, lets the colour scheme calls run, then passes colours on to the symbol bitmap and
 * sets the paint box cursor. The order matters: the bitmap is filled from OverlayColors after the
 * scheme calls, so it gets whatever they leave there. A code whose token lies outside the table is
 * not written in the first step.
 */
#include "chartdisplay/DisplayPalette.h"

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SymbolBitmap.h"

namespace {

// Several codes may share one token: 35 feeds both code 3 and code 25.
struct PaletteBinding {
    int code;
    int token;  // index into the view's colour table
    bool s52Only;
};

// Token numbers: 1 CURSR, 2 CHBLK, 3 CHGRD, 4 CHGRF, 7 CHYLW, 9 CHMGF, 11 CHWHT,
// 12 SCLBR, 14 LITRD, 15 LITGN, 16 LITYW, 18 DNGHL, 24 SNDG1, 25 SNDG2, 28 DEPDW,
// 35 ARPAT, 36 NINFO, 40 SHIPS, 41 PSTRK, 42 SYTRK, 43 PLRTE, 44 APLRT, 45 UINFD,
// 46 UINFF, 50 UINFG, 51 UINFO, 52 UINFB, 53 UINFM, 54 UIBDR, 62 BKAJ2.
constexpr PaletteBinding kBindings[] = {
    {1, 18, true},   {2, 52, true},   {3, 35, false},  {5, 53, true},   {6, 25, false},  {7, 51, false},
    {22, 40, false}, {23, 41, false}, {24, 42, false}, {25, 35, false}, {26, 36, false}, {27, 43, false},
    {28, 44, false}, {29, 18, false}, {30, 16, false}, {31, 14, false}, {32, 15, false}, {33, 50, false},
    {34, 12, false}, {35, 24, false}, {36, 25, false}, {37, 28, false}, {38, 2, false},  {39, 11, false},
    {40, 9, false},  {41, 7, false},  {42, 3, false},  {43, 4, false},  {44, 1, false},  {45, 4, false},
    {46, 62, false}, {47, 45, false}, {48, 46, false}, {49, 54, false},
};

constexpr int kChartWhiteToken = 11;

}  // namespace

void ApplyDisplayPalette(IChartViewForDisplay& view, int index, int presMode, SymbolBitmap* symbols,
                         const SystemColourSchemeFn& systemColours) {
    const std::vector<PaletteRgb> table = view.GetColourTable(index);
    const bool s52 = presMode == 0;
    for (const PaletteBinding& b : kBindings) {
        if (b.s52Only && !s52) continue;
        // The cast turns a negative token into a huge index, so this one test guards both ends of
        // the table.
        if (static_cast<std::size_t>(b.token) >= table.size()) continue;
        const PaletteRgb& c = table[static_cast<std::size_t>(b.token)];
        OverlayColors[static_cast<std::size_t>(b.code)] = RgbToTColor(c.r, c.g, c.b);
    }

    ApplySchemeOverlayColours(index, presMode == 1);
    if (systemColours) systemColours(index);

    if (symbols != nullptr && symbols->IsLoaded()) {
        symbols->SetPaletteEntry(kSymbolEntryCode1, OverlayColors[1]);
        symbols->SetPaletteEntry(kSymbolEntryCode2, OverlayColors[2]);
        symbols->SetPaletteEntry(kSymbolEntryCode3, OverlayColors[3]);
        symbols->SetPaletteEntry(kSymbolEntryCode4, OverlayColors[4]);
        symbols->SetPaletteEntry(kSymbolEntryCode5, OverlayColors[5]);
        // Read straight from the table, so nothing the scheme calls write to OverlayColors can
        // change this entry.
        if (static_cast<std::size_t>(kChartWhiteToken) < table.size()) {
            const PaletteRgb& w = table[kChartWhiteToken];
            symbols->SetPaletteEntry(kSymbolEntryChartWhite, RgbToTColor(w.r, w.g, w.b));
        }
        symbols->SetPaletteEntry(kSymbolEntryCode6, OverlayColors[6]);
    }

    view.AttachPaintBox(kChartCursorAfterPalette);
}
