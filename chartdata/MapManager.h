#pragma once
// The single chart manager: opens the chart databases with their presentations and
// symbolizations and hands them to the chart views attached to it. Created by the
// main window at start-up (then reached through g_MapManager), initialised with the
// first chart database, and uninitialised at exit after the views were detached.
//
// Threads: GUI thread only; the manager has no locks and must not be called from
// worker threads. Traces go to platform::Trace and, when a callback is installed, to
// the callback with code 0 (value1 0, or 1 for adding and removing databases).
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

#include "chartdata/IManagedView.h"
#include "chartdata/ObjectPriorities.h"
#include "chartdata/SymbolizationPalette.h"
#include "chartdata/TMapAcronym.h"
#include "chartdata/TMapSupplementaryData.h"
#include "chartdata/TMapTidePort.h"
#include "chartdata/TMapViewInitialValues.h"
#include "frame/core/ManagerCallback.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/tide/TideCalculator.h"
#include "platform/win/ResultCodes.h"

// One added chart database. Copied by value; its engine objects are released only by
// RemoveBase and UnInit through ReleaseGeoDatabase.
struct TMapGeoDatabase {
    chartengine::GeoDatabasePtr geoDatabase;    // the manual-update object when it could be made
    chartengine::GeoDatabasePtr plainDatabase;  // the database as opened
    std::shared_ptr<chartengine::GeoDatabaseInfo> info;
    std::shared_ptr<chartengine::DatabaseUpdate> update;
    std::string name;  // as installed (the default database's name when added as default)
    chartengine::Guid guid{};
    std::int32_t offline = 0;  // 0 on line
};

// Releases the engine objects of an entry (closing the manual-update object first);
// the fields become none. Nothing happens for an entry already released.
void ReleaseGeoDatabase(TMapGeoDatabase& entry);

// One symbolization with the palette last built for it.
struct TMapSymbolization {
    chartengine::SymbolizationPtr symbolization;
    std::string name;                       // presentation name
    chartengine::ColourPalettePtr palette;  // none until a palette is built
    chartengine::Guid databaseGuid{};       // database or presentation topic
};

// A chart vendor control that takes the manager's fonts (the appearance interface).
class IAppearanceControl {
public:
    virtual ~IAppearanceControl() = default;
    // Fonts in the order the manager passes them: font 3, font 2, font 1.
    virtual bool SetFonts(const QFont& first, const QFont& second, const QFont& third) = 0;
};

class MapManager {
public:
    MapManager();
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    // Installed by the main window after construction; null sends nothing.
    void SetCallback(ManagerCallback callback) { callback_ = callback; }

    // --- lifecycle ---------------------------------------------------------------
    // Opens the named chart database (empty: the default one) and creates the shared
    // engine objects. False after any failure, with the manager uninitialised again.
    bool Init(const std::string& databaseName);
    // Releases everything; may be called more than once. The views are not touched.
    void UnInit();
    bool IsReady() const { return ready_; }
    // Lends the three fonts to a vendor control; false for none or a refusal.
    bool ApplyFonts(IAppearanceControl* control);
    const std::array<QFont, 3>& Fonts() const { return fonts_; }

    // --- chart databases ---------------------------------------------------------
    bool AddBase(const std::string& name);
    bool RemoveBase(const std::string& name);
    int GetDatabaseCount();
    // index -1: the default database. The outs keep their values when the lookup fails.
    void GetDatabaseName(int index, std::string* name, std::string* display = nullptr);
    // Whether an installed database (by name; empty: the default) can be opened, checked
    // read-only; false with the reason in `why` otherwise.
    bool CanOpenDatabase(const std::string& name, std::string* why = nullptr);
    // Borrowed references (the caller does not keep them). S_OK, E_INVALIDARG, E_POINTER.
    HRESULT GetCatalogue(const std::string& name, chartengine::GeoDatabasePtr* database,
                         std::shared_ptr<chartengine::DatabaseUpdate>* update = nullptr);
    HRESULT GetCatalogueByIndex(int index, chartengine::GeoDatabasePtr* database);
    HRESULT SetDatabaseOffline(const std::string& name, std::int32_t offline);
    HRESULT ReloadDatabase(const std::string& name);
    std::string GetDatabaseList() const;
    const std::vector<TMapGeoDatabase>& Databases() const { return databases_; }
    // The default chart database from the registry (HKLM SOFTWARE\Kovire\KV93v3\Enum).
    static std::string RegistryDefaultDatabase();

    // --- chart views -------------------------------------------------------------
    bool AddView(IManagedView* view, const TMapViewInitialValues* values);
    bool RemoveView(int viewId);
    HRESULT InitializeView(IManagedView* view, const TMapViewInitialValues* values);
    bool BeginUpdateViews(int viewId);
    bool EndUpdateViews(int viewId);
    bool SetActiveDatabaseInViews(int viewId, const std::string& databaseGuidText, bool flag);
    HRESULT ShowDatasetInViews(int viewId, const std::string& databaseName, const std::string& datasetGuidText);
    // Selects a chart object (registry-form reference; empty clears) in the view with
    // that id, or in every initialised view for 0. True when some view found it.
    bool SelectObjectInViews(int viewId, const std::string& objectGuidText, bool redraw);
    HRESULT AddDatabases(IManagedView* view);
    void Symbs2View(IManagedView* view, const TMapViewInitialValues* values);
    int Get3DPoints(IManagedView* view, float obstructionDepth, float depthFactor, std::list<TMap3DPoint>* points);
    const std::vector<IManagedView*>& Views() const { return views_; }

    // --- presentations and symbolizations -----------------------------------------
    HRESULT AddSymbolizations(const chartengine::Guid& databaseGuid, bool applyToViews);
    HRESULT LoadSymbolizations();
    HRESULT EnsureS52Symbolization();
    int FindSymbolization(const std::string& name, const chartengine::Guid& databaseGuid) const;
    HRESULT GetSymbolizationByName(const std::string& name, chartengine::SymbolizationPtr* out) const;
    HRESULT SetPresentation(const std::string& name, IManagedView* view);
    HRESULT GetSymbolizationPalette(const chartengine::EngineObjectPtr& symbolization,
                                    chartengine::ColourPalettePtr* out) const;
    void SetPresentationResolution(std::uint32_t a, std::uint32_t b);
    // The weather database's GUID while the weather manager runs (none otherwise): a
    // rebuilt symbolization list keeps the weather layer's symbolization. The frame
    // connects it; without it the list holds the chart databases' only.
    void SetWeatherDatabaseSource(std::function<std::optional<chartengine::Guid>()> source) {
        weatherDatabaseGuid_ = std::move(source);
    }
    HRESULT get_PresentationVersion(std::string* text, bool s52);
    const std::vector<TMapSymbolization>& Symbolizations() const { return symbolizations_; }
    chartengine::PresentationPtr PresentationObject() const { return presentation_; }

    // --- palettes and display categories (the part the views' configuration needs) --
    HRESULT SetPalette(int paletteIndex, bool rebuild);
    int PaletteIndex() const { return paletteIndex_; }
    const std::string& PaletteName() const { return paletteName_; }
    void SetPaletteName(const std::string& name) { paletteName_ = name; }
    HRESULT SetDisplayCategory(IManagedView* view, int category, const std::string& settingName);
    HRESULT ApplyDisplaySetting(IManagedView* view, const std::string& settingName);
    HRESULT LoadPriorityPages(const std::string& databaseName);
    // Builds the three category entry lists from the database's priority page (the
    // "*.pri" file of its Pages key whose TopicID is the database GUID). S_OK; E_FAIL
    // without GUID, Pages path or matching page; E_NOINTERFACE without dictionary.
    HRESULT ReadPriorityPage(const chartengine::GeoDatabasePtr& database, CategoryEntries* entries);
    // The index of Base (0), Standard (1) or Other (2); the lights and safety indexes.
    chartengine::PriorityIndexPtr CategoryIndex(int category) const {
        return category >= 0 && category < 3 ? categoryIndexes_[static_cast<std::size_t>(category)] : nullptr;
    }
    chartengine::PriorityIndexPtr LightsIndex() const { return lightsIndex_; }
    chartengine::PriorityIndexPtr SafetyIndex() const { return safetyIndex_; }
    // Brand palette file (Color/Ruruza.pal) on or off; rebuilds the palettes when the
    // manager is ready and the value changed.
    void SetBrandPalette(bool on);
    bool BrandPalette() const { return brandPalette_; }
    // A palette file name replacing Standard.pal / Ruruza.pal (a ".pal" name in the
    // Color folder; see PresentationPaletteFilePath). Empty: the standard files.
    void SetPaletteFile(const std::string& name) { paletteFile_ = name; }
    // Adds the colours of one symbolization to the palette under construction and sets
    // its colour index map. S_OK; E_INVALIDARG for none; E_FAIL when the presentation
    // is skipped for this palette or has no colours.
    HRESULT BuildSymbolizationPalette(SymbolizationPaletteRecord& record, const TMapSymbolization& symbolization);
    std::shared_ptr<chartengine::DisplaySettingStoreObject> SettingStore() const { return settingStore_; }
    std::shared_ptr<chartengine::ChartLegend> Legend() const { return legend_; }
    bool DataSet189() const { return dataSet189_; }

    // --- INT 1 acronyms -------------------------------------------------------------
    // Appends the object classes of the first database's dictionary.
    bool GetAcronyms(std::vector<TMapAcronym>* list);

    // --- supplementary data sets (MapManager_Supplementary.cpp) ---------------------
    // Empties the list and fills it in the database's order; does nothing for an empty
    // name, no list or no database added.
    void GetSupplementaryData(const std::string& database, std::vector<TMapSupplementaryData>* list);
    // Switches a data set (0..255) of an added database; with write the choice goes to
    // Supplementary.ini. True when the data set is on afterwards.
    bool SetSupplementaryData(const std::string& database, int number, std::int32_t on, bool write);
    // Applies the choice Supplementary.ini holds for the data set; false when none.
    bool RestoreSupplementaryData(const std::string& database, int number);

    // --- tide ports and tide calculators (MapManager_Tides.cpp) ---------------------
    // Appends the tide stations of supplementary data set 183 of the database. S_OK or
    // the first error (the ports read so far stay); E_INVALIDARG for none.
    HRESULT LoadTidePorts(const chartengine::GeoDatabasePtr& plainDatabase);
    // The tide port nearest to the position (engine units), set as the tidal
    // calculator's station at the current time: its reference, name and the
    // calculator's two values (high and low waters of the day). False when none.
    bool FindNearestTidePort(chartengine::UnitPoint position, chartengine::Guid* reference, std::string* name,
                             std::int32_t* value1, std::int32_t* value2);
    // The tide-station object with that reference (class 53362 only).
    bool GetTideStation(const chartengine::Guid* reference, TMapGeoObject* out);
    // The object a tide pick found, whatever its class.
    bool GetPickedGeoObject(const TMapTidePick* record, TMapGeoObject* out);
    const std::vector<TMapTidePort>& TidePorts() const { return tidePorts_; }
    bool TidePortsLoaded() const { return tidePortsLoaded_; }
    // The calculators live from Init to UnInit; the tide window keeps its own counted
    // references. Their high and low water lists are sized by the caller.
    std::shared_ptr<tide::TidalHLWCalculator> TidalCalculator() const { return tidalCalculator_; }
    std::shared_ptr<tide::StreamCalculator> StreamCalculator() const { return streamCalculator_; }
    // The harmonics file the calculators use (none when xtide-data is not installed).
    std::shared_ptr<const tide::TideDatabase> TideHarmonics() const { return tideHarmonics_; }
    // The harmonics file Init opens (empty: the one xtide-data installs).
    static void SetTideHarmonicsFile(const std::string& file);

private:
    void TraceMessage(const std::string& text, std::int32_t value1 = 0);
    void Notify(int code, std::int32_t value1, const std::string& text);
    void ReleaseSymbolizationList();
    // Writes Color/Standard.pal and the brand palette file (Color/Ruruza.pal, or the
    // configured one) from the colour tables with the symbolization list; a file that
    // cannot be written is kept and traced.
    void RebuildPresentationPalettes();
    void PutFullDisplay(IManagedView* view);
    TMapGeoDatabase* FindDatabase(const std::string& name);
    void SeedCategorySettings(const CategoryEntries& entries);
    void SetDataSet189Everywhere(bool on);
    void RestoreSupplementaryChoices(const std::string& database);
    void CreateTideCalculators();
    const tide::TideStation* StationOf(const chartengine::ChartObject& object) const;

    bool ready_ = false;
    std::uint32_t resolutionA_ = 4900;
    std::uint32_t resolutionB_ = 4900;
    chartengine::Guid lastDatabaseGuid_{};
    std::string paletteName_;
    bool brandPalette_ = false;
    int paletteIndex_ = 0;
    std::string paletteFile_;
    std::function<std::optional<chartengine::Guid>()> weatherDatabaseGuid_;
    std::array<std::string, 3> categoryNames_ = {"S52 Base", "S52 Standard", "S52 Other"};
    std::array<chartengine::PriorityIndexPtr, 3> categoryIndexes_;
    chartengine::PriorityIndexPtr lightsIndex_;
    chartengine::PriorityIndexPtr safetyIndex_;
    bool dataSet189_ = false;
    bool tidePortsLoaded_ = false;
    std::vector<IManagedView*> views_;  // attached, not owned
    ManagerCallback callback_ = nullptr;
    std::vector<TMapGeoDatabase> databases_;
    std::vector<TMapSymbolization> symbolizations_;
    std::shared_ptr<chartengine::DatabaseEnumerator> enumerator_;
    chartengine::PresentationPtr presentation_;
    std::shared_ptr<chartengine::DisplaySettingStoreObject> settingStore_;
    std::shared_ptr<chartengine::ChartLegend> legend_;
    std::shared_ptr<const tide::TideDatabase> tideHarmonics_;
    std::shared_ptr<tide::TidalHLWCalculator> tidalCalculator_;
    std::shared_ptr<tide::StreamCalculator> streamCalculator_;
    std::vector<TMapTidePort> tidePorts_;
    std::array<QFont, 3> fonts_;
};

// The chart manager of the program (set by the main window; none before start-up).
extern MapManager* g_MapManager;
