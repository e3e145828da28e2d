#pragma once
// The seam between the main window and the chart core: the chart manager and the three
// chart views (main chart 27, mini map 28, server view 29). The main window creates them
// through this interface at start-up and releases them at exit; the implementation over
// the chart manager and the chart views is connected by the program's entry. Until then
// NullChartCore stands in: one empty database and views that report an empty first
// picture, so that start-up, settings and exit run as they will with charts.
// GUI thread only; the view callbacks may be called from any thread.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <QCursor>

#include "alarms/TDangerObject.h"
#include "chartdata/TMapSupplementaryData.h"
#include "chartdata/TMapTidePort.h"
#include "chartdata/TMapViewInitialValues.h"
#include "chartview/CThreadData.h"
#include "chartview/TMapViewGroupFlags.h"
#include "frame/core/ManagerCallback.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ResultCodes.h"

class IChartViewForDisplay;
class MapView;
class QDateTime;
class QImage;
class QPainter;
class QRect;
class QWidget;
struct TMap3DPoint;

enum class ChartViewId : int { Main = 27, Mini = 28, Server = 29 };

// The own ship as the look-ahead of a view gets it on each hand-over.
struct OwnShipForLookAhead {
    geodesy::UnitPoint position;  // engine units
    double course = 0.0;          // degrees true
    double speed = 0.0;           // knots
    bool follow = false;          // the chart follows the ship (Auto button down)
    double turnWidening = 0.0;    // degrees: below 0 widens the port edge, above 0 the starboard edge
};

// Start values of a view.
struct ChartViewStart {
    std::int32_t centreLon = 0;  // engine units
    std::int32_t centreLat = 0;
    double scale = 20000000.0;
    double rotation = 0.0;
    bool databaseBoundaries = true;
    bool scaleBoundRegions = true;
    bool northArrow = true;
    int displayCategory = 2;
    // The presentation resolution the chart's symbols and texts are first drawn at: the
    // one the x1.0 symbol size gives, until the Chart page's symbol size is applied.
    std::int32_t presentationResolution = 4900;
};

class ChartCore {
public:
    virtual ~ChartCore() = default;

    // The chart manager, with its callback.
    virtual bool CreateManager(ManagerCallback callback) = 0;
    virtual int GetDatabaseCount() = 0;
    virtual bool GetDatabaseName(int index, std::string& name, std::string& caption) = 0;
    // Whether a listed database can be opened, checked without changing its file; false
    // with the reason in `why` otherwise.
    virtual bool CanOpenDatabase(const std::string& /*name*/, std::string& /*why*/) { return true; }
    virtual HRESULT Init(const std::string& name) = 0;
    virtual HRESULT AddBase(const std::string& name) = 0;
    virtual HRESULT RemoveBase(const std::string& name) = 0;
    virtual void SetBrandPalette(int set) = 0;
    virtual bool HasSupplementaryData(const std::string& name) = 0;
    // The cursor of a chart cursor number, for the views' busy cursor.
    virtual void SetChartCursors(std::function<QCursor(int)> /*cursorOf*/) {}

    // The views: created with their callback and paint box (none for the server view),
    // initialised on their panel, attached to the manager.
    virtual bool CreateView(ChartViewId id, ManagerCallback callback, QWidget* paintBox) = 0;
    virtual HRESULT InitView(ChartViewId id, QWidget* panel) = 0;
    virtual HRESULT AddView(ChartViewId id, const ChartViewStart& start) = 0;
    virtual void BeginUpdate(ChartViewId id) = 0;
    virtual void EndUpdate(ChartViewId id, bool silent) = 0;
    virtual bool IsViewInitialised(ChartViewId id) = 0;
    // --- the anti-grounding look-ahead of a view ---------------------------------------
    // Starts (or wakes) the view's look-ahead worker with a wake-up period (ms).
    virtual void StartLookAhead(ChartViewId id, int periodMs) = 0;
    // Pauses it (the worker thread stays).
    virtual void StopLookAhead(ChartViewId id) = 0;
    // Ship height (metres), look-ahead time (seconds), sector half-angle (degrees),
    // leave "World" and "Professional+" out of the search. The minimum speed is 1 kn.
    virtual void SetLookAheadParameters(ChartViewId id, int boatHeight, int seconds, int sectorDegrees,
                                        bool skipNonEnc) = 0;
    // Highlighting on or off; second: the view draws what another view's look-ahead found.
    virtual void SetDangerHighlight(ChartViewId id, bool on, bool second) = 0;
    // The navigator's safety depth (metres) as the view's safety contour and safety depth.
    virtual void SetSafetyDepth(ChartViewId, double /*metres*/) {}
    // The own ship for the view's look-ahead (and its distance readouts).
    virtual void SetOwnShipState(ChartViewId, const OwnShipForLookAhead&) {}
    // GUI thread, after a look-ahead notice: moves the latest result into the lists.
    // False (lists untouched) when no result was published since the last take.
    virtual bool TakeDangerLists(ChartViewId, DangerList& /*dangers*/, DangerList& /*cautions*/) { return false; }
    // Copies the highlighted dangers of the pass whose lists were taken last, and the
    // guard polygon, of one view to another (the mini map's look-ahead results drawn on
    // the main chart).
    virtual void ShareDangerHighlights(ChartViewId /*from*/, ChartViewId /*to*/) {}
    // The published guard polygon of a view (engine units, closed); empty before a search.
    virtual std::vector<geodesy::UnitPoint> GuardPolygon(ChartViewId) { return {}; }
    // True when the view has highlighted dangers to draw.
    virtual bool HasDangerHighlights(ChartViewId) { return false; }
    // Draws the view's highlighted dangers inside the guard area (pixels of the view).
    virtual void DrawDangerHighlights(ChartViewId, QPainter&, const QRect&) {}
    // Whether an ENC chart covers the position (engine units).
    virtual bool IsPositionCovered(ChartViewId, const geodesy::UnitPoint&) { return false; }

    // --- the route check of a view ----------------------------------------------------------
    virtual void ClearRouteCheckLegs(ChartViewId) {}
    // True when the leg was queued (false: no view or worker took it, the leg goes unchecked).
    virtual bool AddRouteCheckLeg(ChartViewId, const TRouteCheckLeg&) { return false; }
    // Starts the worker unless it runs, then wakes it; the view reports code 5 per batch.
    virtual void StartRouteCheck(ChartViewId) {}
    // Moves the accumulated results into the lists (emptied first); true when a check
    // ended since the last copy (its results may be empty lists), false when nothing is new.
    virtual bool CopyRouteCheckResults(ChartViewId, DangerList& dangers, DangerList& cautions) {
        dangers.clear();
        cautions.clear();
        return false;
    }
    // Centre of a view (engine units); false when the view has none.
    virtual bool ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) = 0;
    // Centres the view on a position (engine units).
    virtual void CentreOn(ChartViewId, std::int32_t /*lon*/, std::int32_t /*lat*/) {}
    // The view's panel changed size (pixels); the view draws for the new size.
    virtual void ResizeView(ChartViewId, int /*width*/, int /*height*/) {}
    // Day (0), dusk (1) or night (2) colours of a view; true when the scheme changed.
    virtual bool SetColourScheme(ChartViewId, int /*scheme*/) { return false; }
    // The scale of the chart data's level at a position (engine units), leaving the world
    // databases out when asked; the new scale, 0 when nothing changed.
    virtual std::uint32_t ZoomToScaleLevel(ChartViewId, bool /*leaveOutWorld*/, const geodesy::UnitPoint&) { return 0; }
    // The centre of the first official chart the view holds (else of its first chart);
    // false when it holds none.
    virtual bool OfficialChartCentre(ChartViewId, geodesy::UnitPoint& /*centre*/) { return false; }
    // Display category 0 base, 1 standard, 2 other.
    virtual void SetDisplayCategory(ChartViewId, int /*category*/) {}
    // The monitor: diagonal (inches), aspect, pixels; the scale is true on this screen.
    virtual void SetScreenGeometry(ChartViewId, double /*diagonalInches*/, double /*aspectW*/, double /*aspectH*/,
                                   int /*pixelsX*/, int /*pixelsY*/) {}
    // The date the view draws the charts for (objects outside their dates are left out).
    virtual void SetDisplayDate(ChartViewId, const QDateTime& /*local*/, const QDateTime& /*utc*/) {}
    // Whether the chart manager has a database loaded (shown in the views).
    virtual bool IsDatabaseLoaded(const std::string& /*name*/) { return false; }
    // Scale denominator of a view (0 when it has none) and its rotation (degrees).
    virtual double ViewScale(ChartViewId) { return 0.0; }
    // The view as the chart display uses it; none when there is no real view.
    virtual IChartViewForDisplay* DisplayView(ChartViewId) { return nullptr; }
    // A copy of the view's current picture, which the caller shows: the view's
    // conversions become the picture's own. False when it has none.
    virtual bool ViewPicture(ChartViewId, QImage&) { return false; }
    // The own ship as the view's look-ahead and distance readouts know it (engine units).
    virtual void SetOwnShip(ChartViewId, bool /*known*/, std::int32_t /*lon*/, std::int32_t /*lat*/) {}

    // --- display settings, viewing groups, overlay switches, presentation ---------------
    // The chart view's default display settings (the values a view draws with when
    // nothing else is sent).
    virtual TMapViewDisplaySettings DefaultDisplaySettings();
    // Hands a display-settings record to a view: each value to its drawing property.
    virtual void SetDisplaySettings(ChartViewId, const TMapViewDisplaySettings&) {}
    // Which object classes a view leaves out (flag -1) or draws by its settings (0).
    virtual void SetViewingGroups(ChartViewId, const TMapViewGroupFlags&) {}
    // The ten overlay switches of a view.
    virtual void SetOverlayFlags(ChartViewId, const TMapViewOverlayFlags&) {}
    // S-52 symbols (true) or paper-chart symbols (false).
    virtual void SetPresentationLibrary(ChartViewId, bool /*s52*/) {}
    // Symbol resolution of a view's presentation (larger draws the symbols larger).
    virtual void SetPresentationResolution(ChartViewId, int /*a*/, int /*b*/) {}
    // The supplementary data sets of a loaded database (empty when it has none).
    virtual std::vector<TMapSupplementaryData> GetSupplementaryData(const std::string& /*database*/) { return {}; }
    // Switches a supplementary data set of a loaded database; with `write` the choice is
    // remembered. True when the set is on afterwards.
    virtual bool SetSupplementaryData(const std::string& /*database*/, int /*number*/, bool /*on*/, bool /*write*/) {
        return false;
    }
    // Applies the remembered choice of a supplementary data set; false when none.
    virtual bool RestoreSupplementaryData(const std::string& /*database*/, int /*number*/) { return false; }
    // Whether the chart manager knows tide ports (the tide window has something to show).
    virtual bool HasTidePorts() { return false; }

    // --- 3D points, underlay, tide ports ------------------------------------------------
    // The geographic rectangle of the view's visible chart area (engine units); false
    // when the view has no projection yet.
    virtual bool ViewGeoRect(ChartViewId, geodesy::GeoRect& /*rect*/) { return false; }
    // The pixel (client coordinates) of a position (engine units) in the view; false
    // when the view has no projection yet.
    virtual bool ViewPositionToPixel(ChartViewId, const geodesy::UnitPoint& /*position*/, int& /*x*/, int& /*y*/) {
        return false;
    }
    // The depth points of the chart area in view, in list order, as local offsets from
    // the view's south-west corner (east offsets times cos(south latitude)), depths in
    // metres times `depthFactor`; obstructions without a sounding get `obstructionDepth`
    // metres. False when the view has none to give (callers empty the list first).
    virtual bool Get3DPoints(ChartViewId, float /*obstructionDepth*/, float /*depthFactor*/,
                             std::list<TMap3DPoint>& /*points*/) {
        return false;
    }
    // Switches the view's underlay picture (the 3D viewer's picture) off.
    virtual void ClearUnderlay(ChartViewId) {}
    // Shows `picture` under the view's chart (the 3D viewer's picture); the view draws
    // again. False when the view has none or the picture is empty.
    virtual bool SetUnderlay(ChartViewId, const QImage& /*picture*/) { return false; }
    // Notes the view's current scene as the one the 3D viewer has the depths of.
    virtual void Record3DScene(ChartViewId) {}
    // True while the view's current scene is still the one noted: a new picture of it
    // (the underlay, other colours) needs no new depths.
    virtual bool IsSceneUnchanged(ChartViewId) { return false; }
    // The tide port nearest to a position (engine units) whose tide station the chart
    // manager finds: its name and the station object. False when there is none.
    virtual bool NearestTideStation(const geodesy::UnitPoint& /*position*/, std::string& /*portName*/,
                                    TMapGeoObject& /*station*/) {
        return false;
    }

    // Radar overlay
    // The chart view itself, for the radar overlay that draws into its pictures; none
    // when there is no real view.
    virtual MapView* RadarView(ChartViewId) { return nullptr; }

    // Teardown, in the order the main window calls them.
    virtual void RemoveView(ChartViewId id) = 0;
    virtual void UnInitView(ChartViewId id) = 0;
    virtual void UnInitManager() = 0;
    virtual void DeleteView(ChartViewId id) = 0;
    virtual void DeleteManager() = 0;
};

// Makes the chart core of the program; the main window calls it once at start-up.
using ChartCoreFactory = std::function<std::unique_ptr<ChartCore>()>;
void SetChartCoreFactory(ChartCoreFactory factory);
std::unique_ptr<ChartCore> MakeChartCore();

// Stand-in until the chart manager and views are connected: one database named "None",
// views that answer every call and report their first (empty) picture on EndUpdate.
class NullChartCore : public ChartCore {
public:
    bool CreateManager(ManagerCallback callback) override;
    int GetDatabaseCount() override { return 1; }
    bool GetDatabaseName(int index, std::string& name, std::string& caption) override;
    HRESULT Init(const std::string& name) override;
    HRESULT AddBase(const std::string&) override { return S_OK; }
    HRESULT RemoveBase(const std::string&) override { return S_OK; }
    void SetBrandPalette(int) override {}
    bool HasSupplementaryData(const std::string&) override { return false; }
    bool CreateView(ChartViewId id, ManagerCallback callback, QWidget* paintBox) override;
    HRESULT InitView(ChartViewId id, QWidget* panel) override;
    HRESULT AddView(ChartViewId, const ChartViewStart&) override { return S_OK; }
    void BeginUpdate(ChartViewId id) override;
    void EndUpdate(ChartViewId id, bool silent) override;
    bool IsViewInitialised(ChartViewId id) override;
    void StartLookAhead(ChartViewId, int) override {}
    void StopLookAhead(ChartViewId) override {}
    void SetLookAheadParameters(ChartViewId, int, int, int, bool) override {}
    void SetDangerHighlight(ChartViewId, bool, bool) override {}
    bool ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) override;
    void RemoveView(ChartViewId) override {}
    void UnInitView(ChartViewId id) override;
    void UnInitManager() override {}
    void DeleteView(ChartViewId id) override;
    void DeleteManager() override {}

private:
    struct View {
        ManagerCallback callback = nullptr;
        bool created = false;
        bool initialised = false;
        int updateDepth = 0;
    };
    View& Of(ChartViewId id);
    View views_[3];
};
