#pragma once
// Decoding of AIS payloads: the six-bit armouring, fields by bit position, and the
// message types the workstation takes (position reports 1-3 and 18, static data 5 and
// 24, met/hydro data 8, safety messages 12 and 14, aids to navigation 21). The decoded
// values go into AisInput and on to the target table; own VDO reports feed slot 2000
// and, where the sensor slots say so, the own-ship state. GUI thread only.
#include <cstdint>
#include <functional>

#include "sensors/AisInput.h"

// Payload characters one message may have (the assembly drops longer ones).
constexpr int kAisPayloadMax = 199;

// The payload of the message being decoded (armoured characters, zero-terminated) and its
// length in bits with the fill bits of the last fragment removed.
extern char AisPayloadBuffer[kAisPayloadMax + 1];
extern int AisPayloadBitCount;

enum AisSource : int { kAisFromVdm = 1, kAisFromVdo = 2 };

// '0'..'W' give 0..39, '`'..'w' give 40..63; any other character 0.
int AisCharToSixBit(char c);
// The `width` bits of `value` from bit `first` (0 = least significant) downwards.
constexpr std::uint32_t ExtractBits(std::uint32_t value, int first, int width) {
    return (value >> (first - width + 1)) & ((std::uint32_t{1} << width) - 1u);
}
// Unsigned field of `width` bits (1..30) starting at character `charIndex`, bit
// `firstBit` (5 = most significant bit of the character).
std::uint32_t GetAisUInt(const char* payload, int charIndex, int firstBit, int width);
// `count` six-bit characters from that position into `dest` (count + 1 bytes): 0..31
// become '@'..'_', 32..63 stay ' '..'?'. The text ends at its first '@' (the AIS end
// mark) and loses trailing blanks.
void GetAisText(const char* payload, char* dest, int charIndex, int firstBit, int count);

// Converts lonRaw/latRaw of AisInput to signed values and aisPos. Source 1 (VDM): false
// when the station lies beyond the AIS range (never less than 50 NM). Source 2 (VDO):
// feeds Position 1 or 2 by the sensor slots; true when it became the Position 1 fix.
bool DecodeAisPosition(int source);

// Decodes AisPayloadBuffer (AisPayloadBitCount bits). source: kAisFromVdm or kAisFromVdo;
// channel: the sentence's channel character. Returns the target table's result where one
// was called, for own VDO position reports 1 when the report became the Position 1 fix,
// else 0.
int DecodeAisMessage(int source, char channel);
// The same for a given payload (tools, benchmarks); the payload is copied into
// AisPayloadBuffer. A payload longer than kAisPayloadMax characters returns 0.
int DecodeAisPayload(const char* payload, int fillBits, int source, char channel);

// One decoded message as the decoder saw it, for observers (the dump tool, tests). The
// values are in AisInput; text and destination for the safety messages.
struct AisDecodedMessage {
    int type = 0;
    int source = 0;
    std::int32_t mmsi = 0;
    std::int32_t destinationMmsi = 0;  // type 12
    const char* text = nullptr;        // types 12 and 14
    int part = -1;                     // type 24: 0 part A, 1 part B
    int dac = 0;                       // type 8
    int functionId = 0;
};

// What the decoder hands on besides the target table. Unset hooks are skipped.
struct AisDecoderHooks {
    // A message passed its checks and its fields are in AisInput (before the table update).
    std::function<void(const AisDecodedMessage&)> decoded;
    // A received safety message (types 12 and 14) for the message store.
    std::function<void(std::int32_t sourceMmsi, std::int32_t destinationMmsi, int type, const char* text)>
        storeReceivedMessage;
    // A met/hydro report (type 8, DAC 1, FI 11) for the info file.
    std::function<void(std::int32_t mmsi, const AisMetHydroData&)> storeMetHydro;
    // Own static data (VDO type 5) arrived in slot 2000.
    std::function<void()> ownStaticChanged;
};
extern AisDecoderHooks AisHooks;

// Messages dropped because they were shorter than their type needs.
extern std::uint64_t AisShortPayloads;
