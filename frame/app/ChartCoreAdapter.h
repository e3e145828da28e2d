#pragma once
// The real chart core: the chart manager (g_MapManager) and the three chart views
// (main chart 27, mini map 28, server view 29) behind the ChartCore seam. The program's
// entry installs it with SetChartCoreFactory; tests install it over a temporary program
// folder holding the demo chart.
//
// Each view draws for a MapWindow whose client size follows its panel; the view's
// background drawing thread reports pictures through the callback given at CreateView
// (on that thread). GUI thread only otherwise.
//
// Each view has its anti-grounding workers, made and destroyed with it: a look-ahead
// worker (the mini map runs it; the main chart only draws the mini map's results with
// it) and a route-check worker. Both are stopped before their view is uninitialised.
#include <array>
#include <functional>
#include <memory>

#include <QCursor>

#include "frame/app/ChartCore.h"

class LookAheadWorker;
class MapView;
class MapWindow;
class MapViewForDisplay;
class RouteCheckWorker;

class ChartCoreAdapter : public ChartCore {
public:
    ChartCoreAdapter();
    ~ChartCoreAdapter() override;

    bool CreateManager(ManagerCallback callback) override;
    int GetDatabaseCount() override;
    bool GetDatabaseName(int index, std::string& name, std::string& caption) override;
    bool CanOpenDatabase(const std::string& name, std::string& why) override;
    HRESULT Init(const std::string& name) override;
    HRESULT AddBase(const std::string& name) override;
    HRESULT RemoveBase(const std::string& name) override;
    void SetBrandPalette(int set) override;
    void SetChartCursors(std::function<QCursor(int)> cursorOf) override { cursorOf_ = std::move(cursorOf); }
    bool HasSupplementaryData(const std::string& name) override;

    bool CreateView(ChartViewId id, ManagerCallback callback, QWidget* paintBox) override;
    HRESULT InitView(ChartViewId id, QWidget* panel) override;
    HRESULT AddView(ChartViewId id, const ChartViewStart& start) override;
    void BeginUpdate(ChartViewId id) override;
    void EndUpdate(ChartViewId id, bool silent) override;
    bool IsViewInitialised(ChartViewId id) override;
    void StartLookAhead(ChartViewId id, int periodMs) override;
    void StopLookAhead(ChartViewId id) override;
    void SetLookAheadParameters(ChartViewId id, int boatHeight, int seconds, int sectorDegrees,
                                bool skipNonEnc) override;
    void SetDangerHighlight(ChartViewId id, bool on, bool second) override;
    void SetSafetyDepth(ChartViewId id, double metres) override;
    void SetOwnShipState(ChartViewId id, const OwnShipForLookAhead& ship) override;
    bool TakeDangerLists(ChartViewId id, DangerList& dangers, DangerList& cautions) override;
    void ShareDangerHighlights(ChartViewId from, ChartViewId to) override;
    std::vector<geodesy::UnitPoint> GuardPolygon(ChartViewId id) override;
    bool HasDangerHighlights(ChartViewId id) override;
    void DrawDangerHighlights(ChartViewId id, QPainter& painter, const QRect& clip) override;
    bool IsPositionCovered(ChartViewId id, const geodesy::UnitPoint& position) override;
    void ClearRouteCheckLegs(ChartViewId id) override;
    bool AddRouteCheckLeg(ChartViewId id, const TRouteCheckLeg& leg) override;
    void StartRouteCheck(ChartViewId id) override;
    bool CopyRouteCheckResults(ChartViewId id, DangerList& dangers, DangerList& cautions) override;
    bool ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) override;
    void CentreOn(ChartViewId id, std::int32_t lon, std::int32_t lat) override;
    void ResizeView(ChartViewId id, int width, int height) override;
    IChartViewForDisplay* DisplayView(ChartViewId id) override;
    bool ViewPicture(ChartViewId id, QImage& picture) override;
    void SetOwnShip(ChartViewId id, bool known, std::int32_t lon, std::int32_t lat) override;
    bool SetColourScheme(ChartViewId id, int scheme) override;
    std::uint32_t ZoomToScaleLevel(ChartViewId id, bool leaveOutWorld, const geodesy::UnitPoint& position) override;
    bool OfficialChartCentre(ChartViewId id, geodesy::UnitPoint& centre) override;
    void SetDisplayCategory(ChartViewId id, int category) override;
    void SetScreenGeometry(ChartViewId id, double diagonalInches, double aspectW, double aspectH, int pixelsX,
                           int pixelsY) override;
    void SetDisplayDate(ChartViewId id, const QDateTime& local, const QDateTime& utc) override;
    bool IsDatabaseLoaded(const std::string& name) override;
    double ViewScale(ChartViewId id) override;

    // --- display settings, viewing groups, overlay switches, presentation ---------------
    void SetDisplaySettings(ChartViewId id, const TMapViewDisplaySettings& settings) override;
    void SetViewingGroups(ChartViewId id, const TMapViewGroupFlags& flags) override;
    void SetOverlayFlags(ChartViewId id, const TMapViewOverlayFlags& flags) override;
    void SetPresentationLibrary(ChartViewId id, bool s52) override;
    void SetPresentationResolution(ChartViewId id, int a, int b) override;
    std::vector<TMapSupplementaryData> GetSupplementaryData(const std::string& database) override;
    bool SetSupplementaryData(const std::string& database, int number, bool on, bool write) override;
    bool RestoreSupplementaryData(const std::string& database, int number) override;
    bool HasTidePorts() override;

    // --- 3D points, underlay, tide ports ------------------------------------------------
    bool ViewGeoRect(ChartViewId id, geodesy::GeoRect& rect) override;
    bool ViewPositionToPixel(ChartViewId id, const geodesy::UnitPoint& position, int& x, int& y) override;
    bool Get3DPoints(ChartViewId id, float obstructionDepth, float depthFactor,
                     std::list<TMap3DPoint>& points) override;
    void ClearUnderlay(ChartViewId id) override;
    bool SetUnderlay(ChartViewId id, const QImage& picture) override;
    void Record3DScene(ChartViewId id) override;
    bool IsSceneUnchanged(ChartViewId id) override;
    bool NearestTideStation(const geodesy::UnitPoint& position, std::string& portName, TMapGeoObject& station) override;
    // Radar overlay
    MapView* RadarView(ChartViewId id) override { return View(id); }

    void RemoveView(ChartViewId id) override;
    void UnInitView(ChartViewId id) override;
    void UnInitManager() override;
    void DeleteView(ChartViewId id) override;
    void DeleteManager() override;

    // The view behind an id (none before CreateView and after DeleteView).
    MapView* View(ChartViewId id) const;
    // Its workers (none likewise).
    LookAheadWorker* LookAhead(ChartViewId id) const;
    RouteCheckWorker* RouteCheck(ChartViewId id) const;

private:
    struct Slot {
        std::unique_ptr<MapWindow> window;
        std::unique_ptr<MapView> view;
        std::unique_ptr<MapViewForDisplay> display;
        std::unique_ptr<LookAheadWorker> lookAhead;  // destroyed before the view
        std::unique_ptr<RouteCheckWorker> routeCheck;
        bool attached = false;
    };
    Slot& Of(ChartViewId id);
    void StopWorkers(Slot& slot);
    const Slot& Of(ChartViewId id) const;

    std::array<Slot, 3> slots_;
    std::function<QCursor(int)> cursorOf_;  // read by the views' display interfaces
    bool ownsManager_ = false;
};
