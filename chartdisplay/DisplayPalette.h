#pragma once
// Refills the palette-bound overlay colours from the main chart view's palette when the
// navigator switches between day, dusk and night, applies the colour scheme and
// recolours the mark-symbol bitmap. GUI thread only.
#include <functional>

class IChartViewForDisplay;
class SymbolBitmap;

// The rest of the colour scheme (form, panel and system colours), which the frame
// installs; may be empty.
using SystemColourSchemeFn = std::function<void(int schemeIndex)>;

// Cursor number the chart paint box gets after a palette change.
constexpr int kChartCursorAfterPalette = 10;

// index: 0 day, 1 dusk, 2 night. presMode: 0 S-52 presentation, 1 INT 1.
// 1. codes 3, 6, 7 and 22..49 (and in S-52 codes 1, 2, 5) from the view's palette;
//    a token missing from the view's table leaves its codes as they were;
// 2. the scheme's overlay colours (ApplySchemeOverlayColours), then `systemColours`;
// 3. the seven palette entries of the symbol bitmap;
// 4. the view's paint box gets cursor 10.
void ApplyDisplayPalette(IChartViewForDisplay& view, int index, int presMode, SymbolBitmap* symbols,
                         const SystemColourSchemeFn& systemColours = {});
