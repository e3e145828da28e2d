/*
 * Supplies time series in two ways: by sampling a weather snapshot at one position in even steps,
 * and by handing back series stored under an id. Values and alarm codes both go through Sample, so
 * the same range and step give the same times for both.
 */
#include "platform/weatherengine/TimeSeriesProviders.h"

#include <algorithm>
#include <cmath>

namespace weatherengine {

namespace {
// Sample times from first to last; the last time is always included.
template <typename F>
std::vector<s_TimeSeriesPoint> Sample(double first, double last, double step, F value) {
    std::vector<s_TimeSeriesPoint> out;
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0.0) || !std::isfinite(first) || !std::isfinite(last) || last < first) return out;
    // The small addend keeps a step that rounding would lose: a quotient of 2.9999999999 counts as
    // 3 steps.
    const auto n = static_cast<long long>(std::floor((last - first) / step + 1e-9));
    if (n > 1000000) return out;
    for (long long k = 0; k <= n; ++k) {
        // Computed from k instead of adding up steps, so rounding errors do not accumulate.
        const double t = first + static_cast<double>(k) * step;
        out.push_back({t, value(t)});
    }
    // From 0 to 1 in steps of 0.4 the loop gives 0, 0.4 and 0.8, and this adds 1.
    if (out.back().time < last - 1e-9) out.push_back({last, value(last)});
    return out;
}
}  // namespace

std::vector<s_TimeSeriesPoint> TimeSeriesProvider_FixedPoint::Series(std::int32_t kind, std::int32_t quantity,
                                                                     double first, double last, double step) const {
    if (!data_) return {};
    return Sample(first, last, step,
                  [&](double t) { return data_->Value(kind, quantity, t, lat_, lon_).value_or(kNoValue); });
}

std::vector<s_TimeSeriesPoint> TimeSeriesProvider_FixedPoint::AlarmSeries(double first, double last,
                                                                          double step) const {
    if (!data_) return {};
    return Sample(first, last, step,
                  [&](double t) { return static_cast<double>(data_->ZoneCode(interpreter_, t, lat_, lon_)); });
}

bool TimeSeriesProvider_FixedPoint::TimeRange(double* first, double* last) const {
    // The outputs are written only once a forecast kind is found, so they keep their old contents
    // on false.
    if (!data_ || !first || !last) return false;
    bool any = false;
    for (const auto& p : data_->Parameters()) {
        if (p.kind >= kKindCycloneTrack) continue;  // cyclones have no forecast steps
        *first = any ? std::min(*first, p.first) : p.first;
        *last = any ? std::max(*last, p.last) : p.last;
        any = true;
    }
    return any;
}

bool TimeSeriesProvider_Array::TimeRange(double* first, double* last) const {
    if (!first || !last) return false;
    bool any = false;
    for (const auto& [id, series] : series_) {
        // Every point is compared, so a series need not be sorted by time.
        for (const auto& p : series) {
            *first = any ? std::min(*first, p.time) : p.time;
            *last = any ? std::max(*last, p.time) : p.time;
            any = true;
        }
    }
    return any;
}

HRESULT TimeSeriesProvider_Array::SetSeries(std::int32_t id, const std::vector<s_TimeSeriesPoint>& series) {
    series_[id] = series;
    return S_OK;
}

const std::vector<s_TimeSeriesPoint>& TimeSeriesProvider_Array::Series(std::int32_t id) const {
    // Gives an unknown id something lasting to refer to. A reference to a stored series holds only
    // until that id is set again or the provider is cleared.
    static const std::vector<s_TimeSeriesPoint> none;
    const auto it = series_.find(id);
    return it == series_.end() ? none : it->second;
}

}  // namespace weatherengine
