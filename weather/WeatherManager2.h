#pragma once
// The weather manager: single owner of the weather overlay. It holds the weather
// engine's objects, the parameter catalogue, the loaded forecast and cyclone files with
// the displayed forecast time, and the alarm conditions; it answers values at a point
// and along a route and gives the chart view what it needs to draw the layer.
//
// Threads: every operation runs on the GUI thread. A forecast loaded from the panel is
// read on a TGribLoadThread, which only reads the file into a new dataset; the dataset
// is taken over on the GUI thread (ApplyGribFile). The chart view's drawing thread gets
// an immutable WeatherLayerSnapshot and never touches the manager.
#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QThread>

#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ConditionsInterpreter.h"
#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/weatherengine/WeatherLayerPainter.h"
// TWRoutePoint: the route table's timed points (one type for both sides).
#include "routes/RouteCalculation.h"
#include "weather/IWeatherChartView.h"
#include "weather/TWAlarmCondition.h"
#include "weather/WeatherCatalogue.h"

// One weather value for display.
struct TWValue {
    std::int32_t kind = 0;
    std::string name;
    std::string shortName;
    std::string valueText;
    std::string detailText;
    double value = 0.0;
    double direction = 0.0;
    double period = 0.0;
    std::int32_t unit = 0;
    bool shown = false;
};

// One row of the panel's parameter grid: up to three attributes and their values.
struct TWGraphParam {
    std::array<TWAttribute, 3> attributes{};
    // Meteogram
    std::string caption;     // the grid's column 0
    std::string unit;        // short name of the kind's display unit; empty in switch rows
    std::int32_t count = 0;  // series in use (1..3); 0 marks a switch row
    // Meteogram
    bool shown = false;  // the check mark: the row's series are drawn
    // Series 1 in the user's unit, series 2 and 3 in base units; DBL_MAX where none.
    std::array<double, 3> values{DBL_MAX, DBL_MAX, DBL_MAX};
};

// Everything one paint of the weather layer needs, immutable.
struct WeatherLayerSnapshot {
    std::shared_ptr<const weatherengine::WeatherSnapshot> data;
    weatherengine::WeatherDrawSettings settings;
};

// One entry of the draw-property list: id 1 the time, 100 / 101 / 102 a kind's symbol,
// line or fill layer, 6 the alarm expression.
struct WeatherDrawEntry {
    std::int32_t id = 0;
    double date = 0.0;
    std::uint16_t kind = 0;
    std::string expression;
};

// A forecast file read off the GUI thread, waiting to be taken over.
struct LoadedForecast {
    std::string path;
    HRESULT result = E_FAIL;
    std::shared_ptr<const weatherengine::GribDataset> dataset;
};

class WeatherManager2 {
public:
    // iniPath: Weather.ini to use; empty for the program folder's.
    explicit WeatherManager2(std::filesystem::path iniPath = {});
    ~WeatherManager2();
    WeatherManager2(const WeatherManager2&) = delete;
    WeatherManager2& operator=(const WeatherManager2&) = delete;

    HRESULT Init(IWeatherChartView* view);

    bool IsInitialized() const { return initialized_; }
    bool IsLoading() const { return loading_.load(); }
    bool HasData() const { return initialized_ && dataLoaded_; }
    bool IsOverlayShown() const { return initialized_ && dataLoaded_ && overlayShown_; }
    bool TakeNoCyclonesFlag();
    void ShowOverlay();
    void HideOverlay();
    void SetDetailedWindArrows(bool on) { detailedWindArrows_ = on; }
    bool GetDetailedWindArrows() const { return detailedWindArrows_; }

    HRESULT GetDatabaseId(std::array<std::uint8_t, 16>* guid) const;
    HRESULT GetParameterKind(std::int32_t index, std::int32_t* kind) const;
    std::int32_t ParameterCount() const { return parameterCount_; }
    bool GetMapCenter(geodesy::UnitPoint* position) const;
    bool GetVesselPosition(geodesy::UnitPoint* position) const;

    // Draw properties and the snapshot the drawing thread draws from.
    HRESULT BuildDrawProperties();
    HRESULT CountDrawProperties(std::int32_t* count) const;
    const std::vector<WeatherDrawEntry>& GetDrawProperties() const { return drawProperties_; }
    void FreeDrawProperties() { drawProperties_.clear(); }
    std::shared_ptr<const WeatherLayerSnapshot> TakeDrawSnapshot();
    // The colours the main chart is drawn with now (0xAARRGGBB); empty without a view.
    std::vector<std::uint32_t> ChartColours() const {
        return view_ ? view_->ChartColours() : std::vector<std::uint32_t>{};
    }

    HRESULT SaveSettings();
    HRESULT LoadSettings();

    // Catalogue.
    std::int32_t GetActive(WeatherParamKind kind) const;
    HRESULT SetActive(WeatherParamKind kind, std::int32_t visible);
    HRESULT GetLayerFlags(WeatherParamKind kind, WeatherLayerFlags* out) const;
    HRESULT SetLayerFlags(WeatherParamKind kind, WeatherLayerFlags flags);
    HRESULT GetUnit(WeatherParamKind kind, WeatherUnit* out) const;
    HRESULT SetUnit(WeatherParamKind kind, WeatherUnit unit);
    HRESULT GetSymbolStyle(WeatherParamKind kind, std::int32_t* out) const;
    HRESULT SetSymbolStyle(WeatherParamKind kind, std::int32_t style);
    HRESULT DescribeParameter(TWParam* param) const;
    HRESULT ApplyParameter(const TWParam* param);
    HRESULT GetParameterList(std::vector<TWParam>* list) const;
    HRESULT ApplyParameterList(const std::vector<TWParam>* list, bool repaint);
    const cWeatherObjects& Catalogue() const { return catalogue_; }

    // Loading and forecast time.
    HRESULT LoadGribFile(const std::string& path);                // reads and takes over, this thread
    static LoadedForecast ReadGribFile(const std::string& path);  // any thread
    HRESULT ApplyGribFile(const LoadedForecast& loaded);          // GUI thread
    HRESULT LoadCycloneFile(const std::string& path);
    std::string GetGribError() const { return gribError_; }
    std::string GetCycloneError() const { return cycloneError_; }
    void ClearErrors();
    const std::string& GribFileName() const { return gribFile_; }
    const std::string& CycloneFileName() const { return cycloneFile_; }
    HRESULT GetCurrentTime(double* out) const;
    HRESULT GetForecastStart(double* out) const;
    HRESULT GetForecastEnd(double* out) const;
    double GetCurrentOleDate() const { return currentTime_; }
    HRESULT SetCurrentTime(const double* value, bool repaint);
    HRESULT SetTimeOffset(double offsetDays, bool repaint);
    // Marks a load in progress; false (and a trace) when one already runs.
    bool BeginLoading();
    // Ends the load; a shown overlay is drawn again, since redraws asked for while the
    // load ran found no picture to take.
    void EndLoading();

    // Alarm conditions.
    TWAlarmCondition& GetAlarmCondition() { return alarms_; }
    std::string GetAlarmExpression() const { return alarmExpression_; }
    void UpdateAlarmExpression(bool repaint);

    // Values.
    HRESULT GetValuesAt(const geodesy::UnitPoint* position, std::vector<TWValue>* list);
    HRESULT GetGraphValues(const geodesy::UnitPoint* position, std::vector<TWGraphParam>* rows);
    HRESULT FormatValue(std::int32_t quantity, const weatherengine::WeatherValue& value, TWValue* out) const;
    HRESULT ConvertFromBaseUnit(std::int32_t kind, double* value) const;
    HRESULT AnalyzeRouteAlarms(std::vector<TWRoutePoint>* points);
    HRESULT GetRouteSeries(const std::vector<TWRoutePoint>* points, std::vector<TWAttribute>* attributes,
                           std::vector<std::vector<weatherengine::s_TimeSeriesPoint>>* series, bool relative);

    weatherengine::WeatherDatabase* Database() { return database_.get(); }

private:
    // The chart manager's presentation palettes written again with the weather
    // symbolization registered, and its current palette set from them. A failure leaves
    // the palettes as they were (traced); the weather layer works on.
    void RebuildChartPalettes();
    void AfterLoad(HRESULT result, bool forecast, const std::string& path);
    void ScanRanges();
    void RepaintIfShown();
    void SendUnitProperty(WeatherParamKind kind);
    std::vector<TWAttribute> QueryAttributes(bool withCyclone) const;

    std::filesystem::path iniPath_;
    std::unique_ptr<weatherengine::WeatherDatabase> database_;
    std::unique_ptr<weatherengine::ConditionsInterpreter> interpreter_;
    cWeatherObjects catalogue_;
    TWAlarmCondition alarms_;
    bool initialized_ = false;
    bool dataLoaded_ = false;
    bool overlayShown_ = false;
    bool noCyclones_ = false;
    bool detailedWindArrows_ = false;
    bool settingsLoaded_ = false;
    std::atomic<bool> loading_{false};
    std::int32_t parameterCount_ = 0;
    std::string alarmExpression_;
    std::string gribError_;
    std::string cycloneError_;
    std::string gribFile_;
    std::string cycloneFile_;
    double currentTime_ = DBL_MIN;
    double forecastStart_ = DBL_MAX;
    double forecastEnd_ = DBL_MIN;
    double timeOffset_ = 0.0;
    std::vector<WeatherDrawEntry> drawProperties_;
    std::map<std::int32_t, std::int32_t> engineProperties_;  // style and unit properties sent
    IWeatherChartView* view_ = nullptr;
};

// Loads one forecast file off the GUI thread at low priority: reads it into a new
// dataset, then hands it to the manager on the GUI thread, clears the loading flag and
// calls the completion callback there (the panel's refresh). A second load while one
// runs is refused. The thread deletes itself when done.
class TGribLoadThread : public QThread {
    Q_OBJECT
public:
    // Starts the load; null when refused (a load already runs or no manager).
    static TGribLoadThread* Start(WeatherManager2* manager, std::string path, std::function<void()> completed);

protected:
    void run() override;

private:
    TGribLoadThread(WeatherManager2* manager, std::string path, std::function<void()> completed);
    WeatherManager2* manager_;
    std::string path_;
    std::function<void()> completed_;
    LoadedForecast loaded_;
};

// The global weather manager; null until the main window creates it.
extern WeatherManager2* g_WeatherManager;
