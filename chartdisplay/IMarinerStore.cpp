// The installed mariner store and the unit conversion of its positions.
#include "chartdisplay/IMarinerStore.h"

#include <cmath>
#include <utility>

namespace {
NullMarinerStore nullStore;
std::unique_ptr<IMarinerStore> installedStore;
}  // namespace

std::int32_t StoreUnitsFromEngine(std::int32_t engineUnits) {
    return static_cast<std::int32_t>(std::lround(engineUnits * (90.0 * 600000.0 / 1073741824.0)));
}

IMarinerStore& MarinerStore() { return installedStore ? *installedStore : static_cast<IMarinerStore&>(nullStore); }

std::unique_ptr<IMarinerStore> SetMarinerStore(std::unique_ptr<IMarinerStore> store) {
    std::swap(store, installedStore);
    return store;
}
