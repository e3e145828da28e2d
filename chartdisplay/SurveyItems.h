#pragma once
// The survey lines and polygons a survey system sends (FrameItem::SurveyLines): up to 9
// lines of 9 points given as distance and bearing from the survey reference, and up to
// 20 polygons of 5 points given as longitude and latitude. GUI thread only.
#include <QPainter>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/GlobalTables.h"

// Line k's point j is used when its distance (LineSetTables[0][9k + j], NM) is not 0; it
// lies at that distance and the bearing LineSetTables[1][9k + j] (degrees) from the
// reference. Each point gets a small circle; `grow` asks for each point's redraw bounds.
void DrawSurveyLines(QPainter& painter, const IChartViewForDisplay& view, const QColor& colour, bool grow);

// Polygon k is drawn when its first longitude (LineSetTables[0][5k]) and latitude
// (LineSetTables[1][5k]) are both non-zero: lines through its 5 points in order and its
// number k + 1 beside the last point.
void DrawSurveyPolygons(QPainter& painter, const IChartViewForDisplay& view, const QColor& colour, bool grow);
