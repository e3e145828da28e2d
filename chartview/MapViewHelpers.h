#pragma once
// Small helpers of the chart view: dataset record values, point-in-polygon tests, the
// position text of log messages and the file-name stem.
#include <cstdint>
#include <string>
#include <vector>

#include <QPoint>

#include "platform/chartengine/ChartModel.h"

namespace mapview {

// The values of a dataset record the view relies on.
struct DatasetRecord {
    std::uint32_t compilationScale = 0;  // 1:n
    std::uint32_t scaleLevel = 0;        // band index of the dataset (1 overview .. 6 berthing)
    std::int32_t value44 = 0;            // 0 for official chart data
    std::int32_t value52 = 0;            // producing agency; 0xFFFF or -1: not official
    std::int32_t setNumber = 0;          // data set number, 0 for chart data
};
DatasetRecord RecordOf(const chartengine::Dataset& dataset);
bool IsOfficial(const DatasetRecord& record);
inline bool IsOfficial(const chartengine::Dataset& dataset) { return IsOfficial(RecordOf(dataset)); }

// Quadrant of a vertex (x, y) relative to the tested point at the origin:
// 0, 1, 2, 3, or -1 when the vertex is the point.
int Quadrant(std::int64_t x, std::int64_t y);
// Winding number test of p against a ring (closing edge added when the last vertex
// differs from the first): 0 outside, 1 p is a vertex, 2 p is on an edge, another
// non-zero value inside.
int WindingNumber(QPoint p, const std::vector<QPoint>& ring);
inline int WindingCrossing(QPoint p, const std::vector<QPoint>& ring) { return WindingNumber(p, ring) != 0 ? 1 : 0; }
// Even-odd test over several rings, a vertical ray from p upwards in y.
bool EvenOddInside(const std::vector<std::vector<QPoint>>& rings, QPoint p);

// "DDD°MM.MMM'N DDD°MM.MMM'E" for log messages; empty for an impossible position.
std::string FormatPositionText(double latitude, double longitude);
// The first eight characters of a file name, cut at the first ".".
std::string FileNameStem8(const std::string& name);

}  // namespace mapview
