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
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "chartdata/DisplaySettingMembers.h"
#include "chartview/TMapViewGroupFlags.h"
#include "chartview/TMapViewQueries.h"
#include "frame/core/ManagerCallback.h"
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

// One scale level found at a position.
struct TMapViewScaleLevel {
    std::int32_t level = 0;
    std::uint32_t compilationScale = 0;  // 1:n
    bool official = false;
    bool worldDatabase = false;  // "World" or "Professional+"
    bool renc = false;           // "KovireRENC"
    bool hidden = false;         // only while the list is built
};

// The engine objects of one drawing thread (the GUI thread's or the background
// thread's): draw object, projection, viewport and the engine scene being drawn.
struct MapDrawContext {
    chartengine::DrawObjectPtr drawObject;
    std::shared_ptr<chartengine::ProjectionObject> projection;
    std::shared_ptr<chartengine::ViewportObject> viewport;
    std::shared_ptr<chartengine::EngineSceneObject> engineScene;
    QRect rect;  // logical area of the pass
};

// The GUI thread's projection of the window as values: what the shown picture was
// drawn with (in background mode it follows each new picture), the window's client
// size and the margins other windows cover.
struct MapViewCanvas {
    bool projected = false;  // the view has a projection (initialised)
    bool windowed = false;   // the view has a window
    bool rotatable = false;  // the view has a viewport (the rotation)
    chartengine::TGeoProjectionInit parameters{};
    double rotation = 0.0;  // degrees
    QSize client;           // window pixels
    QMargins covered;       // window pixels

    // Window pixel of a position; false without projection or window.
    bool PositionToPixel(geodesy::UnitPoint position, QPoint* pixel) const;
    // The geographic rectangle of the window's uncovered part; false without
    // projection, viewport or window.
    bool VisibleGeoRect(geodesy::GeoRect* out) const;
    // Projection, rotation and client size as one transform.
    chartengine::ViewTransform Transform() const {
        return chartengine::ViewTransform(parameters, rotation, client.width(), client.height());
    }
};

// A drawing property value (the engine's keyed property list).
using MapViewValue = std::variant<std::monostate, std::int32_t, float, double>;
using MapViewPropertyList = std::vector<std::pair<std::int32_t, MapViewValue>>;

class IWeatherLayer;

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
    // What the view's presentation (its main symbolization) draws with: the palette
    // through that presentation's own colour index map (`colours` when it has none),
    // its look, and the size its presentation resolution gives the symbols and texts.
    chartengine::ColourTable chartColours{};
    chartengine::PresentationStyle style = chartengine::PresentationStyle::S52;
    double presentationScale = 1.0;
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

    // What the searches (picking, lights, 3D points, legend) read besides the above.
    bool ready = false;       // attached to a chart manager, initialised and configured
    bool symbolized = false;  // a symbolization is attached
    MapViewCanvas canvas;
    // The front picture's record of what it drew (shared with the scene: a
    // synchronous pass redraws it in place); none before the first picture.
    std::shared_ptr<chartengine::EngineSceneObject> frontScene;
    // The object filter's inputs: the named display setting (none: every class) and,
    // with the own class filter, the viewing groups.
    std::shared_ptr<DisplaySettingObject> displaySetting;
    bool ownClassFilter = false;
    TMapViewGroupFlags viewingGroups;
    // The query inputs: the second scale value, the scale levels last found, the
    // priority indexes, the coverage-queries switch and the data set 189 switch.
    std::uint32_t secondScale = 0;
    std::vector<TMapViewScaleLevel> scaleLevels;
    chartengine::PriorityIndexPtr categoryIndex, lightsIndex, safetyIndex;
    bool coverageQueries = false;
    bool dataSet189 = false;
    bool ownShipKnown = false;
    geodesy::UnitPoint ownShip{};
    // The host's callback for the traces of a search; none sends nothing.
    ManagerCallback callback = nullptr;
    // The weather overlay of the main view; none draws no weather.
    std::shared_ptr<IWeatherLayer> weatherLayer;
};

// The view's object filter over a copied state: the named display setting, then the
// viewing groups when the own class filter is on.
class MapViewStateFilter : public chartengine::QueryFilter {
public:
    explicit MapViewStateFilter(const MapViewState& state) : state_(state) {}
    chartengine::FilterAnswer Filter(const chartengine::Dataset& dataset,
                                     const chartengine::ChartObject& object) override;

private:
    const MapViewState& state_;
};

// The filter answer for an object from the setting in force and the viewing groups
// (`group`: the class's viewing-group flag, read only with the own class filter on).
// The setting in force does not choose among the objects of a supplementary data set:
// the navigator switched that layer on by itself.
chartengine::FilterAnswer FilterByDisplaySetting(const DisplaySettingObject* setting, bool ownFilter,
                                                 std::int32_t group, const chartengine::Dataset& dataset,
                                                 const chartengine::ChartObject& object);

// Sends a trace of a search to the standard trace and the host (callback code 3).
void TraceToHost(const MapViewState& state, const std::string& text, std::int32_t value1 = 0);

// The queries of a pass (kind 0) or a search (1 picking, 2 3D points, 3 lights) over
// `logical`, an area in logical pixels of `projection`: one query per database of the
// state, ordered by the scale bands when there are several. Each query asks `filter`
// about its objects. `mixedScales` (kind 0) tells whether datasets of differing
// compilation scales are drawn together. A failed ordering is traced to the state's
// host, or with `failure` described there. S_OK; E_NOINTERFACE when no query was made.
HRESULT CreateStateQueries(const MapViewState& state, TMapViewQueries& list, const QRect& logical,
                           const chartengine::GeoProjection& projection, int kind, chartengine::QueryFilter* filter,
                           bool* mixedScales, std::string* failure = nullptr);
// Prepares one query from the state: priority index, filter, cover and scale range;
// executes it unless flag 1 is set in `flags`.
HRESULT PrepareStateQuery(const MapViewState& state, chartengine::QueryFilter* filter, chartengine::ChartQuery& query,
                          const geodesy::GeoRect& cover, std::uint32_t lower, std::uint32_t display,
                          std::int64_t second, std::uint32_t band, int flags, bool lights, bool threeD);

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
