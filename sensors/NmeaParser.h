#pragma once
// The sentence parser of the input channels: frames the characters a poll read into
// sentences and runs the handler of each sentence type from one table. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sensors/NmeaFields.h"
#include "sensors/NmeaFramer.h"

// Channels 0..11 serial ports COM1..COM12, 12..15 network inputs 1..4, 16..17 the radar
// network peers.
constexpr int kNmeaChannelCount = 18;
extern std::array<NmeaChannel, kNmeaChannelCount> NmeaChannels;

// Result flags of ParseNmeaChannel.
enum ParseResultFlag : int {
    kParsePosition = 1,  // a position fix was taken
    kParseTargets = 2,   // targets changed
    kParseHeading = 4,   // a primary heading was taken
    kParseDepth = 8,     // depth changed
};

// Parses one chunk of characters received on `channel` (0..17; any other returns 0).
// Returns the OR of the result flags of the sentences completed in this chunk and
// publishes the own-ship snapshot when any sentence was completed. With `handleSentences`
// false the chunk is framed but its sentences are dropped (the replay button is down).
int ParseNmeaChannel(int channel, const char* chunk, std::size_t length, bool handleSentences = true);

// One entry of the handler table: which sentence goes to which function. A sentence with
// fewer fields than minFields is dropped before its handler runs.
using SentenceHandlerFn = int (*)(const FramedSentence&, const FieldReader&);
struct SentenceHandler {
    std::int32_t type;
    const char* name;
    int minFields;
    SentenceHandlerFn handle;
};
// The table entry of a sentence type, null for types without handling.
const SentenceHandler* FindSentenceHandler(std::int32_t type);

// Runs the handling of one framed sentence through the handler table.
int HandleFramedSentence(const FramedSentence& sentence);

// Puts the channels, the own-ship state and the received-route state back to start-up.
void ResetSensorInput();
