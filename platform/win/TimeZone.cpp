#include "platform/win/TimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
std::mutex gZoneMutex;
bool gSaved = false;
std::optional<std::string> gStartZone;  // nullopt: TZ was not set
}  // namespace

std::string FixedOffsetTimeZone(int utcMinusLocalMinutes) {
    const char sign = utcMinusLocalMinutes < 0 ? '-' : '+';
    const int magnitude = utcMinusLocalMinutes < 0 ? -utcMinusLocalMinutes : utcMinusLocalMinutes;
    char text[32];
    std::snprintf(text, sizeof text, "ZVT%c%02d:%02d", sign, magnitude / 60 % 100, magnitude % 60);
    return text;
}

void SetProcessTimeZone(int utcMinusLocalMinutes) {
    std::lock_guard lock(gZoneMutex);
    if (!gSaved) {
        if (const char* tz = std::getenv("TZ")) gStartZone = tz;
        gSaved = true;
    }
    ::setenv("TZ", FixedOffsetTimeZone(utcMinusLocalMinutes).c_str(), 1);
    ::tzset();
}

void RestoreProcessTimeZone() {
    std::lock_guard lock(gZoneMutex);
    if (!gSaved) return;
    if (gStartZone) {
        ::setenv("TZ", gStartZone->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace platform
