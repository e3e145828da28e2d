// Forecast and cyclone loading, the time range and the displayed forecast time.
#include <QMetaObject>
#include <QPointer>
#include <cmath>

#include "platform/win/Trace.h"
#include "weather/WeatherManager2.h"

using namespace weatherengine;

namespace {
// Range markers: a start not yet found, an end not yet found.
constexpr double kNoStart = DBL_MAX;
// DBL_MIN is the smallest positive normal double, so a present-day time in days lies above it, as
// it lies below DBL_MAX. The first times found in ScanRanges therefore replace both markers.
constexpr double kNoEnd = DBL_MIN;

// Times are kept to the millisecond, as calendar fields hold them.
double ToMilliseconds(double days) { return std::round(days * 86400000.0) / 86400000.0; }
}  // namespace

// Touches no member of the manager, which is what lets TGribLoadThread::run call it from its own
// thread. A failed read is reported in out.result and turned into an error text later by
// ApplyGribFile.
LoadedForecast WeatherManager2::ReadGribFile(const std::string& path) {
    LoadedForecast out;
    out.path = path;
    out.dataset = GribDataset::Load(path, &out.result);
    return out;
}

HRESULT WeatherManager2::LoadGribFile(const std::string& path) { return ApplyGribFile(ReadGribFile(path)); }

// S_OK means the load was processed, not that the file was good: a failed read still goes through
// AfterLoad, which keeps its text in gribError_.
HRESULT WeatherManager2::ApplyGribFile(const LoadedForecast& loaded) {
    if (!database_) return E_ABORT;
    try {
        // Cleared before the steps that can fail, so that an earlier file name does not outlive a
        // load that went wrong. AfterLoad sets it again on success.
        gribFile_.clear();
        HRESULT hr = database_->SetSource("");
        if (FAILED(hr)) return hr;
        database_->SetForecast(loaded.dataset);
        AfterLoad(loaded.result, true, loaded.path);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT WeatherManager2::LoadCycloneFile(const std::string& path) {
    if (!database_) return E_ABORT;
    try {
        cycloneFile_.clear();
        HRESULT hr = database_->SetSource("");
        if (FAILED(hr)) return hr;
        hr = database_->SetProperty(kPropCycloneFile, path);
        // Tested ahead of the general success check, which would clear the flag. A failed load
        // matches neither branch and leaves noCyclones_ as it was.
        if (hr == WE_S_NO_CYCLONES)
            noCyclones_ = true;
        else if (SUCCEEDED(hr))
            noCyclones_ = false;
        AfterLoad(hr, false, path);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void WeatherManager2::AfterLoad(HRESULT result, bool forecast, const std::string& path) {
    std::string& error = forecast ? gribError_ : cycloneError_;
    if (SUCCEEDED(result))
        error.clear();
    else if (*LoadResultText(result))
        error = LoadResultText(result);

    // Zeroed first, so that the early return below leaves the loops over the parameters with
    // nothing to visit instead of the count of the former data.
    parameterCount_ = 0;
    PropertyValue count;
    if (database_->GetProperty(kPropParameterCount, &count) != S_OK) return;
    if (const auto* n = std::get_if<std::int32_t>(&count)) parameterCount_ = *n;
    ScanRanges();

    alarms_.presentAttributes.clear();
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        std::int32_t kind = 0;
        if (GetParameterKind(i, &kind) != S_OK) continue;
        for (const auto& a : alarms_.catalogue)
            if (a.kind == kind) alarms_.presentAttributes.push_back(a);
    }
    if (forecast) {
        alarms_.ValidateSets();
        UpdateAlarmExpression(true);
    }
    BuildDrawProperties();
    dataLoaded_ = parameterCount_ != 0;
    // The file name of a kind is set only when that file itself brought data.
    const auto snap = database_->Snapshot();
    // Parameters may come from the other kind of file. If a forecast fails while cyclones are
    // loaded, dataLoaded_ is true but Forecast() is null, and gribFile_ stays empty.
    const bool own = forecast ? (snap->Forecast() != nullptr) : (snap->Cyclones() != nullptr);
    if (SUCCEEDED(result) && own && dataLoaded_) (forecast ? gribFile_ : cycloneFile_) = path;
}

// Gathers forecast and cyclone times apart, joins them into one range and pulls currentTime_ into
// it. It must run again whenever the data or the time offset changes.
void WeatherManager2::ScanRanges() {
    double fStart = kNoStart, fEnd = kNoEnd, cStart = kNoStart, cEnd = kNoEnd;
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        PropertyValue first, last;
        std::int32_t kind = 0;
        if (database_->GetParameterProperty(i, kPropParamFirstTime, &first) != S_OK ||
            !std::holds_alternative<OleDate>(first))
            continue;
        if (GetParameterKind(i, &kind) != S_OK) continue;
        const bool cyclone = kind == 16 || kind == 17;
        const double t0 = std::get<OleDate>(first).days;
        double& start = cyclone ? cStart : fStart;
        if (t0 < start) start = t0;
        // A parameter with a first time but no last one still moves the start. A group counts
        // further down only when both its ends were found.
        if (database_->GetParameterProperty(i, kPropParamLastTime, &last) != S_OK ||
            !std::holds_alternative<OleDate>(last))
            continue;
        const double t1 = std::get<OleDate>(last).days;
        double& end = cyclone ? cEnd : fEnd;
        if (t1 > end) end = t1;
    }
    const bool haveC = cStart != kNoStart && cEnd != kNoEnd;
    const bool haveF = fStart != kNoStart && fEnd != kNoEnd;
    if (!haveC) {
        forecastStart_ = fStart;
        forecastEnd_ = fEnd;
    } else if (!haveF) {
        forecastStart_ = cStart;
        forecastEnd_ = cEnd;
    } else if (cEnd < fStart) {
        // When the two ranges do not meet, the later one wins. With a forecast of days 100 to 105
        // and cyclones of 90 to 95, the range is 100 to 105.
        forecastStart_ = fStart;
        forecastEnd_ = fEnd;
    } else if (fEnd < cStart) {
        forecastStart_ = cStart;
        forecastEnd_ = cEnd;
    } else {
        // Ranges that overlap or touch are merged: days 100 to 105 and 103 to 110 give 100 to 110.
        forecastStart_ = std::min(fStart, cStart);
        forecastEnd_ = std::max(fEnd, cEnd);
    }
    // Without times the range is the two markers, and these clamps leave currentTime_ at DBL_MIN.
    // The next scan that finds a later start lifts it to that start.
    if (currentTime_ < forecastStart_) currentTime_ = forecastStart_;
    if (currentTime_ > forecastEnd_) currentTime_ = forecastEnd_;
}

void WeatherManager2::ClearErrors() {
    gribError_.clear();
    cycloneError_.clear();
}

HRESULT WeatherManager2::GetCurrentTime(double* out) const {
    if (!HasData()) return E_ABORT;
    if (!out) return E_INVALIDARG;
    *out = ToMilliseconds(currentTime_);
    return S_OK;
}

HRESULT WeatherManager2::GetForecastStart(double* out) const {
    if (!HasData()) return E_ABORT;
    if (!out) return E_INVALIDARG;
    *out = ToMilliseconds(forecastStart_);
    return S_OK;
}

HRESULT WeatherManager2::GetForecastEnd(double* out) const {
    if (!HasData()) return E_ABORT;
    if (!out) return E_INVALIDARG;
    *out = ToMilliseconds(forecastEnd_);
    return S_OK;
}

HRESULT WeatherManager2::SetCurrentTime(const double* value, bool repaint) {
    if (!HasData()) return E_ABORT;
    if (!value || !std::isfinite(*value)) return E_INVALIDARG;
    const double t = ToMilliseconds(*value);
    // Both ends belong to the range; compared at the millisecond the times are kept to.
    if (t < ToMilliseconds(forecastStart_) || t > ToMilliseconds(forecastEnd_)) return E_INVALIDARG;
    currentTime_ = t;
    if (repaint) RepaintIfShown();
    return S_OK;
}

HRESULT WeatherManager2::SetTimeOffset(double offsetDays, bool repaint) {
    if (!initialized_ || !database_) return E_ABORT;
    HRESULT hr = database_->SetProperty(kPropTimeOffset, offsetDays);
    if (FAILED(hr)) return hr;
    // The range is rebuilt under the new offset first, because SetCurrentTime checks the shifted
    // time against it.
    ScanRanges();
    double now = 0;
    if (GetCurrentTime(&now) == S_OK) {
        // Only the change of offset is added: going from 0.25 to 0.5 moves the time by six hours.
        // A result outside the range is refused and the clamped time stays.
        const double shifted = now + (offsetDays - timeOffset_);
        SetCurrentTime(&shifted, false);
    }
    timeOffset_ = offsetDays;
    if (repaint) RepaintIfShown();
    return hr;
}

bool WeatherManager2::BeginLoading() {
    bool expected = false;
    // Test and set are one atomic step, so two callers cannot both win. Each success must be
    // paired with EndLoading, or later loads stay refused.
    if (!loading_.compare_exchange_strong(expected, true)) {
        platform::Trace("<WeatherManager2::BeginLoading> A forecast is already loading; the new load is refused");
        return false;
    }
    return true;
}

void WeatherManager2::EndLoading() {
    loading_ = false;
    RepaintIfShown();
}

TGribLoadThread::TGribLoadThread(WeatherManager2* manager, std::string path, std::function<void()> completed)
    : manager_(manager), path_(std::move(path)), completed_(std::move(completed)) {}

TGribLoadThread* TGribLoadThread::Start(WeatherManager2* manager, std::string path, std::function<void()> completed) {
    // Null means that no thread was started and that the completed callback will not be called.
    if (!manager || !manager->BeginLoading()) return nullptr;
    auto* thread = new TGribLoadThread(manager, std::move(path), std::move(completed));
    // Hand-over on the GUI thread when the reading is done; the thread then goes away.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        // The data is applied before EndLoading, whose repaint then shows it. The callback comes
        // after the loading flag is cleared, so it can start another load.
        thread->manager_->ApplyGribFile(thread->loaded_);
        thread->manager_->EndLoading();
        if (thread->completed_) thread->completed_();
        thread->deleteLater();
    });
    thread->start(QThread::LowPriority);
    return thread;
}

void TGribLoadThread::run() {
    // Only reading here: no manager state is touched off the GUI thread.
    loaded_ = WeatherManager2::ReadGribFile(path_);
}
