/*
 * Checks the conversions between UTF-8, Windows-1252 and fixed-size character slots. The functions
 * under test share no state, so most tests are tables of inputs and expected bytes. The codecs
 * build on each other: text from outside is kept if it is valid UTF-8 and otherwise decoded as
 * Windows-1252, and slots are filled with text cut at a character boundary. Non-ASCII text is
 * written as byte escapes, so the expectations do not depend on the source file's encoding.
 */
#include "platform/win/TextCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace platform;

TEST(TextCodecTest, Utf8ValidityFollowsTheStandard) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The rejected sequences each break one rule. C0 AF spells "/" (0x2F) in two bytes where one
    // is enough, ED A0 80 decodes to the surrogate U+D800, and F4 90 80 80 gives 0x110000, one
    // past the last code point.
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "Harbour 12", true},
        {"two-byte", "\xC3\xA9", true},           // é
        {"three-byte", "\xE2\x82\xAC", true},     // €
        {"four-byte", "\xF0\x9F\x9A\xA2", true},  // ship
        {"lone continuation", "\x80", false},
        {"cut short", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"latin-1 e acute", "caf\xE9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
}

TEST(TextCodecTest, Windows1252ConvertsBothWays) {
    struct Case {
        const char* name;
        std::string cp1252;
        std::string utf8;
    };
    // Byte 0xB0 equals its code point and becomes C2 B0, while 0x80 stands for U+20AC and needs
    // three bytes. Keeping the undefined 0x81 as U+0081 is what lets it convert back.
    const Case cases[] = {
        {"ascii unchanged", "N 54\x20", "N 54 "},
        {"degree sign", "54\xB0", "54\xC2\xB0"},
        {"euro from the 0x80 block", "\x80", "\xE2\x82\xAC"},
        {"curly quotes", "\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"y diaeresis at 0x9F", "\x9F", "\xC5\xB8"},
        {"undefined 0x81 kept as C1 control", "\x81", "\xC2\x81"},
        {"last byte", "\xFF", "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUtf8(c.cp1252), c.utf8) << c.name;
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.cp1252) << c.name;
    }
    // Every byte survives the round trip through UTF-8.
    std::string all;
    // The counter is an int because an 8-bit type could not reach 256 and the loop would not end.
    // The string also holds a zero byte, so both conversions must go by length.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(TextCodecTest, Utf8ToWindows1252MarksWhatIsMissing) {
    EXPECT_EQ(Utf8ToWindows1252("\xE2\x86\x92"), "?");  // arrow: not in the code page
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Utf8ToWindows1252("a\xFF"
                                "b"),
              "a?b");  // malformed byte
}

TEST(TextCodecTest, ExternalTextKeepsUtf8AndDecodesTheRest) {
    EXPECT_EQ(ExternalToUtf8("K\xC3\xB8"
                             "benhavn"),
              "K\xC3\xB8"
              "benhavn");
    // F8 cannot occur in valid UTF-8, so the text is decoded as Windows-1252 and the byte becomes
    // C3 B8, the same result as above.
    EXPECT_EQ(ExternalToUtf8("K\xF8"
                             "benhavn"),
              "K\xC3\xB8"
              "benhavn");
}

TEST(TextCodecTest, TruncateNeverSplitsACharacter) {
    // Characters end at bytes 1, 3, 6 and 10, so a limit of 9 falls inside the last one and the
    // cut goes back to 6.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\xA2";  // a é € ship: 1+2+3+4 bytes
    struct Case {
        std::size_t maxBytes;
        std::string expected;
    };
    const Case cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"},
        {3, "a\xC3\xA9"},
        {4, "a\xC3\xA9"},
        {5, "a\xC3\xA9"},
        {6, "a\xC3\xA9\xE2\x82\xAC"},
        {9, "a\xC3\xA9\xE2\x82\xAC"},
        {10, text},
        {100, text},
    };
    for (const auto& c : cases) {
        const std::string cut = TruncateUtf8(text, c.maxBytes);
        EXPECT_EQ(cut, c.expected) << "maxBytes " << c.maxBytes;
        EXPECT_TRUE(IsValidUtf8(cut)) << "maxBytes " << c.maxBytes;
    }
    // Malformed bytes count as one character each and are never merged with what follows.
    EXPECT_EQ(TruncateUtf8("\xFF\xFE\xC3\xA9", 3), "\xFF\xFE");
}

TEST(TextCodecTest, SlotsHoldCutTextAndZeroFill) {
    std::array<char, 5> slot;
    // Filled with a visible character so that bytes left unwritten would differ from the expected
    // zeros.
    slot.fill('#');
    // One of the five bytes is reserved for the zero. "ab" leaves room for two more, too few for
    // the three-byte euro sign, so it is dropped whole and the text ends there.
    CopyToSlot(slot.data(), slot.size(),
               "ab\xE2\x82\xAC"
               "cd");  // 'ab€' needs 6 bytes with the zero
    EXPECT_EQ(std::string(slot.data(), slot.size()), std::string("ab\0\0\0", 5));
    EXPECT_EQ(ReadSlot(slot.data(), slot.size()), "ab");

    CopyToSlot(slot.data(), slot.size(), "abcdefgh");
    EXPECT_EQ(std::string(slot.data(), slot.size()), std::string("abcd\0", 5));

    // A full slot without a zero is read up to its size; old records in Windows-1252 read as UTF-8.
    const char legacy[4] = {'5', '4', '\xB0', 'N'};
    EXPECT_EQ(ReadSlot(legacy, sizeof legacy), "54\xC2\xB0N");

    CopyToSlot(slot.data(), 0, "x");  // no room at all: nothing written
    // Still the first letter of the copy before, which proves that a size of zero does not even
    // write the terminator.
    EXPECT_EQ(slot[0], 'a');
}

TEST(TextCodecTest, CaseFoldingIsAsciiOnly) {
    EXPECT_TRUE(EqualsNoCase("ShipData", "SHIPDATA"));
    EXPECT_FALSE(EqualsNoCase("Ship", "Ships"));
    EXPECT_FALSE(EqualsNoCase("\xC3\xA9", "\xC3\x89"));  // é vs É: bytes differ, not folded
    // The last two bytes are an upper-case É and stay as they are, since folding touches only A to
    // Z.
    EXPECT_EQ(ToLowerAscii("Data_A\xC3\x89"), "data_a\xC3\x89");
    EXPECT_EQ(ToUpperAscii("data_a"), "DATA_A");
}
