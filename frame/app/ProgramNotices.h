#pragma once
// What the outside did that the navigator must be told of but that must never hold up
// the display or start-up (a refused upload, damaged settings set aside, a weather
// service that cannot be used): listed in the alarm list instead of a box. A notice
// raised before the alarm list exists (early start-up) waits and is listed when
// ListPendingProgramNotices is called after it was made. GUI thread only.
#include <string>

#include "alarms/AlarmCode.h"

void RaiseProgramNotice(AlarmCode code, const std::string& text);
void ListPendingProgramNotices();
