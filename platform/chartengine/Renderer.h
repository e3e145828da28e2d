#pragma once
// Drawing a chart picture with QPainter: the "no data" fill, then the datasets of
// the draw queries layer by layer (areas, area boundaries, lines, soundings, point
// symbols, text). Safe on any thread: a pass uses only its own painter, request and
// the shared read-only datasets. A large picture of many datasets drawn into a
// QImage is painted in horizontal bands on the process's thread pool (the calling
// thread takes bands too); the picture is the same as drawn on one thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <QPainter>
#include <QRect>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/Projection.h"

namespace chartengine {

// The look a pass draws in: the S-52 presentation, or the paper chart's (its own colour
// tables come with the request's colours; its buoys lean on their waterline and its
// lights carry magenta flares).
enum class PresentationStyle : std::uint8_t { S52, PaperChart };

struct RenderRequest {
    ViewTransform view;         // projection, rotation and picture size
    DrawProperties properties;  // contours, safety depth, category, symbols
    ColourTable colours = PaletteColours(DayBright);
    PresentationStyle style = PresentationStyle::S52;
    bool fillNoData = true;        // fill the picture with NODTA before drawing
    QRect drawRect;                // window pixels to draw; empty = the whole picture
    EngineScene* scene = nullptr;  // receives what was drawn; may be none
    // Called when the pass reaches a drawing level (value 0, level); levels rise
    // within one pass and start again low in the next.
    std::function<void(int value, int level)> onDrawLevel;
    // The pass's stop flag, handed to callback queries and asked by the bands (may be none).
    const std::atomic<bool>* stop = nullptr;
    // Threads painting the chart layers: 0 lets the pass choose (bands only where the
    // picture is large, many datasets lie in view and the painter draws into a QImage),
    // 1 keeps everything on the calling thread, more asks for bands on at most that
    // many threads wherever the painter draws into a QImage.
    int threads = 0;
};

// The level announced before callback queries are drawn: above the chart's soundings,
// below the first level above 5099 where the radar echoes go.
constexpr int kCallbackDrawLevel = 5050;

// Draws the datasets of the executed queries into the painter's device (window
// pixels, the painter's own transform is ignored). The first query's datasets claim
// their coverage first; each later dataset only draws where nothing earlier did.
// Objects not in place on any day of the properties' date span (DateSpan) are left out.
// S_OK when something was drawn, S_FALSE when no dataset lies in view, E_ABORT when
// a query filter answered stop (the pass ends at once), E_INVALIDARG for an unusable
// view (no size). Callback queries are drawn after the chart datasets, announced at
// kCallbackDrawLevel; a callback that stops gives E_ABORT.
HRESULT RenderChart(QPainter& painter, const std::vector<const ChartQuery*>& queries, const RenderRequest& request);

// The "no data" fill alone (the base layer a view draws under its charts).
void FillNoData(QPainter& painter, const QRect& rect, const ColourTable& colours);

}  // namespace chartengine
