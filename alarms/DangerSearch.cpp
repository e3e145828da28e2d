#include "alarms/DangerSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chartview/MapView.h"
#include "platform/chartengine/ChartQuery.h"

namespace {

// A view property as a double; false when the read failed. An absent property
// leaves value as it is.
bool ReadProperty(const MapView& view, std::int32_t number, double* value) {
    MapViewValue v;
    const HRESULT hr = view.GetProperty(number, &v);
    if (FAILED(hr)) return false;
    if (hr != S_OK) return true;
    std::visit(
        [value](auto x) {
            if constexpr (!std::is_same_v<decltype(x), std::monostate>) *value = static_cast<double>(x);
        },
        v);
    return std::isfinite(*value);
}

class ChartEngineDangerSearch : public IDangerSearch {
public:
    HRESULT SetFilterSettings(const DangerFilterSettings& s) override {
        filter_.SetSafetyContour(s.safetyContour);
        filter_.SetShipHeight(s.shipHeight);
        filter_.SetFilterProperty(2, s.safetyDepth);
        filter_.SetFilterProperty(6, 0.0);
        filter_.SetFilterProperty(4, s.dateFrom);
        filter_.SetFilterProperty(5, s.dateTo);
        filter_.SetFilterProperty(3, s.property50);
        query_.SetFilter(&filter_);
        return S_OK;
    }

    HRESULT SetSearchArea(const std::vector<geodesy::UnitPoint>& polygon) override {
        std::vector<geodesy::UnitPoint> ring = polygon;
        if (ring.size() >= 2 && ring.front().lon == ring.back().lon && ring.front().lat == ring.back().lat)
            ring.pop_back();
        // Three corners at least, and not all on one spot.
        const bool spread = std::any_of(ring.begin(), ring.end(), [&](const geodesy::UnitPoint& p) {
            return p.lon != ring.front().lon || p.lat != ring.front().lat;
        });
        if (ring.size() < 3 || !spread) return E_INVALIDARG;
        query_.SetSearchArea(polygon);
        return S_OK;
    }

    void SetReferencePosition(const geodesy::UnitPoint& position) override { query_.SetReferencePosition(position); }

    HRESULT Search(const chartengine::ChartDatabasePtr& database, std::vector<chartengine::DangerHit>& hits) override {
        query_.SetDatabase(database);
        const HRESULT hr = query_.Search(hits);
        query_.SetDatabase(nullptr);
        return hr;
    }

    void EndPass() override { query_.EndPass(); }

private:
    chartengine::DangerFilter filter_;
    chartengine::DangerQuery query_;
};

int Rank(chartengine::Primitive primitive) {
    switch (primitive) {
        case chartengine::Primitive::Line:
            return 0;
        case chartengine::Primitive::Point:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

int ReadDangerFilterSettings(const MapView& view, double shipHeight, DangerFilterSettings* s) {
    int failures = 0;
    s->shipHeight = shipHeight;
    failures += !ReadProperty(view, 1, &s->safetyContour);
    failures += !ReadProperty(view, 7, &s->safetyDepth);
    failures += !ReadProperty(view, 51, &s->dateFrom);
    failures += !ReadProperty(view, 52, &s->dateTo);
    double p50 = s->property50;
    failures += !ReadProperty(view, 50, &p50);
    s->property50 = static_cast<std::int32_t>(p50);
    return failures;
}

std::unique_ptr<IDangerSearch> CreateChartEngineDangerSearch() { return std::make_unique<ChartEngineDangerSearch>(); }

std::vector<SearchDatabase> SearchDatabasesOf(const MapView& view, bool skipNonEnc) {
    std::vector<SearchDatabase> out;
    for (const TMapViewDatabase& entry : view.Databases()) {
        if (!entry.database) continue;
        std::string name = entry.database->Name();
        if (name.empty()) name = entry.name;
        if (skipNonEnc && danger::IsNonEncDatabase(name)) continue;
        out.push_back({entry.database->View(), std::move(name)});
    }
    return out;
}

ObjectKey DangerObjectKey(const chartengine::DangerHit& hit) {
    ObjectKey key{};
    if (!hit.object || !hit.dataset) return key;
    const chartengine::Guid guid = chartengine::ObjectGuid(hit.dataset->header.cellName, hit.object->agency,
                                                           hit.object->featureId, hit.object->subdivision);
    static_assert(sizeof(guid) == sizeof(key));
    std::memcpy(key.data(), guid.data(), key.size());
    return key;
}

TDangerObject MakeDangerObject(const FoundObject& found, bool isDanger, double now) {
    TDangerObject record;
    record.danger = isDanger;
    const chartengine::ChartObject* object = found.hit.object;
    if (!object) {
        record.timeStamp = now;
        return record;
    }
    const AttributeLookup attribute = [object](std::uint16_t code) {
        return chartengine::AttributeText(*object, code);
    };
    record.SetFromGeoObject(DangerObjectKey(found.hit), found.databaseName, object->classCode,
                            object->primitive == chartengine::Primitive::Area, attribute, now);
    return record;
}

void SortDangerHits(std::vector<chartengine::DangerHit>& hits, const std::string& databaseName,
                    std::vector<FoundObject>& dangers, std::vector<FoundObject>& cautions) {
    std::erase_if(hits, [](const chartengine::DangerHit& h) { return h.object == nullptr; });
    std::stable_sort(hits.begin(), hits.end(), [](const chartengine::DangerHit& a, const chartengine::DangerHit& b) {
        return Rank(a.object->primitive) < Rank(b.object->primitive);
    });
    for (chartengine::DangerHit& hit : hits) {
        auto& target = IsCautionAreaClass(hit.object->classCode) ? cautions : dangers;
        target.push_back({std::move(hit), databaseName});
    }
    hits.clear();
}
