#pragma once
// The time zone of this process only: local-time conversions (localtime, mktime, Qt's
// local time) of this program follow it; the system's time zone is never changed.
#include <optional>
#include <string>

namespace platform {

// POSIX TZ text for a fixed offset; utcMinusLocalMinutes is UTC - local time in minutes
// (positive west of Greenwich), e.g. -120 gives "ZVT-02:00".
std::string FixedOffsetTimeZone(int utcMinusLocalMinutes);

// Sets TZ for this process and re-reads it (tzset). The first call remembers the TZ the
// process started with.
void SetProcessTimeZone(int utcMinusLocalMinutes);
// Puts back the time zone the process started with.
void RestoreProcessTimeZone();

}  // namespace platform
