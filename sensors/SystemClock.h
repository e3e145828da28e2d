#pragma once
// The computer clock as the own-ship position handling sees it. Setting the clock is a
// privileged operation: only the program's configured clock (PosixSystemClock) does it,
// tests install a fake.
#include <cstdint>

struct SystemTimeUtc {
    int year = 1970;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class ISystemClock {
public:
    virtual ~ISystemClock() = default;
    virtual SystemTimeUtc Now() const = 0;
    // Sets the computer clock (UTC); false when refused (no privilege, bad value).
    virtual bool SetTime(const SystemTimeUtc& time) = 0;
};

// Reads the clock with clock_gettime and sets it with clock_settime(CLOCK_REALTIME),
// which needs CAP_SYS_TIME; without it SetTime traces and returns false.
class PosixSystemClock : public ISystemClock {
public:
    SystemTimeUtc Now() const override;
    bool SetTime(const SystemTimeUtc& time) override;
};

// The clock the position handling uses; null means the clock is never read or set.
extern ISystemClock* SensorSystemClock;

// Received UTC minus the computer clock (seconds, time of day, wrapped to +-12 h) at the
// last primary fix that was compared with the clock. Written on the GUI thread.
extern double RecordedClockOffsetSeconds;
extern bool ClockOffsetRecorded;
