#pragma once
// The alarm port ("port_alarm"): either a relay contact, driven by a line break and
// pulsed by DTR, or, in the ALR/ACK mode, the alarm list sent as ALR sentences.
//
// What decides when the relay switches, when DTR pulses and when the list goes out is
// the main window's; these operations only carry the signals out. GUI thread only: the
// alarm list is taken on the GUI thread, and the sentence text is sent under the port's
// lock (the output thread writes to the same ports under it). Line break and DTR changes
// take no lock. Failed writes and line-control calls are ignored (writes are counted per
// port by WriteComPort).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "port_alarm" when no alarm port is configured.
constexpr std::uint8_t kNoAlarmPortIndex = 255;
// Length of a DTR pulse in display ticks (2.5 s).
constexpr int kDtrPulseTicks = 25;
// Seconds between two sendings of the unchanged alarm list (alive counter 20).
constexpr int kAlarmSentencePeriodSeconds = 55;
// An ALR sentence is cut to this many characters before "*hh" CR LF is appended, so
// that it never exceeds 82 characters.
constexpr std::size_t kAlarmSentenceCut = 77;

// The DTR pulse count-down in display ticks: SetAlarmPortDtr(true) sets it to 25; the
// display tick counts it down and drops DTR when it reaches 0. -1 when idle.
extern int DtrPulseTicks;

// One listed entry as the alarm sentence needs it.
struct AlarmSentenceEntry {
    double time = 0.0;          // local date-time of listing (days since 30 December 1899)
    std::int32_t sequence = 0;  // 1..999, the alarm number of the sentence
    bool isAlarm = false;       // class 0x100: only these are sent
    bool active = false;        // the condition is present
    bool acknowledged = false;
    std::string text;  // the alarm's text
};

// Where the alarm list comes from. The main window connects the alarm manager: the
// copy is newest first and counts as the list last shown (what a later "acknowledge
// what was shown" takes). Returns false when no list can be had now; nothing is sent
// then. Unset: nothing is sent.
struct AlarmListSource {
    std::function<bool(std::vector<AlarmSentenceEntry>& newestFirst)> copyAlarms;
};
extern AlarmListSource AlarmSentenceList;

// "hhnnss" of a local date-time (hours 00 to 23), the time field of the ALR sentence.
std::string AlarmSentenceTime(double dateTime);
// The text sent for a list (newest first): one finished ALR sentence per alarm-class
// entry, or the single empty sentence "$EIALR,,,V,V," when there is none.
std::string FormatAlarmSentences(const std::vector<AlarmSentenceEntry>& newestFirst);

// In the ALR/ACK mode with an opened alarm port: sends the alarm list in one write and
// sets alive counter 20 to 55 seconds. Otherwise does nothing.
void SendAlarmSentences();
// True when `newestFirst` would send other sentences than the list last sent. A list that
// reads as sent waits for the repeat: at 4800 baud a list of twenty alarms sent every
// second would hold up the sentence of the next new alarm.
bool AlarmSentencesChanged(const std::vector<AlarmSentenceEntry>& newestFirst);

// The relay contact on port index `portIndex` (0..11; callers pass "port_alarm"): on
// sets a line break, off clears it. Does nothing for an index outside 0..11 (255 is
// none), a port that is not open, or in the ALR/ACK mode.
void SetAlarmRelay(int portIndex, bool on);

// DTR of the alarm port: on raises it and starts the 25-tick pulse count-down; off drops
// it. Does nothing without an opened alarm port or in the ALR/ACK mode.
void SetAlarmPortDtr(bool on);
