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

std::int32_t StoreUnitsFromEngine(std::int32_t engineUnits) {
    return static_cast<std::int32_t>(std::lround(engineUnits * (90.0 * 600000.0 / 1073741824.0)));
}

std::int32_t EngineUnitsFromStore(std::int32_t storeUnits) {
    return static_cast<std::int32_t>(std::lround(storeUnits * (1073741824.0 / (90.0 * 600000.0))));
}

IMarinerStore& MarinerStore() { return installedStore ? *installedStore : static_cast<IMarinerStore&>(nullStore); }

std::unique_ptr<IMarinerStore> SetMarinerStore(std::unique_ptr<IMarinerStore> store) {
    std::swap(store, installedStore);
    return store;
}
