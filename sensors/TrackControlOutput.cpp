/*
 * Formats a steering value as a checksummed sentence and writes it to the configured COM port. The
 * port is checked first, then the sentence is built. An empty string from the builder means it
 * cannot be sent, which is traced instead of written.
 */
#include "sensors/TrackControlOutput.h"

#include <charconv>
#include <cmath>

#include "platform/win/Trace.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/PortWrites.h"
#include "sensors/SensorConfig.h"
#include "sensors/SerialInput.h"

namespace {

// printf's "%0<width>.1f" with a decimal point in any locale (the GUI sets LC_NUMERIC
// from the environment).
std::string OneDecimal(double value, std::size_t width) {
    // The largest float has 39 digits before the point, so sign, point and one decimal still fit.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    std::string s(text, result.ptr);
    // Zeros go in behind a minus sign: at width 5, 7.3 becomes 007.3 and -7.3 becomes -07.3.
    if (s.size() < width) s.insert(s[0] == '-' ? 1 : 0, width - s.size(), '0');
    return s;
}

}  // namespace

std::string BuildTrackControlSentence(int kind, float value) {
    if (!std::isfinite(value)) return std::string();
    std::string sentence;
    switch (kind) {
        case kTrackControlHeadingSteering:
            sentence = "$IIHSC," + OneDecimal(value, 5) + ",T";
            break;
        case kTrackControlRateOfTurn:
            sentence = "$IIHTR," + OneDecimal(value, 0);
            break;
        default:
            return std::string();
    }
    AppendNmeaChecksum(sentence);
    return sentence;
}

void SendTrackControlSentence(int kind, char /*letter*/, float value) {
    const int com = SensorSlot[kSlotTrackControl].port;
    if (com < 1 || com > kComPortCount) return;  // none, or a network input
    const std::string sentence = BuildTrackControlSentence(kind, value);
    if (sentence.empty()) {
        platform::Trace("<SendTrackControlSentence> Kind " + std::to_string(kind) + " not sent");
        return;
    }
    // The slot counts ports from 1, the write call from 0.
    WriteComPort(com - 1, sentence);
}
