#pragma once
// Drawing and picking of the stored mariner objects on the main chart. One pass walks the
// headers of a type (or takes one object), reads each object's points in batches of 500,
// converts them to pixels through the chart view and draws them through the overlay
// painters, or tests them against the pointer for a pick.
//
// A pass never writes to the store while it paints: the header repairs it finds (a
// missing count, length or start position) and the object a delete pick hit are handed
// back in MarinerDrawResult, and the store applies them after the pass. Objects of one
// point or of 0.1 NM or less are kept (a trace names each once). GUI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include "chartdisplay/ChartViewForDisplay.h"
#include "chartdisplay/IMarinerStore.h"
#include "platform/ctree/KeyedFile.h"

class QPainter;
class SymbolBitmap;
struct R_typ;

// What a pass reads of the main window besides the store. The frame fills it before each
// pass (MarinerObjectStore::drawScene); tests fill it by hand.
struct MarinerDrawScene {
    const IChartViewForDisplay* view = nullptr;  // the main chart view; null: nothing is drawn
    const SymbolBitmap* symbols = nullptr;       // mark symbols; null draws none
    QRect clientRect;                            // the chart box (pixels)
    float scale = 0.0f;                          // scale denominator; 0: the chart has no scale yet
    int scaleStep = 0;                           // FScaleStep
    float chartRotation = 0.0f;                  // degrees
    int presMode = 0;                            // 0 S-52 presentation (yellow becomes colour 26), 1 INT 1
    // The pen of the stored routes while the current route is drawn or edited: the system
    // grey text colour by day in the S-52 presentation, else the button face (the frame
    // takes both from the scheme's desktop colours).
    QColor routeEditingColour{128, 128, 128};
    // Tracks and symbols starting outside are not drawn (below scale step 18); none: the
    // view's own extent is the limit.
    std::optional<StoreDrawLimit> drawLimit;

    bool trackButton = true;   // the Track button is down: stored tracks are shown
    bool symbolButton = true;  // the Symbol button is down: lines, symbols, areas are shown
    bool queryButton = false;  // the Query button is down: a pick goes on after a hit
    bool showSymbols = true;   // the mariner objects window shows symbols (symb_show)
    bool showLines = true;     // ... and lines (line_show)

    // Track filter of the past tracks window.
    bool trackUseSelection = false;        // time choice "selected above"
    int trackTimeChoice = 9;               // 0..9; 8 and 9 pass every track by time
    std::uint32_t trackColourMask = 0x3F;  // bit (colour - 1)
    // Object filter of the mariner objects window (the opposite of "Show all").
    bool objectFilter = false;
    std::uint32_t objectColourMask = 0xFFFFFFFF;

    bool pastTracksShown = false;     // the past tracks window is shown (length check, counters)
    bool showFlags = false;           // start and end flags of tracks
    bool showTrackNames = true;       // "Name"
    bool showTrackTimes = false;      // "Date/time"
    bool showSymbolTimes = false;     // "Show time"
    int recordingTrackColour = 1;     // colour of the track being recorded
    int recordingTrackStyle = 0;      // 2 depth labels, 3 wide
    int highlightStyle = 0;           // of highlighted tracks: 2 depth labels, 3 wide
    int lineColour = 1;               // the line bar's colour (the important line)
    bool weatherWindowShown = false;  // waypoint labels are left out beyond scale step 14
    // The route slot the route monitor blinks (its last warned critical point), -1 none.
    int monitorMarkSlot = -1;
    std::uint32_t importantLineId = 0;
    // Position list window rows (mode 0): row, number, latitude, longitude texts.
    std::function<void(int, const QString&, const QString&, const QString&)> positionListRow;
    // Highlighted tracks (the store's selection); null: none.
    std::function<bool(std::uint32_t)> isSelected;
    std::function<void(std::uint32_t)> addToSelection;
};

// The three files a pass reads: the working folder's, or another folder's read-only.
struct MarinerDrawFiles {
    ctree::KeyedFile* id = nullptr;
    ctree::KeyedFile* point = nullptr;
    ctree::KeyedFile* info = nullptr;
};

// A header rewrite a pass found necessary.
struct MarinerHeaderRepair {
    MarinerObjectHeader header{};
};

struct MarinerDrawResult {
    MarinerPick pick;                          // what the pointer hit (pick codes)
    std::vector<MarinerHeaderRepair> repairs;  // to write after the pass
    std::uint32_t deleteId = 0;                // a delete pick hit this object
    int deleteType = 0;
    bool loadedRoute = false;  // a stored route went into *CurrentRoute
    bool routeCut = false;     // ... and held more waypoints than the buffer takes
};

// One drawing or picking pass. `code` is the drawing code: type (1..10), kDrawFiltered +
// type, kPickSelect / kPickDelete / kPickObject + type, 0 (position list) or
// kDrawRouteAndLoad.
class MarinerDrawPass {
public:
    MarinerDrawPass(const MarinerDrawFiles& files, const MarinerDrawScene& scene, QPainter* canvas, int code);

    // The pointer for the pick codes.
    void SetPickPlace(const MarinerPickPlace& place) { place_ = place; }
    // Objects this pass already traced as too short to draw (kept between passes by the
    // store, so that each is named once).
    void SetTracedShortObjects(std::set<std::uint32_t>* traced) { traced_ = traced; }
    // Where the points of an object come from when not read from the point file: the
    // store's cache of unchanged objects (null: read them).
    using PointSource = std::function<const std::vector<MarinerObjectPoint>*(std::uint32_t id)>;
    void SetPointSource(PointSource source) { pointSource_ = std::move(source); }
    // Every header of the id file in the order of the type index (type, then id, both
    // signed), as the store keeps them while the file is unchanged; null: the pass walks
    // the index itself.
    void SetHeaderSource(const std::vector<MarinerObjectHeader>* headers) { headers_ = headers; }
    // Whether an object has its text record (id, 0), as the store remembers it; unset:
    // the pass asks the info file.
    using TextSource = std::function<bool(std::uint32_t id)>;
    void SetTextSource(TextSource source) { textSource_ = std::move(source); }

    // TDbObj::DrawObjectsOfType: every object of the code's type that passes the filters.
    void DrawObjectsOfType();
    // TDbObj::DrawObject: object `id` alone.
    void DrawObject(std::uint32_t id);

    MarinerDrawResult& Result() { return result_; }

private:
    // One header of the walk; false ends the walk.
    bool Visit(const MarinerObjectHeader& header, int mode, bool haveExtent, const ViewExtent& extent);
    void DrawOne(const MarinerObjectHeader& header, int mode);
    void DrawPlaced(const MarinerObjectHeader& header, int mode);
    bool PassesObjectFilter(const MarinerObjectHeader& header) const;
    void DrawLabel(const MarinerObjectHeader& header, int x, int y);
    void Hit(const MarinerObjectHeader& header, int mode, int pointIndex, bool onLeg);
    void RepairHeader(const MarinerObjectHeader& header);
    // The small marks drawn at many points, copied from an image drawn once per pen
    // (the same pixels, much faster than stroking each).
    enum StampShape : int { kStampTrackStart, kStampRoutePoint, kStampQueryPoint };
    static void DrawStampShape(QPainter& painter, StampShape shape, int x, int y);
    void Stamp(StampShape shape, int x, int y);
    static constexpr int kStampHalf = 8;
    std::map<std::tuple<int, QRgb, double, int, int>, QImage> stamps_;

    MarinerDrawFiles files_;
    const MarinerDrawScene& scene_;
    QPainter* canvas_;
    int code_;
    MarinerPickPlace place_;
    MarinerDrawResult result_;
    std::set<std::uint32_t>* traced_ = nullptr;
    PointSource pointSource_;
    const std::vector<MarinerObjectHeader>* headers_ = nullptr;
    TextSource textSource_;
    bool picked_ = false;      // a hit ends the pick (unless the Query button is down)
    bool bufferOnly_ = false;  // the received route, drawn from the route buffer alone
    int nearest_ = 1024;       // nearest vertex distance of the pick (pixels)
};

// The pixel distance within which the pointer hits a vertex (in x and in y).
constexpr int kPickReachPixels = 10;
// A route longer than this is stored with its length in whole NM and colour code 30.
constexpr double kLongRouteNm = 6500.0;
constexpr std::uint16_t kLongRouteColour = 30;

// The length in NM of an object's points in number order, as the drawing measures it:
// great circle where a route's leg says so, rhumb line otherwise; a track's jump of more
// than 10 NM is a gap in the recording, not distance.
double MeasuredLengthNm(const std::vector<MarinerObjectPoint>& points, int type);

// Perpendicular distance test of the segment pick: the pointer `c` lies within 10 pixels
// of the segment a-b, nearer to a than b is, and in its direction (angle difference
// below 0.4 radian).
bool PointerOnSegment(int ax, int ay, int bx, int by, int cx, int cy);
