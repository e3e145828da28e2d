#pragma once
// Day, dusk and night colour schemes of the workstation: the overlay colours, the
// colours of this application's windows, the coloured tool images and cursors.
// GUI thread only.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <QColor>
#include <QCursor>
#include <QImage>

#include "chartdisplay/ReadableColours.h"
#include "frame/app/AppPalette.h"

// The current scheme: 0 day, 1 dusk, 2 night (the Daylight box).
extern std::uint8_t DayMode;

// At night (the scheme in use), a field colour dimmed, keeping its hue, so that text no
// brighter than a tenth of full light reads on it; else the colour as it is.
QColor NightField(const QColor& c);
// At night, text of the given hue that reads 3:1 on `field` without passing a tenth of
// full light; else the text colour as it is.
QColor NightReadableOn(const QColor& text, const QColor& field);
// The 21 desktop colours of a scheme, after the overlay colours of that scheme have been
// set (window and text colours are taken from overlay codes 37 and 30). At dusk and night
// text reads 3:1 against its background, disabled text lies between the two, and at night
// no colour passes a tenth of full light. `dimming` (0..1) scales the colours first, as
// FrameDimmingFor gives it; the readability rules then hold on the dimmed colours.
SystemColours SchemeSystemColours(int scheme, bool int1Symbols, double dimming = 1.0);
// The scale of the frame's fixed colours under a scheme: by day 1; at dusk and night the
// monitor file's BackDusk/255 and BackNight/255 while no monitor-control line dims the
// backlight itself (one configured, or a level of 0, gives 1).
double FrameDimmingFor(int scheme);

// The colours of the main window's alarm counters under a scheme (the window applies
// them): alarms, cautions and the alarm-off panel on overlay colours, the message
// counter on the scheme's window colours.
struct AlarmCounterColours {
    QColor alarmsBackground, alarmsText;
    QColor cautionsBackground, cautionsText;
    QColor messagesBackground, messagesText;
    QColor alarmOffBackground, alarmOffText;
};

// Sets the overlay colours and this application's colours for the scheme; returns the
// colours of the main window's alarm counters under it.
AlarmCounterColours ApplyColourScheme(int scheme);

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

// The main window's two cursor pictures (red where the cursor colour goes, blue where
// it is transparent); null pictures give no cursors.
using CursorPictures = std::array<QImage, 2>;
// A coloured cursor of a scheme and its number in the main window (11 + 3 * picture +
// scheme).
struct SchemeCursor {
    int number = 0;
    QCursor cursor;
};
// What recolouring a tool-image set changed, for the main window to apply. True when the
// set was recoloured.
struct ToolImagesRecolouring {
    bool recoloured = false;
    bool mainToolBar = false;           // set 1: the main tool bar shows new images
    std::vector<SchemeCursor> cursors;  // built for the scheme (the first time only)
    explicit operator bool() const { return recoloured; }
};

// Recolours set 1..5 for the current scheme; returns at once when the set already shows
// it. Builds the coloured cursors of the scheme once, from the given pictures (a call
// without pictures builds none and leaves them to one with pictures).
ToolImagesRecolouring RecolourToolImages(int set, const CursorPictures& pictures = {});
// Forgets the recolouring of every set (start-up: all -1) and the built cursors: at
// start-up, and whenever new colours are applied, since pictures and cursors recoloured
// before then carry the colours of the moment they were made.
void ResetToolImageSets();

// Number of master pictures of the main tool bar (set 1).
constexpr int kMainToolBarPictureCount = 37;
// Reads the masters of the main tool bar, `ToolImages/main/NN.png`, from the first of the
// folders that holds them. Pure white becomes transparent. Returns the number of pictures
// read; a missing or unreadable picture leaves a null image in its place (traced).
int LoadMainToolBarMasters(const std::vector<std::filesystem::path>& folders);
