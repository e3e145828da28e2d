#pragma once
// How chart objects are portrayed: the drawing layer of each object, depth shading
// by the safety contour, colours of S-57 colour codes, and the prepared form of a
// dataset (Mercator coordinates and per-layer object lists) that drawing, picking
// and danger queries share.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DisplaySettings.h"

namespace chartengine {

// S-57 object class codes the presentation knows by name.
namespace s57 {
enum Class : std::uint16_t {
    ACHARE = 4,
    BCNCAR = 5,
    BCNISD = 6,
    BCNLAT = 7,
    BCNSAW = 8,
    BCNSPP = 9,
    BOYCAR = 14,
    BOYINB = 15,
    BOYISD = 16,
    BOYLAT = 17,
    BOYSAW = 18,
    BOYSPP = 19,
    BRIDGE = 11,
    BUISGL = 12,
    BUAARE = 13,
    CBLARE = 20,
    CBLOHD = 21,
    CBLSUB = 22,
    CANALS = 23,
    CTNARE = 27,
    CAUSWY = 26,
    COALNE = 30,
    DAYMAR = 39,
    DEPARE = 42,
    DEPCNT = 43,
    DOCARE = 45,
    DRGARE = 46,
    DMPGRD = 48,
    FAIRWY = 51,
    FOGSIG = 58,
    HULKES = 65,
    LAKARE = 69,
    LNDARE = 71,
    LNDELV = 72,
    LNDRGN = 73,
    LNDMRK = 74,
    LIGHTS = 75,
    LOCMAG = 78,
    MAGVAR = 81,
    MIPARE = 83,
    MORFAC = 84,
    NAVLNE = 85,
    OBSTRN = 86,
    PIPARE = 92,
    PIPOHD = 93,
    PIPSOL = 94,
    PONTON = 95,
    PRCARE = 96,
    RECTRC = 109,
    RESARE = 112,
    RIVERS = 114,
    SBDARE = 121,
    SEAARE = 119,
    SLCONS = 122,
    SOUNDG = 129,
    TOPMAR = 144,
    TSELNE = 145,
    TSSBND = 146,
    TSSLPT = 148,
    TSEZNE = 150,
    UWTROC = 153,
    UNSARE = 154,
    WRECKS = 159,
    M_COVR = 302,
    M_QUAL = 308
};
// S-57 attribute codes.
enum Attr : std::uint16_t {
    BCNSHP = 2,
    BOYSHP = 4,
    CATCAM = 13,
    CATLAM = 36,
    CATLIT = 37,
    CATOBS = 42,
    CATWRK = 71,
    COLOUR = 75,
    COLPAT = 76,
    DRVAL1 = 87,
    DRVAL2 = 88,
    HEIGHT = 95,
    LITCHR = 107,
    NATSUR = 113,
    NATQUA = 114,
    OBJNAM = 116,
    ORIENT = 117,
    SCAMIN = 133,
    SECTR1 = 136,
    SECTR2 = 137,
    SIGGRP = 141,
    SIGPER = 142,
    VALDCO = 174,
    VALMAG = 176,
    VALNMR = 178,
    VALSOU = 179,
    VERCLR = 181,
    WATLEV = 187
};
}  // namespace s57

// Drawing layers, bottom to top, with the draw level announced when a pass reaches
// them (levels above 5099 lie over the soundings: the radar echoes go there).
enum class Layer : std::uint8_t { AreaFill = 0, AreaBoundary, Line, Sounding, Symbol, Text, None };
constexpr int kLayerCount = 6;
constexpr std::array<int, kLayerCount> kLayerDrawLevel = {2000, 3000, 4000, 5000, 6000, 7000};

// The layer an object is drawn in; None for meta objects, collections and the
// classes that are shown by name only.
Layer LayerOf(const ChartObject& object);

// The colour token of a depth area from its depth range (DRVAL1, DRVAL2; NaN when
// absent) and the contours in use: intertidal, very shallow, medium shallow, medium
// deep, deep (two shades: shallow or deep of the safety contour only).
ColourToken DepthAreaColour(double drval1, double drval2, double shallowContour, double safetyContour,
                            double deepContour, bool twoShades);

// The safety contour a pass uses: the least charted depth contour value at or deeper
// than the requested one; the deepest charted value when none is; the request when
// nothing is charted. `charted` need not be sorted.
double SelectSafetyContour(const std::vector<double>& charted, double requested);

// Colour token of an S-57 COLOUR code for marks (1 white ... 13 pink) and for lights.
ColourToken MarkColourToken(int s57Colour);
ColourToken LightColourToken(const std::vector<int>& s57Colours);

// The lines and rings of a dataset at a coarser resolution, for drawing at small
// scales: every vertex snapped to a square grid of `cell` Mercator metres, with
// repeated points and points on a straight run left out. Vertex by vertex, so two
// areas sharing a boundary still share it. A part keeps at least one point.
struct CoarseGeometry {
    double cell = 0.0;
    std::vector<QPointF> points;
    std::vector<std::uint32_t> partStart;  // the parts of all objects back to back, then the end
    std::vector<std::uint32_t> firstPart;  // per object: its first entry in partStart

    std::pair<const QPointF*, std::size_t> Part(std::uint32_t index, std::size_t part) const {
        const std::uint32_t k = firstPart[index] + static_cast<std::uint32_t>(part);
        return {points.data() + partStart[k], partStart[k + 1] - partStart[k]};
    }
};
using CoarseGeometryPtr = std::shared_ptr<const CoarseGeometry>;

// The attribute values a pass decides an object's visibility and look by, read once
// when the dataset is prepared, so that a pass leaving most objects out (a small
// scale) parses no attribute text for them.
struct ObjectKeys {
    std::int32_t scamin = 0;               // SCAMIN (a scale denominator); 0 when absent or not positive
    std::optional<double> depth;           // metres: VALDCO of a depth contour, VALSOU of any other object
    std::optional<double> drval1, drval2;  // metres, of depth and dredged areas
    std::optional<int> wreckCategory;      // CATWRK of a wreck
};
ObjectKeys KeysOf(const ChartObject& object);

// A dataset prepared for drawing: Mercator metres of every vertex and the objects
// of each layer, ordered for drawing. Made once per dataset and shared.
struct PreparedDataset {
    DatasetPtr dataset;
    std::vector<QPointF> mercator;                                // per vertex, objects back to back
    std::vector<std::uint32_t> firstVertex;                       // per object: index into `mercator`
    std::vector<QRectF> mercatorBounds;                           // per object
    std::vector<Layer> layer;                                     // per object
    std::vector<ObjectKeys> keys;                                 // per object
    std::array<std::vector<std::uint32_t>, kLayerCount> byLayer;  // object indices, drawing order
    std::vector<double> chartedDepths;                            // distinct DRVAL1/DRVAL2/VALDCO values
    std::vector<std::vector<QPointF>> coverage;                   // coverage rings in Mercator metres
    QRectF coverageBounds;
    std::vector<std::uint32_t> updated;  // objects changed by manual updates (the mark)

    // Per danger point (rock, wreck, obstruction), in object order: the object index
    // and the DRVAL1 of the depth area it lies in (the first such area in drawing
    // order; 0 when that area has no DRVAL1; NaN when it lies in none). Worked out
    // once, so a pass tells isolated dangers without searching the areas.
    std::vector<std::pair<std::uint32_t, double>> dangerAreaDepths;

    // Vertices of part `part` of object `index` in Mercator metres.
    std::pair<const QPointF*, std::size_t> Part(std::uint32_t index, std::size_t part) const;
    // DRVAL1 of the depth area under danger point `index` (see dangerAreaDepths);
    // NaN when it lies in none or is no danger point.
    double DepthAreaUnder(std::uint32_t index) const;
    // The coarsest geometry whose grid cell is at most `maxCell` Mercator metres
    // (cells are whole powers of two metres, 1 m and up); none when `maxCell` is
    // below 1 m: draw the full geometry then. Made on first use, kept with the
    // dataset; thread-safe.
    CoarseGeometryPtr Coarse(double maxCell) const;

    static constexpr int kCoarseLevels = 21;  // cells of 1 m to 1024 km
    mutable std::mutex coarseMutex;
    mutable std::array<CoarseGeometryPtr, kCoarseLevels> coarse;
};
using PreparedDatasetPtr = std::shared_ptr<const PreparedDataset>;

// The prepared form of a dataset, made on first use and kept while the dataset is
// in use (a small process-wide cache). Thread-safe.
PreparedDatasetPtr Prepare(const DatasetPtr& dataset);

// The text of a sounding in the given units (0 metres, 1 feet, 2 fathoms): whole
// units, and the tenths (metres, below 31) as a separate subscript; empty tenths when
// the depth is whole or 31 and deeper.
struct SoundingDigits {
    std::string whole;
    std::string tenths;
    bool drying = false;  // a drying height (negative depth)
};
SoundingDigits FormatSounding(double depthMetres, int depthUnits);

// A light's description as the navigator reads it beside the light: character with
// its group, colour and period, e.g. "Fl(3) R 10s", "Mo(A) W 8s", "F G"; empty when
// the light has no character.
std::string LightDescription(const ChartObject& light);
// The nature of a seabed area or point as charted: "S", "M", "Sh.S"; with the
// qualities too ("fS", "so.M") when `qualities` is set.
std::string SeabedText(const ChartObject& seabed, bool qualities);

// Whether an object is shown: by the query's priority index when it has one,
// else by the engine's own display category against the pass's category. In the
// Base category only the safety contour of the depth contours is shown. A
// supplementary data set is a layer the navigator switched on by itself: the display
// category does not choose among its objects.
bool ShownInCategory(const PriorityIndex* index, const DrawProperties& properties, const Dataset& dataset,
                     const ChartObject& object, double safetyContourUsed);

// Plane geometry on prepared coordinates (Mercator metres or window pixels).
// A ring clipped to a rectangle (Sutherland-Hodgman); fine for even-odd filling.
std::vector<QPointF> ClipRingToRect(const QPointF* points, std::size_t count, const QRectF& rect);
// The runs of a polyline inside a rectangle, appended to `runs`.
void ClipPolylineToRect(const QPointF* points, std::size_t count, const QRectF& rect,
                        std::vector<std::vector<QPointF>>& runs);
// Even-odd test of a point against one ring (closed or not).
bool PointInRing(const QPointF* points, std::size_t count, QPointF p);
bool SegmentIntersectsRect(QPointF a, QPointF b, const QRectF& rect);
bool SegmentsIntersect(QPointF a, QPointF b, QPointF c, QPointF d);

}  // namespace chartengine
