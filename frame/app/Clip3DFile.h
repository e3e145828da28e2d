#pragma once
// The 3D clip file "Clip3D.vtk" in the program folder: the depth points of the chart area
// on screen for the 3D viewer, as VTK legacy ASCII poly data (points only, lines ending
// CR LF). Its points come from the own depth tiles, the depth marks of the mariner store
// and the chart's depth points, in that order; an own sounding takes the place of the
// chart depths in its 10 x 10 pixel cell. GUI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "chartdisplay/IMarinerStore.h"
#include "platform/geodesy/Geodesy.h"

struct TMap3DPoint;

constexpr const char* kClip3DFileName = "Clip3D.vtk";
// The header's point count has six characters: more points are left out.
constexpr int kClip3DMaxPoints = 999999;

// DisplayStateRecord.Clip3DSource: where the points come from.
enum Clip3DSource : int { kClip3DChart = 0, kClip3DSoundings = 1, kClip3DBoth = 2 };

// The chart area the points are given for. A point's local offsets from the south-west
// corner are x = (longitude - west) x cosSouth and y = latitude - south (engine units).
struct Clip3DArea {
    geodesy::GeoRect rect;
    double cosSouth = 1.0;  // cos(latitude of the south edge)
};
// The area of a view rectangle, with its cosine factor.
Clip3DArea Clip3DAreaOf(const geodesy::GeoRect& rect);
// Local offsets of a position in the area (engine units, truncated toward zero).
std::int32_t Clip3DLocalX(const Clip3DArea& area, std::int32_t lon);
std::int32_t Clip3DLocalY(const Clip3DArea& area, std::int32_t lat);

// The coverage cell (column 0..159, row 0..119) of a chart pixel: pixel / 10, left of or
// above the chart in column or row 0, beyond 1599 / 1199 pixels in the last one.
std::pair<int, int> CoverageCellOf(int pixelX, int pixelY);

// One cell of the own depth tiles holding a depth, as the store's depth-grid walk gives it.
struct Clip3DTileCell {
    geodesy::UnitPoint position;  // engine units
    std::int32_t value = 0;       // stored depth, decimetres before the depth factor
};

// What the export reads of the mariner store: its own depth tiles and its object headers.
// The store's owner installs the real source; until then the null source has neither.
class IClip3DStoreSource {
public:
    virtual ~IClip3DStoreSource() = default;
    // Walks the own depth tiles over the area: one call per cell holding a depth.
    virtual void DepthTileCells(const Clip3DArea& area, const std::function<void(const Clip3DTileCell&)>& take) = 0;
    // Walks every stored object header.
    virtual void ObjectHeaders(const std::function<void(const MarinerObjectHeader&)>& take) = 0;
};

class NullClip3DStoreSource : public IClip3DStoreSource {
public:
    void DepthTileCells(const Clip3DArea&, const std::function<void(const Clip3DTileCell&)>&) override {}
    void ObjectHeaders(const std::function<void(const MarinerObjectHeader&)>&) override {}
};

// The installed source; the null source when none is installed. Never null.
IClip3DStoreSource& Clip3DStoreSource();
// Installs a source (null: back to the null source); returns the one it replaces.
std::unique_ptr<IClip3DStoreSource> SetClip3DStoreSource(std::unique_ptr<IClip3DStoreSource> source);

// The depth of a depth mark (metres, above 0) and whether it gives a point: a symbol
// (type 5) named "@<anything>" has its length field x depthFactor x 0.1 metres, one
// named "/<number>" the number. No depth for other objects, a length field of 0, a "/"
// without a number, or a depth not above 0.
bool DepthMarkDepth(const MarinerObjectHeader& header, double depthFactor, double& metres);

// What one export reads.
struct Clip3DInputs {
    int source = kClip3DChart;  // Clip3DSource
    double depthFactor = 1.0;
    Clip3DArea area;
    // The store's data (sources 1 and 2); null: none.
    IClip3DStoreSource* store = nullptr;
    // The main chart's pixel of a position; false when it has none.
    std::function<bool(const geodesy::UnitPoint&, int& x, int& y)> positionToPixel;
    // The chart's depth points in local offsets of the area (sources 0 and 2).
    std::function<void(std::list<TMap3DPoint>&)> chartPoints;
};

struct Clip3DResult {
    bool written = false;  // the file was replaced
    int points = 0;        // point lines written
    bool cut = false;      // points were left out beyond kClip3DMaxPoints
};

// Writes the clip file: a temporary file in the same folder, renamed over `file` once
// complete, so that the viewer never reads half a file and a failed write keeps the
// previous one.
Clip3DResult WriteClip3DFile(const std::filesystem::path& file, const Clip3DInputs& inputs);
