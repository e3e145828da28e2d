#pragma once
// Targets of the target table on the main chart: the symbol of one radar, AIS,
// simulated or survey target with its trail, heading line, turn flag, true-scale
// outline, course vector, lost cross, selection brackets, CPA points and label; the
// straight course vector of a target; the target trails of the static layer; and the
// pixel writer of the curved own-ship vector.
//
// Everything is drawn in pixels of the main chart view through the caller's painter.
// GUI thread only. The painters read the target table, the display globals
// (OwnShipPixel, CursorPixel, PixelsPerMile) and the overlay colours; they write
// nothing shared except the redraw bounds, the trail pixels and trail flags of the
// static layer, and the camera aim the caller asks for.
#include <cstdint>

#include <QImage>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/Arpa_typ.h"
#include "frame/core/PlaneGeometry.h"

class OverlayPainter;
class QPainter;

// Target kinds as the table keeps them (`kind` of Arpa_typ).
namespace targetkind {
constexpr int kRadar = 0;
constexpr int kSimulated = 3;
constexpr int kAisVessel = 4;
constexpr int kOwnAis = 6;
constexpr int kAisStation = 7;
constexpr int kSurvey = 8;
// Keys of radar 2's targets start here.
constexpr std::int32_t kRadar2KeyBase = 3000;
// A radar or simulated target (kind below kAisVessel) shown and picked with Arpa1Btn:
// radar 1's, and a simulated one whatever its key.
constexpr bool OfArpa1(int kind, std::int32_t key) { return kind == kSimulated || key < kRadar2KeyBase; }
}  // namespace targetkind

// The navigator's target display options.
struct TargetDisplayOptions {
    float aisRangeLimitNm = 9999.0f;  // farther targets are hidden unless dangerous
    bool hideClassB = false;          // hide class B vessels neither active nor dangerous
    bool relativeVectors = false;     // target vectors relative to the own ship, marked "R"
    bool shipOutline = false;         // true-scale outline of large emphasised AIS targets
    bool hideAisHeading = false;      // no heading line on AIS symbols
    bool lostAlarm = false;           // lost cross in the danger colour, blinking
    bool showDangerCpa = false;       // CPA points of dangerous targets
    float vectorTimeMinutes = 6.0f;   // length of every vector
    int presMode = 0;                 // 0 S-52, 1 INT 1
};

// The end of a course vector as last computed for a slot, with what it was computed from.
struct VectorEndMemo {
    geodesy::UnitPoint from{};
    double courseDeg = 0.0, distanceNm = 0.0;
    geodesy::UnitPoint to{};
    bool used = false;
};

// What DrawTarget and DrawCourseVector read besides the target and the globals.
struct TargetDrawContext {
    const IChartViewForDisplay* view = nullptr;  // main view, for positions
    TargetDisplayOptions options;
    float chartRotation = 0.0f;  // degrees
    int scaleStep = 16;
    int displayCategory = 2;  // 0 base, 1 standard, 2 full
    bool blinkPhase = false;  // flipped by the display tick with every new own-ship data
    // The target window: the slot it shows (-1 none), whether it is visible and whether
    // its CPA box is ticked.
    int selectedSlot = -1;
    bool targetWindowVisible = false;
    bool targetWindowCpa = false;
    // Own ship (engine units, degrees, knots).
    geodesy::UnitPoint ownPosition;
    float ownCog = 0.0f;
    float ownSog = 0.0f;
    // Camera control: the followed slot (-1 none); while no pick is pending the target's
    // position and pixel are written to the two outputs (either may be null).
    int cameraTargetSlot = -1;
    bool cameraPickPending = false;
    geodesy::UnitPoint* cameraAimPos = nullptr;
    IntPoint* cameraAimPixel = nullptr;
    bool extendBounds = true;  // grow RedrawBounds by what is drawn
    // One entry per target slot (2000), or null: the vector ends of the frame before, kept
    // by the caller, so that an unchanged target's ellipsoidal end is not computed again.
    VectorEndMemo* vectorEnds = nullptr;
};

// Pixel magnitude beyond which a target counts as off screen.
constexpr int kTargetOffScreen = 8000;

// Draws one target (slot 0..1999 of `table`). danger: its CPA and TCPA are inside the
// alarm limits. A slot outside the table draws nothing.
void DrawTarget(OverlayPainter& op, const TargetDrawContext& ctx, const Arpa_typ* table, int slot, bool danger);

// The straight dashed course vector from `start` (engine units) along `courseDeg` for
// the vector time at `speedKn`. index: 0..8 the target kind (colour `colourCode`, 8
// survey colour 5), 20/21/22 a dangerous target with pen width 2/3/4 (colour 29), -1
// the own ship (colour 22; the curved own vector belongs to the chart frame). A speed
// of 0 or less draws nothing.
// memo: the slot's entry of ctx.vectorEnds, or null.
void DrawCourseVector(OverlayPainter& op, const TargetDrawContext& ctx, int index, int colourCode, double speedKn,
                      double courseDeg, const geodesy::UnitPoint& start, VectorEndMemo* memo = nullptr);

// One pixel of a pixel row, colour 0x00BBGGRR: 24-bit rows (RGB888, BGR888) get red,
// green and blue in the image's byte order at x*3; 32-bit rows (RGB32, ARGB32 and
// premultiplied) blue, green, red at x*4 with the fourth byte (alpha) left as it is.
// A null row or any other format (8 or 16 bits) writes nothing.
void PutScanlinePixel(QImage::Format format, uchar* row, int x, TColor colour);

// What the static layer's target trails read.
struct TargetTrailOptions {
    float aisRangeLimitNm = 9999.0f;
    bool hideInactiveClassB = false;
    int trailPointLimit = 120;  // most line calls per target, the first to the newest point
    bool arpa1Shown = false;    // Arpa1Btn down: radar targets with keys below 3000
    bool arpa2Shown = false;    // Arpa2Btn down: radar targets with keys 3000 and above
    bool aisShown = false;      // AisBtn down: activated AIS vessels
    bool queryMode = false;     // QueryBtn down: a small square at every point reached
};

// The trails of the target table's first `count` slots onto the chart bitmap's painter:
// refreshes trackPixel from trackPos and sets trackShown of every slot that passes the
// filters, and draws the shown ones in their trail colour. Returns the number of
// targets whose trail is shown.
int DrawTargetTrails(QPainter& painter, const IChartViewForDisplay& view, Arpa_typ* table, int count,
                     const TargetTrailOptions& options);
