#pragma once
// Day, dusk and night colour schemes of the workstation: the overlay colours, the
// colours of this application's windows, the coloured tool images and cursors.
// GUI thread only.
#include <array>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QCursor>
#include <QImage>

#include "frame/app/AppPalette.h"

// The current scheme: 0 day, 1 dusk, 2 night (the Daylight box).
extern std::uint8_t DayMode;

// The 21 desktop colours of a scheme, after the overlay colours of that scheme have been
// set (window and text colours are taken from overlay codes 37 and 30).
SystemColours SchemeSystemColours(int scheme, bool int1Symbols);

// Sets the overlay colours and this application's colours for the scheme, then the
// colours of the alarm counters of the main window.
void ApplyColourScheme(int scheme);

// One image recoloured: every pixel whose colour equals source[k] (tried in order, each
// against the pixel's current colour) becomes target[k]. The image is returned unchanged
// when the lists are empty or differ in length.
QImage RecolourImage(const QImage& image, const std::vector<QColor>& source, const std::vector<QColor>& target);

// Mask (white where the pixel has the transparent colour, black elsewhere) and colour
// picture (black where transparent, the pixel elsewhere), both of the bitmap's size.
struct MaskedBitmaps {
    QImage mask;
    QImage colour;
};
MaskedBitmaps MakeMaskedBitmaps(const QImage& bitmap, QColor transparent);
// A cursor from the two pictures with the given hot spot; nullopt without a bitmap.
std::optional<QCursor> CreateColourCursor(const QImage& bitmap, QColor transparent, int hotX, int hotY);

// The tool-image sets: 1 main tool bar, 2 symbol bar, 3 line bar, 4 route bar, 5 route
// table. Each holds its master images and the displayed, recoloured copies.
struct ToolImageSet {
    std::vector<QImage> master;
    std::vector<QImage> shown;
    int lastScheme = -1;  // scheme last applied to this set, -1 none
};
constexpr int kToolImageSetCount = 6;  // index 0 unused
extern std::array<ToolImageSet, kToolImageSetCount> ToolImageSets;
// The coloured cursors of each scheme have been built.
extern std::array<bool, 3> SchemeCursorsBuilt;

// Recolours set 1..5 for the current scheme; returns at once when the set already shows
// it. Builds the coloured cursors of the scheme once. Returns true when it recoloured.
bool RecolourToolImages(int set);
// Forgets the recolouring of every set (start-up: all -1) and the built cursors.
void ResetToolImageSets();
