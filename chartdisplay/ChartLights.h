#pragma once
// The charted lights over the main chart: each light flashes in the rhythm of its
// character, the observer's place inside a light's sector is tracked, narrow white
// sectors holding the observer are drawn, picked lights show their sectors and their
// visibility circle, and lights carry a label such as "Fl(3) R 10s".
//
// The chart view delivers the lights in view; the main window copies them into
// ChartLights::FLights with every new chart picture and sets the inputs below before it
// calls the operations. GUI thread only: the 200 ms phase tick, the static layer, the
// frame and the flash animation all run there.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QRect>
#include <QRegion>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/PlaneGeometry.h"

class QImage;
class QPainter;
struct TMapLightDisplay;

// One light or light sector of the chart in view.
struct ChartLight {
    std::uint8_t observerInSector = 0;    // set by UpdateLightSectorVisibility
    std::uint8_t lit = 0;                 // drawn lit; in a selection copy: copy in use
    std::uint8_t rhythmClass = 9;         // flash pattern 0..8; 9 or more: not animated
    std::uint8_t colour = 0;              // 1 red, 3 green, 4 white; other values: none of these
    std::uint8_t mask = 0;                // bits of the flash pattern of this character and group
    std::uint8_t range = 0;               // nominal range, 0.1 NM
    std::uint8_t period = 255;            // whole seconds, 255 none
    std::uint16_t periodTenths = 0xFFFF;  // the charted period in 0.1 s for the label, 0xFFFF none
    std::uint8_t character = 255;         // S-57 light characteristic, 255 none
    std::uint8_t group = 255;             // flashes in the group, 255 none
    std::int16_t height = 0;              // height of the light, 0.1 m
    std::int32_t sectorStart = 1800;      // bearing from the light, 0.1 degree (0..3600)
    std::int32_t sectorEnd = 1800;        // start = end: no sector (all-round: 1800 and 1800)
    IntPoint pixel;                       // on the main chart
    geodesy::UnitPoint position;          // engine units; all sectors of one light share it
};

// The first `count` light records of the chart view as the chart display keeps them.
std::vector<ChartLight> ToChartLights(const std::vector<TMapLightDisplay>& lights, int count);

// The flash patterns: class k has kLightCycleTicks[k] phases of 200 ms; a light of
// class k is lit at phase p when LightPattern(k)[p] & mask is not 0.
constexpr int kLightClassCount = 9;
constexpr std::array<int, kLightClassCount> kLightCycleTicks = {10, 15, 20, 25, 30, 40, 50, 60, 75};
// The pattern bytes of class k (0..8), phase 0 first; null for any other class.
const std::uint8_t* LightPattern(int rhythmClass);

// The nine phase counters, advanced every 200 ms; they run from start-up and never stop.
struct LightPhaseCounters {
    std::array<std::uint8_t, kLightClassCount> phase{};
    void Advance();
    // Whether the light's pattern is lit at the current phase (false for class 9 and up).
    bool PatternLit(const ChartLight& light) const;
};

// The light layer items of the chart layer list that switch the pieces on.
struct LightLayerItems {
    bool texts = false;     // item 10
    bool labels = false;    // item 11
    bool flashing = false;  // item 12
    bool sectors = false;   // item 13
    bool Any() const { return texts || labels || flashing || sectors; }
    bool FlashingOrSectors() const { return flashing || sectors; }
};

// Sectors and bearings in 0.1 degree. A sector runs clockwise from start to end and
// holds its start, not its end (3500 to 100 holds 3550 and 50, not 100).
bool SectorHoldsBearing(std::int32_t start, std::int32_t end, std::int32_t bearing);
// A narrow sector: 0 < |start - end| and (at most 20.0 degrees or at least 340.0).
bool IsNarrowSector(std::int32_t start, std::int32_t end);
// Bearing from the light's pixel to the observer's pixel on the screen plus the chart
// rotation (degrees), truncated to 0.1 degree (0..3599).
std::int32_t ScreenBearingTenths(const IntPoint& light, const IntPoint& observer, double chartRotationDeg);
// Radius in pixels of the geographic range of a light seen from the eye height:
// trunc(pixelsPerMile x 2.08 x (sqrt(eye) + sqrt(light))), heights in metres.
int VisibilityRadiusPixels(double pixelsPerMile, double eyeHeightM, double lightHeightM);
// The label of a light: its character ("Fl", "Mo(A)" ...), its group "(n)", its colour
// " R ", " G ", " W " and its period as charted ("10s", "2.5s").
std::string LightLabelText(const ChartLight& light);

// A picked light: its sectors and its visibility circle are drawn.
constexpr int kSelectionSectorCount = 20;
struct LightSelection {
    bool active = false;
    int button = 0;           // 0 left click (white sectors), 1 right click (all sectors)
    std::int32_t height = 0;  // height of the light, 0.1 m
    geodesy::UnitPoint position;
    IntPoint pixel;                                           // refreshed before each drawing
    std::array<ChartLight, kSelectionSectorCount> sectors{};  // lit = 1: copy in use
};
constexpr int kLightSelectionCount = 3;
// A click picks a light closer than this in x and in y (pixels).
constexpr int kLightPickReach = 20;

// The alarm banner's blink on the 200 ms tick: black for 5 ticks, colour 12 for 7 ticks
// while an alarm is unacknowledged; a cycle that has begun runs to its end.
struct BannerBlink {
    enum class Colour { Keep, Black, Alarm };  // Alarm: OverlayColors[12]
    struct Step {
        Colour colour = Colour::Keep;
        int soundRequest = -1;  // -1 leave AlarmSoundRequest as it is, else its new value
    };
    int counter = -1;  // BannerBlinkCounter, -1 idle
    // unacknowledged: an alarm waits for its acknowledge; noAlarm: the banner's no-alarm
    // flag; sound: the alarm sound is due (sound on the PC speaker or the monitor buzzer
    // and an audible alarm).
    Step Tick(bool unacknowledged, bool noAlarm, bool sound);
};

// Set by the chart mouse to the light under the pointer (-1 none); the frame labels it.
extern int LightHoverIndex;

class ChartLights {
public:
    // --- the lights in view ------------------------------------------------------------
    std::vector<ChartLight> FLights;  // the first LightCount are valid
    int LightCount = 0;
    std::vector<geodesy::UnitPoint> FLightNamePositions;
    std::vector<std::string> FLightNames;
    int LightNameCount = 0;
    std::array<LightSelection, kLightSelectionCount> LightSelections{};  // oldest first
    LightPhaseCounters Phases;                                           // LightPhaseCounters
    BannerBlink Banner;
    // Flashes were drawn straight onto the frame since the last static layer: the next
    // frame draws the lit ones again (FLightFlashDrawn).
    bool FLightFlashDrawn = false;

    // --- inputs, set by the main window before the operations ----------------------------
    const IChartViewForDisplay* view = nullptr;  // main view, for pixels of positions
    QRect clientRect;                            // FClientRect
    // Right edge (exclusive) of the part of the chart in sight, where a window over the
    // chart's right side begins; -1: the client rectangle's right edge.
    int seenRight = -1;
    float chartRotation = 0.0f;  // FChartRotation, degrees
    LightLayerItems layers;
    IntPoint testPoint;           // CursorPixel while a route is drawn or edited, else OwnShipPixel
    geodesy::UnitPoint observer;  // FCursorPos / own position / view centre, as the test point
    double pixelsPerMile = 0.0;
    double eyeHeightM = 0.0;  // height of eye (conn_height), metres

    // Takes a new set of lights (lit and observer flags start at 0) and names.
    void SetLights(std::vector<ChartLight> lights, std::vector<std::string> names,
                   std::vector<geodesy::UnitPoint> namePositions);
    // No lights (the layer is off or the scale too small).
    void ClearLights();
    // Deactivates the three selections (the scale level's step changed).
    void ClearSelections();

    // Refreshes each light's observer-in-sector flag; true when a narrow white sector
    // changed and the static layer must be drawn again.
    bool UpdateLightSectorVisibility();
    // Draws light i lit (a ring in its colour) or restores its spot from `chartBitmap`,
    // when its pixel lies inside `bounds`; records the lit state. The rectangle changed
    // (empty when nothing was drawn).
    QRect DrawLightFlash(QPainter& painter, const QImage& chartBitmap, bool lit, const QRect& bounds, int i);
    // Draws each light that changes between lit and dark; the region changed.
    QRegion AnimateFlashingLights(QPainter& painter, const QImage& chartBitmap);
    // Picks or releases the light at a click (button 0 left, 1 right); true when a light
    // was within reach. `levelScaleStep`: FLevelScaleStep; no pick above 12 or while
    // the bearing tool is down.
    bool SelectLightAt(int button, int x, int y, int levelScaleStep, bool bearingToolDown);
    // One sector limit: bearing a (0.1 degree), side +1 or -1, colour code, range r
    // (0.1 NM) from the light at pixel (px, py) and `position`.
    void DrawLightSector(QPainter& painter, std::int32_t a, int side, int colour, int r, int px, int py,
                         const geodesy::UnitPoint& position) const;
    // Sectors and visibility circles of the selections, then the narrow white sectors
    // around the observer.
    void DrawSelectedLightSectors(QPainter& painter);
    // The label of light i: on the chart bitmap at (x + 15, y - 6) without a box, or
    // (hover) on the frame with the light's names, right of the light, or left of it
    // where the chart in sight ends before the label; the width drawn (hover: the larger
    // of the name and the label, 0 when nothing was drawn). `left` takes the labels' left
    // edge.
    int DrawLightLabel(QPainter& painter, int i, bool hover, int* left = nullptr) const;
    // The label of light i on the chart bitmap beside the light, on the first of its
    // right, left, upper and lower sides where it covers none of the `placed`
    // rectangles (which then take it); none free: not drawn (the hover label shows it).
    // True when drawn.
    bool DrawPlacedLightLabel(QPainter& painter, int i, std::vector<QRect>& placed) const;
    // The static layer's lights (flashes of fixed lights and lights whose sector holds
    // the observer, labels of lights that do not flash). Call after the sector
    // visibility and the selected sectors.
    void DrawStaticLights(QPainter& painter, const QImage& chartBitmap);

private:
    IntPoint Pixel(const geodesy::UnitPoint& position) const;
    bool TestPointInClient() const;
};
