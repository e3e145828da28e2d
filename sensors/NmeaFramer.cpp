#include "sensors/NmeaFramer.h"

#include <cstring>

#include "sensors/SentenceTables.h"

int NmeaHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

namespace {

// Identification runs when the line reaches lengths 3, 5 and 6, so that the end of a
// sentence costs only the checksum test.
void Identify(NmeaChannel& ch) {
    const char* line = ch.fieldLine;
    switch (ch.lineLength) {
        case 3:
            ch.talkerCode = IdentifyTalker(line);
            break;
        case 5:
            if (std::memcmp(line, "$DNCN", 5) == 0) {
                ch.proprietaryIdentified = true;
                ch.sentenceType = kSentenceDNCN;
            }
            ch.proprietaryIdentified = std::memcmp(line, "$PRHO", 5) == 0;
            if (ch.proprietaryIdentified) ch.sentenceType = kSentencePRHO;
            break;
        case 6:
            if (ch.proprietaryIdentified) break;
            ch.talkerSecondLetter = line[2];
            if (const std::int32_t type = IdentifySentence(line); type != kSentenceNone)
                ch.sentenceType = type;
            else if (std::memcmp(line, "$PRTNS", 6) == 0)
                ch.sentenceType = kSentencePRTNS;
            else if (std::memcmp(line, "$POBLN", 6) == 0)
                ch.sentenceType = kSentencePOBLN;
            else if (std::memcmp(line, "$POLOP", 6) == 0)
                ch.sentenceType = kSentencePOLOP;
            else if (line[0] == '$' && std::memcmp(line + 3, "CTS", 3) == 0)
                ch.sentenceType = kSentenceCTS;
            else if (std::memcmp(line, "$PADRT", 6) == 0)
                ch.sentenceType = kSentencePADRT;
            break;
        default:
            break;
    }
}

int EndSentence(NmeaChannel& ch, int channelNumber, ISentenceSink& sink) {
    ch.inSentence = false;
    if (ch.checksumPosition != 0) {
        const int pos = ch.checksumPosition;
        // Two hexadecimal digits must follow the '*'; anything else fails the check.
        const int hi = pos + 1 < ch.lineLength ? NmeaHexDigit(ch.fieldLine[pos + 1]) : -1;
        const int lo = pos + 2 < ch.lineLength ? NmeaHexDigit(ch.fieldLine[pos + 2]) : -1;
        if (hi < 0 || lo < 0 || ((hi << 4) | lo) != ch.runningChecksum) ch.sentenceType = 0;
    }
    if (ch.sentenceType == kSentenceNone) return 0;
    FramedSentence s;
    s.channel = channelNumber;
    s.type = ch.sentenceType;
    s.talker = ch.talkerCode;
    s.talkerSecondLetter = ch.talkerSecondLetter;
    s.line = ch.fieldLine;
    s.length = ch.lineLength;
    s.checksumPosition = ch.checksumPosition;
    return sink.OnSentence(s);
}

}  // namespace

int FrameNmeaChunk(NmeaChannel& ch, int channelNumber, const char* data, std::size_t length, ISentenceSink& sink) {
    int result = 0;
    if (length > 0 && data[0] == '$') ch.inSentence = false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = data[i];
        if (c == '*') ch.checksumPosition = ch.lineLength;
        if (!ch.inSentence) {
            if (c != '$' && c != '!') continue;
            ch.inSentence = true;
            ch.proprietaryIdentified = false;
            ch.lineLength = 0;
            ch.sentenceType = 0;
            ch.runningChecksum = 0;
            ch.checksumPosition = 0;
        } else {
            if (ch.checksumPosition == 0) ch.runningChecksum ^= std::uint8_t(c);
            if (ch.lineLength == 3 || ch.lineLength == 5 || ch.lineLength == 6) Identify(ch);
        }

        bool comma = false;
        if (c == ' ') {
            if (ch.sentenceType != kSentenceROT) c = '_';
        } else if (c == ',') {
            // An empty field reads "0".
            if (ch.previousCharacter == ',') ch.fieldLine[ch.lineLength++] = '0';
            comma = true;
            c = ' ';
        }
        ch.previousCharacter = comma ? ',' : c;

        if (c == '\r') {
            ch.fieldLine[ch.lineLength] = '\0';
            result |= EndSentence(ch, channelNumber, sink);
        }
        ch.fieldLine[ch.lineLength++] = c;
        ch.fieldLine[ch.lineLength] = '\0';
        if (ch.lineLength > kMaxSentenceLength) {
            // Overlong: abandon, so that the rest of the line is not read as a sentence.
            ch.inSentence = false;
            ch.lineLength = 0;
        }
    }
    return result;
}
