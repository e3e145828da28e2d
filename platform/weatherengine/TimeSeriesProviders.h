#pragma once
// The two time-series providers of the meteogram: one samples the forecast at a fixed
// point, the other holds series handed to it (the route series).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/weatherengine/ConditionsInterpreter.h"
#include "platform/weatherengine/WeatherDatabase.h"

namespace weatherengine {

// The id under which the array provider keeps the series of a (kind, quantity).
constexpr std::int32_t TimeSeriesId(std::int32_t kind, std::int32_t quantity) { return kind * 1000 + quantity; }

class TimeSeriesProvider_FixedPoint {
public:
    void SetDataSource(std::shared_ptr<const WeatherSnapshot> data) { data_ = std::move(data); }
    // Position in degrees.
    void SetPoint(double latitude, double longitude) {
        lat_ = latitude;
        lon_ = longitude;
    }
    HRESULT SetAlarmExpression(const std::string& expression) { return interpreter_.SetExpression(expression); }

    // Values of one quantity from first to last (local OLE dates) every step days,
    // DBL_MAX where the forecast has none. Empty without data or with step <= 0.
    std::vector<s_TimeSeriesPoint> Series(std::int32_t kind, std::int32_t quantity, double first, double last,
                                          double step) const;
    // The zone codes at the point over the same times.
    std::vector<s_TimeSeriesPoint> AlarmSeries(double first, double last, double step) const;
    // First and last forecast time of the data (local OLE dates); false without data.
    bool TimeRange(double* first, double* last) const;

private:
    std::shared_ptr<const WeatherSnapshot> data_;
    ConditionsInterpreter interpreter_;
    double lat_ = 0.0;
    double lon_ = 0.0;
};

class TimeSeriesProvider_Array {
public:
    // Stores a copy of a series under an id, replacing what the id held.
    HRESULT SetSeries(std::int32_t id, const std::vector<s_TimeSeriesPoint>& series);
    void Clear() { series_.clear(); }
    // The series of an id; empty when none.
    const std::vector<s_TimeSeriesPoint>& Series(std::int32_t id) const;
    std::size_t Count() const { return series_.size(); }
    // Earliest and latest time over all series; false when they hold no point.
    bool TimeRange(double* first, double* last) const;

private:
    std::map<std::int32_t, std::vector<s_TimeSeriesPoint>> series_;
};

}  // namespace weatherengine
