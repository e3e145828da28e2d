#include "sensors/SensorSupervision.h"

#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/SensorCounters.h"

SensorSupervisionHooks SensorHooks;
bool OwnAisDataSeen = false;

namespace {

void CountDown(std::int8_t& fresh) {
    if (fresh > 0) --fresh;
}

}  // namespace

void TickSensorSupervision() {
    CountDownSensorCounters();
    OwnShipStateRecord& o = OwnShipState;
    CountDown(o.headingFresh);
    CountDown(o.stwFresh);
    CountDown(o.depthFresh);
    CountDown(o.rotFresh);
    CountDown(o.speedFresh);
    CountDown(o.sternSpeedFresh);
    CountDown(o.rudderFresh);
    CountDown(o.bearingLineFresh);
    CountDown(o.radarCursorFresh);
    TickReceivedRoute();
    PublishOwnShipState();
}
