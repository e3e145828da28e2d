#pragma once
// A settable clock and a counting callback for alarm manager tests.
#include <cstdint>
#include <string>

#include "alarms/AlarmManager.h"

namespace alarmtest {

inline double fakeNow = 45000.0;  // a local date-time (days)
inline double FakeClock() { return fakeNow; }

inline int notifications = 0;
inline int badNotifications = 0;  // calls that were not code 0 with zero values and empty text
inline std::int32_t CountingCallback(int code, std::int32_t v1, std::int32_t v2, std::int32_t v3, std::string text) {
    ++notifications;
    if (code != 0 || v1 != 0 || v2 != 0 || v3 != 0 || !text.empty()) ++badNotifications;
    return 0;
}

// A manager on the fake clock with the counting callback installed.
struct ManagerFixture {
    AlarmManager manager{FakeClock};
    ManagerFixture() {
        fakeNow = 45000.0;
        notifications = 0;
        badNotifications = 0;
        manager.SetCallback(CountingCallback);
    }
    // Advances the clock by one second and raises.
    void Raise(std::int32_t key, AlarmCode code, std::optional<bool> audible = std::nullopt) {
        fakeNow += 1.0 / 86400.0;
        manager.RaiseAlarm(key, code, "", audible);
    }
    const TAlarm* Listed(std::int32_t key, AlarmCode code) const {
        for (const auto& a : manager.List())
            if (a.key == key && a.code == code) return &a;
        return nullptr;
    }
};

}  // namespace alarmtest
