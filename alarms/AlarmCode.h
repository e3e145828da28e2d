#pragma once
// Alarm codes, their classes and the key conventions of the raisers.
#include <cstdint>

// The kind of a listed alarm. Its class is read from single bits, always by bit test
// (a code may carry more than one class bit).
using AlarmCode = std::int16_t;

namespace alarmcode {

constexpr AlarmCode kClassAlarm = 0x100;       // audible by default, acknowledged first
constexpr AlarmCode kClassWarning = 0x200;     // silent by default, acknowledged after alarms
constexpr AlarmCode kClassIndication = 0x400;  // silent, listed already acknowledged

constexpr bool IsAlarm(AlarmCode code) { return (code & kClassAlarm) != 0; }
constexpr bool IsWarning(AlarmCode code) { return (code & kClassWarning) != 0; }
constexpr bool IsIndication(AlarmCode code) { return (code & kClassIndication) != 0; }

// Codes raised by the chart danger evaluation.
constexpr AlarmCode kAntigrounding = 257;
constexpr AlarmCode kCaution = 524;
constexpr AlarmCode kPossibleDanger = 538;
// The anti-grounding search is not working (engine objects or a search failed).
constexpr AlarmCode kAntigroundingNotWorking = 278;
// The ship left the lane of the monitored route.
constexpr AlarmCode kOffTrack = 261;
// Indications that a target filter of the AIS page is on: sleeping class B vessels are
// hidden; lost close targets raise no alarm.
constexpr AlarmCode kAisClassBFilter = 1029;
constexpr AlarmCode kAisLostFilter = 1030;
// The alarm list holds as many entries as it is meant to; nothing is dropped.
constexpr AlarmCode kAlarmListFull = 550;
// Warnings of what the outside did, listed instead of a box that would hold up the
// display: data received or loaded was refused (the text says what and why); the
// settings were damaged and set aside at start; the weather service cannot be used;
// the station link refuses an address after repeated failed logins.
constexpr AlarmCode kOutsideDataRefused = 552;
constexpr AlarmCode kSettingsSetAside = 553;
constexpr AlarmCode kWeatherServiceUnavailable = 554;
constexpr AlarmCode kStationLoginLockout = 555;
// Received data changed what the navigator works with (the secondary route replaced).
constexpr AlarmCode kOutsideDataTaken = 556;
// What the start-up found missing or taken and worked around (an optional part not
// installed, no chart selected, a port held by another program): listed, and the start
// goes on.
constexpr AlarmCode kStartUpNotice = 557;
// Indication: the chart shows all time-limited objects, whatever their dates.
constexpr AlarmCode kTimeLimitedShown = kClassIndication | 1;
// Indication: no draught is given yet, so nothing can be checked against it.
constexpr AlarmCode kDraughtNotSet = kClassIndication | 8;

// Alarms of one target, keyed alarmkey::Target(slot).
constexpr AlarmCode kTargetCpa = 259;     // the target comes closer than the CPA limits
constexpr AlarmCode kTargetLost = 281;    // an AIS target is lost
constexpr AlarmCode kAisTargetCpa = 542;  // an AIS target comes closer than the CPA limits

}  // namespace alarmcode

namespace alarmkey {

// A condition that exists once is keyed 1000 + its code (1263 for Position 1 lost).
constexpr std::int32_t Single(AlarmCode code) { return 1000 + code; }
// Target alarms: 3000 + target slot (0..1999).
constexpr std::int32_t Target(int slot) { return 3000 + slot; }
// Entries of a target that has left its slot: its condition stays listed under this key,
// which names no slot, until the target comes back and takes it up again.
constexpr std::int32_t kTargetGone = 2999;
// Every caution-area alarm has this key; they are told apart by the object identity.
constexpr std::int32_t kCautionArea = 1524;
// The AIS sensor warning (code 534).
constexpr std::int32_t kAisSensor = 3534;
// Notices of the outside and of the start-up (codes 552 to 557): one key per distinct text, from this one
// on, so that a second refusal for another reason is listed beside the first.
constexpr std::int32_t kNoticeFirst = 6000;
constexpr std::int32_t kNoticeCount = 1000;

}  // namespace alarmkey
