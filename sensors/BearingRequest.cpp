/*
 * Holds one pending bearing request and answers it from the target table. AnswerBearingRequest
 * takes the request out of the globals, FindTargetAtBearing picks a slot, BuildBearingAnswer
 * writes the sentence, and the result goes to the output queue or to the caller's network
 * function. A newer request overwrites an unanswered one, since the globals hold a single request.
 */
#include "sensors/BearingRequest.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/core/GlobalTables.h"
#include "sensors/NmeaChecksum.h"
#include "sensors/OutputHandOver.h"

int BearingRequestChannel = -1;
int BearingRequestDevice = 0;
float BearingRequestBearing = 0.0f;

namespace {

// The text need not end in a zero byte: the scan stops at the smaller of the array size and
// `keep`.
std::string FixedText(const char* text, std::size_t size, std::size_t keep) {
    return NmeaFieldText(std::string_view(text, strnlen(text, std::min(size, keep))));
}

}  // namespace

std::string NmeaFieldText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool breaks = u < 0x20 || u >= 0x7F || c == ',' || c == '*' || c == '$' || c == '!' || c == '\\';
        out += breaks ? ' ' : c;
    }
    return out;
}

std::optional<int> FindTargetAtBearing(float bearingDeg) {
    std::optional<int> best;
    double bestDifference = 0.0;
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        const Arpa_typ& t = TargetTable[slot];
        if (t.key == -1) continue;
        // Across north the plain difference is too large: 359 against 2 gives 357, which folds to
        // 3 and qualifies.
        double difference = std::fmod(std::fabs(double(t.bearing) - double(bearingDeg)), 360.0);
        if (difference > 180.0) difference = 360.0 - difference;
        // Written as a negation so that a NaN bearing is rejected too.
        if (!(difference < double(kBearingRequestTolerance))) continue;
        if (!best || difference < bestDifference) {
            best = slot;
            bestDifference = difference;
        }
    }
    return best;
}

std::string BuildBearingAnswer(int deviceNumber, int slot) {
    const Arpa_typ& t = TargetTable[slot];
    const std::string callSign = FixedText(t.ais.stat.callSign, sizeof t.ais.stat.callSign, sizeof t.ais.stat.callSign);
    const std::string name = FixedText(t.ais.stat.shipName, sizeof t.ais.stat.shipName, sizeof t.ais.stat.shipName);
    const std::string destination = FixedText(t.ais.stat.destination, sizeof t.ais.stat.destination, 15);
    char text[160];
    std::snprintf(text, sizeof text, "$POAIS,%2d,M,%d,%s,%s,%s,%.1f", deviceNumber, int(t.ais.mmsi), callSign.c_str(),
                  name.c_str(), destination.c_str(), double(t.distance));
    return WithNmeaChecksum(text);
}

bool AnswerBearingRequest(const std::function<bool(int input, std::string_view sentence)>& sendOnNetworkInput) {
    const int channel = BearingRequestChannel;
    if (channel < 0) return false;
    // Cleared before the search, so a request that finds no target is dropped and not tried again
    // on the next call.
    BearingRequestChannel = -1;
    const std::optional<int> slot = FindTargetAtBearing(BearingRequestBearing);
    if (!slot) return false;
    std::string sentence = BuildBearingAnswer(BearingRequestDevice, *slot);
    // True here means queued; the output thread writes the sentence later.
    if (channel < 12) {
        QueueBearingAnswer({channel, std::move(sentence)});
        return true;
    }
    // Network inputs 1..4 are channels 12..15; the radar network peers (16, 17) are UDP.
    if (channel <= 15 && sendOnNetworkInput) return sendOnNetworkInput(channel - 11, sentence);
    return false;
}
