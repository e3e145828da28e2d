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

// ASCII spellings of the letters outside ASCII that the alarm texts use (Latin-1 code
// points); any other Latin-1 character goes out as its "^hh" escape.
const char* AsciiSpelling(unsigned code) {
    switch (code) {
        case 0xC6:
            return "AE";  // Æ
        case 0xE6:
            return "ae";  // æ
        case 0xD8:
            return "O";  // Ø
        case 0xF8:
            return "o";  // ø
        case 0xC5:
        case 0xC4:
        case 0xC0:
        case 0xC1:
        case 0xC2:
            return "A";
        case 0xE5:
        case 0xE4:
        case 0xE0:
        case 0xE1:
        case 0xE2:
            return "a";
        case 0xD6:
        case 0xD2:
        case 0xD3:
        case 0xD4:
            return "O";
        case 0xF6:
        case 0xF2:
        case 0xF3:
        case 0xF4:
            return "o";
        case 0xDC:
        case 0xD9:
        case 0xDA:
        case 0xDB:
            return "U";
        case 0xFC:
        case 0xF9:
        case 0xFA:
        case 0xFB:
            return "u";
        case 0xC9:
        case 0xC8:
        case 0xCA:
        case 0xCB:
            return "E";
        case 0xE9:
        case 0xE8:
        case 0xEA:
        case 0xEB:
            return "e";
        case 0xDF:
            return "ss";
        default:
            return nullptr;
    }
}

// The alarm text as it may stand in a sentence field, printable ASCII only: a line end
// would split the sentence, '$', '!' or '*' would make the far end read a sentence start
// or a checksum where there is none, ',' would add fields, '\' would open a tag block and
// '^' or '~' are the sentence's reserved escape marks; these and other control characters
// become blanks. The text is UTF-8: letters such as "ø" take their ASCII spelling, other
// Latin-1 characters their "^hh" escape, anything else and broken sequences a '?'.
std::string SentenceFieldText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            const char c = static_cast<char>(u);
            out += (u < 0x20 || u == 0x7F || std::strchr("$!*,\\^~", c) != nullptr) ? ' ' : c;
            ++i;
            continue;
        }
        // The length of the UTF-8 sequence and its code point.
        std::size_t length = 0;
        unsigned code = 0;
        if ((u & 0xE0) == 0xC0) {
            length = 2;
            code = u & 0x1F;
        } else if ((u & 0xF0) == 0xE0) {
            length = 3;
            code = u & 0x0F;
        } else if ((u & 0xF8) == 0xF0) {
            length = 4;
            code = u & 0x07;
        }
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) whole = false;
            code = (code << 6) | (next & 0x3F);
        }
        if (!whole) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        if (const char* spelling = AsciiSpelling(code)) {
            out += spelling;
        } else if (code >= 0xA0 && code <= 0xFF) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "^%02X", code);
            out += escape;
        } else {
            out += '?';
        }
    }
    return out;
}

// Cuts `sentence` to at most `limit` characters without splitting a "^hh" escape.
void CutSentence(std::string& sentence, std::size_t limit) {
    if (sentence.size() <= limit) return;
    std::size_t end = limit;
    for (std::size_t back = 1; back <= 2 && back <= end; ++back) {
        if (sentence[end - back] == '^') {
            end -= back;
            break;
        }
    }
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
