#pragma once
// The chart view: the engine object behind one chart window (main chart 27, mini map
// 28, server view 29). It keeps the view state (centre, scale, rotation, palette), the
// chart databases and symbolizations it shows, and the cached chart pictures (scenes);
// with background drawing on it draws them on a thread of its own and reports each new
// picture to its host with viewevent::kPicture (then kViewChanged with the new area).
//
// Threads: the GUI thread creates, configures, changes and paints the view. The
// background drawing thread draws the back scene and swaps it in under the
// front-scene lock; kPicture, kViewChanged and kTrace arrive on it, so the host only
// records them. A pass or a search works from one MapViewState copied at its start
// (TakeState). The lock order is written at the locks below.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <QCursor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "chartdata/IManagedView.h"
#include "chartdata/TMapTidePort.h"
#include "chartdata/TMapViewInitialValues.h"
#include "chartview/CThreadData.h"
#include "chartview/IWeatherLayer.h"
#include "chartview/MapViewScene.h"
#include "chartview/MapViewSceneDrawer.h"
#include "chartview/MapViewState.h"
#include "chartview/MapWindow.h"
#include "chartview/TMapObjectInfo.h"
#include "chartview/TMapViewGroupFlags.h"
#include "chartview/TMapViewQueries.h"
#include "chartview/goGUID.h"
#include "frame/core/ManagerCallback.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/Projection.h"
#include "platform/win/Event.h"
#include "platform/win/ResultCodes.h"

class MapManager;
struct TMapLightDisplay;
struct TMapLegendData;

class MapView : public chartengine::TGeoProjectionInit, public chartengine::QueryFilter, public IManagedView {
public:
    MapView();
    ~MapView() override;
    MapView(const MapView&) = delete;
    MapView& operator=(const MapView&) = delete;

    // Installed by the host after construction; none sends nothing.
    void SetCallback(ManagerCallback callback) { callback_ = callback; }

    // --- identity and life ------------------------------------------------------
    int ViewId() const override { return viewId_; }
    bool IsInitialized() const override { return initialized_; }
    bool IsConfigured() const override { return configured_; }
    void SetConfigured(bool configured) override { configured_ = configured; }
    void SetManager(MapManager* manager) override { manager_ = manager; }
    MapManager* Manager() const { return manager_; }
    MapWindow* Window() const { return window_; }

    // Creates the engine objects of the view (the window is not owned and must outlive
    // the view's use). 1 on success, also when already initialised; 0 after a failure.
    int Init(MapWindow* window, int viewId);
    // Stops the threads and releases everything Init and the configuration attached.
    void UnInit();
    HRESULT PutObject(std::uint8_t kind, chartengine::EngineObjectPtr object) override;
    HRESULT GetObject(std::uint8_t kind, chartengine::EngineObjectPtr* object) override;
    int ReleaseSymbolizations() override;

    // --- view state and conversions ----------------------------------------------
    // A copy of what a drawing pass or a search works from, taken under the scene lock
    // and the view-state lock at once (any thread; the searches of
    // chartview/MapViewSearches.h run over it). Its front record and its canvas are of
    // one picture, the front one.
    MapViewState TakeState() const;
    // Scale 0.0: the compilation scale at the centre; the largest double: the scale of
    // the best scale level at the centre. Clamped to [1, 500 000 000]. Returns 0.
    int SetView(double scale, std::int32_t lon, std::int32_t lat, double rotation, std::uint32_t secondScale);
    int GetView(double* scale, std::int32_t* lon, std::int32_t* lat, double* rotation,
                std::uint32_t* secondScale) const;
    bool CenterOnPosition(geodesy::UnitPoint position);
    bool CenterOnPixel(int x, int y);
    bool SetScale(double scale, std::uint32_t secondScale);
    double GetScale() const;
    double ShownScale() const;
    bool SetRotation(double degrees);
    int ApplyInitialValues(const TMapViewInitialValues* values) override;
    void ApplyInitialView(const TMapViewInitialValues& values);
    int SetScreenFactor(std::int32_t densityX, std::int32_t densityY);
    bool SetReferenceDensity(double x, double y);
    bool SetScreenGeometry(double diagonalInches, double aspectWidth, double aspectHeight, int pixelsX, int pixelsY);
    void SetPresentationResolution(std::int32_t a, std::int32_t b);
    void UpdateProjection(bool forced);
    // Limits the view's own projection parameters (latitude limit, scale limits,
    // the world clamp).
    void ClampView(chartengine::TGeoProjectionInit& t);
    // The conversions between window pixels and positions are those of the picture
    // shown: with background drawing the one last handed out to be shown (FrontPicture,
    // Paint), so that a click and an item drawn over the picture agree with it while a
    // newer picture waits for the display tick. The readers of the front picture's record
    // (GetDatasetAt, the searches over TakeState) convert with that picture's own.
    // Pixel (client coordinates; x or y of -1: the mouse position) to position.
    bool PixelToPosition(int x, int y, geodesy::UnitPoint* position) const;
    bool PositionToPixel(geodesy::UnitPoint position, QPoint* pixel) const;
    HRESULT PixelToPositionRaw(int x, int y, geodesy::UnitPoint* position) const;
    HRESULT PositionToPixelRaw(geodesy::UnitPoint position, QPoint* pixel) const;
    HRESULT DegreesToPixel(double lonDegrees, double latDegrees, QPoint* pixel) const;
    bool ScreenRectToGeo(const QRect* client, geodesy::GeoRect* out) const;
    // Logical rectangle (origin at the centre, y up) of a client rectangle and the
    // centre offset.
    static QRect ClientCentreRect(const QRect& client, QPoint* offset);
    geodesy::UnitPoint VisibleCentre(geodesy::UnitPoint position) const;
    // Own ship as the look-ahead knows it (for the main view's distance and bearing).
    void SetOwnShip(bool known, geodesy::UnitPoint position);
    double OwnShipDistance() const { return ownShipDistance_; }
    double OwnShipBearing() const { return ownShipBearing_; }

    // --- databases, symbolizations and queries -----------------------------------
    HRESULT LoadDatabases(const std::string& name, chartengine::GeoDatabasePtr database,
                          std::shared_ptr<chartengine::GeoDatabaseInfo> info, bool flag) override;
    HRESULT SetSymbolization(chartengine::SymbolizationPtr symbolization) override;
    bool ReadScaleBands();
    std::uint32_t ScaleBand(std::uint32_t scale) const;
    std::uint32_t ScaleBandLimit(int level, std::uint32_t scale) const;
    // Names of the databases in list order (a copy taken under the scene lock).
    std::vector<std::string> DatabaseNames() const;
    // kind: 0 drawing, 1 picking, 2 3D points, 3 lights. S_OK; E_NOINTERFACE when no
    // query was made. `logical` is the area in logical pixels of `context`'s projection.
    // The queries over a state taken before (TakeState, TakePassState): reads its
    // databases, not the live list. A pass (kind 0) also refreshes the scale levels at
    // the centre, in the view and in `state`. With `failure`, a failed ordering of the
    // queries is described there instead of being traced.
    HRESULT createQueries(MapViewState& state, TMapViewQueries& list, const QRect& logical, MapDrawContext& context,
                          int kind, bool* mixedScales, std::string* failure = nullptr);
    void ReleaseQueries(TMapViewQueries& list, bool keep);
    // Band range (from, second value, to) a query gets for a second scale value and
    // its band code: from k, the second value k - 1 when v is at most 1 000 000 and
    // k is above 1 (else k), to k.
    static std::array<std::uint32_t, 3> QueryBandRange(std::uint32_t second, std::uint32_t band);

    // --- parameters and display ---------------------------------------------------
    // `number` is a viewparam::ViewParameter. kBackgroundDrawing starts (non-zero) or
    // stops the background drawing thread; kLookAhead the look-ahead worker (when a
    // routine is installed). Others are stored. E_INVALIDARG for an unknown number or
    // a value out of range; GetParameter gives 0 for a parameter never stored.
    HRESULT SetParameter(std::int8_t number, std::int32_t value) override;
    std::int32_t GetParameter(std::int8_t number) const;
    // The look-ahead worker body (installed by the anti-grounding subsystem).
    static void SetLookAheadRoutine(CThreadData::Routine routine);
    // Called on every view's drawing thread before each pass (tests hold or delay the
    // drawing with it to force an order of events); none by default.
    static void SetPassHookForTests(std::function<void(int viewId)> hook);

    // --- anti-grounding workers (their routines: alarms/) ------------------------------
    // The view's two worker records. The alarm subsystem starts its per-view look-ahead
    // and route-check routines on them (GUI thread); UnInit stops both.
    CThreadData& LookAheadThreadData() { return lookAhead_; }
    CThreadData& RouteCheckThreadData() { return routeCheck_; }
    // The view's chart databases in list order, a copy taken under the scene lock
    // (any thread).
    std::vector<TMapViewDatabase> Databases() const;
    // The host callback (installed once after construction); none sends nothing.
    ManagerCallback Callback() const { return callback_; }
    // The palette of the view and its index 0..4 (background colour); E_INVALIDARG for
    // an index outside 0..4.
    HRESULT SetPalette(chartengine::ColourPalettePtr palette, int paletteIndex) override;
    int PaletteIndex() const { return paletteIndex_; }
    // The colours the view draws with (the palette's, else the built-in ones).
    chartengine::ColourTable ColourTable() const;
    void SetPaletteName(const std::string& name) override { paletteName_ = name; }
    const std::string& PaletteName() const { return paletteName_; }
    std::string PresentationName() const override { return presentationName_; }
    void SetPresentationName(const std::string& name) override { presentationName_ = name; }
    void StoreDisplayCategory(int category) override { displayCategory_ = category; }
    int DisplayCategory() const { return displayCategory_; }
    void SetOwnClassFilter(bool on) override { ownClassFilter_ = on; }
    void SetCategoryPriorityIndex(chartengine::PriorityIndexPtr index) override;
    HRESULT SetSymbolProperty(int number, std::int32_t value) override;
    void SetPriorityIndexes(chartengine::PriorityIndexPtr lights, chartengine::PriorityIndexPtr safety) override;
    void SetDataSet189(bool on) override { dataSet189_ = on; }
    bool SetActiveDatabase(const std::string& datasetGuidText, bool refresh) override;
    HRESULT ShowDataset(const std::string& databaseName, const std::string& datasetGuidText) override;
    bool SelectObject(const std::string& objectGuidText, bool redraw) override;
    // The selected object's reference; all zero when none.
    chartengine::Guid SelectedObject() const;
    int Get3DPoints(float obstructionDepth, float depthFactor, std::list<TMap3DPoint>* points,
                    bool absolutePositions) override;
    // Applies the display-settings record as drawing properties.
    void ApplyDisplaySettings(const TMapViewDisplaySettings& settings);

    // --- overlay switches, palette, display settings (MapView_Parameters.cpp,
    //     MapView_Palette.cpp, MapView_DisplaySettings.cpp) --------------------------
    // Writes the ten overlay switches, then opens and closes an update bracket.
    int SetOverlayFlags(const TMapViewOverlayFlags& flags);
    // 0 day, 1 dusk, 2 night (clamped): the chart manager's palettes 0, 3 and 4. True
    // when the manager built them; false unless the view is attached and configured.
    bool SetColourScheme(int scheme);
    // 63 colours of a palette as red, green, blue; calibrated colours replace the
    // presentation's where the monitor calibration gives them. False (out untouched)
    // without out, symbolization or colours.
    bool GetColourTable(int paletteIndex, std::array<std::uint8_t, 189>* out);
    // The colour index map from a colour-map source (none: the identity).
    void RebuildColourMap(const std::shared_ptr<chartengine::ColourMapSource>& source);
    // 0 for palette 0, 3 for palettes 1 and 3, 4 for palettes 2 and 4 (drawprop::kPaletteMode).
    int EnginePaletteMode() const { return enginePaletteMode_; }
    HRESULT SetDisplaySettings(const TMapViewDisplaySettings& settings);
    static void GetDefaultDisplaySettings(TMapViewDisplaySettings* settings);
    // 0 base, 1 standard, 2 other (clamped), through the chart manager.
    bool SetDisplayCategory(int category);
    void SetViewingGroups(const TMapViewGroupFlags& flags);
    TMapViewGroupFlags ViewingGroups() const;
    bool HasViewingGroups() const override;
    int SyncDisplayMembers(DisplayMemberMap* members, const DisplayMemberMap* classes) override;
    // "S52" (true) or "Kovire" through the chart manager.
    bool SetPresentationLibrary(bool s52);
    // The named display setting attached (object kind 6); none for the full display.
    std::shared_ptr<DisplaySettingObject> DisplaySetting() const;
    chartengine::PriorityIndexPtr CategoryPriorityIndex() const;
    double SectorAngle() const { return sectorAngle_; }
    std::int32_t DangerHighlight() const { return dangerHighlight_; }
    std::int32_t ShipHeight() const { return shipHeight_; }
    std::int32_t LatitudeLimit() const { return latitudeLimit_; }
    std::uint32_t MaximumScale() const { return maximumScale_; }
    std::uint32_t MinimumScale() const { return minimumScale_; }
    // Highlighted danger objects of the look-ahead (guarded by the look-ahead results
    // lock); the look-ahead parameters (kLookAhead, kLookAheadTime, kLookAheadPeriod,
    // kLookAheadDistance, kLookAheadWidth, kSectorAngle, kDangerHighlight) clear them.
    void AddHighlightedDanger(chartengine::EngineObjectPtr object);
    std::size_t HighlightedDangerCount() const;

    // --- picking and the active dataset (MapView_Picking.cpp) -----------------------
    // The objects drawn within `radius` pixels of a position (engine units) into the
    // list, or, with a tide record, the first tide object found. S_OK; E_FAIL.
    HRESULT SearchObjects(geodesy::UnitPoint position, int radius, std::vector<goGUID>* list, TMapTidePick* tide);
    // The picked objects as goGUID records back to back (20 bytes each); false when
    // none was found.
    bool PickObjects(geodesy::UnitPoint position, int radius, std::vector<std::uint8_t>* out);
    bool PickTideObject(geodesy::UnitPoint position, int radius, TMapTidePick* record);
    // None (null) clears the active dataset and refreshes when asked; an empty text
    // clears it without refresh; false for a text that is no GUID.
    bool SetActiveDatabase(const std::string* datasetGuidText, bool refresh);
    bool SetActiveDatabaseGuid(const chartengine::Guid& guid, bool refresh);
    // Alarm windows
    // A danger or caution the look-ahead or route check listed, found again in the first
    // view database of that name by its 16-byte reference. False (info untouched) when no
    // database has the name or the object is not found. Any thread.
    bool GetDangerObjectInfo(const std::string& databaseName, const chartengine::Guid& key, TMapObjectInfo* info) const;
    // The chart object behind a caution-area alarm: its identity and its database (the
    // alarm's extra text). As GetDangerObjectInfo.
    bool GetAlarmObjectInfo(const chartengine::Guid& objectId, const std::string& extraText,
                            TMapObjectInfo* info) const;
    const chartengine::Guid& ActiveDataset() const { return activeDataset_; }
    // Centres (and scales) the view on a dataset unless it is drawn and in view; true
    // when the view was not moved.
    bool ShowDatasetExtent(const chartengine::Dataset* dataset, bool move);
    // Position of an object by its reference text; kind 1 point, 2 line, 3 area.
    bool GetObjectPosition(const std::string& objectGuidText, geodesy::UnitPoint* position, int* kind);

    // --- lights in view (MapView_Lights.cpp) -------------------------------------------
    // The lights in and around the visible area (area factor 2.0 on the main view);
    // names of the lights in area with their positions. False for a missing argument
    // or a view that cannot search.
    bool GetLights(std::vector<TMapLightDisplay>* lights, int* count, std::vector<std::string>* names,
                   std::vector<geodesy::UnitPoint>* namePositions, int* nameCount, float areaFactor);
    // With the background drawing, each picture at a scale of 1:`maxScale` or larger
    // comes with its lights, searched on the drawing thread as GetLights searches them
    // (`areaFactor` as there): the host takes them over with the picture instead of
    // searching on its own thread. An area factor of 0 stops the searches.
    void SearchLightsWithPictures(float areaFactor, std::uint32_t maxScale);
    // The lights of the picture shown now (the one whose conversions the view answers
    // with); none when the pass that drew it did not search them. A newer picture's lights
    // come with that picture, when it is taken to be shown.
    std::shared_ptr<const FoundLights> PictureLights() const;

    // --- overlays of a pass (MapView_Overlays.cpp); window pixels of `client` ---------
    // Both region overlays return false, drawing nothing, without a colour source, when
    // an engine object of the pass is missing or when no dataset was drawn.
    bool DrawDatabaseBoundaries(const chartengine::ColourMapSource* source, MapDrawContext& context, QPainter& painter,
                                QSize client);
    bool DrawScaleBoundsRegions(const chartengine::ColourMapSource* source, MapDrawContext& context, QPainter& painter,
                                QSize client);
    void DrawNorthArrow(MapDrawContext& context, QPainter& painter);

    // --- legend information (MapView_Legend.cpp) -----------------------------------------
    // The datasets the front picture drew (position none: the view centre). 0 without
    // a front picture or list, else 1.
    int GetLegendData(std::vector<TMapLegendData>* list, const geodesy::UnitPoint* position);
    bool GetLegendTexts(TMapLegendData* record, const chartengine::Dataset& dataset,
                        const geodesy::UnitPoint* position);

    // The picture handed to the host: a copy made on the drawing thread, taken by move.
    // With the background drawing and `on`, each picture comes with a copy of its own for
    // the host, made on the drawing thread.
    void KeepHostCopies(bool on);
    // Takes the copy of the picture shown now (the front scene) by move; false when there
    // is none (taken already, not asked for, or the picture was drawn on the GUI thread).
    bool TakeHostPicture(QImage& picture);
    // A buffer the host no longer needs (its last picture), used again for a later copy
    // instead of a new image whose memory would come page by page.
    void ReturnHostBuffer(QImage buffer);

    // --- update protocol and notifications ----------------------------------------
    int BeginUpdate() override;
    int EndUpdate(bool silent) override;
    void Refresh();
    void NotifyViewChanged(bool forced);
    int SendViewChanged(std::int32_t scale, std::int32_t lon, std::int32_t lat, std::int32_t rotation,
                        std::uint32_t secondScale, bool forced);
    int NotifyDatabasesChanged();

    // --- background drawing --------------------------------------------------------
    bool StartBackgroundDrawing();
    bool StopBackgroundDrawing();
    bool IsBackgroundDrawing() const { return drawer_.IsRunning(); }
    bool IsBackgroundBusy() const { return drawer_.busy; }
    bool IsStopping() const { return drawer_.stopping; }
    // Bound of the stop's wait for the drawing thread (milliseconds).
    static constexpr int kStopWaitMs = 5000;

    // --- painting -----------------------------------------------------------------
    // Copies the current picture into the painter's device at (0, 0). 1 without
    // painter or window, else 0. Never calls the chart engine in background mode.
    int Paint(QPainter* painter);
    // A counted copy of the front picture (the client-size part), taken under the
    // front-scene lock; null when there is none. Its taker shows it: with background
    // drawing the view's conversions become the picture's own.
    QImage FrontPicture();
    // Whether the front picture is of the view as it stands (centre, scale, rotation, size,
    // palette, charts); false while a change waits for its pass.
    bool FrontPictureIsCurrent() const;
    // The front scene's record of what it drew; none before the first picture.
    std::shared_ptr<chartengine::EngineSceneObject> FrontEngineScene() const;
    // The cursor the paint box shows while a pass draws, and the paint box (none keeps
    // the one attached before). The mini map never changes its cursor.
    void AttachPaintBox(const QCursor& busyCursor, QWidget* paintBox);

    // --- query filter and drawing properties ---------------------------------------
    chartengine::FilterAnswer Filter(const chartengine::Dataset& dataset,
                                     const chartengine::ChartObject& object) override;
    HRESULT SetProperty(std::int32_t number, const MapViewValue& value);
    // 0 found, 1 not present (out cleared), E_INVALIDARG without out.
    HRESULT GetProperty(std::int32_t number, MapViewValue* out) const;
    // Viewing-group flag of an object class: 1 draw, -1 do not draw, 0 not set.
    void SetViewingGroupFlag(std::uint16_t classCode, std::int32_t flag);

    // The weather overlay the main view (id 27) adds to its passes at 1:500 000 and
    // smaller scales; none removes it. Any thread; the next pass uses it.
    void SetWeatherLayer(std::shared_ptr<IWeatherLayer> layer);

    // --- radar hooks and date window -------------------------------------------------
    void SetRadarOverlay(std::int32_t on);
    bool RadarOverlay() const { return radarOverlay_ != 0; }
    // A pass reached a drawing level above 5099 (drawing thread).
    int OnDrawLevel(const QImage& picture, int level);
    // The radar draw thread draws its echoes into the front picture; it holds the radar
    // drawing lock. Returns true when the picture was not reported yet (it clears that).
    bool UpdateRadarOverlay();
    // The display date (GUI thread; the main window sets it once a minute): local
    // date-time and UTC date-time, each kept in the OLE date form (to the second) as
    // drawing properties 13 and 63, then the picture is redrawn. Date-dependent chart
    // objects (S-57 DATSTA, DATEND, PERSTA, PEREND) are drawn and picked by the local
    // day unless a date window (drawing properties 51 and 52, from the display
    // settings) is set; an invalid date-time clears its date (0.0).
    void SetDisplayDate(const QDateTime& local, const QDateTime& utc);
    // The display date last set as OLE dates (local, UTC); 0.0 before the first.
    std::pair<double, double> DisplayDate() const;

    // --- chart coverage and scale levels -----------------------------------------------
    int VisibleGeoRect(geodesy::GeoRect* out) const;
    bool IsPositionVisible(geodesy::UnitPoint position) const;
    // The database and dataset drawn at a position in the front picture.
    HRESULT GetDatasetAt(geodesy::UnitPoint position, chartengine::ChartDatabasePtr* database,
                         chartengine::Guid* dataset) const;
    // Compilation scale of the dataset at the position (none: the centre), else the
    // view's scale.
    std::uint32_t CompilationScaleAt(const geodesy::UnitPoint* position, bool leaveOutWorld) const;
    int CompareScaleWithChartAt(const geodesy::UnitPoint* position) const;
    int CompareScaleWithVisibleData() const;
    bool IsPositionCovered(const geodesy::UnitPoint* position) const;
    bool IsPositionInDatasetCoverage(geodesy::UnitPoint position, const chartengine::Dataset& dataset) const;
    std::uint32_t ScaleLevelAt(const geodesy::UnitPoint* position, bool leaveOutWorld) const;
    std::uint32_t ZoomToDatasetScale(bool leaveOutWorld, const geodesy::UnitPoint* position);
    std::uint32_t ZoomToScaleLevel(bool leaveOutWorld, const geodesy::UnitPoint* position);
    // The centre of the first official chart of the databases that are not world
    // databases, else of their first chart; false when the view holds none.
    bool OfficialChartCentre(geodesy::UnitPoint& centre) const;
    int GetScaleLevels(std::vector<TMapViewScaleLevel>* list, bool leaveOutWorld, const geodesy::UnitPoint* position);
    bool SetUnderlayBitmap(bool on, QImage bitmap);
    // True while the 3D viewer's picture lies under the chart (the pictures are then not
    // filled with the background before a pass). Any thread.
    bool UnderlayMode() const;
    // The 3D key: what the front scene was drawn for (size, centre, scale, rotation,
    // density, databases; not the colours) when its depth points were last taken for the
    // 3D viewer. IsSceneUnchanged is true while the front scene still has that key (a
    // picture redrawn for the underlay or the colours alone needs no new depth points).
    void Record3DKey();
    bool IsSceneUnchanged() const;

    // Latitude limit of the world clamp: 81 degrees in engine units.
    static const std::int32_t kWorldClampLatitude;
    static constexpr double kEarthCircumference = 40075016.68557849;  // metres

    // Receiver of the draw object's draw events while the radar overlay is on: hands
    // the picture to the radar manager once per pass, at the first level above 5099.
    class GeoDrawSink;

protected:
    // Sends a log text with callback code 3 (and to the trace).
    void Log(const std::string& text, std::int32_t value1 = 0) const;

private:
    bool Ready() const { return manager_ && initialized_ && configured_; }
    chartengine::DatasetPtr FindDataset(const chartengine::Guid& guid) const;
    // The regions the pass drew of each dataset; false when an engine object of the pass
    // is missing or nothing was drawn.
    bool DrawnDatasetRegions(const MapDrawContext& context,
                             std::vector<std::pair<chartengine::DatasetPtr, QRegion>>* out) const;
    // The view's current scene key for a client size; optionally the projection
    // parameters and rotation it was taken from (one consistent snapshot).
    SceneKey CurrentKey(QSize client, chartengine::TGeoProjectionInit* parameters = nullptr,
                        double* rotation = nullptr) const;
    chartengine::TGeoProjectionInit StateSnapshot(double* rotation) const;
    // With background drawing, the picture of this scene is the one shown from now on:
    // the GUI conversions become those it was drawn with. The caller holds the
    // front-scene lock.
    void ShowSceneLocked(const Scene& scene);
    // The canvas of the conversions shown; the caller holds the view-state lock.
    MapViewCanvas ShownCanvasLocked() const;
    // The front picture's record and the canvas of the conversion it was drawn with,
    // taken together (any thread); the conversions shown while there is no background
    // picture.
    MapViewCanvas FrontCanvas(std::shared_ptr<chartengine::EngineSceneObject>* record) const;
    void StoreState(const chartengine::TGeoProjectionInit& t);
    void SyncCanvasProjection();
    // SearchObjects without its exception border, over one state taken at its start.
    HRESULT SearchVisibleObjects(geodesy::UnitPoint position, int radius, std::vector<goGUID>* list,
                                 TMapTidePick* tide);
    // The datasets of a database at a position, at every scale (none when it has none).
    static std::vector<chartengine::DatasetPtr> DatasetsAtPosition(const TMapViewDatabase& entry,
                                                                   const geodesy::UnitPoint& p);
    // Sets the view's scale to `target` at the current centre; the new scale, or 0 when
    // there is none or it is the current one.
    std::uint32_t ZoomToScale(std::uint32_t target);
    std::string PreferredDatabaseName() const;
    // SetProperty and GetParameter for a caller that holds the scene lock.
    void SetPropertyLocked(std::int32_t number, const MapViewValue& value);
    std::int32_t ParameterLocked(std::int8_t number) const;

    void BK_Body();
    // Drawing thread: the lights of the picture a pass just drew with `context` for
    // `key`, when the host asked for them at that scale; else none.
    std::shared_ptr<const FoundLights> SearchPassLights(const MapDrawContext& context, const SceneKey& key) const;
    // Drawing thread: what the host takes over with the picture of `scene` (its lights and
    // its copy, as asked for), prepared before the scene is swapped in.
    void PrepareForHost(const MapDrawContext& context, Scene& scene);
    // Swaps a finished back scene in; `invalidations` is the count the pass started at.
    void CompleteBackgroundScene(QSize client, std::uint64_t invalidations);
    // The traces of a pass, kept to be sent once the front-scene lock is left.
    using PassTraces = std::vector<std::pair<std::string, std::int32_t>>;
    // Draws one pass over a state of its own (TakePassState); with `traces` the pass's
    // traces are kept there instead of being sent at once. False when the pass was
    // abandoned because its state was taken while the symbolizations were being
    // replaced: such a picture is neither drawn nor shown.
    bool BackgroundDraw(QImage& picture, const QRect& drawRect, MapDrawContext& context, Scene& scene,
                        PassTraces* traces = nullptr);
    // TakeState without the front scene (a pass draws a scene of its own); takes no
    // front-scene lock.
    MapViewState TakePassState() const;
    void DrawBaseLayer(QPainter& painter, QSize client, const MapViewState& state);
    // ColourTable with the view-state lock held.
    chartengine::ColourTable ColourTableLocked() const;
    void RenderSynchronous(QPainter* target);
    void ComposeAndBlit(QPainter& target, const QImage& scene, const chartengine::EngineSceneObject* engineScene);
    void DrawDatasetHighlight(QPainter& painter, const chartengine::EngineSceneObject* engineScene);
    // A ring of positions as window pixels (the points outside the projection left out).
    QPolygon PixelRing(const std::vector<geodesy::UnitPoint>& ring) const;
    void DrawSelectedObject(QPainter& painter);
    // Drawing thread: the paint box shows the busy cursor for the pass, or what it
    // showed before (unless its cursor was changed meanwhile). Queued to the GUI thread.
    void ShowBusyCursor(bool busy);
    QColor BackgroundColour() const;
    // The scale levels of the databases at a position (the caller checks that the
    // view is ready).
    static void ComputeScaleLevels(const std::vector<TMapViewDatabase>& databases, std::vector<TMapViewScaleLevel>* out,
                                   bool leaveOutWorld, const geodesy::UnitPoint& position);
    // Releases the highlighted dangers; refreshes when there were any.
    void ClearHighlights();

    // Host notification and identity.
    ManagerCallback callback_ = nullptr;
    int viewId_ = 0;
    MapManager* manager_ = nullptr;
    MapWindow* window_ = nullptr;
    mutable std::mutex paintBoxLock_;  // a leaf
    QPointer<QWidget> paintBox_;       // guarded by paintBoxLock_
    // Made only when a paint box is attached: a cursor needs the GUI application.
    std::optional<QCursor> busyCursor_;  // guarded by paintBoxLock_
    std::atomic<bool> initialized_{false};
    std::atomic<bool> configured_{false};
    std::atomic<int> updateCounter_{0};
    // A redraw asked for inside an outer bracket: the outermost close wakes the drawing
    // even when that close itself is silent, so the asked-for picture is not left stale.
    std::atomic<bool> wakeAtClose_{false};
    std::atomic<bool> boundaryFailureTraced_{false};  // drawing thread: the failure is traced once
    // A pass abandoned while the symbolizations were replaced; the next symbolization
    // put into the view wakes the drawing thread again.
    std::atomic<bool> passAbandoned_{false};
    // What SearchLightsWithPictures asked for.
    std::atomic<float> pictureLightsArea_{0.0f};
    std::atomic<std::uint32_t> pictureLightsMaxScale_{0};
    std::atomic<bool> keepHostCopies_{false};
    QImage hostSpare_;                                // guarded by drawer_.frontLock: a buffer returned by the host
    std::shared_ptr<const FoundLights> shownLights_;  // guarded by drawer_.frontLock

    std::vector<TMapViewSymb> symbolizations_;     // guarded by sceneLock_
    std::vector<TMapViewDatabase> databases_;      // guarded by sceneLock_
    std::shared_ptr<IWeatherLayer> weatherLayer_;  // guarded by sceneLock_

    // Engine objects.
    chartengine::PresentationPtr presentation_;
    chartengine::SymbolizationPtr symbolization_;
    std::shared_ptr<chartengine::ColourMapSource> colourSource_;
    std::shared_ptr<chartengine::ProjectionObject> projection_, projection2_;
    std::shared_ptr<chartengine::ViewportObject> viewport_;
    MapDrawContext drawContext_;  // the GUI thread's
    std::shared_ptr<chartengine::DisplaySettingStoreObject> settingStore_;
    chartengine::EngineObjectPtr marinerDrawer_;
    chartengine::EngineObjectPtr catalogue_;

    std::atomic<bool> ownClassFilter_{false};
    std::atomic<int> displayCategory_{2};
    std::atomic<bool> dataSet189_{false};
    bool textSwitch_ = true;
    double ownShipDistance_ = 0.0;
    double ownShipBearing_ = 0.0;
    bool ownShipKnown_ = false;
    geodesy::UnitPoint ownShip_{};
    std::uint32_t secondScale_ = 0;
    double rotation_ = 0.0;
    double scaleDouble_ = 0.0;
    std::atomic<std::int32_t> presentationResolution_{3500};
    double pixelsPerMetreX_ = 5000.0, pixelsPerMetreY_ = 5000.0;
    double referenceX_ = 1.0, referenceY_ = 1.0;
    std::vector<chartengine::LevelDescription> scaleBands_;  // guarded by scaleBandLock_

    // Scale-level cache.
    std::vector<TMapViewScaleLevel> scaleLevels_;  // guarded by sceneLock_, with the fields below
    bool scaleLevelsLeaveOutWorld_ = false;
    bool scaleLevelsAtPosition_ = false;
    geodesy::UnitPoint scaleLevelsPosition_{};
    bool scaleLevelsValid_ = false;

    chartengine::ColourPalettePtr palette_;
    int paletteIndex_ = 0;
    std::string paletteName_;
    std::string presentationName_;

    // The drawing thread, its events and the front, back and base scenes.
    MapViewSceneDrawer drawer_;
    std::optional<SceneKey> key3D_;  // guarded by drawer_.frontLock
    std::atomic<bool> pictureNotReported_{false};
    std::atomic<bool> backgroundDrawing_{false};  // view parameter 11

    // The view's locks. Lock order, outermost first:
    //   the radar drawing lock (IRadarOverlay::DrawingLock)
    //   -> the front-scene lock (drawer_.frontLock) -> sceneLock_ -> stateLock_;
    // scaleBandLock_, lookAheadResultsLock_ and paintBoxLock_ are leaves: nothing else is taken while
    // either is held. None is re-entrant: code that holds a lock calls the *Locked
    // variants (SetPropertyLocked, ParameterLocked), the queries and searches read a
    // state taken before (TakeState, TakePassState), and no host callback runs under a
    // view lock: the traces of a synchronous pass are sent after it, the picture is
    // reported after the swap. The radar manager is called under the front-scene lock
    // (CaptureOverlayLayer, DrawEchoes) with the picture itself and must not call the
    // view back.
    mutable std::mutex sceneLock_;  // query lists, composition, underlay, database lists, properties
    // The view state the drawing thread reads (projection parameters, rotation,
    // palette, database count); innermost.
    mutable std::mutex stateLock_;
    mutable std::mutex scaleBandLock_;
    mutable std::mutex lookAheadResultsLock_;
    int databaseCount_ = 0;  // guarded by stateLock_

    std::int32_t dangerHighlight_ = 0;
    double sectorAngle_ = 90.0;
    std::int32_t shipHeight_ = 10;
    CThreadData lookAhead_;
    CThreadData routeCheck_;
    std::int32_t lookAheadSetting_ = 0;

    MapViewPropertyList properties_;  // guarded by sceneLock_; a pass copies it at its start
    chartengine::PriorityIndexPtr categoryIndex_, lightsIndex_, safetyIndex_;
    double displayDateLocal_ = 0.0, displayDateUtc_ = 0.0;  // guarded by sceneLock_
    chartengine::Guid activeDataset_{};
    // The object selected by SelectObject (read by the drawing thread: under sceneLock_).
    chartengine::Guid selectedObject_{};
    TMapViewGroupFlags viewingGroups_;                      // guarded by sceneLock_
    std::shared_ptr<DisplaySettingObject> displaySetting_;  // guarded by sceneLock_
    std::vector<std::uint16_t> colourMap_;                  // guarded by stateLock_; empty: identity
    int enginePaletteMode_ = 0;
    std::vector<chartengine::EngineObjectPtr> highlightedDangers_;  // guarded by lookAheadResultsLock_
    std::int32_t latitudeLimit_ = 0;
    std::uint32_t maximumScale_ = 500000000;
    std::uint32_t minimumScale_ = 25;
    bool worldClamp_ = true;
    std::vector<std::pair<std::int8_t, std::int32_t>> parameters_;  // guarded by sceneLock_
    std::atomic<std::int32_t> radarOverlay_{0};

    std::shared_ptr<GeoDrawSink> drawSink_;  // drawing thread only
    QImage composite_;                       // compositing picture, GUI thread only

    QImage underlay_;
    bool underlayMode_ = false;
    bool underlayPending_ = false;
};

class MapView::GeoDrawSink : public chartengine::DrawEvents {
public:
    // `picture` is the picture of the pass (may be none: nothing is captured).
    GeoDrawSink(MapView* view, const QImage* picture) : view_(view), picture_(picture) {}
    void SetPicture(const QImage* picture) { picture_ = picture; }
    // A drawing level was reached. A level below the last one after firing starts a
    // new pass.
    void OnDrawLevel(int value, int level) override;
    bool Fired() const { return fired_; }
    int FireCount() const { return fireCount_; }

private:
    MapView* view_ = nullptr;
    const QImage* picture_ = nullptr;
    bool fired_ = false;
    int lastLevel_ = 0;
    int fireCount_ = 0;
};
