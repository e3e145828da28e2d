#include "sensors/SensorSupervision.h"

#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"

SensorSupervisionHooks SensorHooks;
bool OwnAisDataSeen = false;

namespace {

void Run(const std::function<void()>& hook) {
    if (hook) hook();
}

// The action of counter `i` when it reaches 0.
void CounterRanOut(int i) {
    switch (i) {
        case 0:
            RaiseSensorAlarm(263);
            break;  // Position 1
        case 1:
            RaiseSensorAlarm(264);
            break;  // Position 2
        case 2:
            RaiseSensorAlarm(525);
            break;  // COG/SOG 1 (warning)
        case 3:
            RaiseSensorAlarm(526);
            break;  // COG/SOG 2 (warning)
        case 4:
            RaiseSensorAlarm(274);
            break;  // Heading 1
        case 5:
            RaiseSensorAlarm(275);
            break;  // Heading 2
        case 6:
            RaiseSensorAlarm(276);
            break;  // Water speed
        case 9:
        case 10:
            OwnShipState.radarCursorRange100 = 0;
            Run(SensorHooks.radarCursorLost);
            break;
        case 11:
            if (OwnAisDataSeen && SensorAlarmSink != nullptr) SensorAlarmSink->RaiseAlarm(3534, 534, "");
            break;
        case 13:
            RaiseSensorAlarm(536);
            Run(SensorHooks.windLost);
            break;
        case 17:
        case 19:
            Run(SensorHooks.lineSetsLost);
            break;
        case 18:
            if (SensorSettings.monitorAlarm) RaiseSensorAlarm(273);
            break;
        case 20:
            Run(SensorHooks.sendAlarmSentences);
            break;
        default:
            break;
    }
}

void CountDown(std::int8_t& fresh) {
    if (fresh > 0) --fresh;
}

}  // namespace

void TickSensorSupervision() {
    for (int i = 0; i < kSensorTimeoutCount; ++i) {
        if (SensorTimeouts[i] < 0) continue;
        // Reaching 0 acts once; the next tick makes the counter negative: lost.
        if (--SensorTimeouts[i] == 0) CounterRanOut(i);
    }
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
