#pragma once
// Framing of NMEA 0183 and AIS sentences from the characters of an input channel.
// The framer checks checksums and identifies talker and sentence while the characters
// arrive; it knows nothing of what a sentence means and hands every complete, valid,
// identified sentence to a sink. One NmeaChannel per input; a sentence may arrive in
// any number of chunks. Not thread-safe: one thread feeds a channel.
#include <cstddef>
#include <cstdint>

// The value of a hexadecimal digit of either case (a checksum, a "^hh" escape); -1 for
// any other character.
int NmeaHexDigit(char c);

// Characters kept of one sentence; a sentence whose line grows beyond this is abandoned.
constexpr int kMaxSentenceLength = 159;

// The field line as the handlers see it: commas are blanks, blanks are '_' (except in
// ROT), an empty field reads "0", the start character and header are kept, the CR is not.
struct FramedSentence {
    int channel = 0;
    std::int32_t type = 0;        // SentenceType
    std::int32_t talker = 0;      // TalkerCode
    char talkerSecondLetter = 0;  // third character of the sentence ('C' of "$HC...")
    const char* line = nullptr;   // zero-terminated field line
    int length = 0;               // characters in line
    int checksumPosition = 0;     // index of '*' in line, 0 when the sentence has none
};

class ISentenceSink {
public:
    virtual ~ISentenceSink() = default;
    // Handles one sentence; returns result flags that the framer ORs together.
    virtual int OnSentence(const FramedSentence& sentence) = 0;
};

// The framing state of one input channel.
struct NmeaChannel {
    char fieldLine[kMaxSentenceLength + 4] = {};
    std::int32_t lineLength = 0;
    bool inSentence = false;
    bool proprietaryIdentified = false;  // a five-character proprietary header was recognised
    std::int32_t sentenceType = 0;
    std::int32_t talkerCode = 0;
    char talkerSecondLetter = 0;
    std::uint8_t runningChecksum = 0;   // XOR of the characters after the start character
    std::int32_t checksumPosition = 0;  // line length when '*' arrived, 0 without '*'
    char previousCharacter = 0;         // last character, ',' for a comma

    void Reset() { *this = NmeaChannel{}; }
};

// Walks one chunk of received characters on a channel. A chunk that begins with '$'
// abandons the sentence in progress. Returns the OR of the sink's results for all
// sentences completed in this chunk. Sentences with a wrong checksum, unknown formatters
// and overlong lines are dropped silently.
int FrameNmeaChunk(NmeaChannel& channel, int channelNumber, const char* data, std::size_t length, ISentenceSink& sink);
