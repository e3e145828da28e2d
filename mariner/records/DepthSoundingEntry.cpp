/*
 * Files single soundings into the depth grid by way of the shared TransducerPosition. A sounding
 * that passes the range check borrows that global while four levels accumulate it, and the former
 * value returns afterwards. Starting an import clears the level sums, so it belongs before the
 * first sounding.
 */
#include "mariner/records/DepthSoundingEntry.h"

#include <cmath>

#include "platform/geodesy/Geodesy.h"
#include "sensors/DepthRecording.h"

bool DepthImportDone = false;

bool AddDepthSounding(std::int32_t lon, std::int32_t lat, float depthM) {
    const double lonDeg = geodesy::UnitsToDegrees(lon);
    const double latDeg = geodesy::UnitsToDegrees(lat);
    if (!std::isfinite(depthM) || std::fabs(lonDeg) > 180.0 || std::fabs(latDeg) > 90.0 || depthM < 0.0f ||
        depthM > 6500.0f)
        return false;
    // The grid accumulates at the transducer's place: lend it the sounding's position.
    const EnginePosition transducer = TransducerPosition;
    const geodesy::UnitPoint u = geodesy::ToUnits(geodesy::LatLon{latDeg, lonDeg});
    TransducerPosition = EnginePosition{u.lon, u.lat};
    const std::int32_t size = DepthCellBaseSize();
    AccumulateDepthCell(0, size, depthM);
    // The sounding is offered to level 0 again once the pending tile is in.
    if (DepthGrid.tileChangePending) {
        SwapPendingDepthTile(true);
        AccumulateDepthCell(0, size, depthM);
    }
    // Cell size doubles with the level: a base of 100 gives 200, 400 and 800.
    for (int k = 1; k <= 3; ++k) AccumulateDepthCell(k, size << k, depthM);
    TransducerPosition = transducer;
    return true;
}

void BeginDepthImport() {
    DepthImportDone = true;
    DepthSettings.featureOn = false;
    for (DepthGridLevel& level : DepthGrid.levels) {
        level.sum = 0.0f;
        level.count = 0;
    }
}
