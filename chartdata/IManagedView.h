#pragma once
// What the chart manager needs of a chart view it attaches. The chart view (a higher
// layer) implements it; tests use a fake. All calls are made on the GUI thread.
#include <cstdint>
#include <exception>
#include <list>
#include <string>

#include "chartdata/DisplaySettingMembers.h"
#include "chartdata/TMapViewInitialValues.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/win/ResultCodes.h"
#include "platform/win/Trace.h"

class MapManager;

// Object kinds of PutObject / GetObject.
enum MapViewObjectKind : std::uint8_t {
    kObjectChartDatabase = 1,
    kObjectPresentation = 3,
    kObjectSymbolization = 4,
    kObjectColourMapSource = 5,
    kObjectDisplaySettingStore = 6,
    kObjectCanvasProjection = 8,
    kObjectMarinerDrawer = 12,
    kObjectFrontEngineScene = 13,
    kObjectChartCatalogue = 15,
    kObjectDrawObject = 17,
    kObjectCanvasViewport = 18,
    kObjectDrawProjection = 23,
    kObjectDrawViewport = 24,
};

// One depth-bearing point for the 3D link (element of a caller-owned list).
struct TMap3DPoint {
    std::int32_t x = 0;  // longitude (engine units) or local east offset
    std::int32_t y = 0;  // latitude (engine units) or local north offset
    double z = 0.0;      // depth times the depth factor (negative below the datum)
    std::int32_t pixelX = 0;
    std::int32_t pixelY = 0;
};

// The numbered view parameters of SetParameter and GetParameter. Declared here, on the
// manager's face of the view, because the manager sets some of them; the chart view,
// the anti-grounding workers and the main window use the same names. Numbers not
// listed are refused; 1 (palette) and 4 (priority index) arrive as objects through
// SetPalette and SetCategoryPriorityIndex.
namespace viewparam {
enum ViewParameter : std::int8_t {
    kCoverageQueries = 0,      // overlay switch; marks the view's queries (query flag 16)
    kOverlayMode = 2,          // overlay mode word: only stored (no drawing step reads it)
    kScreenFactor = 5,         // pixel density of the screen (both axes)
    kLookAhead = 7,            // non-zero starts the look-ahead worker, 0 stops it
    kLookAheadTime = 8,        // look-ahead time (seconds); 0 keeps the time
    kLookAheadPeriod = 9,      // wake period of the look-ahead (ms); -1 waits for its event
    kBackgroundDrawing = 11,   // non-zero starts the background drawing thread, 0 stops it
    kNorthArrow = 17,          // draws the north arrow
    kLookAheadDistance = 20,   // look-ahead distance value
    kLookAheadWidth = 21,      // look-ahead corridor width
    kDatabaseBoundaries = 25,  // draws the boundary of official coverage
    kScaleBoundRegions = 26,   // draws the scale-band borders
    kEraseWindow = 29,         // erases the window before the picture is copied in
    kOverlayOption45 = 45,     // only stored, for the programs that set it
    kShipHeight = 46,          // ship height for the look-ahead (metres)
    kSectorAngle = 47,         // look-ahead sector half angle (degrees, 0..359)
    kDangerHighlight = 48,     // highlights the dangers the look-ahead found
    kWorldClamp = 55,          // keeps the view inside the world latitude limit
    kLatitudeLimit = 57,       // latitude limit of the view (engine units, |value|)
    kMaximumScale = 58,        // largest scale number (1:n) the view takes
    kMinimumScale = 59,        // smallest scale number (1:n) the view takes
    kSendViewChanged = 66,     // reports the current area to the host and redraws
    kNoDataFillOff = 76,       // no S-52 no-data fill under the chart
};
}  // namespace viewparam

class IManagedView {
public:
    virtual ~IManagedView() = default;

    virtual int ViewId() const = 0;
    // Set by the view's own Init, only read by the manager.
    virtual bool IsInitialized() const = 0;
    // The manager's attached flag: set at the end of a complete configuration.
    virtual bool IsConfigured() const = 0;
    virtual void SetConfigured(bool configured) = 0;
    // The view's manager reference (not owned).
    virtual void SetManager(MapManager* manager) = 0;

    // Update bracket: BeginUpdate returns 0; EndUpdate returns 1 when no bracket was
    // open, else 0. The outermost non-silent EndUpdate starts a redraw.
    virtual int BeginUpdate() = 0;
    virtual int EndUpdate(bool silent) = 0;

    // Attaches an engine object by kind (see MapViewObjectKind); the object may be none.
    // E_INVALIDARG for a kind that cannot be attached or an object of the wrong class.
    virtual HRESULT PutObject(std::uint8_t kind, chartengine::EngineObjectPtr object) = 0;
    // Fetches an attached object by kind. S_OK; E_POINTER for no out; E_NOINTERFACE
    // for an empty slot or a kind that cannot be fetched (the out is then none).
    virtual HRESULT GetObject(std::uint8_t kind, chartengine::EngineObjectPtr* object) = 0;
    // Adds, replaces or (with no database) drops the database entry of that name.
    virtual HRESULT LoadDatabases(const std::string& name, chartengine::GeoDatabasePtr database,
                                  std::shared_ptr<chartengine::GeoDatabaseInfo> info, bool flag) = 0;
    // Enters a symbolization into the view's per-database list (by its topic GUID).
    virtual HRESULT SetSymbolization(chartengine::SymbolizationPtr symbolization) = 0;
    virtual int ReleaseSymbolizations() = 0;
    // The palette (paletteIndex 0..4) and its name.
    virtual HRESULT SetPalette(chartengine::ColourPalettePtr palette, int paletteIndex) = 0;
    virtual void SetPaletteName(const std::string& name) = 0;
    virtual std::string PresentationName() const = 0;
    virtual void SetPresentationName(const std::string& name) = 0;

    // Applies initial values (none: 1, nothing applied).
    virtual int ApplyInitialValues(const TMapViewInitialValues* values) = 0;
    virtual HRESULT SetParameter(std::int8_t number, std::int32_t value) = 0;
    // The view's display category member (0 base, 1 standard, 2 other).
    virtual void StoreDisplayCategory(int category) = 0;
    // Switched by the manager: on for the full display, off for a named setting.
    virtual void SetOwnClassFilter(bool on) = 0;
    // The category priority index the view's queries use (none: the engine's own
    // categories).
    virtual void SetCategoryPriorityIndex(chartengine::PriorityIndexPtr index) = 0;
    // Sets one engine drawing property (e.g. 10, the display category) as a 32-bit integer.
    virtual HRESULT SetSymbolProperty(int number, std::int32_t value) = 0;
    virtual void SetPriorityIndexes(chartengine::PriorityIndexPtr lights, chartengine::PriorityIndexPtr safety) = 0;
    // Whether any of the view's viewing-group flags is set (a view without them has none).
    virtual bool HasViewingGroups() const { return false; }
    // Brings a display setting's members in line with the view's viewing-group flags:
    // a class flagged 1 gets its value from `classes`, one flagged -1 is removed.
    // 0; 1 when an argument is missing.
    virtual int SyncDisplayMembers(DisplayMemberMap* members, const DisplayMemberMap* classes) {
        return members && classes ? 0 : 1;
    }
    virtual void SetDataSet189(bool on) = 0;

    virtual bool SetActiveDatabase(const std::string& datasetGuidText, bool refresh) = 0;
    virtual HRESULT ShowDataset(const std::string& databaseName, const std::string& datasetGuidText) = 0;
    // Marks one chart object as selected (its reference in registry form; empty for
    // none) and brings it into view; with redraw the view is redrawn. False when the
    // object is not in the view's databases (the selection is then cleared).
    virtual bool SelectObject(const std::string& objectGuidText, bool redraw) {
        (void)objectGuidText;
        (void)redraw;
        return false;
    }
    virtual int Get3DPoints(float obstructionDepth, float depthFactor, std::list<TMap3DPoint>* points,
                            bool absolutePositions) = 0;
};

// Opens an update bracket on a view and closes it (not silent) when it goes out of
// scope, also when an exception leaves the scope, so that no bracket stays open.
class ViewUpdateBracket {
public:
    explicit ViewUpdateBracket(IManagedView* view) : view_(view) {
        if (view_) view_->BeginUpdate();
    }
    ~ViewUpdateBracket() { Close(); }
    ViewUpdateBracket(const ViewUpdateBracket&) = delete;
    ViewUpdateBracket& operator=(const ViewUpdateBracket&) = delete;
    void Close() noexcept {
        IManagedView* view = view_;
        view_ = nullptr;
        if (!view) return;
        // Closed from destructors, also while an exception leaves the scope: what the
        // view throws is traced and ends here.
        try {
            view->EndUpdate(false);
        } catch (const std::exception& e) {
            platform::Trace(std::string("<ViewUpdateBracket::Close> Caught from EndUpdate: ") + e.what());
        } catch (...) {
            platform::Trace("<ViewUpdateBracket::Close> Caught from EndUpdate: unknown exception");
        }
    }

private:
    IManagedView* view_;
};
