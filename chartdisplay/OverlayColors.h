#pragma once
// The overlay colour table: every overlay of the main window takes its colours from it
// by a colour code 0..49. Code 0 is the colour scheme's background, codes 1..49 are
// overlay colours. Colour codes are kept as 8-bit numbers in targets, marks, routes and
// mariner objects. GUI thread only; the painters read it without a lock.
#include <array>
#include <cstdint>

#include <QColor>

// A colour value 0x00BBGGRR (red in the low byte), as stored in settings and records.
using TColor = std::uint32_t;
constexpr int kOverlayColourCount = 50;

extern std::array<TColor, kOverlayColourCount> OverlayColors;

constexpr TColor RgbToTColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
QColor TColorToQColor(TColor value);
// The colour of a code; a code outside 0..49 gives code 0's colour.
QColor OverlayColour(int code);

// Start-up values of the user colours (codes 1..6, 10 and 12); every other code 0.
void SetInitialOverlayColours();

// Schemes of the bridge lighting.
enum ColourSchemeIndex : int { kSchemeDay = 0, kSchemeDusk = 1, kSchemeNight = 2 };

// The overlay part of the colour scheme: code 0, code 4 and codes 10..20 for the
// scheme; with INT 1 symbols also codes 1, 2, 5, 8, 9 and 29..32, and codes 3, 7 and 25
// by day (at dusk and night they keep the chart palette's colours); always code 21 =
// code 26. An index outside 0..2 is taken as the nearest scheme.
// `dimming` (0..1) scales the frame's fixed codes 0, 4 and 8..20 for a screen whose
// backlight nothing dims at dusk and night; the chart palette's codes stay as they are.
void ApplySchemeOverlayColours(int schemeIndex, bool int1Symbols, double dimming = 1.0);
// The dimming the overlay colours were last set with (1 until then).
double FrameDimming();
// A fixed colour of a window of the frame, scaled by FrameDimming().
QColor DimmedFrameColour(const QColor& c);
// The scheme the overlay colours were last set for (day until then).
int AppliedOverlayScheme();
