/*
 * Turns the six-bit characters of an AIS message into targets, own-ship data and calls to the
 * hooks. DecodeAisPayload puts the text into the shared buffer and DecodeAisMessage picks a
 * decoder by the message type, which reads its fields by bit offset into the shared AisInput.
 * Messages from other stations (VDM) then go through TargetInput to UpdateTargetTable, while
 * reports of the own transponder (VDO) go into the own slot and the own-ship state. Buffer, counts
 * and input records are global, so one message must be finished before the next begins.
 */
#include "sensors/AisDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"
#include "sensors/TargetUpdate.h"

char AisPayloadBuffer[kAisPayloadMax + 1] = {};
// Payload length in bits without the fill bits, the measure used by LongEnough. DecodeAisMessage
// does not work it out, so code that fills the buffer itself must set this too.
int AisPayloadBitCount = 0;
// Each hook may be left empty; the decoders test it before the call.
AisDecoderHooks AisHooks;
// Counts the payloads that LongEnough has refused.
std::uint64_t AisShortPayloads = 0;

namespace {

constexpr int kTalkerCodeAI = 10;

// Set by DecodeAisMessage before any field is read; Bits depends on it to stay within the text.
int g_payloadChars = 0;  // characters in AisPayloadBuffer

// Reads fields by bit offset from the start of the payload being decoded; bits beyond
// the payload read as 0.
std::uint32_t Bits(int offset, int width) {
    // A field is found by character and by bit within it, where bit 5 is the first sent. Offset 38
    // is character 6, bit 3. The test keeps a field that starts behind the text from being looked
    // up at all.
    if (offset / 6 >= g_payloadChars) return 0;
    return GetAisUInt(AisPayloadBuffer, offset / 6, 5 - offset % 6, width);
}

// Two's-complement field of `width` bits.
std::int32_t SignedBits(int offset, int width) {
    // With width 24, raw 16777215 has the sign bit 8388608 set, so 16777216 is taken off and the
    // result is -1.
    const std::uint32_t raw = Bits(offset, width);
    const std::uint32_t sign = std::uint32_t{1} << (width - 1);
    return (raw & sign) != 0 ? static_cast<std::int32_t>(raw) - static_cast<std::int32_t>(sign << 1)
                             : static_cast<std::int32_t>(raw);
}

// `dest` needs room for the characters asked for, at most kAisPayloadMax, and the closing zero.
void Text(int offset, char* dest, int count) { GetAisText(AisPayloadBuffer, dest, offset / 6, 5 - offset % 6, count); }

// Copies a decoded text of at most size - 1 characters.
void TextField(int offset, char* dest, std::size_t size, int count) {
    // Decoded into a buffer large enough for any payload first, then cut to the field. The rest of
    // the field is cleared, because the input record is reused and would otherwise keep the tail
    // of a longer earlier text.
    char text[kAisPayloadMax + 1];
    Text(offset, text, count);
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(dest, text, length);
    std::memset(dest + length, 0, size - length);
}

// Bits a message type needs for the fields taken from it; shorter payloads are dropped.
bool LongEnough(int bits) {
    if (AisPayloadBitCount >= bits) return true;
    ++AisShortPayloads;
    return false;
}

// A slot with port 0 counts as not in use, whatever code it still holds.
bool SlotNamesCode(int slot, int code) { return SensorSlot[slot].port != 0 && SensorSlot[slot].code == code; }

// Does nothing without the hook. The default part -1 marks a message that has no parts.
void Announce(int type, int source, std::int32_t mmsi, std::int32_t destination = 0, const char* text = nullptr,
              int part = -1, int dac = 0, int fi = 0) {
    if (!AisHooks.decoded) return;
    AisDecodedMessage m;
    m.type = type;
    m.source = source;
    m.mmsi = mmsi;
    m.destinationMmsi = destination;
    m.text = text;
    m.part = part;
    m.dac = dac;
    m.functionId = fi;
    AisHooks.decoded(m);
}

// Reads the run of position fields from speed to second, 93 bits from `base`. Longitude and
// latitude stay unsigned here; DecodeAisPosition gives them their sign and must run afterwards.
void ReadPositionFields(AisTargetData& a, int base) {
    a.sogRaw = static_cast<std::uint16_t>(Bits(base, 10));
    a.posAccuracy = static_cast<std::uint8_t>(Bits(base + 10, 1));
    a.lonRaw = static_cast<std::int32_t>(Bits(base + 11, 28));
    a.latRaw = static_cast<std::int32_t>(Bits(base + 39, 27));
    a.cogRaw = static_cast<std::uint16_t>(Bits(base + 66, 12));
    a.heading = static_cast<std::uint16_t>(Bits(base + 78, 9));
    a.utcSecond = static_cast<std::uint8_t>(Bits(base + 87, 6));
}

// Own VDO position report: COG/SOG and heading into the own-ship state where the sensor
// slots name VDO.
void TakeOwnCourseAndHeading(const AisTargetData& a) {
    OwnShipStateRecord& s = OwnShipState;
    const bool course1 = SlotNamesCode(kSlotCourse1, kCodeCourseVDO);
    const bool course2 = SlotNamesCode(kSlotCourse2, kCodeCourseVDO);
    // Slot 2 stands in for course 1 only when the counter of course 1 has run out. Without a
    // position fix neither is taken.
    if ((course1 || (course2 && SensorTimeouts[kCounterCourse1] < 0)) && s.fixQuality > 0) {
        // Course and speed come in tenths: 1234 becomes 123.4.
        s.cog1 = a.cogRaw * 0.1f;
        s.sog1 = a.sogRaw * 0.1f;
        s.cogReference = 'P';
        s.sogReference = 'P';
    }
    if (course2) {
        s.cog2 = a.cogRaw * 0.1f;
        s.sog2 = a.sogRaw * 0.1f;
    }
    const bool heading1 = SlotNamesCode(kSlotHeading1, kCodeHeadingVDO);
    const bool heading2 = SlotNamesCode(kSlotHeading2, kCodeHeadingVDO);
    // Values from 360 up are no heading; 511 is what a transponder without a heading sends. Slot 2
    // stands in for heading 1 as for the course.
    if (a.heading < 360 && (heading1 || (heading2 && SensorTimeouts[kCounterHeading1] < 0))) {
        float h = static_cast<float>(a.heading);
        // For a ship set to run backward the heading is turned round: 350 becomes 530 and then
        // 170.
        if (SensorSettings.backward) h = std::fmod(h + 180.0f, 360.0f);
        s.heading1 = h;
        // Restarts the counter of the slot that delivered the heading. When slot 2 stands in, the
        // counter of heading 1 stays run out, and the alarm choice below depends on that.
        SensorTimeouts[heading1 ? kCounterHeading1 : kCounterHeading2] = 10;
        // Asked before headingFresh is renewed, so an alarm is cleared only on the first heading
        // after a loss.
        if (s.headingFresh < 0)
            ClearSensorAlarm(SensorTimeouts[kCounterHeading1] < 0 ? sensoralarm::kHeading2Lost
                                                                  : sensoralarm::kHeading1Lost);
        s.headingFresh = 10;
        CourseUsed = s.heading1;
    }
    // Heading 2 is refreshed only when its slot names VDO: a heading sensor on another
    // sentence must not be shown alive by the transponder's reports.
    if (heading2 && SensorTimeouts[kCounterHeading1] > 0 && a.heading < 360) {
        s.heading2 = static_cast<float>(a.heading);
        SensorTimeouts[kCounterHeading2] = 10;
    }
}

// Decodes types 1 to 3. For another ship it returns the result of the target table; for the own
// ship, 1 if the position was taken as position 1, else 0.
int DecodePositionReport(int type, int source, char channel) {
    if (!LongEnough(143)) return 0;
    AisTargetData& a = AisInput.target;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    const bool own = mmsi == SettingsRecord.mmsi;
    // Own reports must come by VDO and those of others by VDM. The own ship heard by radio would
    // otherwise appear as a target.
    if ((source == kAisFromVdm && own) || (source == kAisFromVdo && !own)) return 0;
    a.mmsi = mmsi;
    a.lonRaw = static_cast<std::int32_t>(Bits(61, 28));
    a.latRaw = static_cast<std::int32_t>(Bits(89, 27));
    const bool placed = DecodeAisPosition(source);
    // A target out of range ends here. An own report goes on without a position taken, because its
    // course and heading may still be wanted.
    if (source == kAisFromVdm && !placed) return 0;
    a.navStatus = static_cast<std::uint8_t>(Bits(38, 4));
    // The cast through eight unsigned bits gives the rate of turn its sign: 255 becomes -1 and 128
    // becomes -128.
    a.rot = static_cast<std::int8_t>(static_cast<std::uint8_t>(Bits(42, 8)));
    a.sogRaw = static_cast<std::uint16_t>(Bits(50, 10));
    a.posAccuracy = static_cast<std::uint8_t>(Bits(60, 1));
    a.cogRaw = static_cast<std::uint16_t>(Bits(116, 12));
    a.heading = static_cast<std::uint16_t>(Bits(128, 9));
    a.utcSecond = static_cast<std::uint8_t>(Bits(137, 6));
    a.extra = static_cast<std::uint8_t>(channel);
    Announce(type, source, mmsi);
    if (source == kAisFromVdm) {
        // Key and status belong to the shared input and must be set before the table is updated.
        TargetInput.key = mmsi;
        TargetInput.status = 'T';
        return UpdateTargetTable(kTargetAisVessel);
    }
    // Copies only the part before `stat`, so the name and other static data from the own type 5
    // message stay in the slot.
    std::memcpy(&TargetTable[OwnAisSlot].ais, &a, offsetof(AisTargetData, stat));
    OwnAisDataSeen = true;
    TakeOwnCourseAndHeading(a);
    return placed ? 1 : 0;
}

// Decodes the static data of a ship, type 5, for another station or the own one.
int DecodeStaticData(int source) {
    // Many transponders end the message at 420 bits, before the DTE bit and the spare bits.
    if (!LongEnough(420)) return 0;
    AisStaticData& st = AisInput.target.stat;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    st.mmsi = mmsi;
    st.imo = static_cast<std::int32_t>(Bits(40, 30));
    TextField(70, st.callSign, sizeof st.callSign, 7);
    TextField(112, st.shipName, sizeof st.shipName, 20);
    st.shipType = static_cast<std::uint8_t>(Bits(232, 8));
    st.dimBow = static_cast<std::int16_t>(Bits(240, 9));
    st.dimStern = static_cast<std::int16_t>(Bits(249, 9));
    st.dimPort = static_cast<std::uint8_t>(Bits(258, 6));
    st.dimStarboard = static_cast<std::uint8_t>(Bits(264, 6));
    st.epfd = static_cast<std::uint8_t>(Bits(270, 4));
    st.etaMonth = static_cast<std::uint8_t>(Bits(274, 4));
    st.etaDay = static_cast<std::uint8_t>(Bits(278, 5));
    st.etaHour = static_cast<std::uint8_t>(Bits(283, 5));
    st.etaMinute = static_cast<std::uint8_t>(Bits(288, 6));
    st.draught = static_cast<std::uint8_t>(Bits(294, 8));
    // The destination runs to bit 422. In a message of 420 bits the last character lacks two bits,
    // which read as 0.
    TextField(302, st.destination, sizeof st.destination, 20);
    // Some transponders end the message before the DTE bit.
    st.dte = AisPayloadBitCount > 422 && Bits(422, 1) != 0 ? 1 : 0;
    const bool own = mmsi == SettingsRecord.mmsi;
    if ((source == kAisFromVdm && own) || (source == kAisFromVdo && !own)) return 0;
    Announce(5, source, mmsi);
    if (source == kAisFromVdm) {
        TargetInput.key = mmsi;
        return UpdateTargetTable(kTargetAisStatic);
    }
    Arpa_typ& ownSlot = TargetTable[OwnAisSlot];
    OwnAisDataSeen = true;
    // The own slot gets the whole static record and the name separately; the name is cleared first
    // so that nothing of a longer one remains.
    ownSlot.ais.stat = st;
    std::memset(ownSlot.name, 0, sizeof ownSlot.name);
    std::memcpy(ownSlot.name, st.shipName, strnlen(st.shipName, sizeof st.shipName));
    if (AisHooks.ownStaticChanged) AisHooks.ownStaticChanged();
    // Returns 0 although the data was taken; the hook is what tells of the change.
    return 0;
}

// Takes the fields as they are sent, without scaling. They follow each other without a gap from
// bit 105, where the longitude ends, to bit 346, the length the caller has tested.
void DecodeMetHydroFields(AisMetHydroData& m, char channel) {
    m.day = static_cast<std::uint8_t>(Bits(105, 5));
    m.hour = static_cast<std::uint8_t>(Bits(110, 5));
    m.minute = static_cast<std::uint8_t>(Bits(115, 6));
    m.windSpeed = static_cast<std::uint8_t>(Bits(121, 7));
    m.windGust = static_cast<std::uint8_t>(Bits(128, 7));
    m.windDirection = static_cast<std::uint16_t>(Bits(135, 9));
    m.gustDirection = static_cast<std::uint16_t>(Bits(144, 9));
    m.airTemperature = static_cast<std::uint16_t>(Bits(153, 11));
    m.humidity = static_cast<std::uint8_t>(Bits(164, 7));
    m.dewPoint = static_cast<std::uint16_t>(Bits(171, 10));
    m.airPressure = static_cast<std::uint16_t>(Bits(181, 9));
    m.pressureTendency = static_cast<std::uint8_t>(Bits(190, 2));
    m.visibility = static_cast<std::uint8_t>(Bits(192, 8));
    m.waterLevel = static_cast<std::uint16_t>(Bits(200, 9));
    m.waterLevelTrend = static_cast<std::uint8_t>(Bits(209, 2));
    m.surfaceCurrentSpeed = static_cast<std::uint8_t>(Bits(211, 8));
    m.surfaceCurrentDirection = static_cast<std::uint16_t>(Bits(219, 9));
    m.current2Speed = static_cast<std::uint8_t>(Bits(228, 8));
    m.current2Direction = static_cast<std::uint16_t>(Bits(236, 9));
    m.current2Depth = static_cast<std::uint8_t>(Bits(245, 5));
    m.current3Speed = static_cast<std::uint8_t>(Bits(250, 8));
    m.current3Direction = static_cast<std::uint16_t>(Bits(258, 9));
    m.current3Depth = static_cast<std::uint8_t>(Bits(267, 5));
    m.waveHeight = static_cast<std::uint8_t>(Bits(272, 8));
    m.wavePeriod = static_cast<std::uint8_t>(Bits(280, 6));
    m.waveDirection = static_cast<std::uint16_t>(Bits(286, 9));
    m.swellHeight = static_cast<std::uint8_t>(Bits(295, 8));
    m.swellPeriod = static_cast<std::uint8_t>(Bits(303, 6));
    m.swellDirection = static_cast<std::uint16_t>(Bits(309, 9));
    m.seaState = static_cast<std::uint8_t>(Bits(318, 4));
    m.waterTemperature = static_cast<std::uint16_t>(Bits(322, 10));
    m.precipitation = static_cast<std::uint8_t>(Bits(332, 3));
    m.salinity = static_cast<std::uint16_t>(Bits(335, 9));
    m.ice = static_cast<std::uint8_t>(Bits(344, 2));
    m.channel = channel;
}

int DecodeMetHydro(char channel) {
    // Tested in two steps: 56 bits reach to the end of the message identifier, and only a weather
    // message must have the full 346. Other type 8 messages are so not counted as short for
    // lacking weather fields.
    if (!LongEnough(56)) return 0;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    if (mmsi == 0 || mmsi == SettingsRecord.mmsi) return 0;
    const int dac = static_cast<int>(Bits(40, 10));
    const int fi = static_cast<int>(Bits(50, 6));
    if (dac != 1 || fi != 11) return 0;
    if (!LongEnough(346)) return 0;
    AisMetHydroData& m = AisInput.met;
    DecodeMetHydroFields(m, channel);
    AisTargetData& a = AisInput.target;
    a.mmsi = mmsi;
    // 1/1000 minute, two's complement; the table keeps 1/10000 minute.
    a.latRaw = SignedBits(56, 24) * 10;
    a.lonRaw = SignedBits(80, 25) * 10;
    // Decoded in full before the position check, so that the dump tool sees the station.
    const bool placed = DecodeAisPosition(kAisFromVdm);
    if (placed) Announce(8, kAisFromVdm, mmsi, 0, nullptr, -1, dac, fi);
    // The weather is stored even for a station beyond the range limit, which gets no target of its
    // own.
    if (AisHooks.storeMetHydro) AisHooks.storeMetHydro(mmsi, m);
    const int slot = FindTargetSlot(kTargetAisVessel, mmsi);
    // A station already in the table as a vessel keeps that entry and is only marked, so it does
    // not appear twice.
    if (slot >= 0 && TargetTable[slot].key != -1) {
        TargetTable[slot].ais.stat.epfd = 98;
        return 0;
    }
    if (!placed) return 0;
    // The shared record still holds the static data of an earlier message, which must not pass to
    // this station.
    std::memset(&a.stat, 0, sizeof a.stat);
    std::strcpy(a.stat.shipName, "METO/HYDRO");
    a.stat.mmsi = mmsi;
    a.navStatus = 11;
    // -128 for the rate of turn and 511 for the heading are the AIS values for "not available".
    a.rot = -128;
    a.sogRaw = 0;
    a.cogRaw = 0;
    a.heading = 511;
    a.extra = 1;
    TargetInput.key = mmsi;
    TargetInput.status = 'T';
    return UpdateTargetTable(kTargetAisFixedStation);
}

// Type 12 is addressed: its destination stands at bit 40 and the text at bit 72. Type 14 goes to
// everyone, has its text at bit 40 and is passed on with destination 0. No target is changed, so
// the result is 0.
int DecodeSafetyMessage(int type) {
    const int textStart = type == 12 ? 72 : 40;
    if (!LongEnough(textStart)) return 0;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    if (mmsi == 0 || mmsi == SettingsRecord.mmsi) return 0;
    const std::int32_t destination = type == 12 ? static_cast<std::int32_t>(Bits(40, 30)) : 0;
    // Whole characters only: the fill bits of the last fragment are no text.
    const int count = (AisPayloadBitCount - textStart) / 6;
    char text[kAisPayloadMax + 1];
    Text(textStart, text, count);
    Announce(type, kAisFromVdm, mmsi, destination, text);
    if (AisHooks.storeReceivedMessage) AisHooks.storeReceivedMessage(mmsi, destination, type, text);
    return 0;
}

int DecodeClassBPosition(char channel) {
    if (!LongEnough(139)) return 0;
    AisTargetData& a = AisInput.target;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    // With base 46 the fields end at bit 139, the length tested above.
    ReadPositionFields(a, 46);
    if (!DecodeAisPosition(kAisFromVdm)) return 0;
    if (mmsi == 0 || mmsi == SettingsRecord.mmsi) return 0;
    a.mmsi = mmsi;
    // This report carries no rate of turn, so the value for "not available" replaces what an
    // earlier message left.
    a.rot = -128;
    a.navStatus = 9;
    a.extra = static_cast<std::uint8_t>(channel);
    Announce(18, kAisFromVdm, mmsi);
    TargetInput.key = mmsi;
    TargetInput.status = 'T';
    return UpdateTargetTable(kTargetAisVessel);
}

// Decodes type 21, an aid to navigation. Position and static data come in one message, so both
// parts of the shared record are filled before a single table update.
int DecodeAidToNavigation() {
    if (!LongEnough(270)) return 0;
    AisTargetData& a = AisInput.target;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    if (mmsi == 0 || mmsi == SettingsRecord.mmsi) return 0;
    AisStaticData& st = a.stat;
    a.mmsi = mmsi;
    st.mmsi = mmsi;
    // The kind of aid is kept in the ship type field.
    st.shipType = static_cast<std::uint8_t>(Bits(38, 5));
    TextField(43, st.shipName, sizeof st.shipName, 20);
    a.posAccuracy = static_cast<std::uint8_t>(Bits(163, 1));
    a.lonRaw = static_cast<std::int32_t>(Bits(164, 28));
    a.latRaw = static_cast<std::int32_t>(Bits(192, 27));
    st.dimBow = static_cast<std::int16_t>(Bits(219, 9));
    st.dimStern = static_cast<std::int16_t>(Bits(228, 9));
    st.dimPort = static_cast<std::uint8_t>(Bits(237, 6));
    st.dimStarboard = static_cast<std::uint8_t>(Bits(243, 6));
    a.utcSecond = static_cast<std::uint8_t>(Bits(253, 6));
    // Two flags in one number: off position counts 2 and virtual aid 1, so a virtual aid off its
    // position gives 3.
    a.extra = static_cast<std::uint8_t>(2 * Bits(259, 1) + Bits(269, 1));
    if (!DecodeAisPosition(kAisFromVdm)) return 0;
    a.navStatus = 10;
    a.rot = -128;
    // An aid does not move: speed and course are set to 0 and rate of turn and heading to "not
    // available", over the values of an earlier message.
    a.sogRaw = 0;
    a.cogRaw = 0;
    a.heading = 511;
    Announce(21, kAisFromVdm, mmsi);
    TargetInput.key = mmsi;
    TargetInput.status = 'T';
    return UpdateTargetTable(kTargetAisFixedStation);
}

// Decodes type 24, which sends the static data of a small vessel in two parts, each a message of
// its own. Each part updates the table by itself with the fields it has.
int DecodeClassBStatic() {
    if (!LongEnough(40)) return 0;
    AisStaticData& st = AisInput.target.stat;
    // Cleared first, so the fields the other part carries are empty and not left over from another
    // ship.
    std::memset(&st, 0, sizeof st);
    st.draught = 255;
    const std::int32_t mmsi = static_cast<std::int32_t>(Bits(8, 30));
    st.mmsi = mmsi;
    if (mmsi == 0 || mmsi == SettingsRecord.mmsi) return 0;
    const int part = static_cast<int>(Bits(38, 2));
    // Part 0 holds the name; any other part number is read as the second part.
    if (part == 0) {
        if (!LongEnough(160)) return 0;
        TextField(40, st.shipName, sizeof st.shipName, 20);
        // The message has no IMO number. The field holds the part instead: 1 after the name, 2
        // after the other data.
        st.imo = 1;
    } else {
        if (!LongEnough(162)) return 0;
        st.shipType = static_cast<std::uint8_t>(Bits(40, 8));
        char vendor[8];
        TextField(48, vendor, sizeof vendor, 7);
        // Shows the vendor as destination, which this message lacks: vendor "ABC" gives "ABC AiS
        // class B", an empty one "AiS class B" without a leading blank.
        std::snprintf(st.destination, sizeof st.destination, "%s%sAiS class B", vendor, vendor[0] != '\0' ? " " : "");
        TextField(90, st.callSign, sizeof st.callSign, 7);
        st.dimBow = static_cast<std::int16_t>(Bits(132, 9));
        st.dimStern = static_cast<std::int16_t>(Bits(141, 9));
        st.dimPort = static_cast<std::uint8_t>(Bits(150, 6));
        st.dimStarboard = static_cast<std::uint8_t>(Bits(156, 6));
        st.imo = 2;
    }
    Announce(24, kAisFromVdm, mmsi, 0, nullptr, part == 0 ? 0 : 1);
    TargetInput.key = mmsi;
    return UpdateTargetTable(kTargetAisStatic);
}

}  // namespace

namespace {
// Builds the character table at compile time. '0' to 'W' give 0 to 39 and '`' to 'w' give 40 to
// 63; other characters keep the value 0.
constexpr std::array<std::uint8_t, 256> MakeSixBitTable() {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= 'W'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 48);
    for (int c = '`'; c <= 'w'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 56);
    return table;
}
constexpr std::array<std::uint8_t, 256> kSixBit = MakeSixBitTable();
}  // namespace

// Without the cast a character above 127 could become a negative index where char is signed.
int AisCharToSixBit(char c) { return kSixBit[static_cast<unsigned char>(c)]; }

// Reads `width` bits, highest first, starting at bit `firstBit` of a character. Widths outside 1
// to 30 and impossible positions give 0.
std::uint32_t GetAisUInt(const char* payload, int charIndex, int firstBit, int width) {
    if (width < 1 || width > 30 || firstBit < 0 || firstBit > 5 || charIndex < 0) return 0;
    // A field reaching past the end of the text reads its missing bits as 0.
    int index = charIndex;
    bool ended = false;
    auto next = [&]() -> std::uint32_t {
        // Once the closing zero is met, `ended` stays set and the text is not touched again,
        // however many characters the field still asks for.
        ended = ended || payload[index] == '\0';
        const std::uint32_t v = ended ? 0u : static_cast<std::uint32_t>(AisCharToSixBit(payload[index]));
        ++index;
        return v;
    };
    // Takes the rest of the first character, then whole characters, then the top bits of one more.
    // The 30 bits at offset 8 start at character 1, bit 3: 4 bits, then four characters with 24,
    // then 2.
    const int first = std::min(firstBit + 1, width);
    std::uint32_t value = ExtractBits(next(), firstBit, first);
    int remaining = width - first;
    while (remaining >= 6) {
        value = (value << 6) | next();
        remaining -= 6;
    }
    if (remaining > 0) value = (value << remaining) | ExtractBits(next(), 5, remaining);
    return value;
}

// Writes at most kAisPayloadMax characters and always a closing zero; the text stops at the first
// '@' and loses its blanks at the end.
void GetAisText(const char* payload, char* dest, int charIndex, int firstBit, int count) {
    int length = 0;
    const int chars = static_cast<int>(strnlen(payload, kAisPayloadMax + 1));
    int bitOffset = charIndex * 6 + (5 - firstBit);
    for (int n = 0; n < count && n < kAisPayloadMax; ++n, bitOffset += 6) {
        // Past the end of the payload there are only zero bits, which read as '@'.
        const std::uint32_t v = bitOffset / 6 < chars ? GetAisUInt(payload, bitOffset / 6, 5 - bitOffset % 6, 6) : 0u;
        // Values below 32 are the letters and signs from '@' up, the others stand for themselves:
        // 1 is 'A', 32 a blank and 48 '0'.
        const char c = static_cast<char>(v < 32 ? v + 64 : v);
        // '@' ends an AIS text; what follows it is padding, not text.
        if (c == '@') break;
        dest[length++] = c;
    }
    while (length > 0 && dest[length - 1] == ' ') --length;
    dest[length] = '\0';
}

namespace {

// "%02d%06.3f,%c,%03d%06.3f,%c" of a position in degrees, as a receiver's fix is kept.
std::string FixText(double lat, double lon) {
    // Works on the amounts and shows the sign only by the letter: latitude -33.5 with longitude
    // 7.25 gives "3330.000,S,00715.000,E".
    const double absLat = std::fabs(lat), absLon = std::fabs(lon);
    int latDegrees = static_cast<int>(absLat), lonDegrees = static_cast<int>(absLon);
    double latMinutes = (absLat - latDegrees) * 60.0, lonMinutes = (absLon - lonDegrees) * 60.0;
    // 59.9996' prints as 60.000': carried into the degrees.
    if (latMinutes >= 59.9995) {
        ++latDegrees;
        latMinutes = 0.0;
    }
    if (lonMinutes >= 59.9995) {
        ++lonDegrees;
        lonMinutes = 0.0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02d%06.3f,%c,%03d%06.3f,%c", latDegrees, latMinutes, lat < 0.0 ? 'S' : 'N',
                  lonDegrees, lonMinutes, lon < 0.0 ? 'W' : 'E');
    return text;
}

}  // namespace

// Gives the raw position its sign, converts it and takes it if it is wanted. For a VDM message
// true means within the range limit. For a VDO message true means taken as position 1; a fix
// stored as position 2, or not used, gives false.
bool DecodeAisPosition(int source) {
    AisTargetData& a = AisInput.target;
    // The fields were read as unsigned numbers of 28 and 27 bits, so values above the limits are
    // negative ones: 268435455 becomes -1. A value that already has its sign, as from the weather
    // message, stays below and is not changed.
    if (a.lonRaw > 108600000) a.lonRaw -= 1 << 28;
    if (a.latRaw > 56600000) a.latRaw -= 1 << 27;
    // The raw unit is 1/10000 minute, so a degree is 60 * 10000.
    const double lon = a.lonRaw / 600000.0;
    const double lat = a.latRaw / 600000.0;
    const EnginePosition pos{geodesy::LonToUnits(lon), geodesy::LatToUnits(lat)};
    if (source == kAisFromVdm) {
        // Zero or less means no limit, as does 9999 or more; a limit below 50 NM is raised to 50.
        const int setting = SettingsRecord.AisRangeLimit > 0 ? SettingsRecord.AisRangeLimit : 9999;
        const double limit = setting < 50 ? 50.0 : static_cast<double>(setting);
        if (limit < 9999.0) {
            const EnginePosition own = OwnShipEnginePosition();
            // A minute of latitude is at least 0.99 NM: most far stations need no more.
            const double latitudeNm = std::fabs(lat - geodesy::UnitsToDegrees(own.lat)) * 60.0 * 0.99;
            // Two degrees of latitude give 2 * 60 * 0.99 = 118.8 NM, beyond a limit of 100 without
            // working out the true distance.
            if (latitudeNm > limit) return false;
            double distance = 0.0, bearing = 0.0;
            TargetBearingDistance(distance, bearing, pos, own);
            if (distance > limit) return false;
        }
    }
    // Written only after the range check, so a refused message leaves the earlier position in
    // place.
    a.aisPos = pos;
    if (source != kAisFromVdo) return true;
    const bool slot1 = SlotNamesCode(kSlotPosition1, kCodePositionVDO);
    const bool slot2 = SlotNamesCode(kSlotPosition2, kCodePositionVDO);
    // Slot 2 also serves position 1 when the counter of position 1 has run out. As position 2 it
    // counts only while position 1 is valid.
    bool asPosition1 = slot1 || (slot2 && SensorTimeouts[kCounterPosition1] < 0);
    bool asPosition2 = slot2 && SensorFrame.position1Valid;
    // Swaps the roles, not the coordinates, so it must come before either position is written.
    if (SensorSettings.shipPosSwap) std::swap(asPosition1, asPosition2);
    OwnShipStateRecord& s = OwnShipState;
    if (asPosition1) {
        s.positionTalker = kTalkerCodeAI;
        s.position1Lon = lon;
        s.position1Lat = lat;
        s.fixQuality = 3;
        ++PrimaryPositionWrites;
        // The outputs (RMC, the conning link, $PAESC) read the fix as text and the time of
        // the clock: a transponder's fix refreshes both as a receiver's does.
        PositionText = FixText(lat, lon);
        // The computer's clock, in UTC, is used only when the counter of the time source has run
        // out; a live time is not overwritten.
        if (SensorTimeouts[kCounterUtcTime] < 0) {
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            gmtime_r(&now, &utc);
            UtcClock.hour = utc.tm_hour;
            UtcClock.minute = utc.tm_min;
            UtcClock.second = utc.tm_sec;
        }
        // Position 1 goes first: if both slots name VDO, position 2 is not written by this report.
        return true;
    }
    if (asPosition2) {
        s.position2Lon = lon;
        s.position2Lat = lat;
    }
    return false;
}

// Decodes the message already in AisPayloadBuffer. The result is 0 for anything dropped, unknown
// or without effect on a target, otherwise that of the decoder chosen.
int DecodeAisMessage(int source, char channel) {
    g_payloadChars = static_cast<int>(strnlen(AisPayloadBuffer, kAisPayloadMax + 1));
    if (g_payloadChars == 0) return 0;
    const int type = AisCharToSixBit(AisPayloadBuffer[0]);
    if (source == kAisFromVdo) {
        // Of the own transponder only the position reports 1 to 3 and the static data of type 5
        // are used.
        if (type >= 4 && type != 5) return 0;
    }
    switch (type) {
        case 1:
        case 2:
        case 3:
            return DecodePositionReport(type, source, channel);
        case 5:
            return DecodeStaticData(source);
        case 8:
            return DecodeMetHydro(channel);
        case 12:
        case 14:
            return DecodeSafetyMessage(type);
        case 18:
            return DecodeClassBPosition(channel);
        case 21:
            return DecodeAidToNavigation();
        case 24:
            return DecodeClassBStatic();
        default:
            return 0;
    }
}

int DecodeAisPayload(const char* payload, int fillBits, int source, char channel) {
    // Looks one character past the maximum, enough to tell that a payload is too long without
    // reading further. Such a payload is dropped whole and the buffer keeps its content.
    const std::size_t length = strnlen(payload, kAisPayloadMax + 1);
    if (length > static_cast<std::size_t>(kAisPayloadMax)) return 0;
    std::memcpy(AisPayloadBuffer, payload, length);
    AisPayloadBuffer[length] = '\0';
    // Each character carries six bits: 71 characters with 2 fill bits give 424. A fill count
    // outside 0 to 5 is taken as 0.
    AisPayloadBitCount = static_cast<int>(length) * 6 - (fillBits >= 0 && fillBits <= 5 ? fillBits : 0);
    return DecodeAisMessage(source, channel);
}
