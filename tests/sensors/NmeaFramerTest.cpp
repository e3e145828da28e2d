/*
 * Feeds raw NMEA text to FrameNmeaChunk and checks which sentences reach the sink, with what type,
 * talker and rewritten text. The helpers Frame and FrameAll run one or several chunks through a
 * fresh channel and return what a recording sink collected, so each call starts without a
 * half-read sentence. The tests go from single sentences (header, checksum, field rewriting,
 * length limit) to chunk borders, where state kept in the channel has to carry a sentence from one
 * call to the next.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SensorTestSupport.h"
#include "sensors/NmeaFramer.h"
#include "sensors/SentenceTables.h"

namespace {

// Holds its own copy of the text, so a record stays valid after the callback returns and after
// FrameAll has destroyed its channel.
struct Handled {
    int type;
    int talker;
    char second;
    std::string line;
    // Compares all four members, which lets the split test compare whole result vectors with ==.
    bool operator==(const Handled&) const = default;
};

class RecordingSink : public ISentenceSink {
public:
    std::vector<Handled> handled;
    int OnSentence(const FramedSentence& s) override {
        // The text is built from pointer and length, so the record does not depend on a
        // terminating zero.
        handled.push_back({s.type, s.talker, s.talkerSecondLetter, std::string(s.line, std::size_t(s.length))});
        // The size is taken after the push, so successive sentences return 2, 4, 8, 1 and then 2
        // again. The tests judge the records only, not these values.
        return 1 << (handled.size() % 4);
    }
};

// Each chunk is handed over in a heap block of exactly its size (no terminating zero), so
// that the sanitizer build reports any read past the end of a chunk.
std::vector<Handled> FrameAll(const std::vector<std::string>& chunks) {
    // One channel serves all chunks of a call; with a new one per chunk, a sentence split between
    // two chunks could never be completed.
    NmeaChannel channel;
    RecordingSink sink;
    for (const std::string& c : chunks) {
        // An empty chunk, as the split test makes at k = 0 and k = log.size(), still gives a
        // non-null pointer here, with a length of 0.
        const auto exact = std::make_unique<char[]>(c.size());
        std::memcpy(exact.get(), c.data(), c.size());
        FrameNmeaChunk(channel, 0, exact.get(), c.size(), sink);
    }
    return sink.handled;
}

std::vector<Handled> Frame(const std::string& text) { return FrameAll({text}); }

TEST(NmeaFramerTest, IdentifiesTalkerAndSentence) {
    struct Case {
        const char* name;
        std::string body;
        bool handled;
        int type;
        int talker;
    };
    const Case cases[] = {
        {"gga", "$GPGGA,1", true, kSentenceGGA, kTalkerGP},
        {"vdm with bang", "!AIVDM,1", true, kSentenceVDM, kTalkerAI},
        {"vdm with dollar is not a sentence", "$AIVDM,1", false, 0, 0},
        {"gga with bang is not a sentence", "!GPGGA,1", false, 0, 0},
        {"unknown formatter", "$GPXYZ,1", false, 0, 0},
        {"unknown talker still handled", "$QQHDT,1", true, kSentenceHDT, kTalkerUnknown},
        {"ack last in table", "$IIACK,1", true, kSentenceACK, kTalkerII},
        {"ti last talker", "$TIROT,1", true, kSentenceROT, kTalkerTI},
        {"prho", "$PRHO,1", true, kSentencePRHO, kTalkerUnknown},
        {"dncn", "$DNCN,1", true, kSentenceDNCN, kTalkerUnknown},
        {"prtns", "$PRTNS,1", true, kSentencePRTNS, kTalkerUnknown},
        {"pobln", "$POBLN,1", true, kSentencePOBLN, kTalkerUnknown},
        {"polop", "$POLOP,1", true, kSentencePOLOP, kTalkerUnknown},
        {"other proprietary", "$PGRME,1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = Frame(Nmea(c.body));
        // Must be an ASSERT: got[0] below would be read from an empty vector if the sentence were
        // missing.
        ASSERT_EQ(got.size(), c.handled ? 1u : 0u);
        // For rejected sentences the type and talker in the table are mere fillers and are not
        // compared.
        if (!c.handled) continue;
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].talker, c.talker);
    }
}

TEST(NmeaFramerTest, KeepsTalkerSecondLetter) {
    const auto got = Frame(Nmea("$HCHDT,12.0,T"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 'C');
    EXPECT_EQ(got[0].talker, kTalkerHC);
}

TEST(NmeaFramerTest, ChecksTheChecksum) {
    const std::string gga = "$GPGGA,030719.000,3747.0873,S,17518.8938,E,1,08,1.1,59.9,M,23.7,M,,0000";  // *7D
    const std::string good = Nmea(gga);  // upper-case digits
    std::string lower = good;
    // The text ends in two checksum digits, CR and LF, so the digits stand at size - 4 and size -
    // 3.
    for (std::size_t i = lower.size() - 4; i < lower.size() - 2; ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(lower[i])));
    std::string oneBit = good;
    // Index 10 is the '7' of 030719; flipping its lowest bit gives '6', so the sentence stays well
    // formed and only the checksum can reject it.
    oneBit[10] = char(oneBit[10] ^ 0x01);  // a digit of the time field
    struct Case {
        const char* name;
        std::string text;
        bool handled;
    };
    // A missing checksum is accepted, but once a '*' is present two matching hex digits must
    // follow, in either case.
    const Case cases[] = {
        {"upper-case digits", good, true},
        {"lower-case digits", lower, true},
        {"one bit flipped in the body", oneBit, false},
        {"no checksum", gga + "\r\n", true},
        {"checksum digit wrong", gga + "*00\r\n", false},
        {"one hex digit only", gga + "*7\r\n", false},
        {"not hex", gga + "*ZZ\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame(c.text).size(), c.handled ? 1u : 0u);
    }
    // Proves that the checksum contains a letter (7D becomes 7d); with digits only, the lower-case
    // row would repeat the upper-case one.
    ASSERT_NE(lower, good);
}

TEST(NmeaFramerTest, RewritesFields) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"commas become blanks, empty field reads 0", "$GPZDA,1,,3\r", "$GPZDA 1 0 3"},
        {"empty first field", "$GPGLL,,A\r", "$GPGLL 0 A"},
        {"empty last field before star gets no 0", "$GPZDA,1,2,*", "$GPZDA 1 2 *"},
        {"two empty fields", "$GPZDA,1,,,4\r", "$GPZDA 1 0 0 4"},
        {"blank becomes underscore", "$GPWPL,a b\r", "$GPWPL a_b"},
        {"rot keeps blanks", "$TIROT,1 2,A\r", "$TIROT 1 2 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // A trailing '*' marks a row whose checksum is worked out here; the other rows end in CR
        // and carry none.
        if (text.back() == '*') {
            // Complete the checksum of the raw text.
            unsigned char sum = 0;
            // Sums what lies between '$' and '*', commas included. For "$GPZDA,1,2,*" this gives
            // 67, so the expected line is "$GPZDA 1 2 *67": the checksum belongs to the raw text,
            // not to the rewritten one.
            for (std::size_t i = 1; i + 1 < text.size(); ++i) sum ^= static_cast<unsigned char>(text[i]);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", sum);
            text += std::string(hex) + "\r";
            const auto got = Frame(text);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].line, c.line + hex);
            continue;
        }
        const auto got = Frame(text);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].line, c.line);
    }
}

TEST(NmeaFramerTest, AbandonsOverlongSentences) {
    // The count includes the seven characters of "$GPMTW,", so it must be at least 7 or the
    // unsigned subtraction wraps.
    auto sentenceOf = [](std::size_t charsBeforeCr) {
        std::string s = "$GPMTW,";
        s.append(charsBeforeCr - s.size(), '1');
        return s + "\r";
    };
    EXPECT_EQ(Frame(sentenceOf(158)).size(), 1u);  // 159 with its CR
    // The longest accepted length: 159 characters plus the CR make 160, and one character more
    // loses the sentence.
    EXPECT_EQ(Frame(sentenceOf(159)).size(), 1u);
    EXPECT_EQ(Frame(sentenceOf(160)).size(), 0u);
    // The rest of an abandoned line is not taken for a sentence; the next one is handled.
    EXPECT_EQ(Frame(sentenceOf(400) + Nmea("$GPMTW,12.5,C")).size(), 1u);
}

TEST(NmeaFramerTest, ChunkStartAndNoise) {
    const std::string mtw = Nmea("$GPMTW,12.5,C");
    // A chunk that begins with '$' abandons the sentence in progress.
    EXPECT_EQ(FrameAll({"$GPMTW,99", mtw}).size(), 1u);
    // The expected checksum digits are cut from the raw sentence, since they pass through the
    // rewriting unchanged.
    EXPECT_EQ(FrameAll({"$GPMTW,99", mtw})[0].line, "$GPMTW 12.5 C*" + mtw.substr(mtw.size() - 4, 2));
    // A chunk that begins with anything else continues it.
    EXPECT_EQ(FrameAll({mtw.substr(0, 8), "\n" + mtw.substr(8)}).size(), 0u);  // LF inside: checksum fails
    // The cut after eight characters falls inside the number: "$GPMTW,1" and then "2.5,C" with the
    // checksum.
    EXPECT_EQ(FrameAll({mtw.substr(0, 8), mtw.substr(8)}).size(), 1u);
    // A '$' inside a chunk is an ordinary character of the sentence in progress.
    EXPECT_EQ(Frame("$GPMTW,99" + mtw).size(), 0u);
    // Noise and line feeds between sentences are ignored.
    EXPECT_EQ(Frame("\x01\xff garbage\n" + mtw + "\n\n\x7f" + mtw).size(), 2u);
}

TEST(NmeaFramerTest, ChunkEndingInsideASentenceIsReadNoFurther) {
    const std::string mtw = Nmea("$GPMTW,12.5,C");
    struct Case {
        const char* name;
        std::string chunk;
        std::size_t handled;
    };
    // A CR alone completes a sentence without its LF, while a '*' with fewer than two digits
    // leaves it pending, hence the count of 0.
    const Case cases[] = {
        {"dollar", mtw + "$", 1},
        {"dollar and a letter", mtw + "$G", 1},
        {"star", "$GPMTW,12.5,C*", 0},
        {"star and one digit", "$GPMTW,12.5,C*4", 0},
        {"carriage return", "$GPMTW,12.5,C\r", 1},
        {"only a dollar", "$", 0},
        {"only a star", "*", 0},
        {"only a carriage return", "\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameAll({c.chunk}).size(), c.handled);
        // The channel stays usable: the next sentence is framed whole.
        const auto then = FrameAll({c.chunk, mtw});
        // The second chunk begins with '$', which drops whatever the first left unfinished, so
        // exactly one more sentence is expected: 2 after the "dollar" row, 1 after "star".
        ASSERT_EQ(then.size(), c.handled + 1);
        EXPECT_EQ(then.back().type, kSentenceMTW);
    }
}

TEST(NmeaFramerTest, SplitAtEveryBoundaryGivesTheSameSentences) {
    const std::string log = Nmea("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                            Nmea("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + "noise\n" +
                            Nmea("$HEHDT,274.07,T") + Nmea("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0") +
                            Nmea("$GPGLL,,,,,,V,N") + Nmea("$PRHO,1,2") + Nmea("$WIMWV,214.8,R,0.1,K,A");
    const auto whole = Frame(log);
    // Guards the comparisons below, which would also hold if every run returned nothing.
    ASSERT_EQ(whole.size(), 7u);
    // Both ends are included, so the cuts also fall before the first and after the last character,
    // between CR and LF, and inside checksums.
    for (std::size_t k = 0; k <= log.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(FrameAll({log.substr(0, k), log.substr(k)}), whole);
    }
    // One character per chunk is the hardest split: every piece of framing state has to survive in
    // the channel between calls.
    std::vector<std::string> single;
    for (char c : log) single.emplace_back(1, c);
    EXPECT_EQ(FrameAll(single), whole);
}

}  // namespace
