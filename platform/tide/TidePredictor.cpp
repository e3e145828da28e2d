#include "platform/tide/TidePredictor.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/tide/TideTime.h"

namespace tide {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// Scan step for extremes: well below the spacing of the double high waters of
// shallow-water ports, and cheap (a month is about 7500 steps).
constexpr double kScanStepSeconds = 360.0;
constexpr double kRootToleranceSeconds = 0.5;
// Largest time correction of a subordinate station that is honoured (the file allows
// corrections past a day for stations across the date line).
constexpr double kSubordinateMarginSeconds = 2.0 * 86400.0;

double UnitScale(LevelUnits units) { return units == LevelUnits::Feet ? kMetresPerFoot : 1.0; }
}  // namespace

TidePredictor::TidePredictor(std::shared_ptr<const TideDatabase> db, const TideStation& station)
    : db_(std::move(db)), station_(&station) {
    if (!station.reference) {
        if (const TideStation* ref = db_->FindByRecord(station.referenceRecord))
            reference_ = std::make_unique<TidePredictor>(db_, *ref);
    }
}

const TidePredictor::YearWaves& TidePredictor::WavesFor(double seconds) const {
    if (!cache_.waves.empty() && seconds >= cache_.start && seconds < cache_.end) return cache_;
    const int year = YearOfSeconds(seconds);
    cache_.year = year;
    cache_.start = YearStartSeconds(year);
    cache_.end = YearStartSeconds(year + 1);
    cache_.waves.clear();
    const auto terms = db_->YearTerms(year);
    const auto& constituents = db_->Constituents();
    for (const HarmonicConstant& c : station_->constants) {
        const double speedDeg = constituents[c.constituent].speedDeg;
        const EquilibriumTerms& t = (*terms)[c.constituent];
        Wave w;
        w.amplitude = t.nodeFactor * c.amplitude;
        w.speedRad = speedDeg * kRad / 3600.0;
        // The epochs are referred to the zone meridian: move them to Greenwich.
        w.phaseRad = std::fmod(t.equilibriumDeg - c.epochDeg + speedDeg * station_->zoneOffsetHours, 360.0) * kRad;
        cache_.waves.push_back(w);
    }
    return cache_;
}

double TidePredictor::HarmonicSum(double seconds) const {
    const YearWaves& y = WavesFor(seconds);
    const double dt = seconds - y.start;
    double sum = 0.0;
    for (const Wave& w : y.waves) sum += w.amplitude * std::cos(w.speedRad * dt + w.phaseRad);
    return sum;
}

double TidePredictor::HarmonicSlope(double seconds) const {
    const YearWaves& y = WavesFor(seconds);
    const double dt = seconds - y.start;
    double slope = 0.0;
    for (const Wave& w : y.waves) slope -= w.amplitude * w.speedRad * std::sin(w.speedRad * dt + w.phaseRad);
    return slope;
}

double TidePredictor::ToOutput(double sum) const {
    if (station_->units == LevelUnits::KnotsSquared) {
        // Hydraulic streams: the root is taken before the datum is added.
        return station_->datum + std::copysign(std::sqrt(std::fabs(sum)), sum);
    }
    return (station_->datum + sum) * UnitScale(station_->units);
}

double TidePredictor::ValueAt(double seconds) const {
    if (!std::isfinite(seconds)) return std::numeric_limits<double>::quiet_NaN();
    if (station_->reference) return ToOutput(HarmonicSum(seconds));
    if (!reference_) return std::numeric_limits<double>::quiet_NaN();
    // Between the corrected high and low waters around the moment, on a half-cosine.
    const auto events = SubordinateExtremes(seconds - 86400.0, seconds + 86400.0);
    for (std::size_t i = 1; i < events.size(); ++i) {
        const TideEvent& a = events[i - 1];
        const TideEvent& b = events[i];
        if (seconds >= a.seconds && seconds <= b.seconds) {
            const double span = b.seconds - a.seconds;
            const double x = span > 0.0 ? (seconds - a.seconds) / span : 0.0;
            return a.value + (b.value - a.value) * (1.0 - std::cos(kPi * x)) / 2.0;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::vector<TideEvent> TidePredictor::HarmonicExtremes(double fromSeconds, double toSeconds) const {
    std::vector<TideEvent> events;
    if (!(toSeconds > fromSeconds) || station_->constants.empty()) return events;
    // Scan the slope for sign changes, then bisect each to the second. The transform of a
    // hydraulic stream (signed root) is monotonic, so its extremes are those of the sum.
    double t0 = fromSeconds;
    double s0 = HarmonicSlope(t0);
    while (t0 < toSeconds) {
        const double t1 = std::min(t0 + kScanStepSeconds, toSeconds);
        const double s1 = HarmonicSlope(t1);
        if ((s0 > 0.0 && s1 <= 0.0) || (s0 < 0.0 && s1 >= 0.0)) {
            const bool high = s0 > 0.0;
            double lo = t0;
            double hi = t1;
            while (hi - lo > kRootToleranceSeconds) {
                const double mid = 0.5 * (lo + hi);
                const double sm = HarmonicSlope(mid);
                if ((sm > 0.0) == high && sm != 0.0)
                    lo = mid;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            if (t >= fromSeconds && t < toSeconds) events.push_back({t, ToOutput(HarmonicSum(t)), high});
        }
        t0 = t1;
        s0 = s1;
    }
    return events;
}

std::vector<TideEvent> TidePredictor::SubordinateExtremes(double fromSeconds, double toSeconds) const {
    std::vector<TideEvent> events;
    if (!reference_ || !(toSeconds > fromSeconds)) return events;
    const SubordinateOffsets& o = station_->offsets;
    const double scale = UnitScale(station_->units);
    for (TideEvent e :
         reference_->Extremes(fromSeconds - kSubordinateMarginSeconds, toSeconds + kSubordinateMarginSeconds)) {
        const double minutes = e.high ? o.highTimeMinutes : o.lowTimeMinutes;
        const double multiply = e.high ? o.highLevelMultiply : o.lowLevelMultiply;
        const double add = e.high ? o.highLevelAdd : o.lowLevelAdd;
        e.seconds += minutes * 60.0;
        e.value = e.value * multiply + add * scale;
        if (e.seconds >= fromSeconds && e.seconds < toSeconds) events.push_back(e);
    }
    // Different corrections for high and low water can change the order of close events.
    std::sort(events.begin(), events.end(),
              [](const TideEvent& a, const TideEvent& b) { return a.seconds < b.seconds; });
    return events;
}

std::vector<TideEvent> TidePredictor::Extremes(double fromSeconds, double toSeconds) const {
    if (!std::isfinite(fromSeconds) || !std::isfinite(toSeconds)) return {};
    return station_->reference ? HarmonicExtremes(fromSeconds, toSeconds) : SubordinateExtremes(fromSeconds, toSeconds);
}

double StationTimeOffsetHours(const TideStation& station, double seconds) {
    const QTimeZone zone(QByteArray::fromStdString(station.timeZone));
    if (!station.timeZone.empty() && zone.isValid()) {
        const auto at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)), Qt::UTC);
        return -zone.standardTimeOffset(at) / 3600.0;
    }
    return -station.zoneOffsetHours;
}

}  // namespace tide
