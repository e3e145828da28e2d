#include "chartview/RegionOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPolygon>

namespace {

// a * b / c rounded half away from zero, as the region arithmetic of the window
// system does it; 0 for c of 0.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return 0;
    const std::int64_t n = a * b;
    const bool negative = (n < 0) != (c < 0);
    const std::int64_t q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
    return negative ? -q : q;
}

}  // namespace

void CRastrTool::Clear() {
    runs_.clear();
    starts_.clear();
    vertices_.clear();
    polygons_.clear();
    resultPoints_.clear();
    resultCounts_.clear();
    previousRowStart_ = currentRowStart_ = rowMark_ = -1;
    newRow_ = true;
    traced_ = false;
}

void CRastrTool::Link(End from, End to) {
    runs_[static_cast<std::size_t>(from.run)].next[from.side] = to;
    runs_[static_cast<std::size_t>(to.run)].back[to.side] = from;
}

bool CRastrTool::AddRun(int y, int x1, int x2) {
    if (x1 >= x2) return false;
    Run run;
    run.y = y;
    run.x1 = x1;
    run.x2 = x2;
    runs_.push_back(run);
    const int index = static_cast<int>(runs_.size()) - 1;
    const bool newRow = newRow_;
    newRow_ = false;
    if (index == 0) {
        previousRowStart_ = currentRowStart_ = -1;
        rowMark_ = 0;
        return true;
    }
    if (!newRow && y == runs_[static_cast<std::size_t>(rowMark_)].y)
        return runs_[static_cast<std::size_t>(index - 1)].x2 < x1;
    previousRowStart_ = currentRowStart_;
    currentRowStart_ = rowMark_;
    rowMark_ = index;
    if (previousRowStart_ < 0) {
        // The first row is finished: each of its runs gets its top edge.
        for (int r = currentRowStart_; r < rowMark_; ++r) Link({r, kRight}, {r, kLeft});
    } else {
        LinkRows(previousRowStart_, currentRowStart_, currentRowStart_, rowMark_);
    }
    return true;
}

void CRastrTool::LinkRows(int upper, int upperEnd, int lower, int lowerEnd) {
    int i = upper, j = lower;
    int a = -1;  // run of the lower row whose right end waits under the current upper run
    int b = -1;  // run of the upper row whose right end waits over the current lower run
    while (i < upperEnd && j < lowerEnd) {
        const Run& d = runs_[static_cast<std::size_t>(j)];
        const Run& u = runs_[static_cast<std::size_t>(i)];
        const int da = d.x1, db = d.x2, uc = u.x1, ud = u.x2;
        if (uc > da && uc >= db) {  // lower run wholly left
            if (b >= 0) {
                Link({j, kRight}, {b, kRight});
                b = -1;
            } else {
                Link({j, kRight}, {j, kLeft});
            }
            ++j;
        } else if (uc > da && uc < db && ud >= db) {  // lower run starts left, ends inside
            if (b >= 0) {
                Link({i, kLeft}, {b, kRight});
                AddStart(i, kLeft);
                b = -1;
            } else {
                Link({i, kLeft}, {j, kLeft});
            }
            a = j;
            ++j;
        } else if (uc > da && ud < db) {  // lower run contains the upper one
            if (b >= 0) {
                Link({i, kLeft}, {b, kRight});
                AddStart(i, kLeft);
            } else {
                Link({i, kLeft}, {j, kLeft});
            }
            b = i;
            ++i;
        } else if (uc <= da && da < ud && ud < db) {  // lower run starts inside, ends right
            if (a >= 0) {
                Link({a, kRight}, {j, kLeft});
                a = -1;
            } else {
                Link({i, kLeft}, {j, kLeft});
            }
            b = i;
            ++i;
        } else if (uc <= da && ud <= da) {  // upper run wholly left
            if (a >= 0) {
                Link({a, kRight}, {i, kRight});
                a = -1;
            } else {
                Link({i, kLeft}, {i, kRight});
                AddStart(i, kLeft);
            }
            ++i;
        } else {  // lower run inside the upper one
            if (a >= 0)
                Link({a, kRight}, {j, kLeft});
            else
                Link({i, kLeft}, {j, kLeft});
            a = j;
            ++j;
        }
    }
    if (b >= 0 && j < lowerEnd) {
        Link({j, kRight}, {b, kRight});
        ++j;
    }
    if (a >= 0 && i < upperEnd) {
        Link({a, kRight}, {i, kRight});
        ++i;
    }
    for (; i < upperEnd; ++i) {
        Link({i, kLeft}, {i, kRight});
        AddStart(i, kLeft);
    }
    for (; j < lowerEnd; ++j) Link({j, kRight}, {j, kLeft});
}

void CRastrTool::FinishRows() {
    const int end = static_cast<int>(runs_.size());
    previousRowStart_ = currentRowStart_;
    currentRowStart_ = rowMark_;
    rowMark_ = end;
    LinkRows(previousRowStart_, currentRowStart_, currentRowStart_, rowMark_);
    for (int r = currentRowStart_; r < rowMark_; ++r) {
        Link({r, kLeft}, {r, kRight});
        AddStart(r, kLeft);
    }
}

void CRastrTool::Trace() {
    for (const End& start : starts_) {
        if (runs_[static_cast<std::size_t>(start.run)].visited[start.side]) continue;
        const int first = static_cast<int>(vertices_.size());
        int count = 0;
        auto append = [&](QPoint p) {
            if (count > 0 && vertices_.back().p == p) return;
            Vertex v;
            v.p = p;
            if (count > 0) {
                v.prev = static_cast<int>(vertices_.size()) - 1;
                vertices_.back().next = static_cast<int>(vertices_.size());
            }
            vertices_.push_back(v);
            ++count;
        };
        End at = start;
        // Each run end is visited once, so the walk ends within twice the run count.
        for (std::size_t guard = 0; guard <= 2 * runs_.size() + 1; ++guard) {
            Run& run = runs_[static_cast<std::size_t>(at.run)];
            const QPoint p(at.side == kRight ? run.x2 : run.x1, run.y);
            if (run.visited[at.side]) {
                // Closing: the ring ends with its first point.
                Vertex v;
                v.p = p;
                v.prev = static_cast<int>(vertices_.size()) - 1;
                vertices_.back().next = static_cast<int>(vertices_.size());
                vertices_.push_back(v);
                ++count;
                break;
            }
            append(p);
            run.visited[at.side] = true;
            if (!run.next[at.side].Set()) break;  // an open chain: only from bad input
            at = run.next[at.side];
        }
        polygons_.emplace_back(count, first);
    }
}

void CRastrTool::Simplify(int polygon) {
    const int first = polygons_[static_cast<std::size_t>(polygon)].second;
    bool removed = true;
    while (removed) {
        removed = false;
        int v = vertices_[static_cast<std::size_t>(first)].next;
        while (v >= 0) {
            Vertex& cur = vertices_[static_cast<std::size_t>(v)];
            if (cur.prev < 0 || cur.next < 0) break;  // the last vertex of the ring
            const QPoint prev = vertices_[static_cast<std::size_t>(cur.prev)].p;
            const QPoint next = vertices_[static_cast<std::size_t>(cur.next)].p;
            const std::int64_t dx = next.x() - prev.x(), dy = next.y() - prev.y();
            bool collinear = false;
            if (dx != 0 || dy != 0) {
                const std::int64_t px = cur.p.x() - prev.x(), py = cur.p.y() - prev.y();
                const std::int64_t diff = std::llabs(dx) > std::llabs(dy) ? py - (px * dy) / dx : px - (py * dx) / dy;
                collinear = std::llabs(diff) <= 1;
            }
            if (!collinear) {
                v = cur.next;
                continue;
            }
            vertices_[static_cast<std::size_t>(cur.prev)].next = cur.next;
            vertices_[static_cast<std::size_t>(cur.next)].prev = cur.prev;
            --polygons_[static_cast<std::size_t>(polygon)].first;
            removed = true;
            const int after = cur.next;
            v = vertices_[static_cast<std::size_t>(after)].next;  // the vertex after the next one
        }
    }
}

bool CRastrTool::GetPolygons(int* polygonCount, const std::vector<int>** counts, const std::vector<QPoint>** points,
                             int* totalPoints) {
    if (!traced_) {
        if (currentRowStart_ < 0) return false;  // a single row has no outline
        FinishRows();
        Trace();
        for (int p = 0; p < static_cast<int>(polygons_.size()); ++p) Simplify(p);
        resultCounts_.clear();
        resultPoints_.clear();
        for (const auto& [count, first] : polygons_) {
            resultCounts_.push_back(count);
            for (int v = first; v >= 0; v = vertices_[static_cast<std::size_t>(v)].next)
                resultPoints_.push_back(vertices_[static_cast<std::size_t>(v)].p);
        }
        traced_ = true;
    }
    if (polygonCount) *polygonCount = static_cast<int>(resultCounts_.size());
    if (counts) *counts = &resultCounts_;
    if (points) *points = &resultPoints_;
    if (totalPoints) *totalPoints = static_cast<int>(resultPoints_.size());
    return true;
}

namespace {

struct Band {
    int top = 0, bottom = 0;
    std::vector<std::pair<int, int>> spans;  // x1, x2
};

// Bands of equal top and bottom; false when the rectangles are not banded in order.
bool ToBands(const std::vector<QRect>& rects, std::vector<Band>* bands) {
    for (const QRect& r : rects) {
        if (r.isEmpty()) return false;
        const int top = r.top(), bottom = r.top() + r.height();
        const int x1 = r.left(), x2 = r.left() + r.width();
        if (bands->empty() || bands->back().top != top || bands->back().bottom != bottom) {
            if (!bands->empty() && top < bands->back().bottom) return false;
            bands->push_back({top, bottom, {}});
        }
        bands->back().spans.emplace_back(x1, x2);
    }
    return !bands->empty();
}

// Traces the bands into polygons. Bands are traced in groups that touch vertically:
// the row linking would otherwise join two bands across the gap between them.
bool TraceBands(const std::vector<Band>& bands, std::vector<std::vector<QPoint>>* polygons) {
    std::size_t groupStart = 0;
    while (groupStart < bands.size()) {
        std::size_t groupEnd = groupStart + 1;
        while (groupEnd < bands.size() && bands[groupEnd].top == bands[groupEnd - 1].bottom) ++groupEnd;
        CRastrTool tool;
        for (std::size_t b = groupStart; b < groupEnd; ++b) {
            for (const int y : {bands[b].top, bands[b].bottom}) {
                tool.SetNewRow();
                for (const auto& [x1, x2] : bands[b].spans)
                    if (!tool.AddRun(y, x1, x2)) return false;
            }
        }
        int count = 0, total = 0;
        const std::vector<int>* counts = nullptr;
        const std::vector<QPoint>* points = nullptr;
        if (!tool.GetPolygons(&count, &counts, &points, &total)) return false;
        std::size_t at = 0;
        for (int n : *counts) {
            polygons->emplace_back(points->begin() + static_cast<std::ptrdiff_t>(at),
                                   points->begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
            at += static_cast<std::size_t>(n);
        }
        groupStart = groupEnd;
    }
    return true;
}

}  // namespace

bool RegionToPoints(const std::vector<QRect>& rects, std::vector<QPoint>* points) {
    if (!points) return false;
    points->clear();
    std::vector<Band> bands;
    std::vector<std::vector<QPoint>> polygons;
    if (!ToBands(rects, &bands) || !TraceBands(bands, &polygons)) return false;
    for (const auto& polygon : polygons) points->insert(points->end(), polygon.begin(), polygon.end());
    return !points->empty();
}

bool RegionHandleToPoints(const QRegion& region, std::vector<QPoint>* points) {
    return RegionToPoints(std::vector<QRect>(region.begin(), region.end()), points);
}

QRegion RegionToPolygonRegion(const std::vector<QRect>& rects) {
    std::vector<Band> bands;
    std::vector<std::vector<QPoint>> polygons;
    if (!ToBands(rects, &bands) || !TraceBands(bands, &polygons)) return QRegion();
    QRegion result;
    for (const auto& polygon : polygons) {
        QPolygon poly;
        for (const QPoint& p : polygon) poly << p;
        result = result.xored(QRegion(poly, Qt::OddEvenFill));
    }
    return result;
}

void ReversePoints(std::vector<QPoint>& points) { std::reverse(points.begin(), points.end()); }

bool SegmentTouchesRect(int left, int top, int right, int bottom, QPoint p1, QPoint p2) {
    if ((p1.x() < left && p2.x() < left) || (p1.x() > right && p2.x() > right)) return false;
    const bool in1 = p1.x() >= left && p1.x() <= right, in2 = p2.x() >= left && p2.x() <= right;
    if (in1 && in2) {
        if (p1.y() < top) return p2.y() >= top;
        return p1.y() <= bottom || p2.y() <= bottom;
    }
    const QPoint a = in1 ? p2 : p1;
    const QPoint b = in1 ? p1 : p2;
    const int xs = a.x() < left ? left : right;
    const std::int64_t ys = a.y() + MulDiv(b.y() - a.y(), xs - a.x(), b.x() - a.x());
    if (ys >= top && ys <= bottom) return true;
    int side = 0;
    if (ys < top) {
        if (!(a.y() < b.y())) return false;
        side = top;
    } else {
        if (!(b.y() < a.y())) return false;
        side = bottom;
    }
    const std::int64_t xAt = a.x() + MulDiv(b.x() - a.x(), side - a.y(), b.y() - a.y());
    return xAt >= left && xAt <= right;
}
