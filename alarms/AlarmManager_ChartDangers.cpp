// The chart danger alarms: the look-ahead's dangers and cautions turned into alarms.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "alarms/AlarmManager.h"
#include "alarms/ObjectClassNames.h"
#include "frame/core/LanguageTexts.h"
#include "platform/win/Trace.h"

namespace {

// Bridge, overhead cable, depth area, depth contour, land area: the ship cannot pass.
constexpr std::array<std::int32_t, 5> kAntigroundingClasses = {11, 21, 42, 43, 71};
constexpr std::int32_t kRestrictedAreaClass = 112;

bool IsAntigroundingClass(std::int32_t classCode) {
    return std::find(kAntigroundingClasses.begin(), kAntigroundingClasses.end(), classCode) !=
           kAntigroundingClasses.end();
}

}  // namespace

void AlarmManager::EvaluateChartDangers(const DangerList* dangers, const DangerList* cautions, bool nonEncDangers) {
    if (std::this_thread::get_id() != guiThread_) {
        // The list has no lock: a call from a worker would race with the GUI thread.
        platform::Trace("<AlarmManager::EvaluateChartDangers> Called outside the GUI thread; ignored");
        return;
    }
    if (suspended_) return;

    const auto counts = [nonEncDangers](const TDangerObject& object) {
        return nonEncDangers || !danger::IsNonEncDatabase(object.databaseName);
    };
    bool changed = false;
    const auto clear = [this, &changed](std::int32_t key, AlarmCode code) {
        if (TAlarm* alarm = Find(key, code, nullptr))
            changed = Clear(list_.begin() + (alarm - list_.data())) || changed;
    };

    // Dangers: the first major danger decides; any other counted danger is possible.
    bool major = false;
    bool possible = false;
    if (dangers) {
        for (const auto& object : *dangers) {
            if (!counts(object)) continue;
            if (IsAntigroundingClass(object.classCode)) {
                major = true;
                break;
            }
            possible = true;
        }
    }
    const std::int32_t antigroundingKey = alarmkey::Single(alarmcode::kAntigrounding);
    if (!major)
        clear(antigroundingKey, alarmcode::kAntigrounding);
    else if (antigroundingEnabled_)
        changed = Raise(antigroundingKey, alarmcode::kAntigrounding,
                        AlarmText(alarmtext::kAntigrounding, "Antigrounding Alarm"), antigroundingAudible_, nullptr,
                        nullptr, nullptr) ||
                  changed;
    // With antigrounding switched off a listed 257 is left as it is while dangers remain.

    const std::int32_t possibleKey = alarmkey::Single(alarmcode::kPossibleDanger);
    if (possible && !major)
        changed = Raise(possibleKey, alarmcode::kPossibleDanger,
                        AlarmText(alarmtext::kPossibleDangers, "Possibly dangerous objects, see danger list"),
                        possibleDangerAudible_, nullptr, nullptr, nullptr) ||
                  changed;
    else
        clear(possibleKey, alarmcode::kPossibleDanger);

    if (cautions) {
        // A failed search step is not a caution area: the navigator must know the sea
        // ahead was not checked, so it raises an audible alarm of its own.
        const bool searchFailed =
            std::any_of(cautions->begin(), cautions->end(), [](const TDangerObject& o) { return o.IsFailureMarker(); });
        const std::int32_t failedKey = alarmkey::Single(alarmcode::kAntigroundingNotWorking);
        if (searchFailed && antigroundingEnabled_)
            changed = Raise(failedKey, alarmcode::kAntigroundingNotWorking,
                            AlarmText(alarmtext::kAntigroundingNotWorking, "Antigrounding check not working"), true,
                            nullptr, nullptr, nullptr) ||
                      changed;
        else
            clear(failedKey, alarmcode::kAntigroundingNotWorking);

        // One caution-area alarm per caution object found, matched by object identity.
        std::unordered_set<std::uint64_t> found;  // listing numbers of the 524 entries still found
        for (const auto& object : *cautions) {
            if (object.IsFailureMarker() || !counts(object)) continue;
            TAlarm* listed = Find(alarmkey::kCautionArea, alarmcode::kCaution, &object.key);
            if (listed) {
                found.insert(listed->listing);
                if (!listed->active) {
                    listed->active = true;
                    changed = true;
                }
                continue;
            }
            const bool audible =
                (object.classCode == kRestrictedAreaClass && restrictedAreaAudible_) || cautionAreaAudible_;
            if (Raise(alarmkey::kCautionArea, alarmcode::kCaution, GetObjectClassName(object.classCode), audible,
                      nullptr, &object.key, &object.databaseName)) {
                changed = true;
                list_.back().restrictedArea = object.classCode == kRestrictedAreaClass;
                found.insert(list_.back().listing);
            }
        }
        // Caution areas no longer found are cleared like any condition: removed when
        // acknowledged, otherwise kept (inactive) until the navigator has seen them.
        for (auto it = list_.begin(); it != list_.end();) {
            if (it->code != alarmcode::kCaution || it->key != alarmkey::kCautionArea || found.count(it->listing) ||
                (!it->active && !it->acknowledged)) {
                ++it;
                continue;
            }
            changed = true;
            if (it->acknowledged) {
                it = list_.erase(it);
            } else {
                it->active = false;
                ++it;
            }
        }
    }

    changed = UpdateListFull() || changed;
    if (changed) Notify();
}

void AlarmManager::SetCautionAreaAudible(bool on) {
    cautionAreaAudible_ = on;
    FollowCautionAreaSwitches();
}

void AlarmManager::SetRestrictedAreaAudible(bool on) {
    restrictedAreaAudible_ = on;
    FollowCautionAreaSwitches();
}

void AlarmManager::FollowCautionAreaSwitches() {
    bool changed = false;
    for (TAlarm& a : list_) {
        if (a.code != alarmcode::kCaution || a.key != alarmkey::kCautionArea || a.acknowledged || !a.active) continue;
        const bool audible = (a.restrictedArea && restrictedAreaAudible_) || cautionAreaAudible_;
        if (a.audible != audible) {
            a.audible = audible;
            changed = true;
        }
    }
    if (changed) Notify();
}
