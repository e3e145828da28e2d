#pragma once
// The geographic clipper: turns the geometry of a geo object entry (read through
// CMetrics, CNode, CEdge, CRing, CFace) into a view's drawing container TMapMetrics,
// keeping only what lies inside the rectangles of a cover, projected by the view's
// projection and cut exactly at the edge of the projected rectangle. Points are kept or
// dropped; lines are cut segment by segment (Cohen-Sutherland); area rings pass four
// edge stages (Sutherland-Hodgman) and are closed; an edge or face whose projected box
// is split by the 180th meridian is clipped once on each side.
//
// The caller provides the scratch buffer of projected points, sized by ScratchSize; the
// clipper never writes beyond it: running out ends the clip with E_OUTOFMEMORY and
// nothing half-recorded reaches the container.
#include <cstdint>
#include <vector>

#include "chartmaint/GeoObjectEntries.h"
#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"

namespace IntGeoObject {

// A projected point and rectangle (x-min, y-min, x-max, y-max; x-max below x-min across
// the 180th meridian).
struct ProjPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ProjPoint&) const = default;
};
struct ProjRect {
    std::int32_t xmin = -1, ymin = -1, xmax = -1, ymax = -1;
};

// A view's projection as the clipper uses it.
class IGeoProjection {
public:
    virtual ~IGeoProjection() = default;
    virtual HRESULT PointsToProjected(const GeoPoint* points, ProjPoint* out, std::uint32_t count) = 0;
    virtual HRESULT RectToProjected(const GeoRect& rect, ProjRect* out) = 0;
};

// The chart engine's projection: logical chart-plane pixels (y up), rounded.
class ChartProjection : public IGeoProjection {
public:
    explicit ChartProjection(const chartengine::GeoProjection& projection) : projection_(projection) {}
    HRESULT PointsToProjected(const GeoPoint* points, ProjPoint* out, std::uint32_t count) override;
    HRESULT RectToProjected(const GeoRect& rect, ProjRect* out) override;

private:
    const chartengine::GeoProjection& projection_;
};

// Chain flags of the container.
constexpr std::uint32_t kChainBackward = 0x01;
constexpr std::uint32_t kChainRingBit1 = 0x02;
constexpr std::uint32_t kChainOutside = 0x04;  // bit 2 of the edge, an edge outside, or added by the clip
constexpr std::uint32_t kChainBit3 = 0x08;
constexpr std::uint32_t kChainStartsRing = 0x10;

struct TMapChain {
    std::int32_t pointCount = 0;
    std::uint32_t flags = 0;
    Guid id{};
    std::uint8_t extra[8] = {};
};
struct TMapPoly {
    std::int32_t pointCount = 0;
    std::vector<TMapChain> chains;
};
struct TMap3DPoint {
    ProjPoint point;
    std::uint8_t extra[8] = {};
};

// What a clip produces for drawing: the kind (1 point, 2 lines, 3 areas, 6 soundings),
// the point of kind 1 with its 8 bytes, the polys of kinds 2 and 3 (each its chains, with
// all points poly after poly in `points`), or the soundings of kind 6.
struct TMapMetrics {
    std::int32_t kind = 0;
    ProjPoint point;
    std::uint8_t extra[8] = {};
    std::vector<TMapPoly> polys;
    std::vector<ProjPoint> points;
    std::vector<TMap3DPoint> points3d;
    ProjRect cover;
    void Clear();
    void CalcCover();
};

class CGeoClipper {
public:
    // Options bit 0x10: do not thin the points of edges. Tolerance: thinning distance in
    // projected units (sum of the x and y differences).
    CGeoClipper(ProjPoint* buffer, std::size_t bytes, std::uint32_t options, std::uint32_t tolerance);

    // Bytes of scratch buffer a geometry needs: 8 for a point; for lines and areas, with
    // e edges of p points in all, n = p + 2e and 16n bytes below 512, else 12n; 0 for
    // any other kind.
    static std::size_t ScratchSize(CMetrics& geometry);

    // S_OK; S_FALSE when nothing is visible (the metrics then hold only the kind);
    // E_OUTOFMEMORY when the scratch buffer is too small; E_UNEXPECTED for another kind.
    HRESULT Clip(IGeoProjection& projection, const geodesy::GeoCover& cover, CMetrics& geometry, TMapMetrics* out);

    // Cuts a segment to the clip rectangle in place; false when nothing of it is inside.
    bool ClipSegment(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) const;
    void SetClipRect(const ProjRect& rect) { clip_ = rect; }
    // Thins points in place; the count left.
    static std::uint32_t SimplifyPoints(ProjPoint* points, std::uint32_t count, std::uint32_t tolerance);

    struct ChainInfo {
        std::int32_t pointCount = 0;
        std::uint32_t flags = 0;
        std::uint8_t extra[8] = {};
        Guid id{};
    };
    // Builds the container's polys from the recorded links and chains; E_FAIL when they
    // disagree with the point total (nothing is copied then).
    static HRESULT FillMetricsFromChains(TMapMetrics* metrics, const ProjPoint* buffer, std::int32_t total,
                                         const std::vector<std::int32_t>& links, const std::vector<ChainInfo>& chains);

private:
    struct Stage {
        bool first = true;
        bool closing = false;
        ProjPoint firstPoint;
        ProjPoint previous;
    };
    struct Part {
        ProjRect box;
        int side = 0;  // 0 unsplit, 1 the part ending at the maximum, 2 the part from the minimum
    };

    int ClipLines(IGeoProjection& projection, const GeoRect& rect, CMetrics& geometry, int start);
    int ClipAreas(IGeoProjection& projection, const GeoRect& rect, CMetrics& geometry, int start);
    bool SetUpRect(IGeoProjection& projection, const GeoRect& rect, int start);
    void BeginRing(int start);
    bool Append(const ProjPoint& p);
    void Feed(int stage, const ProjPoint& p);
    void CloseStage(int stage);
    void CloseRing();
    std::vector<Part> PartsOf(IGeoProjection& projection, const GeoRect& bounds) const;
    // Projects an edge's points into gather_ in walking order (thinned, meridian-fixed).
    std::uint32_t Gather(IGeoProjection& projection, CEdge& edge, const Part& part, bool endsOnly);

    std::uint32_t options_;
    Stage stages_[4];
    int capacity_;
    int ringStart_ = 0;
    int count_ = 0;
    ProjPoint* buffer_;
    ProjRect clip_;
    std::uint32_t tolerance_;
    bool overflow_ = false;
    std::vector<ProjPoint> gather_;
    std::vector<std::int32_t> links_;
    std::vector<ChainInfo> chains_;
};

// Rectangle relations on the longitude circle (engine units, west to east).
bool RectsOverlap(const GeoRect& a, const GeoRect& b);
bool RectInside(const GeoRect& inner, const GeoRect& outer);
bool PointInRect(const GeoPoint& p, const GeoRect& rect);
GeoRect FromGeodesy(const geodesy::GeoRect& rect);

}  // namespace IntGeoObject
