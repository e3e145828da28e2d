/*
 * Keeps the current forecast, cyclones and time offset and answers queries from an immutable
 * snapshot of them. A change to any of the three goes through Publish, which builds a new
 * WeatherSnapshot and swaps it in under the mutex, while readers go on with the one they took from
 * Snapshot. Callers speak local time: the snapshot subtracts the offset before it asks the data
 * and adds it to the times it gives out.
 */
#include "platform/weatherengine/WeatherDatabase.h"

#include <algorithm>
#include <cmath>

namespace weatherengine {

namespace {
// {23038BC5-A41F-4B6E-B4FE-59A5C75B023F} in its byte order in memory.
constexpr std::array<std::uint8_t, 16> kDatabaseGuid{0xC5, 0x8B, 0x03, 0x23, 0x1F, 0xA4, 0x6E, 0x4B,
                                                     0xB4, 0xFE, 0x59, 0xA5, 0xC7, 0x5B, 0x02, 0x3F};
}  // namespace

// The parameter list is built once, with the offset already added, which is why a new offset needs
// a new snapshot. With an offset of 0.25, a kind that starts at 45000.0 is listed from 45000.25.
// Cyclones add two entries with the same time range.
WeatherSnapshot::WeatherSnapshot(std::shared_ptr<const GribDataset> forecast,
                                 std::shared_ptr<const CycloneSet> cyclones, double offset)
    : forecast_(std::move(forecast)), cyclones_(std::move(cyclones)), offset_(offset) {
    if (forecast_) {
        for (const auto& k : forecast_->Kinds()) parameters_.push_back({k.kind, k.first + offset_, k.last + offset_});
    }
    if (cyclones_) {
        parameters_.push_back({kKindCycloneTrack, cyclones_->FirstTime() + offset_, cyclones_->LastTime() + offset_});
        parameters_.push_back({kKindCyclone, cyclones_->FirstTime() + offset_, cyclones_->LastTime() + offset_});
    }
}

std::optional<double> WeatherSnapshot::Value(std::int32_t kind, std::int32_t quantity, double local, double lat,
                                             double lon) const {
    if (!forecast_ || !std::isfinite(local) || !std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
    return forecast_->Value(kind, quantity, local - offset_, lat, lon);
}

void WeatherSnapshot::Answer(WeatherValueQuery& q) const {
    // Cleared first, so a reused query cannot keep an old answer when nothing is found.
    q.value = std::monostate{};
    if (q.kind != kKindCyclone) {
        if (const auto v = Value(q.kind, q.quantity, q.time, q.latitude, q.longitude)) q.value = *v;
        return;
    }
    if (!cyclones_ || !std::isfinite(q.time) || !std::isfinite(q.parameter)) return;
    // For cyclones the query's parameter is the search radius, in the place where ZoneCode passes
    // kCycloneHitRadius.
    const auto fix = cyclones_->Find(q.time - offset_, q.latitude, q.longitude, q.parameter);
    if (!fix) return;
    const CyclonePoint& p = fix->point;
    // Details the storm or point does not have leave the value empty, and an observation of 0
    // counts as not given.
    switch (q.quantity) {
        case kQtyObservation:
            if (p.observation != 0) q.value = p.observation;
            break;
        case kQtyCategory:
            if (fix->storm->category) q.value = *fix->storm->category;
            break;
        case kQtyName:
            if (!fix->storm->name.empty()) q.value = fix->storm->name;
            break;
        case kQtyDateTime:
            q.value = OleDate{p.time + offset_};
            break;
        case kQtyWmoHeader:
            if (!fix->storm->wmoHeader.empty()) q.value = fix->storm->wmoHeader;
            break;
        case kQtyDirection:
            if (p.course) q.value = *p.course;
            break;
        case kQtySpeed:
            if (p.speed) q.value = *p.speed;
            break;
        case kQtyMaxWind:
            if (p.wind) q.value = *p.wind;
            break;
        case kQtyMaxGust:
            if (p.gust) q.value = *p.gust;
            break;
        default:
            break;
    }
}

// Takes the first tested quantity that the forecast has a grid for. ZoneCode and the alarm-zone
// drawing both ask here, so they decide on the same cells.
const GridGeometry* WeatherSnapshot::ZoneGrid(const ConditionsInterpreter& expression) const {
    if (!forecast_) return nullptr;
    for (const auto& [kind, quantity] : expression.Attributes()) {
        if (const GridGeometry* g = forecast_->GridOf(kind, quantity)) return g;
    }
    return forecast_->GridOf(0, 0);
}

bool WeatherSnapshot::NodeInZone(const ConditionsInterpreter& expression, const GridGeometry& grid, int i, int j,
                                 double local) const {
    // An empty expression is nowhere in alarm, so with forecast data ZoneCode gives 1 and not 2.
    if (expression.Empty()) return false;
    const double lat = grid.Lat(j), lon = grid.Lon(i);
    // The other quantities of the expression are read at this node's position through Value, even
    // when they have a grid of their own.
    return expression.Holds([&](std::int32_t k, std::int32_t q) { return Value(k, q, local, lat, lon); });
}

std::int32_t WeatherSnapshot::ZoneCode(const ConditionsInterpreter& expression, double local, double lat,
                                       double lon) const {
    // Tested before the forecast, so a position on a cyclone gives 3 even with no forecast loaded
    // or outside its times.
    if (cyclones_ && cyclones_->Find(local - offset_, lat, lon, kCycloneHitRadius)) return kZoneCyclone;
    const GridGeometry* grid = ZoneGrid(expression);
    // ZoneGrid is also null without a forecast, which makes the use of forecast_ below valid.
    if (!grid) return kZoneNoData;
    bool inRange = false;
    for (const auto& k : forecast_->Kinds()) {
        const double t = local - offset_;
        // It is enough that one kind covers the time. The tolerance of 1e-7 days is about 0.009
        // seconds and absorbs rounding from the offset.
        inRange = inRange || (t >= k.first - 1e-7 && t <= k.last + 1e-7);
    }
    const auto node = grid->NearestNode(lat, lon);
    if (!inRange || !node) return kZoneNoData;
    return NodeInZone(expression, *grid, node->first, node->second, local) ? kZoneAlarm : kZoneClear;
}

// Publishing an empty snapshot at once means Snapshot() does not return null, so its callers can
// use it unchecked.
WeatherDatabase::WeatherDatabase() { Publish(); }

HRESULT WeatherDatabase::GetDatabaseGuid(std::array<std::uint8_t, 16>* guid) const {
    if (!guid) return E_POINTER;
    *guid = kDatabaseGuid;
    return S_OK;
}

HRESULT WeatherDatabase::SetSource(const std::string& source) { return source.empty() ? S_OK : E_INVALIDARG; }

HRESULT WeatherDatabase::SetProperty(std::int32_t id, const PropertyValue& value) {
    switch (id) {
        case kPropForecastFile: {
            const auto* path = std::get_if<std::string>(&value);
            if (!path) return E_INVALIDARG;
            HRESULT hr = S_OK;
            // A failed load gives null, and passing it on clears the former forecast, so old data
            // is not shown under a new file.
            auto ds = GribDataset::Load(*path, &hr);
            SetForecast(std::move(ds));
            return hr;
        }
        case kPropCycloneFile: {
            const auto* path = std::get_if<std::string>(&value);
            if (!path) return E_INVALIDARG;
            HRESULT hr = S_OK;
            auto set = CycloneSet::Load(*path, &hr);
            SetCyclones(std::move(set));
            return hr;
        }
        case kPropTimeOffset: {
            // The variant must hold a double; an int32 is refused. The loaded data stays as it is,
            // and only the snapshot is rebuilt.
            const auto* d = std::get_if<double>(&value);
            if (!d || !std::isfinite(*d)) return E_INVALIDARG;
            offset_ = *d;
            Publish();
            return S_OK;
        }
        default:
            return E_INVALIDARG;
    }
}

HRESULT WeatherDatabase::GetProperty(std::int32_t id, PropertyValue* value) const {
    if (!value) return E_POINTER;
    switch (id) {
        case kPropParameterCount:
            *value = static_cast<std::int32_t>(Snapshot()->Parameters().size());
            return S_OK;
        case kPropTimeOffset:
            *value = offset_;
            return S_OK;
        default:
            *value = std::monostate{};
            return E_INVALIDARG;
    }
}

HRESULT WeatherDatabase::GetParameterProperty(std::int32_t index, std::int32_t id, PropertyValue* value) const {
    if (!value) return E_POINTER;
    *value = std::monostate{};
    // Held in a local so that the reference into its parameter list stays valid to the end of the
    // call.
    const auto snap = Snapshot();
    if (index < 0 || static_cast<size_t>(index) >= snap->Parameters().size()) return E_INVALIDARG;
    const auto& p = snap->Parameters()[static_cast<size_t>(index)];
    switch (id) {
        case kPropParamKind:
            *value = p.kind;
            return S_OK;
        case kPropParamFirstTime:
            *value = OleDate{p.first};
            return S_OK;
        case kPropParamLastTime:
            *value = OleDate{p.last};
            return S_OK;
        default:
            return E_INVALIDARG;
    }
}

HRESULT WeatherDatabase::QueryValues(std::vector<WeatherValueQuery>& queries) const {
    // One snapshot serves the whole batch, so its answers all come from the same data even if a
    // new one is published meanwhile.
    const auto snap = Snapshot();
    for (auto& q : queries) snap->Answer(q);
    return S_OK;
}

void WeatherDatabase::SetForecast(std::shared_ptr<const GribDataset> forecast) {
    forecast_ = std::move(forecast);
    Publish();
}

void WeatherDatabase::SetCyclones(std::shared_ptr<const CycloneSet> cyclones) {
    cyclones_ = std::move(cyclones);
    Publish();
}

std::shared_ptr<const WeatherSnapshot> WeatherDatabase::Snapshot() const {
    // The lock covers only the copying of the pointer; the snapshot itself does not change and is
    // read without it.
    std::lock_guard lock(snapshotMutex_);
    return snapshot_;
}

void WeatherDatabase::Publish() {
    // Built before the lock is taken, so readers wait only for the swap. A replaced snapshot lives
    // on until its last holder lets go.
    auto snap = std::make_shared<const WeatherSnapshot>(forecast_, cyclones_, offset_);
    std::lock_guard lock(snapshotMutex_);
    snapshot_ = std::move(snap);
}

}  // namespace weatherengine
