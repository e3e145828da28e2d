#include "frame/app/ProgramNotices.h"

#include <map>
#include <utility>
#include <vector>

#include "alarms/AlarmManager.h"
#include "platform/win/Trace.h"

namespace {

std::vector<std::pair<AlarmCode, std::string>>& Pending() {
    static std::vector<std::pair<AlarmCode, std::string>> pending;
    return pending;
}

// The same text keeps its key (a repeat is not listed twice while it is listed); another
// text gets the next one.
std::int32_t KeyOf(const std::string& text) {
    static std::map<std::string, std::int32_t> keys;
    static std::int32_t next = 0;
    const auto found = keys.find(text);
    if (found != keys.end()) return found->second;
    if (keys.size() >= static_cast<std::size_t>(alarmkey::kNoticeCount)) keys.clear();
    const std::int32_t key = alarmkey::kNoticeFirst + next;
    next = (next + 1) % alarmkey::kNoticeCount;
    keys.emplace(text, key);
    return key;
}

// What the outside does can come as a flood (every refused upload, every failed login):
// those kinds stand as one entry with the latest text and a count. What the start-up found
// is listed one by one, each saying something else.
bool Counted(AlarmCode code) {
    return code == alarmcode::kOutsideDataRefused || code == alarmcode::kOutsideDataTaken ||
           code == alarmcode::kWeatherServiceUnavailable || code == alarmcode::kStationLoginLockout;
}

void List(AlarmCode code, const std::string& text) {
    if (Counted(code))
        TheAlarmManager->RaiseCounted(KeyOf(text), code, text);
    else
        TheAlarmManager->RaiseAlarm(KeyOf(text), code, text);
}

}  // namespace

void RaiseProgramNotice(AlarmCode code, const std::string& text) {
    platform::Trace("<Notice> " + text);
    if (TheAlarmManager == nullptr) {
        Pending().emplace_back(code, text);
        return;
    }
    List(code, text);
}

void ListPendingProgramNotices() {
    if (TheAlarmManager == nullptr) return;
    std::vector<std::pair<AlarmCode, std::string>> pending;
    pending.swap(Pending());
    for (const auto& [code, text] : pending) List(code, text);
}
