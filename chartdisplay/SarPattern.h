#pragma once
// The search-and-rescue "QRS" grids over the main chart: up to four blocks of square
// cells, 16 cells long in the grid's direction and 11 cells wide to the left of it,
// numbered 1 to 176 row by row from the origin, across first. The search-and-rescue
// window fills the four quadrant records; the static overlay layer draws the shown ones.
// GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QLine>

#include "chartdisplay/ChartViewForDisplay.h"

class QPainter;

// One QRS grid as the search-and-rescue window keeps it.
struct SarQuadrant {
    geodesy::UnitPoint origin;   // corner where cell 1 begins (engine units)
    std::int32_t cellSize = 10;  // side of one cell (0.1 NM)
    double course = 180.0;       // direction of the grid's 16 rows (degrees true)
    bool shown = false;          // its box ckQrs1..ckQrs4 is ticked
};
constexpr int kSarQuadrantCount = 4;
// Quadrants 1..4 at index 0..3.
extern std::array<SarQuadrant, kSarQuadrantCount> SarQuadrants;

// What DrawSarPattern reads besides the quadrant.
struct SarPatternInputs {
    const IChartViewForDisplay* view = nullptr;  // main view
    float pixelsPerMile = 0.0f;                  // PixelsPerMile of the main chart
    float chartRotation = 0.0f;                  // FChartRotation (degrees)
};

// What one call drew, for checks.
struct SarPatternDrawn {
    std::vector<QLine> longLines;   // the 12 lines along the direction
    std::vector<QLine> crossLines;  // the 17 lines across
    struct Number {
        int value = 0;
        int x = 0, y = 0;  // top-left corner of the text
    };
    std::vector<Number> numbers;  // 1..176 in order
};

// Draws quadrant n (1..4) of SarQuadrants; nothing for another n, a cell size not above
// 0, or no pixel scale. Lines leaving the paint box are drawn all the same.
void DrawSarPattern(QPainter& painter, const SarPatternInputs& in, int n, SarPatternDrawn* drawn = nullptr);
