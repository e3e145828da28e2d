#pragma once
// The state behind the alarm banner, kept by the alarm manager's handler of the main
// window and read by the display ticks. GUI thread only.
#include <cstdint>
#include <string>

struct AlarmStateRecord {
    bool relayOn = false;            // the alarm relay is switched on
    bool buzzerOn = false;           // the last banner state was audible
    bool noneUnacknowledged = true;  // nothing unacknowledged is listed
    bool dangerActive = false;       // an antigrounding (257) or possible-danger (538) alarm is active
    std::string bannerText;          // text of the banner
    std::int32_t bannerFontSize = 0;
    std::int32_t alarmCount = 0;       // listed alarms (class 0x100)
    std::int32_t warningCount = 0;     // listed warnings (class 0x200)
    std::int32_t indicationCount = 0;  // other listed entries
    std::int32_t unacknowledgedCount = 0;
    std::int32_t lastDangerCount = 0;   // dangers in the last look-ahead result
    std::int32_t lastCautionCount = 0;  // cautions in the last look-ahead result
};

extern AlarmStateRecord AlarmState;
// True when the banner shows an unacknowledged alarm of class 0x100.
extern bool BannerAlarmClass;
// 0 idle, 1 unacknowledged warning or indication, 2 unacknowledged silent alarm,
// 3 unacknowledged audible alarm.
extern int BannerState;
