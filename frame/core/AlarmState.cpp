#include "frame/core/AlarmState.h"

AlarmStateRecord AlarmState;
bool BannerAlarmClass = false;
int BannerState = 0;
