/*
 * Keeps one list of alarms, warnings and indications and moves the entries through raising,
 * clearing and acknowledging. Calls such as RaiseAlarm and ClearAlarm go through private steps
 * that change the list without telling anyone, then bring the list-full warning up to date and
 * notify once. A condition's entry goes when it is both over and acknowledged, in whichever order
 * that happens. The list stays in order of listing, and its first match is what "oldest" means for
 * the banner and for acknowledging. CopyAlarms marks how far the list was shown, and
 * AcknowledgeOlderThan relies on that mark.
 */
#include "alarms/AlarmManager.h"

#include <algorithm>

#include "alarms/LocalDateTime.h"
#include "platform/win/Trace.h"

AlarmManager* TheAlarmManager = nullptr;

namespace {

// 1000 + 550 = 1550.
constexpr std::int32_t kListFullKey = alarmkey::Single(alarmcode::kAlarmListFull);

// A banner text as a list row: on one line, without the blanks that set the banner's
// lines in (a row that starts with a blank reads as a slip). The banner's lines are
// joined by one blank, so that the words on either side of a break stay apart; a line
// that ends in a hyphen goes straight on ("B-" and "fartøy" give "B-fartøy").
std::string ListRowText(const std::string& text) {
    std::string row;
    std::size_t start = 0;
    // The test is <= so that an empty text or a final empty line still gets its pass. After the
    // last line start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased. The min in the next step then keeps the count in range for the
        // line left empty.
        line.erase(line.find_last_not_of(' ') + 1);
        line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
        if (!line.empty()) {
            // The blank is added only before a further non-empty line, so empty lines leave no
            // double blanks: "A", "", "B" give "A B".
            if (!row.empty() && row.back() != '-') row += ' ';
            row += line;
        }
        start = end + 1;
    }
    return row;
}

}  // namespace

AlarmManager::AlarmManager(Clock clock) : clock_(clock), guiThread_(std::this_thread::get_id()) { Reset(); }

double AlarmManager::Now() const { return clock_ ? clock_() : LocalDateTimeNow(); }

// The callback and listingCounter_ are kept. Listing numbers therefore go on rising over a reset
// and are not given out twice, and the copy mark is set level with them.
void AlarmManager::Reset() {
    suspended_ = false;
    cautionAreaAudible_ = false;
    restrictedAreaAudible_ = false;
    possibleDangerAudible_ = false;
    antigroundingEnabled_ = true;
    antigroundingAudible_ = true;
    timeOfLastCopy_ = Now();
    list_.clear();
    kinds_ = AlarmKindTable();
    listingOfLastCopy_ = listingCounter_;
    // The first number drawn after this is 1, as NextSequence steps 999 to 1000 and wraps.
    sequenceCounter_ = 999;
}

std::int32_t AlarmManager::NextSequence() {
    ++sequenceCounter_;
    if (sequenceCounter_ >= 1000) sequenceCounter_ = 1;
    return sequenceCounter_;
}

const TAlarmBoxMsg* AlarmManager::Kind(AlarmCode code) const {
    // Searched from the back: if the table holds a code twice, the later kind counts.
    const auto it =
        std::find_if(kinds_.rbegin(), kinds_.rend(), [code](const TAlarmBoxMsg& k) { return k.code == code; });
    return it == kinds_.rend() ? nullptr : &*it;
}

void AlarmManager::SetBannerText(AlarmCode code, const std::string& text) {
    for (TAlarmBoxMsg& kind : kinds_)
        if (kind.code == code) kind.bannerText = text;
    // Alarms already listed in the kind's own words take the new words; a raiser's own
    // text (a port, a file, a target) stays as it was given.
    bool changed = false;
    for (TAlarm& alarm : list_) {
        if (alarm.code != code || alarm.bannerText == text) continue;
        // This comparison needs the old banner text, so it must come before bannerText is
        // replaced. Otherwise an entry in the kind's own words would look like one worded by its
        // raiser and keep the old language.
        if (alarm.text == ListRowText(alarm.bannerText)) alarm.text = ListRowText(text);
        alarm.bannerText = text;
        changed = true;
    }
    if (changed) Notify();
}

void AlarmManager::RewordTexts(const std::function<std::string(const std::string&)>& reword) {
    if (!reword) return;
    bool changed = false;
    for (TAlarm& alarm : list_) {
        // Entries in the kind's own words are left to SetBannerText. The others are handed over
        // whole, including a count such as " (3 times)" added by RaiseCounted.
        if (alarm.text == ListRowText(alarm.bannerText)) continue;
        std::string text = reword(alarm.text);
        if (text == alarm.text) continue;
        alarm.text = std::move(text);
        changed = true;
    }
    if (changed) Notify();
}

// Without an identity the first entry of key and code matches, whatever object it belongs to. The
// pointer goes into list_ and holds only until an entry is added or removed.
TAlarm* AlarmManager::Find(std::int32_t key, AlarmCode code, const ObjectKey* objectId) {
    for (auto& alarm : list_)
        if (alarm.key == key && alarm.code == code && (!objectId || alarm.objectId == *objectId)) return &alarm;
    return nullptr;
}

void AlarmManager::Notify() {
    if (callback_) callback_(alarmevent::kAlarmsChanged, 0, 0, 0, std::string());
}

bool AlarmManager::Raise(std::int32_t key, AlarmCode code, std::string_view text, std::optional<bool> audible,
                         const std::array<std::int32_t, 2>* position, const ObjectKey* objectId,
                         const std::string* extraText) {
    // A repeated raise changes nothing but the active flag: the text, sound and position given now
    // are ignored, and the entry keeps its time, sequence number and place. An event has no
    // condition that could come back, so it stays as it is until acknowledged.
    if (TAlarm* listed = Find(key, code, objectId)) {
        if (listed->isEvent || listed->active) return false;
        listed->active = true;
        return true;
    }

    // Acknowledged and inactive at once is the state of an indication listed as an event. Other
    // entries are erased by Clear or AcknowledgeOne as soon as both hold. If there is none to
    // remove, the list grows past the limit.
    if (list_.size() >= kListLimit) {
        // Make room only with an entry that is over (acknowledged and inactive);
        // a present or unacknowledged alarm is never dropped.
        const auto over =
            std::find_if(list_.begin(), list_.end(), [](const TAlarm& a) { return a.acknowledged && !a.active; });
        if (over != list_.end()) list_.erase(over);
    }

    TAlarm alarm;
    alarm.key = key;
    alarm.code = code;
    // A sequence number still in use would let a remote acknowledgement take the wrong
    // alarm; skip it (there are always free numbers unless 999 entries are listed).
    alarm.sequence = NextSequence();
    // One number is drawn before the loop and at most 998 in it, so the 999 possible numbers are
    // tried once around. The bound ends the search even when all of them are taken.
    for (int tries = 1; tries < 999; ++tries) {
        const bool inUse =
            std::any_of(list_.begin(), list_.end(), [&](const TAlarm& a) { return a.sequence == alarm.sequence; });
        if (!inUse) break;
        alarm.sequence = NextSequence();
    }
    alarm.time = Now();
    // The kind decides how the entry ends. A condition starts active and waits for Clear, while an
    // event starts inactive, so that acknowledging it removes it at once. A code without a kind is
    // treated as an event, because nothing says that it will ever be cleared.
    if (const TAlarmBoxMsg* kind = Kind(code)) {
        alarm.bannerText = kind->bannerText;
        alarm.bannerFontSize = kind->bannerFontSize;
        alarm.active = kind->condition;
        alarm.isEvent = !kind->condition;
    } else {
        alarm.bannerText = "Unknown Alarm";
        alarm.bannerFontSize = 15;
        alarm.active = false;
        alarm.isEvent = true;
    }
    alarm.text = text.empty() ? ListRowText(alarm.bannerText) : std::string(text);
    alarm.isAlarm = alarmcode::IsAlarm(code);
    alarm.isIndication = alarmcode::IsIndication(code);
    // An indication never waits for the operator, so clearing its condition removes it straight
    // away.
    alarm.acknowledged = alarm.isIndication;
    if (position) {
        alarm.position = *position;
        alarm.hasPosition = true;
    }
    if (objectId) alarm.objectId = *objectId;
    if (extraText) alarm.extraText = *extraText;
    alarm.audible = audible.value_or(alarmcode::IsAlarm(code));
    // Unlike the sequence number this one does not wrap, so it can be compared with
    // listingOfLastCopy_ to tell what was listed before the last copy.
    alarm.listing = ++listingCounter_;
    // The trace tells afterwards what the officer was shown, and when.
    platform::Trace("<AlarmManager> Listed " + std::to_string(code) + ": " + alarm.text);
    // Kept in order of listing, which is the order of time as long as the clock does
    // not step back (a time-zone or clock change must not reorder the list).
    list_.push_back(std::move(alarm));
    return true;
}

// The result tells the caller whether to notify. An unacknowledged event, or a condition already
// cleared, gives false. Erasing makes the iterator and pointers into the list invalid.
bool AlarmManager::Clear(std::vector<TAlarm>::iterator it) {
    if (it->acknowledged) {
        list_.erase(it);
        return true;
    }
    if (it->isEvent || !it->active) return false;
    it->active = false;
    return true;
}

// An active entry stays listed, silent, until Clear removes it. An inactive one is erased here, so
// callers must read what they need from it beforehand.
bool AlarmManager::AcknowledgeOne(std::vector<TAlarm>::iterator it) {
    it->acknowledged = true;
    it->audible = false;
    if (!it->active) list_.erase(it);
    return true;
}

// The warning's own entry is left out of the count, or it would help to keep itself up. With 100
// other entries it is raised, with 99 it is cleared. Raise and Clear are used directly because
// RaiseAlarm and ClearAlarm call this method themselves.
bool AlarmManager::UpdateListFull() {
    const auto isListFull = [](const TAlarm& a) {
        return a.key == kListFullKey && a.code == alarmcode::kAlarmListFull;
    };
    const auto others = static_cast<std::size_t>(
        std::count_if(list_.begin(), list_.end(), [&](const TAlarm& a) { return !isListFull(a); }));
    const auto listed = std::find_if(list_.begin(), list_.end(), isListFull);
    if (others >= kListLimit) {
        // An active warning, acknowledged or not, is not raised again. One that was cleared but
        // still waits for its acknowledge is made active again by Raise.
        if (listed == list_.end() || !listed->active) {
            platform::Trace("<AlarmManager> Alarm list full: " + std::to_string(others) + " entries listed");
            return Raise(kListFullKey, alarmcode::kAlarmListFull, {}, std::nullopt, nullptr, nullptr, nullptr);
        }
        return false;
    }
    return listed != list_.end() && Clear(listed);
}

void AlarmManager::RaiseAlarm(std::int32_t key, AlarmCode code, std::string_view text, std::optional<bool> audible,
                              const std::array<std::int32_t, 2>* position, const ObjectKey* objectId,
                              const std::string* extraText) {
    if (suspended_) return;
    bool changed = Raise(key, code, text, audible, position, objectId, extraText);
    // UpdateListFull stands first because || would skip it when changed is already true.
    changed = UpdateListFull() || changed;
    if (changed) Notify();
}

void AlarmManager::RaiseTargetAlarm(std::int32_t key, AlarmCode code, std::string_view text,
                                    const ObjectKey& identity) {
    if (suspended_) return;
    // Searched by code and identity, not by key, since the target may have been listed under
    // another slot or under kTargetGone.
    const auto own = std::find_if(list_.begin(), list_.end(),
                                  [&](const TAlarm& a) { return a.code == code && a.objectId == identity; });
    if (own == list_.end()) {
        RaiseAlarm(key, code, text, std::nullopt, nullptr, &identity);
        return;
    }
    bool changed = false;
    // The entry follows its target: listed under 3005 and now seen in slot 9, it gets key 3009, so
    // that clearing by the new slot finds it. Its text and acknowledge state stay.
    if (own->key != key) {
        own->key = key;
        changed = true;
    }
    if (!own->active && !own->isEvent) {
        own->active = true;
        changed = true;
    }
    if (changed) Notify();
}

void AlarmManager::TargetSlotTaken(std::int32_t key, const ObjectKey* identity) {
    if (suspended_) return;
    bool changed = false;
    for (TAlarm& a : list_) {
        // Only the two CPA codes are set apart. A lost-target entry (281) keeps its slot key.
        const bool targetCondition = a.code == alarmcode::kTargetCpa || a.code == alarmcode::kAisTargetCpa;
        if (a.key != key || !targetCondition || (identity != nullptr && a.objectId == *identity)) continue;
        a.key = alarmkey::kTargetGone;
        changed = true;
    }
    if (changed) Notify();
}

void AlarmManager::RaiseCounted(std::int32_t key, AlarmCode code, std::string_view text) {
    if (suspended_) return;
    // Matched by code alone, so the key given here matters only for the first notice. Later ones
    // keep that entry's key, sequence number, place and acknowledge state.
    const auto same = std::find_if(list_.begin(), list_.end(), [&](const TAlarm& a) { return a.code == code; });
    if (same == list_.end()) {
        RaiseAlarm(key, code, text);
        return;
    }
    ++same->repeats;
    same->text = (text.empty() ? ListRowText(same->bannerText) : std::string(text)) + " (" +
                 std::to_string(same->repeats) + " times)";
    same->time = Now();
    Notify();
}

void AlarmManager::ClearAlarm(std::int32_t key, AlarmCode code, const ObjectKey* objectId) {
    if (suspended_) return;
    TAlarm* alarm = Find(key, code, objectId);
    if (!alarm) return;
    // A sensor clears its alarm at every report: a cleared entry waiting for its
    // acknowledge stays as it is, and nothing is told.
    bool changed = Clear(list_.begin() + (alarm - list_.data()));
    // The entry just cleared may have been the one that kept the list at its limit, so the warning
    // is checked after the removal.
    changed = UpdateListFull() || changed;
    if (changed) Notify();
}

void AlarmManager::AcknowledgeAlarm(std::int32_t key, AlarmCode code, const ObjectKey* objectId) {
    if (suspended_) return;
    TAlarm* alarm = Find(key, code, objectId);
    if (!alarm) return;
    // The offset from data() turns the pointer into an iterator. The pointer must not be used
    // after this call, as the entry may be gone.
    AcknowledgeOne(list_.begin() + (alarm - list_.data()));
    UpdateListFull();
    Notify();
}

// Each pass runs from the front of the list, so the oldest match wins within its rank. An entry
// that is neither alarm nor warning is not offered.
std::vector<TAlarm>::const_iterator AlarmManager::NextToAcknowledge() const {
    auto it = std::find_if(list_.begin(), list_.end(),
                           [](const TAlarm& a) { return !a.acknowledged && alarmcode::IsAlarm(a.code); });
    if (it == list_.end())
        it = std::find_if(list_.begin(), list_.end(),
                          [](const TAlarm& a) { return !a.acknowledged && a.audible && alarmcode::IsWarning(a.code); });
    if (it == list_.end())
        it = std::find_if(list_.begin(), list_.end(),
                          [](const TAlarm& a) { return !a.acknowledged && alarmcode::IsWarning(a.code); });
    return it;
}

void AlarmManager::AcknowledgeNext() {
    const auto next = NextToAcknowledge();
    if (next == list_.end()) return;
    // The search gives a const iterator, and its offset from the start yields the one that can
    // change the list.
    AcknowledgeOne(list_.begin() + (next - list_.cbegin()));
    UpdateListFull();
    Notify();
}

bool AlarmManager::PeekNextToAcknowledge(std::int32_t& key, AlarmCode& code) const {
    const auto next = NextToAcknowledge();
    if (next == list_.end()) return false;
    key = next->key;
    code = next->code;
    return true;
}

void AlarmManager::AcknowledgeOlderThan(const double* time) {
    // Without a time, "older" means listed before the last copy: the operator saw
    // exactly those, even if the clock has stepped back since.
    const auto due = [&](const TAlarm& a) { return time ? a.time <= *time : a.listing <= listingOfLastCopy_; };
    bool changed = false;
    // The iterator moves on by hand only where nothing is erased; erase itself returns the entry
    // after the removed one.
    for (auto it = list_.begin(); it != list_.end();) {
        if (it->acknowledged || !due(*it)) {
            ++it;
        } else if (it->active) {
            it->acknowledged = true;
            changed = true;
            ++it;
        } else {
            it = list_.erase(it);
            changed = true;
        }
    }
    if (changed) {
        UpdateListFull();
        Notify();
    }
}

bool AlarmManager::AcknowledgeByKey(std::int32_t key) {
    // Several entries can share a key, as caution areas do with 1524. Only the one listed first is
    // taken.
    const auto it = std::find_if(list_.begin(), list_.end(), [key](const TAlarm& a) { return a.key == key; });
    if (it == list_.end()) return false;
    AcknowledgeOne(it);
    UpdateListFull();
    Notify();
    return true;
}

std::int32_t AlarmManager::AcknowledgeBySequence(std::int32_t sequence) {
    const auto it =
        std::find_if(list_.begin(), list_.end(), [sequence](const TAlarm& a) { return a.sequence == sequence; });
    if (it == list_.end()) return -1;
    // Copied before acknowledging, which may erase the entry.
    const std::int32_t key = it->key;
    AcknowledgeOne(it);
    UpdateListFull();
    Notify();
    return key;
}

// The entries stay unacknowledged. A silenced warning falls behind the audible ones in
// NextToAcknowledge.
void AlarmManager::SilenceAll() {
    bool anyUnacknowledged = false;
    for (auto& alarm : list_) {
        if (!alarm.acknowledged) {
            alarm.audible = false;
            anyUnacknowledged = true;
        }
    }
    if (anyUnacknowledged) Notify();
}

bool AlarmManager::GetBannerState(AlarmBanner& banner, TAlarm* shown) const {
    banner = AlarmBanner{};
    const auto show = [&](const TAlarm& a, bool isAlarm, bool audible, bool acknowledged) {
        banner.isAlarm = isAlarm;
        banner.audible = audible;
        banner.acknowledged = acknowledged;
        banner.text = a.bannerText;
        banner.fontSize = a.bannerFontSize;
        if (shown) *shown = a;
    };

    // Alarms first: the oldest unacknowledged one; remember the first acknowledged one.
    int alarmsCounted = 0;
    // An unacknowledged alarm ends the search at once and replaces an acknowledged one shown
    // before it. The first acknowledged alarm is only a fallback, which an unacknowledged warning
    // below still overrides.
    for (const auto& a : list_) {
        if (!alarmcode::IsAlarm(a.code)) continue;
        ++alarmsCounted;
        if (a.active && a.code == alarmcode::kAntigrounding) banner.danger = true;
        if (!a.acknowledged) {
            show(a, true, a.audible, false);
            return true;
        }
        if (alarmsCounted == 1) show(a, true, false, true);
    }

    // Then warnings: an audible one before a silent one.
    for (const bool needAudible : {true, false}) {
        for (const auto& a : list_) {
            if (a.active && a.code == alarmcode::kPossibleDanger) banner.danger = true;
            if (!a.acknowledged && alarmcode::IsWarning(a.code) && (!needAudible || a.audible)) {
                show(a, false, a.audible, false);
                return true;
            }
        }
    }

    // Reached only when no alarm or warning is unacknowledged, so the replay notice does not hide
    // one.
    if (suspended_) {
        banner.isAlarm = true;
        banner.audible = false;
        banner.acknowledged = true;
        banner.text = "  Replay !";
        banner.fontSize = 32;
        return true;
    }
    // Two or more alarms, all acknowledged, share a general text, while shown still holds the
    // first of them.
    if (alarmsCounted >= 2) {
        banner.text = "   ALARMS";
        banner.fontSize = 32;
        return true;
    }
    // With one acknowledged alarm the banner was filled in the first loop. With none, the banner
    // keeps its defaults and acknowledged warnings are not shown.
    return alarmsCounted == 1;
}

void AlarmManager::CopyAlarms(std::vector<TAlarm>* out, double* outTime) {
    // Without a target nothing was shown to anyone, so the marks of the last copy stay where they
    // are.
    if (!out) return;
    out->insert(out->end(), list_.begin(), list_.end());
    // The whole vector is reversed, including what it held before: x followed by the listed a, b
    // comes out as b, a, x.
    std::reverse(out->begin(), out->end());
    timeOfLastCopy_ = Now();
    listingOfLastCopy_ = listingCounter_;
    if (outTime) *outTime = timeOfLastCopy_;
}

AlarmCounts AlarmManager::CountAlarms() const {
    AlarmCounts counts;
    for (const auto& a : list_) {
        // Alarm is tested first, so a code with both class bits (0x300) counts once, as an alarm.
        // The three class counts add up to the length of the list.
        if (alarmcode::IsAlarm(a.code))
            ++counts.alarms;
        else if (alarmcode::IsWarning(a.code))
            ++counts.warnings;
        else
            ++counts.others;
        if (!a.acknowledged) ++counts.unacknowledged;
    }
    return counts;
}

bool AlarmManager::HasUnacknowledged(AlarmCode code) const {
    // A cleared entry still waiting for its acknowledge counts too.
    return std::any_of(list_.begin(), list_.end(),
                       [code](const TAlarm& a) { return a.code == code && !a.acknowledged; });
}

// The list itself is kept. A condition that ends while suspended is not cleared, because
// ClearAlarm returns early, so its entry stays active until it is cleared again afterwards.
void AlarmManager::SetSuspended(bool on) {
    if (on == suspended_) return;
    suspended_ = on;
    Notify();
}
