#include "sensors/AlarmOutputs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/core/SettingsRecord.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/PortWrites.h"
#include "sensors/SensorCounters.h"
#include "sensors/SerialInput.h"

int DtrPulseTicks = -1;
AlarmListSource AlarmSentenceList;

namespace {

// The text last written to the alarm port: a list that still reads the same waits for
// the periodic repeat.
std::string g_lastSentText;

// The alarm port when it is configured and open (relay and sentences alike), else null.
platform::SerialPort* OpenedAlarmPort(int portIndex) {
    if (portIndex < 0 || portIndex >= kComPortCount) return nullptr;
    return OpenedComPort(portIndex);
}

// The alarm text as it may stand in a sentence field: a line end would split the
// sentence, '$', '!' or '*' would make the far end read a sentence start or a checksum
// where there is none, ',' would add fields, '\' would open a tag block and '^' or '~'
// are the sentence's reserved escape marks; these and other control characters become
// blanks.
std::string SentenceFieldText(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr("$!*,\\^~", c) != nullptr) c = ' ';
    }
    return out;
}

// Cuts `sentence` to at most `limit` bytes without splitting a UTF-8 sequence.
void CutSentence(std::string& sentence, std::size_t limit) {
    if (sentence.size() <= limit) return;
    std::size_t end = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(sentence[end]) & 0xC0) == 0x80) --end;
    sentence.resize(end);
}

}  // namespace

std::string AlarmSentenceTime(double dateTime) {
    if (!std::isfinite(dateTime)) return "000000";
    constexpr long long kMsPerDay = 86400000LL;
    const double fraction = std::fabs(dateTime - std::trunc(dateTime));
    long long ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    ms %= kMsPerDay;  // a time a hair before midnight rounds to the next midnight
    const long long seconds = ms / 1000;
    char text[8];
    std::snprintf(text, sizeof text, "%02lld%02lld%02lld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

std::string FormatAlarmSentences(const std::vector<AlarmSentenceEntry>& newestFirst) {
    std::string out;
    out.reserve(newestFirst.size() * 82 + 24);
    for (const AlarmSentenceEntry& alarm : newestFirst) {
        if (!alarm.isAlarm) continue;  // warnings and indications are not sent
        char state[4] = {'V', ',', 'V', 0};
        if (alarm.active) state[0] = 'A';
        if (alarm.acknowledged) state[2] = 'A';
        char number[16];
        std::snprintf(number, sizeof number, "%03d", static_cast<int>(alarm.sequence));
        std::string sentence = "$EIALR," + AlarmSentenceTime(alarm.time) + "," + number + "," + state + "," +
                               SentenceFieldText(alarm.text);
        CutSentence(sentence, kAlarmSentenceCut);
        AppendNmeaChecksum(sentence);
        out += sentence;
    }
    if (out.empty()) out = WithNmeaChecksum("$EIALR,,,V,V,");
    return out;
}

void SendAlarmSentences() {
    const int port = SettingsRecord.port_alarm;
    if (port == kNoAlarmPortIndex || OpenedAlarmPort(port) == nullptr || !AlrAckMode()) return;
    // The list goes out again after the period even when it could not be had this time.
    SensorTimeouts[kCounterAlarmSentences] = kAlarmSentencePeriodSeconds;
    std::vector<AlarmSentenceEntry> alarms;
    if (!AlarmSentenceList.copyAlarms || !AlarmSentenceList.copyAlarms(alarms)) return;
    // The whole list in one write, however many alarms it holds: a receiver takes the
    // list as one, and a cut list would read as alarms gone.
    g_lastSentText = FormatAlarmSentences(alarms);
    WriteComPort(port, g_lastSentText);
}

bool AlarmSentencesChanged(const std::vector<AlarmSentenceEntry>& newestFirst) {
    return FormatAlarmSentences(newestFirst) != g_lastSentText;
}

void SetAlarmRelay(int portIndex, bool on) {
    if (AlrAckMode()) return;
    platform::SerialPort* port = OpenedAlarmPort(portIndex);
    if (port == nullptr) return;
    port->SetBreak(on);
}

void SetAlarmPortDtr(bool on) {
    if (AlrAckMode()) return;
    const int index = SettingsRecord.port_alarm;
    if (index == kNoAlarmPortIndex) return;
    platform::SerialPort* port = OpenedAlarmPort(index);
    if (port == nullptr) return;
    port->SetDtr(on);
    if (on) DtrPulseTicks = kDtrPulseTicks;
}
