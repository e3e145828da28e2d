#include "sensors/SensorConfig.h"
#include "sensors/SensorAlarms.h"

std::array<SensorSlotEntry, kSensorSlotCount> SensorSlot{};
SensorSettingsValues SensorSettings;
ISensorAlarms* SensorAlarmSink = nullptr;
