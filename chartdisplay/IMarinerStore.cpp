// The installed mariner store and the unit conversion of its positions.
#include "chartdisplay/IMarinerStore.h"

#include <cmath>
#include <utility>

StoreTimeWindow ObjectTimeWindow;
StoreTimeWindow TrackTimeWindow;
float RouteLength = 0.0f;
int ShownTrackCount = 0;
float ShownTrackLength = 0.0f;

namespace {
NullMarinerStore nullStore;
std::unique_ptr<IMarinerStore> installedStore;
}  // namespace

// 2^30 engine units become 54000000 store units, so 45 degrees (536870912) gives 27000000.
std::int32_t StoreUnitsFromEngine(std::int32_t engineUnits) {
    return static_cast<std::int32_t>(std::lround(engineUnits * (90.0 * 600000.0 / 1073741824.0)));
}

// One store unit is about 19.9 engine units, so store values survive a round trip, while engine
// values may shift by about 10.
std::int32_t EngineUnitsFromStore(std::int32_t storeUnits) {
    return static_cast<std::int32_t>(std::lround(storeUnits * (1073741824.0 / (90.0 * 600000.0))));
}

namespace {
constexpr std::int64_t kStoreFullCircle = 360LL * 600000;
constexpr std::int32_t kLongitudeWidening = 16 * 600000;
constexpr std::int32_t kLatitudeWidening = 8 * 600000;

// 1/600000 degree from engine units, truncated toward zero.
std::int32_t TruncatedStoreUnits(std::int32_t engineUnits) {
    return static_cast<std::int32_t>(std::trunc(engineUnits * (90.0 / 1073741824.0) * 600000.0));
}
}  // namespace

// For a window from 170 to -170 degrees, west is 154 and east is -170 + 360 + 16 = 206. The bounds
// are not wrapped, so west may also fall below -180.
StoreDrawLimit WidenedDrawLimit(const ViewExtent& extent) {
    StoreDrawLimit limit;
    limit.west = TruncatedStoreUnits(extent.westLon) - kLongitudeWidening;
    limit.south = TruncatedStoreUnits(extent.southLat) - kLatitudeWidening;
    limit.north = TruncatedStoreUnits(extent.northLat) + kLatitudeWidening;
    std::int64_t east = TruncatedStoreUnits(extent.eastLon);
    // A window across the date line ends east of its start.
    if (extent.eastLon < extent.westLon) east += kStoreFullCircle;
    limit.east = static_cast<std::int32_t>(east + kLongitudeWidening);
    return limit;
}

bool DrawLimitContains(const StoreDrawLimit& limit, std::int32_t lat, std::int32_t lon) {
    if (lat < limit.south || lat > limit.north) return false;
    // A window a full turn wide holds each longitude.
    if (static_cast<std::int64_t>(limit.east) - limit.west >= kStoreFullCircle) return true;
    // With limits 154 to 206, longitude -170 matches only as 190, one turn on.
    for (const std::int64_t turn : {-kStoreFullCircle, std::int64_t{0}, kStoreFullCircle}) {
        const std::int64_t at = lon + turn;
        if (at >= limit.west && at <= limit.east) return true;
    }
    return false;
}

IMarinerStore& MarinerStore() { return installedStore ? *installedStore : static_cast<IMarinerStore&>(nullStore); }

// After the swap the caller owns the previous store, or gets null if there was none. References
// taken earlier from MarinerStore() stay valid only while that store is kept.
std::unique_ptr<IMarinerStore> SetMarinerStore(std::unique_ptr<IMarinerStore> store) {
    std::swap(store, installedStore);
    return store;
}
