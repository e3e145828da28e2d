#pragma once
// The drawing routines shared by the overlay painters of the main chart window: styled
// lines that can be thick although dashed, labels, a label along a line, arrow heads,
// mark symbols from the symbol bitmap, shapes (circle, area, bearing line, line), time
// and depth labels along tracks and the lines of position. They draw through the
// caller's painter (the chart bitmap for the static layer, the frame bitmap for the
// frame) in pixels of the main chart view, with colours from OverlayColors.
//
// GUI thread only. The painter reads the shared state it is given and writes nothing
// shared except the redraw bounds and the label memory the caller passes in.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QLine>
#include <QRect>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/PlaneGeometry.h"

class QPainter;
class SymbolBitmap;

// Pen styles of DrawStyledLine.
enum LineStyle : int { kLineSolid = 0, kLineDash = 1, kLineDot = 2, kLineDashDot = 3, kLineDashDotDot = 4 };

// Shape kinds of DrawShape.
enum ShapeKind : int { kShapeCircle = 6, kShapeArea = 7, kShapeBearingLine = 8, kShapeLine = 9 };

// Weather-area selection state (engine units; maximum area in square degrees).
struct AreaSelection {
    bool active = false;                  // FAreaSelectMode
    std::int32_t minLon = 0, minLat = 0;  // FAreaMinLon, FAreaMinLat
    std::int32_t maxLon = 0, maxLat = 0;  // FAreaMaxLon, FAreaMaxLat
    double maxSqDeg = 0.0;                // FAreaMaxSqDeg
    geodesy::UnitPoint corner;            // FAreaCorner (written)
    // The rectangle chosen with the area tool (west, south, east, north in engine
    // units), for the weather panel; may be empty.
    std::function<void(std::int32_t, std::int32_t, std::int32_t, std::int32_t)> setDownloadArea;
};

// Memory of the last time and depth labels, kept by the window between calls.
struct OverlayLabelMemory {
    int lastTimeHour = -1;
    int lastTimeMinute = -1;
    bool haveDepthLabel = false;
    IntPoint lastDepthLabel;
    // Forgets the time label, so that the first one on a new picture is drawn.
    void ForgetTimeLabel() { lastTimeHour = lastTimeMinute = -1; }
};

// The six lines of position of the navigation calculator as the painters read them.
struct LinesOfPosition {
    std::array<geodesy::UnitPoint, 12> start{};  // 0..5 static layer, 6..11 frame
    std::array<geodesy::UnitPoint, 12> end{};
    std::array<bool, 6> ticked{};           // ckLop1..ckLop6
    std::array<std::string, 6> text;        // edText1..edText6
    std::array<std::string, 6> time;        // edTime1..edTime6
    std::array<IntPoint, 12> startPixel{};  // last drawn pixels, for the mouse
    std::array<IntPoint, 12> endPixel{};
};

// What the routines read besides the painter.
struct OverlayContext {
    const IChartViewForDisplay* view = nullptr;  // main view, for positions
    const SymbolBitmap* symbols = nullptr;
    QRect clientRect;            // FClientRect (left, top, right, bottom inclusive-exclusive)
    float chartRotation = 0.0f;  // FChartRotation, degrees
    int scaleStep = 0;           // FScaleStep
    int presMode = 0;            // 0 S-52, 1 INT 1
    bool northUp = true;         // orientation box on its first entry
    bool onChartBitmap = false;  // true for the static layer, false for the frame
    std::time_t markTime = 0;    // time stamp of the mariner object being drawn (s since 1970)
    bool markTimeValid = false;
    int markSpeed10 = 0;               // object speed, 0.1 kn
    std::time_t now = 0;               // current time, for frame time labels
    int ownTrackIntervalClass = 0;     // 0..7
    int targetTrackIntervalClass = 0;  // 0..7
    double depthDisplayFactor = 1.0;
    bool extendBounds = false;  // grow RedrawBounds (frame items)
};

// "%05.1f (%05.1f)" of the bearing from pixel 1 to pixel 2 (degrees clockwise from
// the screen's top) and its reciprocal.
std::string BearingLineText(int x1, int y1, int x2, int y2);

// Shrinks the rectangle corner1-corner2 to `maxSqDeg` square degrees, keeping its
// proportions and corner 1; out = corner 2 when it is not larger.
geodesy::UnitPoint ClampRectangleArea(const geodesy::UnitPoint& corner1, const geodesy::UnitPoint& corner2,
                                      double maxSqDeg);

class OverlayPainter {
public:
    OverlayPainter(QPainter& painter, const OverlayContext& context);

    void DrawStyledLine(const QColor& colour, int style, int x1, int y1, int x2, int y2, int width);
    // Bold narrow label of size 15 x TextScaleFactor; a box (rounded) unless `box` is
    // invalid (no box). Returns the text width.
    int DrawLabel(int x, const QColor& colour, const QString& text, const QColor& box, int y);
    // The box of a label: the window colour of the scheme in use, so that a label never
    // glares at night.
    static QColor LabelBoxColour();
    // The rectangle DrawLabel's text covers when drawn at (x, y).
    static QRect LabelRect(int x, const QString& text, int y);
    // Small regular label, always boxed. Returns the text width.
    int DrawSmallLabel(int x, const QColor& colour, const QString& text, const QColor& box, int y);
    // Multi-line text on a box; returns the text rectangle (empty without lines).
    QRect DrawTextBlock(int x, const QString& text, const QColor& box, int y);
    // Texts along the visible part of a line of at least 200 px (|dx| + |dy|).
    void DrawLegLabel(const QString& text1, const QString& text2, double angleDeg, int endX, int endY, int startX,
                      int startY);
    // `count` heads (9: one head, angle not turned by the chart rotation).
    void DrawArrowHeads(int count, double angleRad, int tipX, int tipY);
    // The strokes DrawArrowHeads draws, appended to `strokes`: a caller drawing many
    // heads in one pen draws them all with one QPainter::drawLines.
    void AppendArrowHeads(int count, double angleRad, int tipX, int tipY, std::vector<QLineF>& strokes) const;
    // A mark symbol at (x, y), sized by TextScaleFactor.
    void DrawMarkSymbol(int symbol, int colourCode, int x, int y);
    void DrawShape(const geodesy::UnitPoint* p1, int colourCode, int kind, const geodesy::UnitPoint* p2,
                   AreaSelection* area = nullptr);
    void DrawTrackTimeLabel(int course10, int kind, std::time_t time, int x, int y, OverlayLabelMemory& memory);
    void DrawDepthLabel(float depthM, int x, int y, OverlayLabelMemory& memory);
    // set 0: static layer lines 0..5; set 6: frame lines 6..11.
    void DrawLinesOfPosition(int set, LinesOfPosition& lines);

    QPainter& Painter() { return p_; }

private:
    void DrawMarkSymbolAtSize(int symbol, int colourCode, int x, int y);
    IntPoint ToPixel(const geodesy::UnitPoint& position) const;
    QString TimeText(bool currentTime) const;
    void Grow(int l, int t, int r, int b);

    QPainter& p_;
    const OverlayContext& ctx_;
};

// Pen of one pixel in a styled-line style (cosmetic, with the screen dash lengths).
void SetStyledPen(QPainter& painter, const QColor& colour, int style, int width);
