#pragma once
// The single keeper of the system's alarms, warnings and indications.
//
// Every part of the system raises, clears and acknowledges alarms only through the
// manager, by key and alarm code. The manager lists them, decides what the alarm
// banner shows, counts them by class, hands out copies and tells the main window
// after every change through its ManagerCallback (code 0, values 0, empty text).
// It sounds nothing itself.
//
// Threads: GUI thread only. The manager has no lock; search workers hand their
// results over through a DangerListHandOver and the GUI thread evaluates them.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "alarms/AlarmCode.h"
#include "alarms/TAlarm.h"
#include "alarms/TDangerObject.h"
#include "frame/core/ManagerCallback.h"

// What the banner shows (filled by AlarmManager::GetBannerState).
struct AlarmBanner {
    bool isAlarm = false;       // the entry shown is of class 0x100 (or replay)
    bool isIndication = false;  // never set: indications are listed acknowledged
    bool audible = false;       // the entry shown sounds
    bool acknowledged = true;   // nothing unacknowledged is shown
    bool danger = false;        // an antigrounding (257) or possible-danger (538) alarm is active
    std::string text;
    std::int32_t fontSize = 0;  // points
};

// Listed entries by class (filled by AlarmManager::CountAlarms).
struct AlarmCounts {
    std::int32_t alarms = 0;          // code & 0x100
    std::int32_t warnings = 0;        // else code & 0x200 (shown as cautions)
    std::int32_t others = 0;          // everything else (shown as messages)
    std::int32_t unacknowledged = 0;  // entries not acknowledged
};

class AlarmManager {
public:
    // Supplies the current local date-time (days since 30 December 1899).
    using Clock = double (*)();

    // Listed entries the list is meant to hold. Active and unacknowledged entries are
    // never dropped to make room: beyond this the list grows and the "Alarm list full"
    // warning (code 550) is shown until it is back below.
    static constexpr std::size_t kListLimit = 100;

    // The thread that constructs the manager is its GUI thread.
    explicit AlarmManager(Clock clock = nullptr);
    AlarmManager(const AlarmManager&) = delete;
    AlarmManager& operator=(const AlarmManager&) = delete;

    void SetCallback(ManagerCallback callback) { callback_ = callback; }

    // Default switches, empty list, the kind table rebuilt, sequence counter 999.
    // Does not notify.
    void Reset();

    // Lists a new alarm, or makes a cleared, still listed condition active again
    // (same key and code, and same identity when one is given). audible: whether it
    // sounds while unacknowledged (default: the alarm class 0x100); position in engine
    // units; objectId: the chart object (caution areas); extraText: its database name.
    // An empty text takes the banner text without line feeds. Ignored while suspended.
    void RaiseAlarm(std::int32_t key, AlarmCode code, std::string_view text, std::optional<bool> audible = std::nullopt,
                    const std::array<std::int32_t, 2>* position = nullptr, const ObjectKey* objectId = nullptr,
                    const std::string* extraText = nullptr);
    // A notice of a kind that may come as a flood (every refused upload is one): while an
    // entry of the code is listed, that entry takes the latest text with the number of
    // notices it stands for, and the latest time, instead of a new entry, so that a flood
    // cannot fill the list and push out what the officer must see. Otherwise as RaiseAlarm.
    void RaiseCounted(std::int32_t key, AlarmCode code, std::string_view text);
    // The language changed: every listed text a raiser worded (not the kind's own banner
    // words, which SetBannerText rewords) becomes reword(text). Notifies on a change.
    void RewordTexts(const std::function<std::string(const std::string&)>& reword);
    // A condition of one target (a vessel): identity tells the target apart from every
    // other, key is the target slot it holds now. The target's listed entry of the code
    // (whatever slot it was listed under) is made active again and keyed to the slot the
    // target holds now; only without one is a new entry listed. One target's condition is
    // one entry, and an entry of another target is never taken over.
    void RaiseTargetAlarm(std::int32_t key, AlarmCode code, std::string_view text, const ObjectKey& identity);
    // The target slot `key` is now held by the target `identity` (nullptr: by none). Listed
    // CPA entries under that key of any other target are set apart (keyed
    // alarmkey::kTargetGone) until their own target comes back, so that the slot's next
    // target neither takes them over nor is cleared, acknowledged or shown through them.
    void TargetSlotTaken(std::int32_t key, const ObjectKey* identity);
    // The condition is gone: an acknowledged entry is removed, an unacknowledged one
    // stays listed inactive until acknowledged. Ignored while suspended.
    void ClearAlarm(std::int32_t key, AlarmCode code, const ObjectKey* objectId = nullptr);
    // Acknowledges and silences the entry; removes it when inactive. Ignored while suspended.
    void AcknowledgeAlarm(std::int32_t key, AlarmCode code, const ObjectKey* objectId = nullptr);

    // Acknowledges the oldest unacknowledged alarm (class 0x100), else the oldest
    // unacknowledged audible warning, else the oldest unacknowledged warning.
    void AcknowledgeNext();
    // Key and code of the entry AcknowledgeNext would take; false when none.
    bool PeekNextToAcknowledge(std::int32_t& key, AlarmCode& code) const;
    // Acknowledges every unacknowledged entry listed at or before the time (a local
    // date-time); without a time, every entry listed when the list was last copied out
    // (what a window or sentence last showed). Inactive ones are removed.
    void AcknowledgeOlderThan(const double* time = nullptr);
    // Acknowledges the first entry with this key, whatever its code; false when none.
    bool AcknowledgeByKey(std::int32_t key);
    // Acknowledges the entry with this sequence number; its key, or -1 when none.
    std::int32_t AcknowledgeBySequence(std::int32_t sequence);
    // Every unacknowledged entry stops sounding.
    void SilenceAll();

    // What the banner shows; false when nothing is to be shown. shown, when given,
    // receives a copy of the entry shown.
    bool GetBannerState(AlarmBanner& banner, TAlarm* shown = nullptr) const;
    // Appends the listed entries to out, then reverses out (for an empty out: newest
    // first); sets outTime and the time of last copy to now. Nothing when out is null.
    void CopyAlarms(std::vector<TAlarm>* out, double* outTime = nullptr);
    AlarmCounts CountAlarms() const;
    // True when an entry with exactly this code is listed and unacknowledged.
    bool HasUnacknowledged(AlarmCode code) const;
    // The listed entries in order of listing (oldest first). GUI thread.
    const std::vector<TAlarm>& List() const { return list_; }

    // Replay of a recorded situation: raising, clearing and acknowledging by key and
    // code are ignored while suspended. Notifies on a change.
    void SetSuspended(bool on);
    bool IsSuspended() const { return suspended_; }

    // The alarm check boxes, read by EvaluateChartDangers. The caution-area switches also
    // apply to the caution areas listed and not yet acknowledged: they sound or go quiet
    // with the switch, not only when found anew.
    void SetCautionAreaAudible(bool on);
    void SetRestrictedAreaAudible(bool on);
    void SetPossibleDangerAudible(bool on) { possibleDangerAudible_ = on; }
    void SetAntigroundingEnabled(bool on) { antigroundingEnabled_ = on; }
    void SetAntigroundingAudible(bool on) { antigroundingAudible_ = on; }
    bool CautionAreaAudible() const { return cautionAreaAudible_; }
    bool RestrictedAreaAudible() const { return restrictedAreaAudible_; }
    bool PossibleDangerAudible() const { return possibleDangerAudible_; }
    bool AntigroundingEnabled() const { return antigroundingEnabled_; }
    bool AntigroundingAudible() const { return antigroundingAudible_; }

    // The next sequence number: 1 to 999, then 1 again.
    std::int32_t NextSequence();

    // Turns a look-ahead result into alarms: the antigrounding alarm (257) for a
    // depth area, depth contour, land area, bridge or overhead cable ahead; the
    // possible-danger warning (538) for any other danger; one caution-area alarm (524)
    // per caution object found; the "not working" alarm (278) when the search reported
    // a failed step. Objects of the non-ENC databases count only when nonEncDangers is
    // set. A null list leaves its alarms as they are. GUI thread only: a call from any
    // other thread is refused with a trace.
    void EvaluateChartDangers(const DangerList* dangers, const DangerList* cautions, bool nonEncDangers);

    // The banner text of the kinds with this code in the language in use (a line feed
    // between its lines), for the alarms raised from now on and those listed in the
    // kind's words. GUI thread only.
    void SetBannerText(AlarmCode code, const std::string& text);

private:
    TAlarm* Find(std::int32_t key, AlarmCode code, const ObjectKey* objectId);
    // The entry AcknowledgeNext takes, or list_.end().
    std::vector<TAlarm>::const_iterator NextToAcknowledge() const;
    const TAlarmBoxMsg* Kind(AlarmCode code) const;

    // The operations without notification; each returns true when the list changed.
    bool Raise(std::int32_t key, AlarmCode code, std::string_view text, std::optional<bool> audible,
               const std::array<std::int32_t, 2>* position, const ObjectKey* objectId, const std::string* extraText);
    bool Clear(std::vector<TAlarm>::iterator it);
    bool AcknowledgeOne(std::vector<TAlarm>::iterator it);
    // Shows or withdraws the "Alarm list full" warning; true when the list changed.
    bool UpdateListFull();
    void Notify();
    // Listed, unacknowledged caution areas made audible or silent by the switches.
    void FollowCautionAreaSwitches();

    double Now() const;

    ManagerCallback callback_ = nullptr;
    Clock clock_ = nullptr;
    std::thread::id guiThread_;
    std::vector<TAlarm> list_;
    std::vector<TAlarmBoxMsg> kinds_;
    double timeOfLastCopy_ = 0.0;
    std::uint64_t listingOfLastCopy_ = 0;  // last listing number when the list was copied out
    std::uint64_t listingCounter_ = 0;
    bool suspended_ = false;
    bool cautionAreaAudible_ = false;
    bool restrictedAreaAudible_ = false;
    bool possibleDangerAudible_ = false;
    bool antigroundingEnabled_ = true;
    bool antigroundingAudible_ = true;
    std::int32_t sequenceCounter_ = 999;
};

// The manager of the program, created and deleted by the main window; null before
// start-up and after shutdown.
extern AlarmManager* TheAlarmManager;
