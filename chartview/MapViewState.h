#pragma once
// What a chart view draws with, as values: its databases and their symbolizations,
// its drawing properties and the view state one drawing pass works from. The view
// copies a MapViewState under its locks once per pass or search; the pass then reads
// only the copy, so a change made meanwhile never shows half in one picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QImage>

#include "chartview/TMapViewQueries.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/Projection.h"

// One chart database of a view.
struct TMapViewDatabase {
    chartengine::GeoDatabasePtr database;
    std::shared_ptr<chartengine::GeoDatabaseInfo> info;
    std::string name;  // as the database reports it
    bool flag = false;
};

// One symbolization of a view, by the GUID of the database it belongs to.
struct TMapViewSymb {
    chartengine::SymbolizationPtr symbolization;
    std::string name;
    chartengine::Guid databaseGuid{};
};

// A drawing property value (the engine's keyed property list).
using MapViewValue = std::variant<std::monostate, std::int32_t, float, double>;
using MapViewPropertyList = std::vector<std::pair<std::int32_t, MapViewValue>>;

// The view state of one drawing pass or search (a copy: any thread may read it).
struct MapViewState {
    chartengine::TGeoProjectionInit projection{};  // centre, scale and density of the view
    double rotation = 0.0;                         // degrees
    int paletteIndex = 0;                          // 0..4
    chartengine::ColourTable colours{};            // the palette through the colour index map
    MapViewPropertyList properties;                // the drawing properties in setting order
    bool textSwitch = true;                        // drawing property 15 as last set
    int displayCategory = 2;                       // 0 base, 1 standard, 2 other
    std::vector<TMapViewDatabase> databases;       // in list order
    std::vector<TMapViewSymb> symbolizations;
    // The colour source of the no-data fill (none: no fill) and of the region overlays
    // (the colour source, else the symbolization).
    std::shared_ptr<chartengine::ColourMapSource> colourSource;
    std::shared_ptr<chartengine::ColourMapSource> overlaySource;
    // Overlay switches (view parameters 17, 25, 26, 29 and 76).
    bool northArrow = false;
    bool databaseBoundaries = false;
    bool scaleBoundRegions = false;
    bool eraseWindow = false;
    bool noDataFillOff = false;
    // The underlay picture, drawn instead of the background fill in underlay mode.
    bool underlayMode = false;
    QImage underlay;
};

// The engine's drawing properties of a pass: the view's properties with the values
// every pass sets itself. `mixedScales` tells whether datasets of differing
// compilation scales are drawn together (text is shown only then).
chartengine::DrawProperties PassProperties(const MapViewState& state, bool mixedScales);

// Visits the queries of each database of `list` with the symbolization that database
// is drawn with, in list order; databases without a symbolization, or whose entry has
// no query, are left out. `visit` returns false to stop. With `executePending`, queries
// not executed yet (search queries are prepared unexecuted: the search selects their
// datasets) are executed first.
using SymbolizedQueriesVisitor =
    std::function<bool(const TMapViewSymb& symbolization, const std::vector<const chartengine::ChartQuery*>& queries)>;
void ForEachSymbolizedQueries(const TMapViewQueries& list, const std::vector<TMapViewSymb>& symbolizations,
                              bool executePending, const SymbolizedQueriesVisitor& visit);
