#pragma once
// Outline tracing of screen regions: the chart engine reports the part of the picture
// each dataset was drawn into as a region (a set of rectangles in bands); the view's
// overlays need its outline as closed rings of points. CRastrTool turns horizontal
// runs, row by row, into closed polygons with axis-parallel edges and then drops the
// vertices that lie on a straight line.
//
// Coordinates are pixels with y growing downwards (window pixels); a run [x1, x2) and a
// rectangle (left, top)-(right, bottom) exclude their right and bottom edges, so the
// outline of a rectangle runs along right and bottom, not along the last pixel.
// Plain values, no locks: one owner at a time.
#include <cstdint>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QRegion>

class CRastrTool {
public:
    CRastrTool() = default;
    ~CRastrTool() { Clear(); }
    CRastrTool(const CRastrTool&) = delete;
    CRastrTool& operator=(const CRastrTool&) = delete;

    // The caller sets this before the first run of every new row (true after
    // construction and after Clear).
    void SetNewRow() { newRow_ = true; }

    // Adds the run [x1, x2) of row y. False when x1 >= x2 (nothing added) or when the
    // run does not start strictly after the previous run of the same row (the run is
    // added all the same, and the result is then not an outline).
    bool AddRun(int y, int x1, int x2);

    // Traces every polygon: polygon count, the vertex count of each and all vertices
    // one polygon after the other (each ring closed: it ends with its first point).
    // The arrays belong to the tool and stay valid until the next Clear. False when
    // fewer than two rows were added.
    bool GetPolygons(int* polygonCount, const std::vector<int>** counts, const std::vector<QPoint>** points,
                     int* totalPoints);

    // Frees everything; the tool can be used again.
    void Clear();

private:
    enum Side { kLeft = 0, kRight = 1 };
    struct End {
        int run = -1;
        int side = kLeft;
        bool Set() const { return run >= 0; }
    };
    struct Run {
        int y = 0, x1 = 0, x2 = 0;
        End next[2];
        End back[2];
        bool visited[2] = {false, false};
    };
    struct Vertex {
        QPoint p;
        int next = -1, prev = -1;
    };

    void Link(End from, End to);
    void AddStart(int run, int side) { starts_.push_back({run, side}); }
    // Links the row [upper, upperEnd) with the row below it [lower, lowerEnd).
    void LinkRows(int upper, int upperEnd, int lower, int lowerEnd);
    void FinishRows();
    void Trace();
    void Simplify(int polygon);

    bool newRow_ = true;
    std::vector<Run> runs_;
    int previousRowStart_ = -1, currentRowStart_ = -1, rowMark_ = -1;
    std::vector<End> starts_;
    std::vector<Vertex> vertices_;
    std::vector<std::pair<int, int>> polygons_;  // vertex count, first vertex
    std::vector<QPoint> resultPoints_;
    std::vector<int> resultCounts_;
    bool traced_ = false;
};

// All rings of the outline of a region given as its rectangles (in the y-x banded
// order of a region: bands of equal top and bottom by top, then by left), one after
// the other; each ring ends with its first point. False (and no points) for an empty
// region or rectangles that are not banded so.
bool RegionToPoints(const std::vector<QRect>& rects, std::vector<QPoint>* points);
// The same for a region.
bool RegionHandleToPoints(const QRegion& region, std::vector<QPoint>* points);
// A region made of the traced polygons (odd-even fill); empty when tracing fails.
QRegion RegionToPolygonRegion(const std::vector<QRect>& rects);

// Reverses the points in place.
void ReversePoints(std::vector<QPoint>& points);
// True when the segment p1-p2 meets the rectangle (left, top, right, bottom), bounds
// included.
bool SegmentTouchesRect(int left, int top, int right, int bottom, QPoint p1, QPoint p2);
