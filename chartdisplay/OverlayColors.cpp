#include "chartdisplay/OverlayColors.h"

#include <algorithm>
#include <cmath>

std::array<TColor, kOverlayColourCount> OverlayColors{};

namespace {
// The alarm banner's blink (code 8) and field (code 9), the same in every scheme.
constexpr TColor kBannerBlink = RgbToTColor(248, 154, 154);
constexpr TColor kBannerField = RgbToTColor(240, 221, 115);
}  // namespace

QColor TColorToQColor(TColor value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QColor OverlayColour(int code) {
    if (code < 0 || code >= kOverlayColourCount) code = 0;
    return TColorToQColor(OverlayColors[static_cast<std::size_t>(code)]);
}

void SetInitialOverlayColours() {
    OverlayColors.fill(0);
    OverlayColors[1] = RgbToTColor(255, 0, 0);
    OverlayColors[10] = RgbToTColor(255, 0, 0);
    OverlayColors[2] = RgbToTColor(0, 0, 255);
    OverlayColors[3] = RgbToTColor(0, 192, 0);
    OverlayColors[4] = RgbToTColor(255, 240, 0);
    OverlayColors[12] = RgbToTColor(255, 240, 0);
    OverlayColors[5] = RgbToTColor(255, 0, 255);
    OverlayColors[6] = RgbToTColor(0, 0, 0);
    // The alarm banner's colours (background 9, blink 8): only the INT 1 scheme writes
    // them, so without these an S-52 chart gives a black banner that cannot be read.
    OverlayColors[8] = kBannerBlink;
    OverlayColors[9] = kBannerField;
}

namespace {

struct SchemeColour {
    int code;
    TColor day, dusk, night;
};

// Codes set in every presentation (code 4 by day has its own INT 1 value).
constexpr SchemeColour kSchemeColours[] = {
    {0, RgbToTColor(254, 254, 254), RgbToTColor(48, 48, 48), RgbToTColor(48, 48, 48)},
    {4, RgbToTColor(224, 160, 0), RgbToTColor(160, 128, 0), RgbToTColor(208, 176, 0)},
    {10, RgbToTColor(255, 0, 0), RgbToTColor(177, 0, 0), RgbToTColor(209, 0, 0)},
    {11, RgbToTColor(128, 0, 0), RgbToTColor(97, 0, 0), RgbToTColor(129, 0, 0)},
    {12, RgbToTColor(255, 255, 0), RgbToTColor(177, 177, 0), RgbToTColor(209, 209, 0)},
    {13, RgbToTColor(128, 128, 0), RgbToTColor(97, 97, 0), RgbToTColor(129, 129, 0)},
    {14, RgbToTColor(0, 255, 0), RgbToTColor(0, 177, 0), RgbToTColor(0, 209, 0)},
    {15, RgbToTColor(0, 128, 0), RgbToTColor(0, 97, 0), RgbToTColor(0, 129, 0)},
    {16, RgbToTColor(0, 0, 0), RgbToTColor(0, 0, 0), RgbToTColor(0, 0, 0)},
    {17, RgbToTColor(128, 128, 128), RgbToTColor(97, 97, 97), RgbToTColor(129, 129, 129)},
    {18, RgbToTColor(192, 192, 192), RgbToTColor(193, 193, 193), RgbToTColor(209, 209, 209)},
    {19, RgbToTColor(254, 254, 254), RgbToTColor(176, 176, 176), RgbToTColor(192, 192, 192)},
    {20, RgbToTColor(0, 128, 128), RgbToTColor(0, 97, 97), RgbToTColor(0, 113, 113)},
};

// Codes that INT 1 symbols fix instead of the chart palette.
constexpr SchemeColour kInt1Colours[] = {
    {1, RgbToTColor(255, 0, 0), RgbToTColor(128, 0, 0), RgbToTColor(160, 0, 0)},
    {2, RgbToTColor(0, 0, 255), RgbToTColor(0, 0, 176), RgbToTColor(0, 0, 208)},
    {3, RgbToTColor(0, 192, 0), RgbToTColor(0, 128, 0), RgbToTColor(0, 160, 0)},
    {5, RgbToTColor(255, 0, 255), RgbToTColor(112, 0, 112), RgbToTColor(144, 0, 144)},
    {7, RgbToTColor(255, 176, 0), RgbToTColor(128, 64, 0), RgbToTColor(144, 96, 0)},
    {8, kBannerBlink, kBannerBlink, kBannerBlink},
    {9, kBannerField, kBannerField, kBannerField},
    {25, RgbToTColor(0, 160, 0), RgbToTColor(0, 104, 0), RgbToTColor(0, 128, 0)},
};

// INT 1 codes that take the chart palette's colour at dusk and night.
bool IsPaletteColourInTheDark(int code) { return code == 3 || code == 7 || code == 25; }

TColor Pick(const SchemeColour& c, int scheme) {
    return scheme == kSchemeDay ? c.day : scheme == kSchemeDusk ? c.dusk : c.night;
}

}  // namespace

namespace {
int appliedScheme = kSchemeDay;
double frameDimming = 1.0;
}  // namespace

int AppliedOverlayScheme() { return appliedScheme; }

void ApplySchemeOverlayColours(int schemeIndex, bool int1Symbols, double dimming) {
    const int scheme = std::clamp(schemeIndex, 0, 2);
    appliedScheme = scheme;
    for (const SchemeColour& c : kSchemeColours) OverlayColors[static_cast<std::size_t>(c.code)] = Pick(c, scheme);
    if (int1Symbols && scheme == kSchemeDay) OverlayColors[4] = RgbToTColor(255, 176, 0);
    // The banner's codes are written on every change, so that dimming never compounds.
    OverlayColors[8] = kBannerBlink;
    OverlayColors[9] = kBannerField;
    if (int1Symbols) {
        for (const SchemeColour& c : kInt1Colours) {
            // At dusk and night the scale panel's comparison colours and the heading line
            // keep the chart palette's colours of the scheme, dark as the chart around them.
            if (scheme != kSchemeDay && IsPaletteColourInTheDark(c.code)) continue;
            OverlayColors[static_cast<std::size_t>(c.code)] = Pick(c, scheme);
        }
        OverlayColors[30] = scheme == kSchemeDay ? RgbToTColor(255, 240, 0) : OverlayColors[4];
        OverlayColors[29] = OverlayColors[1];
        OverlayColors[31] = OverlayColors[1];
        OverlayColors[32] = OverlayColors[3];
    }
    OverlayColors[21] = OverlayColors[26];
    frameDimming = std::isfinite(dimming) ? std::clamp(dimming, 0.0, 1.0) : 1.0;
    for (int code : {0, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
        TColor& c = OverlayColors[static_cast<std::size_t>(code)];
        const QColor dimmed = DimmedFrameColour(TColorToQColor(c));
        c = RgbToTColor(dimmed.red(), dimmed.green(), dimmed.blue());
    }
}

double FrameDimming() { return frameDimming; }

QColor DimmedFrameColour(const QColor& c) {
    if (frameDimming >= 1.0) return c;
    const auto scale = [](int channel) { return static_cast<int>(std::lround(channel * frameDimming)); };
    return QColor(scale(c.red()), scale(c.green()), scale(c.blue()), c.alpha());
}
