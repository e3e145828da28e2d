#pragma once
// The graticule of the main chart: a latitude scale bar along the chart's left edge,
// drawn always, like the border scale of a paper chart; and, when the graticule is
// switched on (north up, not the Base category), meridians and parallels at a round
// interval with degree/minute labels on every fifth line, short ticks at the edges for
// the lines between, and a double border round the chart. Drawn as the second-to-last
// item of the static overlay layer. GUI thread only.
//
// Grid units: angles in 1/18000 degree (0.2 arc second), held in doubles.
#include <array>
#include <string>
#include <vector>

#include <QColor>
#include <QRect>

#include "chartdisplay/ChartViewForDisplay.h"

class QPainter;

constexpr double kGridUnitsPerDegree = 18000.0;
constexpr double kGrid90Degrees = 90.0 * kGridUnitsPerDegree;    // 1 620 000
constexpr double kGrid180Degrees = 180.0 * kGridUnitsPerDegree;  // 3 240 000
constexpr double kGrid360Degrees = 360.0 * kGridUnitsPerDegree;  // 6 480 000

// The round line spacings in grid units, from 0.01' to 60 degrees.
extern const std::array<double, 26> GraticuleIntervals;
// Label format of an interval index: 2 minutes with tenths, 1 whole minutes, 0 degrees.
int GraticuleLabelFormat(int intervalIndex);

// The label of an angle (grid units; the sign is dropped) in format 0 "%d" (degrees),
// 1 "%d %02.0f'" (degrees, minutes) or 2 "%d %04.1f'" (degrees, minutes with tenths).
// Empty for any other format and, with `stopAt82` (latitudes), from 82 degrees on.
// Returns 0.
int FormatGraticuleAngle(double angleUnits, std::string& text, int format, bool stopAt82 = true);

// What the graticule reads of the main window.
struct GraticuleInputs {
    const IChartViewForDisplay* view = nullptr;  // main view: pixel <-> position
    ViewExtent extent;                           // ViewExtent of the paint box (engine units)
    QRect clientRect;                            // FClientRect; right/bottom = left/top + width/height
    int scaleStep = 16;                          // FScaleStep
    float chartRotation = 0.0f;                  // FChartRotation, degrees
    bool gridLayerOn = false;                    // layer item 9 of cklChart
    bool baseCategory = false;                   // rbBase checked
    bool northUpEntry = true;                    // orientation box DispMode on entry 0
    QColor windowColour = Qt::white;             // the system window colour (clWindow)
    QColor textColour = Qt::black;               // the canvas font colour set by the caller
};

// What one call drew, for checks: the chosen intervals (grid units), labels and the bar.
struct GraticuleDrawn {
    bool drewAnything = false;
    double latInterval = 0.0, latTick = 0.0;
    double lonInterval = 0.0, lonTick = 0.0;
    int latFormat = -1, lonFormat = -1;
    double latStart = 0.0, latEnd = 0.0, lonStart = 0.0, lonEnd = 0.0;
    struct Label {
        std::string text;
        int x = 0, y = 0;  // top-left corner of the text
        bool parallel = false;
    };
    std::vector<Label> labels;
    // Scale bar: one entry per drawn segment, from y1 (lower) to y2 (upper), and whether
    // it is in the step colour (else the window colour).
    struct Segment {
        int y1 = 0, y2 = 0;
        bool stepColour = false;
    };
    std::vector<Segment> barSegments;
    QColor barStepColour;
    int barFoot = 0;
    bool gridDrawn = false;
    int parallelLines = 0, meridianLines = 0;
};

// Whether DrawGraticule draws anything over a view extent: its latitude span must be
// above 0 and below 180 degrees.
bool GraticuleDrawsAnything(const ViewExtent& extent);

// The scale bar's step (grid units) and colour code for a scale step.
void GraticuleBarStep(int scaleStep, double& step, int& colourCode);

// Draws the graticule with the painter's current font. `drawn`, when given, receives
// what was drawn.
void DrawGraticule(QPainter& painter, const GraticuleInputs& in, GraticuleDrawn* drawn = nullptr);
