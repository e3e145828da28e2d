#include "platform/tide/TideCalculator.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/tide/TideTime.h"

namespace tide {

namespace {
// Below this the stream is slack: no type and no direction.
constexpr double kSlackKnots = 0.005;

bool ValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const std::int64_t first = DaysFromCivil(year, month, 1);
    const std::int64_t next = month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
    return day <= next - first;
}
}  // namespace

TideCalculatorBase::TideCalculatorBase(std::shared_ptr<const TideDatabase> db)
    : db_(std::move(db)), momentUtc_(std::numeric_limits<double>::quiet_NaN()) {}

HRESULT TideCalculatorBase::SetStation(const TideStation* station) {
    if (!station) return E_POINTER;
    if (!db_ || !db_->Owns(station) || station->kind != Kind()) return E_INVALIDARG;
    station_ = station;
    predictor_ = std::make_unique<TidePredictor>(db_, *station);
    UpdateMoment();
    return S_OK;
}

void TideCalculatorBase::SetInputTimeGmt(bool gmt) {
    inputGmt_ = gmt;
    UpdateMoment();
}

HRESULT TideCalculatorBase::SetDateTime(int year, int month, int day, double hours) {
    if (!ValidDate(year, month, day) || !std::isfinite(hours) || hours < 0.0 || hours > 24.0) return E_INVALIDARG;
    year_ = year;
    month_ = month;
    day_ = day;
    hours_ = hours;
    dateSet_ = true;
    UpdateMoment();
    return S_OK;
}

// The moment depends on the station's offset when the input is local time.
void TideCalculatorBase::UpdateMoment() {
    if (!dateSet_) return;
    const double given = SecondsFromCivil(year_, month_, day_, hours_);
    momentUtc_ = given;
    if (!inputGmt_ && station_) momentUtc_ = given + tide::StationTimeOffsetHours(*station_, given) * 3600.0;
}

double TideCalculatorBase::StationTimeOffsetHours() const {
    if (!station_) return 0.0;
    const double at = std::isnan(momentUtc_) ? 0.0 : momentUtc_;
    return tide::StationTimeOffsetHours(*station_, at);
}

bool TideCalculatorBase::Ready() const { return station_ && predictor_ && !std::isnan(momentUtc_); }

double TideCalculatorBase::ToOutputTime(double utcSeconds) const {
    if (outputGmt_ || !station_) return utcSeconds;
    return utcSeconds - tide::StationTimeOffsetHours(*station_, utcSeconds) * 3600.0;
}

HRESULT TidalHLWCalculator::CurrentHeight(double& metres) const {
    if (!Ready()) return OLE_E_BLANK;
    return HeightAt(Moment(), metres);
}

HRESULT TidalHLWCalculator::HeightAt(double utcSeconds, double& metres) const {
    if (!Station() || !predictor_) return OLE_E_BLANK;
    const double value = Predictor().ValueAt(utcSeconds);
    if (!std::isfinite(value)) return E_FAIL;
    metres = value;
    return S_OK;
}

HRESULT TidalHLWCalculator::HighLowWaters(std::span<HighLowWater> out, HighLowWaterList& list) const {
    list = {};
    if (!Ready()) return OLE_E_BLANK;
    // The day of the moment in the input time base.
    double dayStart = SecondsFromCivil(year_, month_, day_, 0.0);
    if (!InputTimeGmt()) dayStart += tide::StationTimeOffsetHours(*Station(), dayStart) * 3600.0;
    const auto events = Predictor().Extremes(dayStart, dayStart + 86400.0);
    list.found = events.size();
    // The caller's room is the limit: nothing is written past it.
    for (const TideEvent& e : events) {
        if (list.written >= out.size()) break;
        const CivilMoment m = CivilFromSeconds(ToOutputTime(e.seconds));
        HighLowWater& w = out[list.written++];
        w.year = m.date.year;
        w.month = m.date.month;
        w.day = m.date.day;
        w.hours = m.hours;
        w.heightMetres = e.value;
        w.high = e.high;
        (e.high ? list.highs : list.lows)++;
    }
    return list.written == list.found ? S_OK : S_FALSE;
}

HRESULT TidalHLWCalculator::DayCounts(std::int32_t& highs, std::int32_t& lows) const {
    HighLowWaterList list;
    HRESULT hr = HighLowWaters({}, list);
    if (FAILED(hr)) return hr;
    std::vector<HighLowWater> room(list.found);
    hr = HighLowWaters(room, list);
    if (FAILED(hr)) return hr;
    highs = list.highs;
    lows = list.lows;
    return S_OK;
}

HRESULT StreamCalculator::CurrentStream(StreamValue& value) const {
    if (!Ready()) return OLE_E_BLANK;
    return StreamAt(Moment(), value);
}

HRESULT StreamCalculator::StreamAt(double utcSeconds, StreamValue& value) const {
    if (!Station() || !predictor_) return OLE_E_BLANK;
    const double v = Predictor().ValueAt(utcSeconds);
    if (!std::isfinite(v)) return E_FAIL;
    value = {};
    value.speedKnots = std::fabs(v);
    if (value.speedKnots >= kSlackKnots) {
        value.type = v > 0.0 ? 1 : 0;
        value.directionDeg = v > 0.0 ? Station()->floodDirectionDeg : Station()->ebbDirectionDeg;
    }
    return S_OK;
}

}  // namespace tide
