#pragma once
// Small items of the static overlay layer: the chart notice letter, the fixed bearing
// lines, NAVTEX messages and stations, the marked position, the north arrow and the
// notices at the top and bottom of the chart. Each function draws one item onto the
// layer's painter; the main window decides when and passes what it knows.
#include <array>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include "chartdisplay/IMarinerStore.h"
#include "frame/core/Navtex.h"
#include "frame/core/StaticLayerGlobals.h"

class IChartViewForDisplay;
class OverlayPainter;
class QPainter;
struct R_typ;

// The date selections of stored objects and tracks as the settings hold them (dates in
// days since 30 December 1899).
struct StoreSelectionDates {
    bool objectFixed = false;  // obj_sel_fixed
    double objectFrom = 0.0, objectTo = 0.0, objectAfter = 0.0;
    bool trackFixed = false;  // the track window's time box on " selected above"
    double trackFrom = 0.0, trackTo = 0.0, trackAfter = 0.0;
    // Item of the track time box: 0 " today." .. 7 " 3 months", 8 " selected above", 9 " all ".
    int trackLastIndex = 9;
};
// The window for symbols, lines and areas: the fixed dates, else no limit.
StoreTimeWindow ObjectWindowOf(const StoreSelectionDates& dates);
// The window for tracks: the fixed dates, else tracks after the start of the day
// `today` minus the time box's days (today: the whole-day part of the local date).
StoreTimeWindow TrackWindowOf(const StoreSelectionDates& dates, double today);

// Refreshes every waypoint's pixel from its position and returns the route's length,
// the sum of its legs (NM).
float RefreshRoutePixels(R_typ& route, const IChartViewForDisplay& view);

// The large letter "S" at the top of the chart, 47 px left of `rightEdgeX` (the left
// edge of the dead-reckoning panel when it is visible, else of the main panel).
void DrawChartNoticeLetter(QPainter& painter, int rightEdgeX);

// The fixed bearing lines whose origin is set: a small circle at the origin and a line
// to the end.
void DrawBearingLines(QPainter& painter, const IChartViewForDisplay& view, std::span<const BearingLine> lines);

// Scale steps up to this one show NAVTEX messages; larger ones show the stations.
constexpr int kNavtexMessageMaxScaleStep = 16;

struct NavtexChartInputs {
    const IChartViewForDisplay* view = nullptr;
    QRect clientRect;     // markers are drawn only inside it
    int scaleStep = 16;   // FScaleStep
    QColor windowColour;  // label boxes (clWindow)
    QColor grayText;      // read messages and unselected stations (clGrayText)
};

// What the NAVTEX item drew (for tests and diagnostics).
struct NavtexChartDrawn {
    bool stations = false;  // stations rather than messages
    std::vector<QString> labels;
    std::vector<QPoint> markers;
};

// Label of a station on the chart: "name (A/B)", or "name (A)" when the second
// identification letter is a blank or a control code.
QString NavtexStationLabel(const NavtexStation& station);

// Messages with a position and in the current list (scale step <= 16), or stations in
// use (larger steps). The pixel of each message with a position is stored in the
// message (receptionMarks), also when it lies outside the client rectangle, for the
// chart clicks.
void DrawNavtexOnChart(OverlayPainter& op, QPainter& painter, const NavtexChartInputs& in,
                       std::span<navtexmsgtyp> messages, std::span<const NavtexStation> stations,
                       NavtexChartDrawn* drawn = nullptr);

// A cross of 41 px with a circle of radius 10 at the pixel of `position`.
void DrawMarkedPosition(QPainter& painter, const IChartViewForDisplay& view, const EnginePosition& position);

// The six corners of the north arrow (centre 50, 50) for a chart rotation in degrees:
// 0..4 the outline, 5 the place of the "N"; point 5 lies above the centre on an
// unrotated chart.
std::array<QPoint, 6> NorthArrowPoints(float chartRotationDeg);
// Draws the north arrow when `presMode` is 1 (INT 1 symbols); returns whether it drew.
bool DrawNorthArrow(QPainter& painter, int presMode, float chartRotationDeg);

// The notice mode the layer shows: replay forces 4, modes below 3 show nothing (0).
int EffectiveChartNoticeMode(int mode, bool replay);
// The notice text of a mode (from the language texts; empty when missing or unknown).
QString ChartNoticeText(int mode, std::span<const std::string> languageTexts);

struct ChartNoticeInputs {
    int centreX = 0;          // x of the chart's centre pixel
    int mainPanelLeft = 0;    // left edge of the main panel in chart pixels
    int mapPanelHeight = 0;   // height of the map panel
    QColor windowColour;      // box of the top notice (clWindow)
    QColor buttonFaceColour;  // box of "meter" (clBtnFace)
};

// The notice text centred at the top (when not empty) and "meter" at the bottom right.
void DrawChartNotices(OverlayPainter& op, const QString& notice, const ChartNoticeInputs& in);
