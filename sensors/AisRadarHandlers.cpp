/*
 * Handles the sentences that arrive from the AIS transponder, the alarm interface and the radars.
 * A handler first checks that the channel is one configured for its purpose and restarts the
 * matching supervision counter, then reads the fields and passes the result on. AIS payloads are
 * put together from their fragments in a small table and handed to the decoder through the shared
 * AisPayloadBuffer and AisPayloadBitCount. Radar targets go through TargetInput to the target
 * table, cursor data into OwnShipState. Alarms, failed messages and display changes are reported
 * through hooks, which may be unset. The decoder's or target table's result is returned, and 0
 * where there is none.
 */
#include "sensors/AisRadarHandlers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/AisDecoder.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"
#include "sensors/SentenceTables.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"

// Messages dropped whole because their payload exceeded kAisPayloadMax. ResetAisRadarHandlers
// leaves this count and the next one standing.
std::uint64_t AisOverlongPayloads = 0;
// Later fragments that arrived without their predecessor, or with a different fragment count.
std::uint64_t AisOrphanFragments = 0;
AisRadarLinks AisRadarHooks;
// The alarm number waiting to be dealt with, -1 for none. While one is pending HandleALR takes no
// other.
int PendingTransponderAlarm = -1;
float RadarRangeScale = 0.0f;
char RadarDisplayRotation = 'H';
float RadarCursorRangeNm = 0.0f;
// The value of CourseUsed at the moment the radar display switched to rotation 'C'.
float CourseUpReference = 0.0f;

namespace {

constexpr int kAisPortSeconds = 180;
// The alarm handlers accept channels below this only, which leaves out the two radar peers.
constexpr int kSerialChannelCount = 12;
constexpr int kRadarPeer1Channel = 16;
constexpr int kRadarPeer2Channel = 17;

// A message in assembly. A handful is plenty: a transponder interleaves at most a few.
struct PartialMessage {
    bool used = false;
    int inputChannel = 0;
    int source = 0;
    int sequenceId = 0;
    char radioChannel = 0;
    int count = 0;
    int next = 0;  // the fragment number expected next
    int length = 0;
    // The value of g_assemblyClock at the first fragment; the lowest marks the oldest message.
    std::uint64_t started = 0;
    char text[kAisPayloadMax + 1] = {};
};
std::array<PartialMessage, 8> g_partials;
// Counts first fragments, not time. It serves only to order the entries by age.
std::uint64_t g_assemblyClock = 0;

bool SameMessage(const PartialMessage& p, const AisFragment& f) {
    // The input channel, source and radio channel belong to the identity, so equal sequence ids
    // from two ports or two radio channels are not mixed. A free entry matches nothing.
    return p.used && p.inputChannel == f.inputChannel && p.source == f.source && p.sequenceId == f.sequenceId &&
           p.radioChannel == f.radioChannel;
}

// The length must already have been checked against kAisPayloadMax. Returns true throughout so
// that the callers can pass it on as their own result.
bool Complete(const char* text, int length, int fillBits) {
    std::memcpy(AisPayloadBuffer, text, static_cast<std::size_t>(length));
    AisPayloadBuffer[length] = '\0';
    // Each character carries six bits: 28 characters with 2 fill bits give 166. A fill count
    // outside 0..5 is taken as 0.
    AisPayloadBitCount = length * 6 - (fillBits >= 0 && fillBits <= 5 ? fillBits : 0);
    if (AisPayloadBitCount < 0) AisPayloadBitCount = 0;
    return true;
}

// Reads the fragment fields of a VDM or VDO sentence; false when they make no fragment.
bool ReadFragment(const FramedSentence& s, const FieldReader& f, int source, AisFragment& out) {
    int count = 0, number = 0, sequence = 0, fill = 0;
    char radio = 0;
    if (!f.Int(1, count) || !f.Int(2, number)) return false;
    // An unreadable sequence id or radio channel is no error here and becomes 0; the fragment
    // count, its number and the payload are required.
    if (!f.Int(3, sequence)) sequence = 0;
    if (!f.Letter(4, radio)) radio = 0;
    const std::string_view payload = f.Field(5);
    if (!f.Int(6, fill)) fill = 0;
    if (count < 1 || count > 9 || number < 1 || number > count || payload.empty()) return false;
    out.inputChannel = s.channel;
    out.source = source;
    out.count = count;
    out.number = number;
    out.sequenceId = sequence;
    out.radioChannel = radio;
    // The fragment only points at the sentence's characters, so it has to be assembled while the
    // sentence is still there.
    out.payload = payload.data();
    out.payloadLength = static_cast<int>(payload.size());
    out.fillBits = fill;
    return true;
}

void SetCounter(SensorCounter counter, int seconds) {
    // AIS data again after the transponder was lost: the loss is over.
    if (counter == kCounterAis && SensorTimeouts[counter] < 0 && SensorAlarmSink != nullptr)
        SensorAlarmSink->ClearAlarm(sensoralarm::kAisLostKey, sensoralarm::kAisLost);
    // Set after the test above, which needs the old count: a negative one is the mark of a lost
    // sensor.
    SensorTimeouts[counter] = seconds;
}

}  // namespace

// Returns true only when this fragment completes a message, which then lies in the payload buffer
// until the next one overwrites it. Fragments must come in order. If number 2 of 3 is repeated,
// number 3 is expected, so the message is dropped, and the real number 3 then finds no entry: two
// orphans are counted.
bool AssembleAisFragment(const AisFragment& f) {
    if (f.payload == nullptr || f.payloadLength <= 0 || f.count < 1 || f.number < 1 || f.number > f.count) return false;
    if (f.count == 1) {
        if (f.payloadLength > kAisPayloadMax) {
            ++AisOverlongPayloads;
            return false;
        }
        return Complete(f.payload, f.payloadLength, f.fillBits);
    }
    PartialMessage* partial = nullptr;
    for (PartialMessage& p : g_partials)
        if (SameMessage(p, f)) partial = &p;
    if (f.number == 1) {
        // A first fragment always starts afresh, in its own place or the oldest one.
        if (partial == nullptr) {
            // Takes the first free entry, else the one with the lowest start count. The message
            // evicted that way is lost, and its remaining fragments will count as orphans.
            partial = &g_partials[0];
            for (PartialMessage& p : g_partials) {
                if (!p.used) {
                    partial = &p;
                    break;
                }
                if (p.started < partial->started) partial = &p;
            }
        }
        partial->used = true;
        partial->inputChannel = f.inputChannel;
        partial->source = f.source;
        partial->sequenceId = f.sequenceId;
        partial->radioChannel = f.radioChannel;
        partial->count = f.count;
        // Number 1 is stored by the common code below, which then moves the expected number on to
        // 2.
        partial->next = 1;
        partial->length = 0;
        partial->started = ++g_assemblyClock;
    } else if (partial == nullptr || partial->next != f.number || partial->count != f.count) {
        ++AisOrphanFragments;
        if (partial != nullptr) partial->used = false;
        return false;
    }
    if (partial->length + f.payloadLength > kAisPayloadMax) {
        // Cutting would decode a different message; drop it whole.
        ++AisOverlongPayloads;
        partial->used = false;
        return false;
    }
    std::memcpy(partial->text + partial->length, f.payload, static_cast<std::size_t>(f.payloadLength));
    partial->length += f.payloadLength;
    if (f.number < f.count) {
        partial->next = f.number + 1;
        return false;
    }
    // Only the mark is cleared; the text stays in the entry and can still be copied out in the
    // next step.
    partial->used = false;
    // The fill bits of the last fragment apply to the whole message; those of earlier fragments
    // are ignored.
    return Complete(partial->text, partial->length, f.fillBits);
}

void ResetAisRadarHandlers() {
    for (PartialMessage& p : g_partials) p.used = false;
    // Can start again from 0 because no entry is in use any more.
    g_assemblyClock = 0;
    PendingTransponderAlarm = -1;
    RadarRangeScale = 0.0f;
    RadarDisplayRotation = 'H';
    RadarCursorRangeNm = 0.0f;
    CourseUpReference = 0.0f;
}

int HandleVDM(const FramedSentence& s, const FieldReader& f) {
    if (!IsSlotChannel(kSlotAis, s.channel)) return 0;
    // Restarted before the fields are read: a sentence that yields no message still shows that the
    // port is alive.
    SetCounter(kCounterAis, kAisPortSeconds);
    AisFragment fragment;
    if (!ReadFragment(s, f, kAisFromVdm, fragment) || !AssembleAisFragment(fragment)) return 0;
    return DecodeAisMessage(kAisFromVdm, fragment.radioChannel);
}

// One own-ship sentence can stand for position, course and heading at once, so each group is
// tested by itself. Within a group the first sensor has precedence, and the second is looked at
// only when the channel does not feed the first.
int HandleVDO(const FramedSentence& s, const FieldReader& f) {
    if (s.talker != kTalkerAI) return 0;
    const int ch = s.channel;
    bool flagged = false;
    if (FeedsSlot(kSlotPosition1, ch, kCodePositionVDO)) {
        SetCounter(kCounterPosition1, 10);
        flagged = true;
    } else if (FeedsSlot(kSlotPosition2, ch, kCodePositionVDO)) {
        SetCounter(kCounterPosition2, 10);
        flagged = true;
    }
    if (FeedsSlot(kSlotCourse1, ch, kCodeCourseVDO)) {
        SetCounter(kCounterCourse1, 10);
        flagged = true;
    } else if (FeedsSlot(kSlotCourse2, ch, kCodeCourseVDO)) {
        SetCounter(kCounterCourse2, 10);
        flagged = true;
    }
    if (FeedsSlot(kSlotHeading1, ch, kCodeHeadingVDO)) {
        // Must come before the counter is set, since the negative count that shows the loss is
        // overwritten there.
        if (SensorTimeouts[kCounterHeading1] < 0) ClearSensorAlarm(sensoralarm::kHeading1Lost);
        SetCounter(kCounterHeading1, 10);
        flagged = true;
    } else if (FeedsSlot(kSlotHeading2, ch, kCodeHeadingVDO)) {
        if (SensorTimeouts[kCounterHeading2] < 0) ClearSensorAlarm(sensoralarm::kHeading2Lost);
        SetCounter(kCounterHeading2, 10);
        flagged = true;
    }
    const bool aisPort = IsSlotChannel(kSlotAis, ch);
    if (aisPort) {
        SetCounter(kCounterAis, kAisPortSeconds);
        // The first port that delivers own-ship data is remembered; later ones do not replace it.
        if (AisTransponderPort == -1) AisTransponderPort = ch;
        flagged = true;
    }
    if (!flagged) return 0;
    // The own AIS data count as seen only once the decoder took a report of the own MMSI:
    // another transponder's report fills no page of the own ship.
    AisFragment fragment;
    if (!ReadFragment(s, f, kAisFromVdo, fragment) || !AssembleAisFragment(fragment)) return 0;
    // A channel that merely feeds sensor slots has done its work with the counters. Only the AIS
    // port goes on to the decoder.
    if (!aisPort) return 0;
    const int result = DecodeAisMessage(kAisFromVdo, fragment.radioChannel);
    ClearSensorAlarm(sensoralarm::kPosition2Lost);
    return result;
}

int HandleALR(const FramedSentence& s, const FieldReader& f) {
    if (!IsSlotChannel(kSlotAis, s.channel) || s.channel < 0 || s.channel >= kSerialChannelCount) return 0;
    SetCounter(kCounterAis, kAisPortSeconds);
    int alarm = 0;
    char condition = 0, state = 0;
    if (!f.Int(2, alarm) || !f.Letter(3, condition) || !f.Letter(4, state)) return 0;
    // Only an active alarm ('A') that is not acknowledged ('V') is taken, and only when none is
    // pending.
    if (condition != 'A' || state != 'V' || PendingTransponderAlarm != -1) return 0;
    std::string text(f.Field(5));
    for (char& c : text)
        if (c == '_') c = ' ';
    // Set before the hook is called, so that the hook finds the alarm already pending and its slot
    // selected.
    PendingTransponderAlarm = alarm;
    SelectedTargetSlot = kOwnAisSlot;
    TargetTable[kOwnAisSlot].kind = kTargetOwnAis;
    if (AisRadarHooks.transponderAlarm) AisRadarHooks.transponderAlarm(alarm, text);
    return 0;
}

int HandleABK(const FramedSentence& s, const FieldReader& f) {
    // ABK starts with '$', and the talker table knows AI only as "!AI": the talker is
    // taken from its letters, or no transponder's ABK would ever be seen.
    const bool fromAis = s.talker == kTalkerAI || (s.length > 2 && s.line[1] == 'A' && s.line[2] == 'I');
    if (!fromAis || !IsSlotChannel(kSlotAis, s.channel)) return 0;
    SetCounter(kCounterAis, kAisPortSeconds);
    int mmsi = 0, type = 0;
    // Without a readable MMSI and type there is nothing to report, but the counter has already
    // been restarted.
    if (!f.Int(1, mmsi) || !f.Int(5, type)) return 0;
    if (type > 0 && AisRadarHooks.addressedMessageFailed) AisRadarHooks.addressedMessageFailed(mmsi);
    return 0;
}

int HandleACK(const FramedSentence& s, const FieldReader& f) {
    const int alarmPort = SettingsRecord.port_alarm;
    if (!AlrAckMode() || s.channel != alarmPort || s.channel >= kSerialChannelCount) return 0;
    int alarm = -1;
    // An unreadable number is treated like -1, the sign of the heartbeat below.
    if (!f.Int(1, alarm)) alarm = -1;
    if (alarm == -1) {
        // The alarm interface's heartbeat.
        SetCounter(kCounterOutsideAlarmSystem, 59);
        return 0;
    }
    // A numbered acknowledgement goes to the hook and does not restart the heartbeat count.
    if (InputHooks.acknowledgeAlarm) InputHooks.acknowledgeAlarm(false, true, alarm);
    return 0;
}

// Each of the four sources has its own thousand of target keys, so equal target numbers from two
// radars stay apart. The peers share the supervision counters of radar 1 and radar 2.
int HandleTTM(const FramedSentence& s, const FieldReader& f) {
    const int ch = s.channel;
    int base = 0;
    if (IsSlotChannel(kSlotRadar1Targets, ch)) {
        base = 1000;
        SetCounter(kCounterRadar1Targets, 10);
    } else if (IsSlotChannel(kSlotRadar2Targets, ch)) {
        base = 3000;
        SetCounter(kCounterRadar2Targets, 10);
    } else if (ch == kRadarPeer1Channel) {
        base = 2000;
        SetCounter(kCounterRadar1Targets, 10);
    } else if (ch == kRadarPeer2Channel) {
        base = 4000;
        SetCounter(kCounterRadar2Targets, 10);
    } else {
        return 0;
    }
    // No own position flowing: radar targets cannot be placed.
    if (!InputRequests.positionReceived) return 0;
    int number = 0;
    float distance = 0, bearing = 0, speed = 0, course = 0, cpa = 0, tcpa = 0;
    char bearingRef = 0, courseRef = 0, status = 0, reference = 0;
    // Number, distance and bearing are required. The other numbers keep 0 when they cannot be
    // read.
    if (!f.Int(1, number) || !f.Float(2, distance) || !f.Float(3, bearing)) return 0;
    f.Letter(4, bearingRef);
    f.Float(5, speed);
    f.Float(6, course);
    f.Letter(7, courseRef);
    f.Float(8, cpa);
    f.Float(9, tcpa);
    const std::string_view name = f.Field(11);
    f.Letter(12, status);
    f.Letter(13, reference);
    if (bearing < 0.0f || bearing > 360.0f) return 0;
    // A target with status 'Q' is treated as a tracked one.
    if (status == 'Q') status = 'T';
    if (status != 'T' && status != 'L' && status != 'R') return 0;
    if (IsAngleOutOfRange(bearing) || IsAngleOutOfRange(course)) return 0;
    if (number < 0) return 0;
    while (number > 999) number -= 999;
    TargetInputRecord& t = TargetInput;
    // The number is at most 999 here, so the key stays within its thousand: target 1000 has become
    // 1 and on radar 1 gets key 1001.
    t.key = number + base;
    t.distance = distance;
    t.bearing = bearing;
    t.bearingReference = bearingRef;
    t.speed = speed;
    t.course = course;
    t.courseReference = courseRef;
    t.cpa = cpa;
    t.tcpa = tcpa;
    // Cleared first because the record is reused; a shorter name would otherwise keep the end of
    // the previous one.
    std::memset(t.name, 0, sizeof t.name);
    std::memcpy(t.name, name.data(), std::min<std::size_t>(name.size(), 32));
    // An 'R' in field 13 takes precedence over the status sent in field 12.
    t.status = reference == 'R' ? 'R' : status;
    return UpdateTargetTable(kTargetRadar);
}

// Does two separate jobs: the cursor is taken from the radar chosen in the settings, the range
// scale and rotation from the radar that the chart orientation follows. These need not be the same
// radar.
int HandleRSD(const FramedSentence& s, const FieldReader& f) {
    const int ch = s.channel;
    const bool radar1 = IsSlotChannel(kSlotRadar1Cursor, ch) || ch == kRadarPeer1Channel;
    const bool radar2 = IsSlotChannel(kSlotRadar2Cursor, ch) || ch == kRadarPeer2Channel;
    if (radar1) SetCounter(kCounterRadar1Cursor, 10);
    if (radar2) SetCounter(kCounterRadar2Cursor, 10);
    if (!radar1 && !radar2) return 0;
    float vrm = 0, ebl = 0, cursorRange = 0, cursorBearing = 0, rangeScale = 0;
    char rotation = 0;
    f.Float(3, vrm);
    f.Float(4, ebl);
    f.Float(9, cursorRange);
    f.Float(10, cursorBearing);
    f.Float(11, rangeScale);
    f.Letter(13, rotation);
    const bool cursorFromRadar2 = SettingsRecord.radar_cursor2 != 0;
    if (cursorFromRadar2 ? radar2 : radar1) {
        float range = cursorRange, bearing = cursorBearing;
        // Range and bearing both exactly 0 mean that no cursor was sent; the third and fourth
        // fields stand in for it.
        if (cursorRange == 0.0f && cursorBearing == 0.0f) {
            range = vrm;
            bearing = ebl;
        }
        if (SettingsRecord.true_radar == 0 && rotation == 'H') {
            // A head-up bearing is relative to the ship, so the course is added to make it a true
            // one: 30 on course 350 gives 380, reduced to about 20.
            bearing += CourseUsed + 0.0001f;
            if (bearing > 360.0f) bearing -= 360.0f;
        }
        // Hundredths, cut off and not rounded: 2.5 is stored as 250.
        OwnShipState.radarCursorRange100 = static_cast<std::int32_t>(range * 100.0f);
        OwnShipState.radarCursorBearing = bearing;
        RadarCursorRangeNm = range;
        OwnShipState.radarCursorFresh = 20;
    }
    // Without the hook the entry is 0, and the display settings follow radar 1.
    const int entry = AisRadarHooks.chartOrientationEntry ? AisRadarHooks.chartOrientationEntry() : 0;
    const bool slavedToRadar2 = entry == 4;
    // A channel that serves both radars cannot tell whose display it describes, so scale and
    // rotation stay as they are. The cursor above has been handled by then.
    if (radar1 && radar2) return 0;
    if (slavedToRadar2 ? !radar2 : !radar1) return 0;
    bool changed = false;
    if (rangeScale != RadarRangeScale) {
        RadarRangeScale = rangeScale;
        changed = true;
    }
    if (rotation != 0 && rotation != RadarDisplayRotation) {
        RadarDisplayRotation = rotation;
        // Taken only at the switch to 'C'; further sentences with 'C' leave the reference alone
        // while the course goes on changing.
        if (rotation == 'C') CourseUpReference = CourseUsed;
        changed = true;
    }
    // Called once, after both values are stored, even when scale and rotation change together.
    if (changed && AisRadarHooks.radarDisplayChanged) AisRadarHooks.radarDisplayChanged();
    return 0;
}
