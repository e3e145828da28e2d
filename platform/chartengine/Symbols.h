#pragma once
// The point symbols and line styles of the presentation, drawn with QPainter in
// window pixels. Two symbol sets: "Fullsym" (full shapes) and "Simpsym" (simplified
// shapes), and the paper chart's look (buoys leaning on their waterline, magenta light
// flares). Symbols stay upright whatever the view rotation; light sectors and flares
// follow the chart. Our own designs.
#include <functional>
#include <string_view>
#include <vector>

#include <QPainter>
#include <QPointF>

#include "platform/chartengine/ColourTokens.h"

namespace chartengine {

// What a mark looks like: S-57 shape code (BOYSHP or BCNSHP), colours (S-57 COLOUR
// codes, top to bottom), colour pattern (COLPAT, 0 none, 1 horizontal bands,
// 2 vertical stripes) and the class-given category (CATLAM or CATCAM, 0 none).
struct MarkLook {
    int shape = 0;
    std::vector<int> colours;
    int pattern = 0;
    int category = 0;
    bool cardinal = false;
};

struct SymbolContext {
    QPainter* painter = nullptr;
    const ColourTable* colours = nullptr;
    double scale = 1.0;       // symbol size factor
    bool simplified = false;  // "Simpsym"
    bool paperChart = false;  // the paper chart's shapes and flares
    double rotation = 0.0;    // view rotation (degrees), for chart-fixed symbols
};

void DrawBuoy(const SymbolContext& c, QPointF at, const MarkLook& look);
void DrawBeacon(const SymbolContext& c, QPointF at, const MarkLook& look);
// A light flare at its point, pointing 135 degrees off north on the chart.
void DrawLightFlare(const SymbolContext& c, QPointF at, ColourToken colour);
// A sectored light: the arc between the two sector limits (S-57 bearings from
// seaward towards the light, degrees) and the two limit legs.
void DrawLightSector(const SymbolContext& c, QPointF at, double sector1, double sector2, ColourToken colour);
// Isolated danger in water deeper than the safety contour.
void DrawIsolatedDanger(const SymbolContext& c, QPointF at);
// Wreck: dangerous (hull with masts, bold) or not; `depthText` inside a danger ring
// when the depth over it is known.
void DrawWreck(const SymbolContext& c, QPointF at, bool dangerous, std::string_view depthText);
// Rock by water level: 3 always under water (cross), 4/5 covers and uncovers or
// awash (asterisk), others above water (dot ring).
void DrawRock(const SymbolContext& c, QPointF at, int waterLevel, std::string_view depthText);
void DrawObstruction(const SymbolContext& c, QPointF at, std::string_view depthText);
void DrawLandmark(const SymbolContext& c, QPointF at);
void DrawBuilding(const SymbolContext& c, QPointF at);
// The caution sign ("!") at the centre of a caution area, and the restriction sign
// of a restricted area.
void DrawCautionSign(const SymbolContext& c, QPointF at);
void DrawRestrictionSign(const SymbolContext& c, QPointF at);
// A tide station: a diamond with a wave across it. A tidal stream station: a diamond
// with a flood arrow. Both in the chart's ink, upright.
void DrawTideStation(const SymbolContext& c, QPointF at);
void DrawTidalStreamStation(const SymbolContext& c, QPointF at);
// The plain symbol of a point object the presentation has no symbol for.
void DrawFallbackPoint(const SymbolContext& c, QPointF at);

// Draws a point symbol from a per-thread image cache: the first time a symbol is
// met `draw` paints it (antialiased) into a small image, afterwards the image is
// copied to the picture, which costs a fraction of stroking the shape again.
// `key` must name everything `draw` depends on apart from the position; the
// context's colours, scale, symbol set and rotation are added here. The symbol is
// placed on the nearest whole pixel. Symbols reaching farther than 40 pixels (times
// the scale) from their point are cut off: draw those directly.
void DrawCached(const SymbolContext& c, QPointF at, std::string_view key,
                const std::function<void(const SymbolContext&, QPointF)>& draw);

// Sounding figures: whole metres with the tenths as a subscript; pre-rendered
// digits per colour and size, so thousands of soundings cost little. One cache per
// thread.
void DrawSounding(QPainter& painter, QPointF at, std::string_view whole, std::string_view tenths, bool drying,
                  QRgb colour, int pixelSize);

}  // namespace chartengine
