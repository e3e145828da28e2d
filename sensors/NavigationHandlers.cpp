/*
 * Turns parsed navigation sentences into the ship's state: position, course, heading, speeds,
 * depth, wind and time. Most handlers first ask whether the sentence's channel feeds a sensor slot
 * they serve, then read the fields, refuse bad values, store the rest in global records such as
 * OwnShipState and reload the source's alive counter. The return value carries result flags for
 * the caller, 0 when there is nothing to act on. Secondary sources stand in for a primary one
 * whose counter is negative, so the choice of which counter to reload decides who is used next.
 * ResetNavigationHandlers puts back the state kept between sentences.
 */
#include "sensors/NavigationHandlers.h"

#include <cstring>
#include <string>

#include "platform/win/Trace.h"
#include "sensors/AutopilotReports.h"
#include "sensors/DepthRecording.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SentenceTables.h"
#include "sensors/TrueWind.h"

namespace {

// Index 0 belongs to Position 1 and index 1 to Position 2. HandleDTM uses the latch to raise and
// clear its alarm once per change.
bool g_datumLatch[2] = {true, true};  // true: datum accepted (WGS 84)
bool g_transverseSeen = false;        // VBW: a transverse speed other than 0 was seen

struct ParsedPosition {
    ReceivedPosition position;
    int hour = 0, minute = 0;
    float seconds = 0.0f;
    bool lettersValid = false;
    bool timeValid = false;  // hour, minute and seconds can be a time of day

    // The time as a fraction of a day: 12:30:00 gives 0.5 + 30/1440, about 0.5208.
    double FixTime() const { return hour / 24.0 + minute / 1440.0 + seconds / 86400.0; }
    // Cuts the fraction off, 59.9 giving 59. Call it only once timeValid holds, since converting a
    // float outside the int range is undefined.
    int WholeSeconds() const { return int(seconds); }
};

// Reads ddmm.mmm,N,dddmm.mmm,E starting at field `first`.
ParsedPosition ReadPosition(const FieldReader& f, int first) {
    ParsedPosition p;
    int latDeg = 0, lonDeg = 0;
    float latMin = 0.0f, lonMin = 0.0f;
    char ns = 0, ew = 0;
    // The chain stops at the first field that cannot be read. Letters not reached stay 0, and ok
    // keeps lettersValid false in any case.
    const bool ok = f.Angle(first, 2, latDeg, latMin) && f.Letter(first + 1, ns) &&
                    f.Angle(first + 2, 3, lonDeg, lonMin) && f.Letter(first + 3, ew);
    p.position.latDegrees = latDeg;
    p.position.latMinutes = latMin;
    p.position.lonDegrees = lonDeg;
    p.position.lonMinutes = lonMin;
    p.position.latLetter = ns;
    p.position.lonLetter = ew;
    p.lettersValid = ok && (ns == 'N' || ns == 'S') && (ew == 'E' || ew == 'W');
    return p;
}

// Leaves the verdict in timeValid, which the handlers must test before using the time. Seconds up
// to just below 61 pass, which lets a leap second through.
void ReadTime(const FieldReader& f, int i, ParsedPosition& p) {
    f.Time(i, p.hour, p.minute, p.seconds);
    // Seconds far out of range (or NaN) cannot even be converted to whole seconds.
    p.timeValid = p.hour <= 23 && p.minute <= 59 && p.seconds >= 0.0f && p.seconds < 61.0f;
}

float TurnIfBackward(float heading) {
    if (!SensorSettings.backward) return heading;
    heading += 180.0f;
    // Keeps the result below 360 for a heading that was: 200 becomes 380 and then 20, and 180
    // becomes 0.
    if (heading >= 360.0f) heading -= 360.0f;
    return heading;
}

// A position slot whose chosen sentence has not come on its input since the start takes
// another standard position sentence that brings fixes there: a receiver that sends GGA
// where GNS was chosen (or the other way round) still places the ship. It is taken at its
// third good fix, so that the chosen sentence, if it comes at all, comes first in the
// receiver's cycle. Never once the chosen sentence has come (a receiver that falls silent
// must raise its alarm, not hand over to another sentence), never when the other position
// slot reads the same input (two receivers on one line), and never for an AIS position.
constexpr int kFixesBeforeTaking = 3;
// Set when the chosen sentence arrives or another one is taken; from then on the slot no longer
// considers other sentences.
bool g_positionSettled[2] = {false, false};
// Good fixes counted per position slot and sentence code. The four fix codes serve directly as the
// second index, so they must stay within 0 to 3.
int g_fixesOfSentence[2][4] = {};

bool IsFixSentence(int code) { return code == kFixGNS || code == kFixGGA || code == kFixGLL || code == kFixRMC; }

// True when a `code` sentence on `channel` feeds position slot `slot`, or may be taken by it.
bool PositionSource(int slot, int channel, int code) {
    // The two position slots must have consecutive numbers, as the difference is used as an index
    // of 0 or 1.
    bool& settled = g_positionSettled[slot - kSlotPosition1];
    if (FeedsSlot(slot, channel, code)) {
        // Arrival alone settles the slot, before the content is checked: a chosen sentence without
        // a usable fix still rules out any substitute.
        settled = true;
        return true;
    }
    const int other = slot == kSlotPosition1 ? kSlotPosition2 : kSlotPosition1;
    // Both codes must be fix sentences, which keeps a slot set to some other position source from
    // being changed.
    return !settled && IsSlotChannel(slot, channel) && !IsSlotChannel(other, channel) &&
           IsFixSentence(SensorSlot[slot].code) && IsFixSentence(code);
}

// A fix (good unless `goodFix` says otherwise) of a sentence that PositionSource named:
// true when the slot reads it now. A slot that only may take it counts the fix, and at the
// third takes the sentence for this run (the settings keep the officer's choice) and says
// so in the trace.
bool TakesPositionSentence(bool source, int slot, int channel, int code, bool goodFix = true) {
    if (!source) return false;
    // A sentence that already feeds the slot is read at once, whatever goodFix says; only a
    // substitute has to earn its place.
    if (FeedsSlot(slot, channel, code)) return true;
    if (!goodFix) return false;
    const int index = slot - kSlotPosition1;
    // Each sentence type has its own count, and bad fixes in between do not reset it. The first
    // and second good fix return false, the third goes on.
    if (++g_fixesOfSentence[index][code] < kFixesBeforeTaking) return false;
    // Indexed by the fix code, so the order of the names must match the values of the codes.
    static constexpr const char* kNames[] = {"GNS", "GGA", "GLL", "RMC"};
    // Written before the slot's code is replaced, since the message names the sentence chosen
    // until now.
    platform::Trace(std::string("<Sensors> Position ") + (index == 0 ? "1" : "2") + " takes " + kNames[code] +
                    " from input " + std::to_string(SensorSlot[slot].port) + ": the chosen " +
                    kNames[SensorSlot[slot].code] + " has not come there");
    // Once the slot is settled, PositionSource accepts a sentence only through FeedsSlot, so the
    // slot must carry the new code from here on.
    SensorSlot[slot].code = static_cast<std::uint8_t>(code);
    g_positionSettled[index] = true;
    return true;
}

// Reloads the alive counters of the position slots this sentence feeds.
void ReloadPositionCounters(bool source1, bool source2) {
    // The callers decide when this is due; a slot whose counter is not reloaded runs towards its
    // time-out.
    if (source1) ReloadSensorCounter(kCounterPosition1);
    if (source2) ReloadSensorCounter(kCounterPosition2);
}

// GGA and GNS share their handling; `gns` selects the differences.
int HandleFix(const FramedSentence& s, const FieldReader& f, bool gns) {
    const int code = gns ? kFixGNS : kFixGGA;
    const bool source1 = PositionSource(kSlotPosition1, s.channel, code);
    const bool source2 = PositionSource(kSlotPosition2, s.channel, code);
    if (!source1 && !source2) return 0;
    // While drActive is set, arrival alone reloads the counters, ahead of all checks of the
    // content.
    if (SensorFrame.drActive) ReloadPositionCounters(source1, source2);
    ParsedPosition p = ReadPosition(f, 2);
    ReadTime(f, 1, p);
    const std::string_view quality = f.Field(6);
    int satellites = 0;
    f.Int(7, satellites);

    if (!p.lettersValid || !p.timeValid) return 0;
    // Refused only when both minutes are zero; a position with one coordinate on a whole degree
    // passes.
    if (p.position.latMinutes == 0.0f && p.position.lonMinutes == 0.0f) return 0;
    int qualityValue = 0;
    // GGA carries a number here, of which 1 to 5 are accepted. GNS carries letters, which are
    // judged after the fix is accepted.
    if (!gns && (!ParseIntField(quality, qualityValue) || qualityValue < 1 || qualityValue > 5)) return 0;
    // A quality beginning with '0' does not displace a second position source whose counter has
    // not yet gone negative.
    if (source1 && !quality.empty() && quality.front() == '0' && SensorTimeouts[kCounterPosition2] >= 0) return 0;
    // A GNS without a fix is no reason to take it in place of the chosen sentence.
    const bool goodFix = !(gns && !quality.empty() && quality.front() == 'N');
    // Slot 2 is asked only when slot 1 does not take the sentence. A mere candidate can be offered
    // to one slot only, because PositionSource refuses inputs that both slots read, so no count is
    // missed.
    if (!TakesPositionSentence(source1, kSlotPosition1, s.channel, code, goodFix) &&
        !TakesPositionSentence(source2, kSlotPosition2, s.channel, code, goodFix))
        return 0;

    // A negative result drops the sentence. A result of 0 stores nothing below but may still
    // reload the counters; only a positive one updates quality, satellites and talker and reports
    // a position.
    const int r = AcceptPositionFix(s.channel, code, p.position, p.FixTime(), p.hour, p.minute, p.WholeSeconds());
    if (r < 0) return 0;
    if (r > 0) {
        if (!gns) {
            OwnShipState.fixQuality = std::int8_t(qualityValue);
        } else {
            const char first = quality.empty() ? 0 : quality[0];
            const char second = quality.size() > 1 ? quality[1] : 0;
            // The first letter decides, and the second only when the first is 'N': "D" gives 2,
            // "ND" gives 2, "NN" gives 0 and "AN" gives 1. Manual and simulated fixes count as 0.
            if (first == 'D')
                OwnShipState.fixQuality = 2;
            else if (first == 'N')
                OwnShipState.fixQuality = second == 'D' ? 2 : 0;
            else if (first == 'M' || first == 'S')
                OwnShipState.fixQuality = 0;
            else
                OwnShipState.fixQuality = 1;
        }
        OwnShipState.satellites = std::int8_t(satellites & 0xFF);
        OwnShipState.positionTalker = std::int16_t(s.talker);
    }
    // Tested after the update above, so a fix just stored with quality 0 neither reloads the
    // counters nor reports a position. After a result of 0 it is the quality of an earlier fix
    // that counts.
    if (OwnShipState.fixQuality == 0) return 0;
    ReloadPositionCounters(source1, source2);
    return r > 0 ? kParsePosition : 0;
}

}  // namespace

// Brings the latches and the fix counts back to their starting values. A code that
// TakesPositionSentence wrote into SensorSlot is not put back here.
void ResetNavigationHandlers() {
    g_datumLatch[0] = g_datumLatch[1] = true;
    g_positionSettled[0] = g_positionSettled[1] = false;
    std::memset(g_fixesOfSentence, 0, sizeof g_fixesOfSentence);
    g_transverseSeen = false;
}

int HandleGGA(const FramedSentence& s, const FieldReader& f) { return HandleFix(s, f, false); }
int HandleGNS(const FramedSentence& s, const FieldReader& f) { return HandleFix(s, f, true); }

int HandleGLL(const FramedSentence& s, const FieldReader& f) {
    const bool source1 = PositionSource(kSlotPosition1, s.channel, kFixGLL);
    const bool source2 = PositionSource(kSlotPosition2, s.channel, kFixGLL);
    if (!source1 && !source2) return 0;
    if (SensorFrame.drActive) ReloadPositionCounters(source1, source2);
    ParsedPosition p = ReadPosition(f, 1);
    ReadTime(f, 5, p);
    char status = 0, mode = 0;
    f.Letter(6, status);
    f.Letter(7, mode);  // absent before NMEA 0183 version 2.3: the sentence is then ignored

    if (!p.lettersValid || !p.timeValid) return 0;
    if (p.position.latMinutes == 0.0f || p.position.lonMinutes == 0.0f) return 0;
    // Only autonomous and differential fixes are used; estimated, manual or simulated ones end
    // here, before they can count towards taking the sentence.
    if (mode != 'A' && mode != 'D') return 0;
    if (!TakesPositionSentence(source1, kSlotPosition1, s.channel, kFixGLL) &&
        !TakesPositionSentence(source2, kSlotPosition2, s.channel, kFixGLL))
        return 0;
    const int r = AcceptPositionFix(s.channel, kFixGLL, p.position, p.FixTime(), p.hour, p.minute, p.WholeSeconds());
    if (r < 0) return 0;
    OwnShipState.positionTalker = std::int16_t(s.talker);
    // Quality 2 needs both status 'A' and mode 'D'; any status other than 'A' gives 0, and the
    // counters are then left to run down.
    if (r > 0) OwnShipState.fixQuality = status == 'A' ? (mode == 'D' ? 2 : 1) : 0;
    if (OwnShipState.fixQuality != 0) {
        ReloadPositionCounters(source1, source2);
    }
    return r > 0 ? kParsePosition : 0;
}

int HandleRMC(const FramedSentence& s, const FieldReader& f) {
    const bool offered1 = PositionSource(kSlotPosition1, s.channel, kFixRMC);
    // One sentence serves one position slot at most. When slot 1 claims it, slot 2 is not even
    // asked, so it is not marked as settled either.
    const bool offered2 = !offered1 && PositionSource(kSlotPosition2, s.channel, kFixRMC);
    const bool course1 = FeedsSlot(kSlotCourse1, s.channel, kCodeCourseRMC);
    // The same preference holds for the course slots, independently of the position slots: a
    // sentence may feed a course without feeding a position.
    const bool course2 = !course1 && FeedsSlot(kSlotCourse2, s.channel, kCodeCourseRMC);
    if (!offered1 && !offered2 && !course1 && !course2) return 0;

    ParsedPosition p = ReadPosition(f, 3);
    ReadTime(f, 1, p);
    char status = 0;
    f.Letter(2, status);
    float sog = 0.0f, cog = 0.0f;
    f.Float(7, sog);
    f.Float(8, cog);
    int day = 0, month = 0, year = 0;
    const bool hasDate = f.Date(9, day, month, year);

    // A sentence marked invalid changes nothing, not even the counters while drActive is set.
    if (status == 'V') return 0;
    // A sentence only offered to a position slot is its source from the fix that takes it
    // (TakesPositionSentence); until then its course counts as it would without it.
    const bool valid = p.lettersValid && p.timeValid && p.position.latMinutes != 0.0f && p.position.lonMinutes != 0.0f;
    // An invalid position must not count towards taking the sentence, so in that case only
    // FeedsSlot is asked whether the slot reads it.
    const bool position1 = valid ? TakesPositionSentence(offered1, kSlotPosition1, s.channel, kFixRMC)
                                 : FeedsSlot(kSlotPosition1, s.channel, kFixRMC);
    const bool position2 = !position1 && (valid ? TakesPositionSentence(offered2, kSlotPosition2, s.channel, kFixRMC)
                                                : FeedsSlot(kSlotPosition2, s.channel, kFixRMC));
    int result = 0;
    if (position1 || position2) {
        if (SensorFrame.drActive) ReloadSensorCounter(position1 ? kCounterPosition1 : kCounterPosition2);
        // For a position source a bad position discards the date and course as well. When the
        // sentence serves a course only, it goes on.
        if (!valid) return 0;
        const int r =
            AcceptPositionFix(s.channel, kFixRMC, p.position, p.FixTime(), p.hour, p.minute, p.WholeSeconds());
        if (r < 0) return 0;
        OwnShipState.positionTalker = std::int16_t(s.talker);
        if (r > 0) {
            result |= kParsePosition;
            OwnShipState.fixQuality = status == 'A' ? 1 : 0;
        }
        // A fix of quality 0 leaves the counter running, so a receiver without a fix times out
        // although it still sends.
        if (OwnShipState.fixQuality > 0) ReloadSensorCounter(position1 ? kCounterPosition1 : kCounterPosition2);
    }
    // The date is taken even from a sentence that serves a course only, but not while drActive or
    // any other state matters to it.
    if (hasDate && day != 0) {
        UtcClock.day = day;
        UtcClock.month = month;
        UtcClock.year = year;
    }

    const bool courseValid = !IsAngleOutOfRange(sog) && !IsAngleOutOfRange(cog);
    // The second course source also fills the primary values while the first one's counter is
    // negative.
    if (course1 || (course2 && SensorTimeouts[kCounterCourse1] < 0)) {
        // Returns result and not 0, so that a position stored above is still reported.
        if (OwnShipState.fixQuality == 0 || !courseValid) return result;
        OwnShipState.cog1 = cog;
        OwnShipState.sog1 = sog;
        OwnShipState.cogReference = OwnShipState.sogReference = 'P';
        if (course1) ReviveSensorCounter(kCounterCourse1);
    }
    if (course2 && courseValid) {
        OwnShipState.cog2 = cog;
        OwnShipState.sog2 = sog;
        ReviveSensorCounter(kCounterCourse2);
    }
    return result;
}

int HandleVTG(const FramedSentence& s, const FieldReader& f) {
    const bool source1 = FeedsSlot(kSlotCourse1, s.channel, kCodeCourseVTG);
    const bool source2 = FeedsSlot(kSlotCourse2, s.channel, kCodeCourseVTG);
    if (!source1 && !source2) return 0;
    float course = 0.0f, sog = 0.0f;
    f.Float(1, course);
    f.Float(5, sog);
    if (IsAngleOutOfRange(course) || IsAngleOutOfRange(sog)) return 0;
    // The counters are revived by any sentence within range, even when the fix quality of 0 below
    // keeps the primary course unchanged.
    if (source1) ReviveSensorCounter(kCounterCourse1);
    if (source2) ReviveSensorCounter(kCounterCourse2);
    // Applies to the first source and to a second one standing in for it. Both need a position
    // with a fix.
    if ((source1 || SensorTimeouts[kCounterCourse1] < 0) && OwnShipState.fixQuality != 0) {
        OwnShipState.cog1 = course;
        OwnShipState.sog1 = sog;
        OwnShipState.cogReference = OwnShipState.sogReference = 'P';
    }
    if (source2) {
        OwnShipState.cog2 = course;
        OwnShipState.sog2 = sog;
    }
    return 0;
}

namespace {

// HDT and THS: `code` the slot code, `required` the reference (HDT 'T') or mode (THS 'A').
int HandleHeading(const FramedSentence& s, const FieldReader& f, int code, char required) {
    // A magnetic compass (talker HC) gives no true heading.
    if (s.talkerSecondLetter == 'C') return 0;
    // The autopilot's port shows its heading on the panel, whichever sensor it feeds.
    if (float shown = 0.0f; f.Float(1, shown)) ReportAutopilotHeading(s.channel, shown);
    // From here on the sentence must feed a heading slot; the autopilot report above needs none.
    const bool source1 = FeedsSlot(kSlotHeading1, s.channel, code);
    const bool source2 = FeedsSlot(kSlotHeading2, s.channel, code);
    if (!source1 && !source2) return 0;
    float heading = 0.0f;
    char reference = 0;
    if (!f.Float(1, heading)) return 0;
    f.Letter(2, reference);
    // The required letter keeps out an HDT that is not marked true and a THS whose mode is not
    // autonomous.
    if (IsAngleOutOfRange(heading) || reference != required) return 0;

    // While the first heading is alive the second is only stored beside it; no flag is returned,
    // as the heading in use has not changed.
    if (source2 && SensorTimeouts[kCounterHeading1] > 0) {
        OwnShipState.heading2 = heading;
        ReviveSensorCounter(kCounterHeading2);
        return 0;
    }
    if (!source1 && !(source2 && SensorTimeouts[kCounterHeading1] < 0)) return 0;
    // Only the heading in use is turned for a ship going backward; heading2 above holds the value
    // as received.
    OwnShipState.heading1 = TurnIfBackward(heading);
    OwnShipState.headingFresh = 10;
    if (source1)
        ReviveSensorCounter(kCounterHeading1);
    else
        ReviveSensorCounter(kCounterHeading2);
    CourseUsed = OwnShipState.heading1;
    return kParseHeading;
}

// Heading of OSD and VHW (checked for range by the caller): the second slot takes it
// when it feeds, the first when it feeds or when the second stands in for a silent first.
int StoreSentenceHeading(float heading, bool heading1, bool heading2) {
    // Unlike HandleHeading, this stores the second heading whatever the state of the first, and
    // then goes on to see whether it must stand in.
    if (heading2) {
        OwnShipState.heading2 = heading;
        ReviveSensorCounter(kCounterHeading2);
    }
    if (!heading1 && !(heading2 && SensorTimeouts[kCounterHeading1] < 0)) return 0;
    OwnShipState.heading1 = TurnIfBackward(heading);
    OwnShipState.headingFresh = 10;
    if (heading1) ReviveSensorCounter(kCounterHeading1);
    return kParseHeading;
}

// Speed through the water of OSD and VHW, in knots.
void StoreWaterSpeed(float knots) {
    OwnShipState.speedThroughWater = knots;
    OwnShipState.stwFresh = 10;
    ReviveSensorCounter(kCounterWaterSpeed);
}

}  // namespace

int HandleHDT(const FramedSentence& s, const FieldReader& f) { return HandleHeading(s, f, kCodeHeadingHDT, 'T'); }
int HandleTHS(const FramedSentence& s, const FieldReader& f) { return HandleHeading(s, f, kCodeHeadingTHS, 'A'); }

int HandleOSD(const FramedSentence& s, const FieldReader& f) {
    const bool course1 = FeedsSlot(kSlotCourse1, s.channel, kCodeCourseOSD);
    const bool course2 = FeedsSlot(kSlotCourse2, s.channel, kCodeCourseOSD);
    const bool heading1 = FeedsSlot(kSlotHeading1, s.channel, kCodeHeadingOSD);
    const bool heading2 = FeedsSlot(kSlotHeading2, s.channel, kCodeHeadingOSD);
    const bool water = FeedsSlot(kSlotWaterSpeed, s.channel, kCodeWaterOSD);
    if (!course1 && !course2 && !heading1 && !heading2 && !water) return 0;
    float heading = 0.0f, course = 0.0f, speed = 0.0f;
    char headingStatus = 0, courseReference = 0, speedReference = 0, units = 0;
    f.Float(1, heading);
    f.Letter(2, headingStatus);
    f.Float(3, course);
    f.Letter(4, courseReference);
    f.Float(5, speed);
    f.Letter(6, speedReference);
    f.Letter(9, units);

    int result = 0;
    if (course1 || course2) {
        // For a course source a bad course drops the whole sentence, including its heading and
        // water speed. Without a course slot the field is not checked.
        if (IsAngleOutOfRange(course)) return 0;
        if (course1) ReviveSensorCounter(kCounterCourse1);
        if (course2) ReviveSensorCounter(kCounterCourse2);
        if (course1 || SensorTimeouts[kCounterCourse1] < 0) {
            OwnShipState.cog1 = course;
            OwnShipState.sog1 = speed;
            // OSD names its own references, which are stored as sent, whereas RMC and VTG store a
            // fixed 'P'.
            OwnShipState.cogReference = courseReference;
            OwnShipState.sogReference = speedReference;
        }
        if (course2) {
            OwnShipState.cog2 = course;
            OwnShipState.sog2 = speed;
        }
    }
    if (headingStatus == 'A' && !IsAngleOutOfRange(heading))
        result |= StoreSentenceHeading(heading, heading1, heading2);
    // Only knots are accepted, because StoreWaterSpeed does no conversion.
    if (water && units == 'N') StoreWaterSpeed(speed);
    return result;
}

int HandleVHW(const FramedSentence& s, const FieldReader& f) {
    const bool heading1 = FeedsSlot(kSlotHeading1, s.channel, kCodeHeadingVHW);
    const bool heading2 = FeedsSlot(kSlotHeading2, s.channel, kCodeHeadingVHW);
    const bool water = FeedsSlot(kSlotWaterSpeed, s.channel, kCodeWaterVHW);
    if (!heading1 && !heading2 && !water) return 0;
    float heading = 0.0f, speed = 0.0f;
    char units = 0;
    // Whether the field was read matters: an empty heading would otherwise leave 0 and pass the
    // range check as due north.
    const bool hasHeading = f.Float(1, heading);
    f.Float(5, speed);
    f.Letter(6, units);

    int result = 0;
    if (hasHeading && !IsAngleOutOfRange(heading)) result |= StoreSentenceHeading(heading, heading1, heading2);
    if (water && units == 'N') StoreWaterSpeed(speed);
    return result;
}

// Takes speeds from a log. Ground speed is preferred over water speed for the ship's motion, at
// the bow and at the stern, while the speed through the water comes from the water fields alone.
int HandleVBW(const FramedSentence& s, const FieldReader& f) {
    if (!FeedsSlot(kSlotWaterSpeed, s.channel, kCodeWaterVBW)) return 0;
    float waterLong = 0, waterTrans = 0, groundLong = 0, groundTrans = 0, sternWater = 0, sternGround = 0;
    char waterStatus = 0, groundStatus = 0, sternWaterStatus = 0, sternGroundStatus = 0;
    f.Float(1, waterLong);
    f.Float(2, waterTrans);
    f.Letter(3, waterStatus);
    f.Float(4, groundLong);
    f.Float(5, groundTrans);
    f.Letter(6, groundStatus);
    f.Float(7, sternWater);
    f.Letter(8, sternWaterStatus);
    f.Float(9, sternGround);
    f.Letter(10, sternGroundStatus);

    OwnShipStateRecord& o = OwnShipState;
    if (waterStatus == 'A') {
        o.speedThroughWater = waterLong;
        // Must come before the next line: the alarm is cleared only when stwFresh has run down to
        // 0, and setting it to 10 first would hide that.
        if (o.stwFresh == 0) ClearSensorAlarm(sensoralarm::kWaterSpeedLost);
        o.stwFresh = 10;
        ReloadSensorCounter(kCounterWaterSpeed);
    }
    if (groundStatus == 'A') {
        o.longitudinalSpeed = groundLong;
        if (groundTrans != 0.0f) g_transverseSeen = true;
        // Until a value other than 0 has come, the stored transverse speed is not touched, so a
        // log that sends a constant 0 does not overwrite it. With 0, 0.3, 0 the second and third
        // values are stored.
        if (g_transverseSeen) o.transverseSpeed = groundTrans;
        o.speedFresh = 10;
    } else if (waterStatus == 'A') {
        o.longitudinalSpeed = waterLong;
        if (waterTrans != 0.0f) g_transverseSeen = true;
        if (g_transverseSeen) o.transverseSpeed = waterTrans;
        o.speedFresh = 10;
    }
    if (sternGroundStatus == 'A') {
        o.sternTransverseSpeed = sternGround;
        o.sternSpeedFresh = 10;
    } else if (sternWaterStatus == 'A') {
        o.sternTransverseSpeed = sternWater;
        o.sternSpeedFresh = 10;
    }
    return 0;
}

int HandleROT(const FramedSentence& s, const FieldReader& f) {
    // A heading slot agrees when it reads this channel or its heading is not alive. Both slots
    // must agree, so a live heading from another input blocks the rate.
    const bool fromHeading1 = IsSlotChannel(kSlotHeading1, s.channel) || SensorTimeouts[kCounterHeading1] <= 0;
    const bool fromHeading2 = IsSlotChannel(kSlotHeading2, s.channel) || SensorTimeouts[kCounterHeading2] <= 0;
    if (!fromHeading1 || !fromHeading2) return 0;
    float rate = 0.0f;
    char status = 0;
    if (!f.Float(1, rate)) return 0;
    f.Letter(2, status);
    // A rate of exactly 0 from the autopilot's port is ignored; the last rate stays until it ages
    // out.
    if (rate == 0.0f && IsSlotChannel(kSlotTrackControl, s.channel)) return 0;
    if (status != 'A') return 0;
    OwnShipState.rateOfTurn = rate;
    OwnShipState.rotFresh = 20;
    return 0;
}

int HandleRSA(const FramedSentence&, const FieldReader& f) {
    float starboard = 0.0f, port = 0.0f;
    char status1 = 0, status2 = 0;
    f.Float(1, starboard);
    f.Letter(2, status1);
    f.Float(3, port);
    f.Letter(4, status2);
    if (status1 == 'A') {
        OwnShipState.rudder1 = starboard;
        OwnShipState.rudderFresh = 10;
    }
    // Each rudder has its own status, but only the first renews rudderFresh.
    if (status2 == 'A') OwnShipState.rudder2 = port;
    return 0;
}

namespace {
int StoreDepth(float received) {
    // With 10 received, boatTransducer 2 and draught 5 the stored depth is 13.
    OwnShipState.depth = received - SensorSettings.boatTransducer + SensorSettings.draught;
    OwnShipState.depthFresh = 30;
    // The depth bit of the result asks the display tick for a tile change.
    return RecordDepthSounding(OwnShipState.depth);
}
}  // namespace

int HandleDPT(const FramedSentence& s, const FieldReader& f) {
    if (!FeedsSlot(kSlotDepth, s.channel, kCodeDepthDPT)) return 0;
    float depth = 0.0f, offset = 0.0f;
    if (!f.Float(1, depth)) return 0;
    f.Float(2, offset);
    ReloadSensorCounter(kCounterDepth);
    // Only a negative offset is applied: 10 with -1.5 gives 8.5, while 10 with +1.5 stays 10.
    if (offset < 0.0f) depth += offset;
    return StoreDepth(depth);
}

int HandleDBT(const FramedSentence& s, const FieldReader& f) {
    if (!FeedsSlot(kSlotDepth, s.channel, kCodeDepthDBT)) return 0;
    float feet = 0.0f, metres = 0.0f, fathoms = 0.0f;
    f.Float(1, feet);
    f.Float(3, metres);
    f.Float(5, fathoms);
    ReloadSensorCounter(kCounterDepth);
    float depth = 0.0f;
    // Metres come first, then feet, then fathoms, and 0 counts as not given: 100 feet alone give
    // 30.48 and 10 fathoms alone give 18.288.
    if (metres != 0.0f)
        depth = metres;
    else if (feet != 0.0f)
        depth = feet * 0.3048f;
    else if (fathoms != 0.0f)
        depth = fathoms * 1.8288f;
    return StoreDepth(depth);
}

int HandleMTW(const FramedSentence&, const FieldReader& f) {
    float temperature = 0.0f;
    // An unreadable field keeps the last temperature.
    if (f.Float(1, temperature)) OwnShipState.waterTemperature = temperature;
    return 0;
}

int HandleMWV(const FramedSentence& s, const FieldReader& f) {
    if (!IsSlotChannel(kSlotWind, s.channel)) return 0;
    float angle = 0.0f, speed = 0.0f;
    char reference = 0, units = 0, status = 0;
    if (!f.Float(1, angle)) return 0;
    f.Letter(2, reference);
    f.Float(3, speed);
    f.Letter(4, units);
    // Status 'V' marks the values invalid: they must not reach the wind readout.
    if (f.Letter(5, status) && status == 'V') return 0;
    ReviveSensorCounter(kCounterWind);
    WindAngle = angle;
    // The speed is kept in metres per second: 20 knots give 10.288 and 36 km/h give about 10.
    if (units == 'M')
        WindSpeedMs = speed;
    else if (units == 'N')
        WindSpeedMs = speed * 0.5144f;
    else if (units == 'K')
        WindSpeedMs = speed * 0.2778f;
    WindValid = true;
    // Called after angle and speed are stored. The argument is false only for a sentence already
    // marked as true wind.
    ComputeTrueWind(reference != 'T');
    return 0;
}

int HandleZDA(const FramedSentence& s, const FieldReader& f) {
    // The time comes from the input of Position 1; that of Position 2 counts only while the first
    // position's counter is negative.
    const bool fromSource = IsSlotChannel(kSlotPosition1, s.channel) ||
                            (IsSlotChannel(kSlotPosition2, s.channel) && SensorTimeouts[kCounterPosition1] < 0);
    if (!fromSource) return 0;
    int hour = 0, minute = 0, day = 0, month = 0, year = 0;
    float seconds = 0.0f;
    if (!f.Time(1, hour, minute, seconds)) return 0;
    f.Int(2, day);
    f.Int(3, month);
    f.Int(4, year);
    // Checked before anything is written, so a bad time leaves both the clock and its alive
    // counter untouched.
    if (hour > 23 || minute > 59 || seconds >= 61.0f || seconds < 0.0f) return 0;
    ReloadSensorCounter(kCounterUtcTime);
    UtcClock.hour = hour;
    UtcClock.minute = minute;
    UtcClock.second = int(seconds);
    UtcClock.day = day;
    UtcClock.month = month;
    UtcClock.year = year;
    return 0;
}

int HandleDTM(const FramedSentence& s, const FieldReader& f) {
    int datum = -1;
    // An input that serves both position slots is judged for Position 1 only.
    if (IsSlotChannel(kSlotPosition1, s.channel))
        datum = 0;
    else if (IsSlotChannel(kSlotPosition2, s.channel))
        datum = 1;
    if (datum < 0) return 0;
    // Three characters are compared, so a longer name beginning with W84 is accepted too.
    const std::string_view name = f.Field(1).substr(0, 3);
    const int code = datum == 0 ? sensoralarm::kPosition1WrongDatum : sensoralarm::kPosition2WrongDatum;
    if (name == "W84") {
        // Clears only after an earlier raise, so repeated W84 sentences do nothing.
        if (!g_datumLatch[datum]) {
            g_datumLatch[datum] = true;
            ClearSensorAlarm(code);
        }
    } else if (g_datumLatch[datum] && SensorTimeouts[datum == 0 ? kCounterPosition1 : kCounterPosition2] > 0) {
        // Raised once per change. If the position is not alive the latch stays true, so a later
        // sentence can still raise the alarm.
        g_datumLatch[datum] = false;
        RaiseSensorAlarm(code);
    }
    return 0;
}
