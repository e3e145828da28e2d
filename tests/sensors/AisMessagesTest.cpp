// The rules of the AIS text messages: text cleaned for the transponder, the stored
// headers, the ABM/BBM sentences (split, fill bits, checksums, and a payload that our own
// six-bit reader decodes back to the text), the met/hydro rows and the report age.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "sensors/AisDecoder.h"
#include "sensors/AisMessages.h"
#include "sensors/AisTransponder.h"

namespace {

// Empty parts between two separators are kept, so skipped sentence fields still count, but an
// empty part after the last separator is dropped: "a\r\nb\r\n" gives two parts, not three.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0, end;
    while ((end = text.find(separator, start)) != std::string::npos) {
        parts.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

// True when "...*hh" carries the exclusive-or of the characters between '!' or '$' and '*'.
bool ChecksumValid(const std::string& sentence) {
    const std::size_t star = sentence.rfind('*');
    // The npos test has to come first, since npos + 3 wraps round to 2. The length test demands
    // exactly two characters after the last star, so a sentence with its line end still on fails.
    if (star == std::string::npos || star + 3 != sentence.size()) return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return sentence.compare(star + 1, 2, hex) == 0;
}

// Runs through A to Z and starts again, so a lost, doubled or swapped piece of a long text shows
// up when the decoded text is compared.
std::string Letters(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// Takes the calendar year and a month from 1 to 12, which std::tm holds as years since 1900 and
// months from 0. Seconds, weekday and day of the year stay 0.
std::tm Utc(int year, int month, int day, int hour, int minute = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Each replaced character leaves one blank, so "\r\n" gives two, while the two bytes of a UTF-8
// letter give only one. The limit cuts 26 letters to the first 20.
TEST(AisMessagesTest, TextIsCleanedForTheTransponder) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t limit;
        const char* expected;
    } cases[] = {
        {"upper-cased", "hamburg", 20, "HAMBURG"},
        {"sentence characters become blanks", "A,B*C", 20, "A B C"},
        {"start, escape and reserved characters", "$!\\^~X", 20, "     X"},
        {"line ends", "LINE\r\nEND", 20, "LINE  END"},
        {"outside six-bit ASCII", "`{|}", 20, "    "},
        {"one blank per UTF-8 character", "K\xC3\x96LN", 20, "K LN"},
        {"cut to the field", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, "ABCDEFGHIJKLMNOPQRST"},
        {"six-bit punctuation stays", "@#%&()-./:;<=>?[]_", 20, "@#%&()-./:;<=>?[]_"},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanTransponderText(c.text, c.limit), c.expected) << c.name;
}

TEST(AisMessagesTest, HeadersKeepTheMmsiAtItsColumn) {
    const std::time_t when = 1'800'000'000;
    const std::string date = AisHeaderDate(when);
    // The date is 17 characters long, 10 for the day, two blanks and 5 for the time. HeaderMmsi
    // relies on this fixed width, so a change of the date format has to move the column with it.
    ASSERT_EQ(date.size(), kHeaderMmsiColumn);
    // The header shows local time, so the expected text is worked out with localtime_r and the
    // test passes in any time zone.
    std::tm local{};
    localtime_r(&when, &local);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d  %H:%M", &local);
    EXPECT_EQ(date, expected);

    EXPECT_EQ(ReceivedMessageHeader(when, 244123456, 12), date + "  244123456  Ad.Safe");
    EXPECT_EQ(ReceivedMessageHeader(when, 2440001, 14), date + "  002440001  Bd.Safe");
    EXPECT_EQ(SentMessageHeader(when, true, "", false), date + "  Broadcast   Tx");
    EXPECT_EQ(SentMessageHeader(when, false, MmsiText(211000001), true), date + "  211000001  Tx Safe");
    // The number is written with leading zeros to nine digits, 002440001, and must come back as
    // 2440001. A broadcast header has no number in that column and a short one has no such column;
    // both give 0.
    EXPECT_EQ(HeaderMmsi(ReceivedMessageHeader(when, 2440001, 14)), 2440001);
    EXPECT_EQ(HeaderMmsi(SentMessageHeader(when, false, MmsiText(211000001), false)), 211000001);
    EXPECT_EQ(HeaderMmsi(SentMessageHeader(when, true, "", true)), 0);
    EXPECT_EQ(HeaderMmsi("short"), 0);
}

// A safety text takes one six-bit symbol per character. A normal one has 28 bits in front: 43
// characters make 28 + 258 = 286 bits, so 48 symbols with 2 fill bits, and a 44th character needs
// a 49th symbol and so a second sentence. At 150 characters, 928 bits fill 155 symbols, split 42,
// 54 and 59.
TEST(AisMessagesTest, SentencesSplitFillAndDecodeBack) {
    struct Case {
        const char* name;
        bool safety;
        bool broadcast;
        std::size_t length;
        std::vector<int> symbolsPerSentence;
        int lastFill;
    } cases[] = {
        {"safety 48 in one", true, true, 48, {48}, 0},
        {"safety 49 in two", true, true, 49, {48, 1}, 0},
        {"normal 43 in one", false, true, 43, {48}, 2},
        {"normal 44 in two", false, true, 44, {48, 1}, 2},
        {"safety 108 in two", true, false, 108, {48, 60}, 0},
        {"safety 150 in three", true, false, 150, {42, 54, 54}, 0},
        {"normal 150 in three", false, false, 150, {42, 54, 59}, 2},
        {"one character", true, true, 1, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AisOutgoingMessage m;
        // The replacement below swaps four characters for four, so the length the symbol counts
        // rest on stays the same. The one-character case is left alone.
        m.text = Letters(c.length);
        // A blank and digits take the other armouring ranges.
        if (c.length > 3) m.text.replace(0, 4, " 0?9");
        m.safety = c.safety;
        m.broadcast = c.broadcast;
        m.destinationMmsi = 244000001;
        m.channel = 3;
        m.sequenceId = 2;
        m.ownMmsi = 211234567;
        std::vector<std::string> raw = AisMessageSentences(m);
        std::string joined;
        for (const std::string& s : raw) joined += s + "\n";
        // The raw sentences carry no checksum or line end until FinishTransponderSentences adds
        // them, so the checks run on what would really be sent.
        const std::vector<std::string> sentences = Split(FinishTransponderSentences(joined), "\r\n");
        // This must stop the case on a mismatch, because the loop below uses the sentence number
        // as index into symbolsPerSentence.
        ASSERT_EQ(sentences.size(), c.symbolsPerSentence.size());

        std::string payload;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const std::string& s = sentences[i];
            EXPECT_TRUE(ChecksumValid(s)) << s;
            const std::vector<std::string> f = Split(s.substr(0, s.rfind('*')), ",");
            const std::size_t n = f.size();
            // An addressed sentence has one field more than a broadcast, the destination MMSI at
            // position 4, which moves the channel and the message type one place on.
            ASSERT_EQ(n, c.broadcast ? 8u : 9u) << s;
            EXPECT_EQ(f[0], c.broadcast ? "!AIBBM" : "!AIABM");
            EXPECT_EQ(f[1], std::to_string(sentences.size()));
            EXPECT_EQ(f[2], std::to_string(i + 1));
            EXPECT_EQ(f[3], "2");
            if (i == 0) {
                const std::size_t at = c.broadcast ? 4 : 5;
                if (!c.broadcast) {
                    EXPECT_EQ(f[4], "244000001");
                }
                EXPECT_EQ(f[at], "3");
                // The four kinds of message are 14 for broadcast safety, 8 for broadcast normal,
                // 12 for addressed safety and 6 for addressed normal.
                EXPECT_EQ(f[at + 1], c.broadcast ? (c.safety ? "14" : "8") : (c.safety ? "12" : "6"));
            } else {
                // Later sentences leave the address, channel and type empty but keep their commas,
                // so the payload stays second from the end in each sentence.
                for (std::size_t k = 4; k < n - 2; ++k) EXPECT_EQ(f[k], "") << k;
            }
            EXPECT_EQ(static_cast<int>(f[n - 2].size()), c.symbolsPerSentence[i]);
            // Only the last sentence may have fill bits; in an earlier one they would break up the
            // joined bit stream that is decoded below.
            EXPECT_EQ(f[n - 1], std::to_string(i + 1 == sentences.size() ? c.lastFill : 0));
            payload += f[n - 2];
        }
        // The two ranges hold 40 and 24 characters, together the 64 values of six bits.
        for (char ch : payload) EXPECT_TRUE((ch >= '0' && ch <= 'W') || (ch >= '`' && ch <= 'w')) << ch;

        // A normal message's text starts after 28 bits: 24 of the binary header and 1010.
        char text[kAisPayloadMax + 1];
        if (c.safety) {
            GetAisText(payload.c_str(), text, 0, 5, static_cast<int>(c.length));
        } else {
            EXPECT_EQ(GetAisUInt(payload.c_str(), 0, 5, 24), (26u << 18) | ((211u / 16) << 12) | (211u & 63) << 6);
            EXPECT_EQ(GetAisUInt(payload.c_str(), 4, 5, 4), 10u);
            // The 28 bits in front are four whole symbols and the upper four bits of symbol 4, so
            // the text begins at symbol 4, bit 1, with bit 5 the highest of a symbol.
            GetAisText(payload.c_str(), text, 4, 1, static_cast<int>(c.length));
        }
        std::string expected = m.text;
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_EQ(text, expected);
    }
}

TEST(AisMessagesTest, ArmouringMapsSixBitAsciiStraight) {
    // Goes through all 64 values, so the armouring is checked against the decoder's own reverse
    // mapping.
    for (int v = 0; v < 64; ++v) EXPECT_EQ(AisCharToSixBit(ArmourSymbol(v)), v) << v;
    // Text characters 32..95 taken as their codes armour onto the same characters.
    for (int c = 32; c < 96; ++c) EXPECT_EQ(ArmourSymbol(c), ArmourSymbol(c & 63)) << c;
}

// Fields set to their "not available" value must give no row, which leaves nine rows in a fixed
// order.
TEST(AisMessagesTest, MetHydroRowsAndTemperatures) {
    AisMetHydroData r{};
    r.day = 14;
    r.hour = 9;
    r.minute = 5;
    r.windSpeed = 12;
    r.windGust = 127;  // not available
    r.windDirection = 270;
    r.gustDirection = 511;
    // The raw values are tenths with an offset: 853 is 85.3 - 60 = 25.3, a dew point of 150 is
    // 15.0 - 20 = -5.0, and a water temperature of 95 is 9.5 - 10 = -0.5. The pressure 213 is
    // shown with 800 added, as 1013.
    r.airTemperature = 853;  // 25.3
    r.humidity = 127;
    r.dewPoint = 150;  // -5.0
    r.airPressure = 213;
    r.pressureTendency = 1;
    r.visibility = 255;
    r.waterLevel = 85;  // -1.5 m
    r.waterLevelTrend = 3;
    r.surfaceCurrentSpeed = 255;
    r.surfaceCurrentDirection = 511;
    r.current2Speed = 255;
    r.current2Direction = 511;
    r.current2Depth = 31;
    r.current3Speed = 255;
    r.current3Direction = 511;
    r.current3Depth = 31;
    r.waveHeight = 255;
    r.wavePeriod = 63;
    r.waveDirection = 511;
    r.swellHeight = 255;
    r.swellPeriod = 63;
    r.swellDirection = 511;
    r.seaState = 15;
    r.waterTemperature = 95;  // -0.5
    r.precipitation = 7;
    r.salinity = 511;
    r.ice = 3;
    const std::vector<MetHydroRow> rows = MetHydroRows(r);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Date and time UTC", "14. 09:05"}, {"Avg. wind speed", "12 knots"}, {"Wind direction", "270 °"},
        {"Air temperature", "25.3 °C"},     {"Dewpoint", "-5.0 °C"},         {"Air pressure", "1013 hPa"},
        {"Pressure trend", " decreasing"},  {"Water level", "-1.5 m"},       {"Water temp.", "-0.5 °C"},
    };
    // Stops on a wrong count, since the loop indexes both lists by the rows found.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].first);
        EXPECT_EQ(rows[i].value, expected[i].second);
    }
    // The ends of each range pin down both the offset and the scale.
    EXPECT_DOUBLE_EQ(AirTemperatureC(0), -60.0);
    EXPECT_DOUBLE_EQ(AirTemperatureC(1200), 60.0);
    EXPECT_DOUBLE_EQ(DewPointC(700), 50.0);
    EXPECT_DOUBLE_EQ(WaterTemperatureC(600), 50.0);
}

// A report carries only its day of the month and hour, so the month has to be found by going back
// from now. On 1 March 2026 the latest 31st is 31 January, 29 days before, as February has none. A
// report is old from 7 hours on, not at 6, and a day of 0 or an hour of 24 gives the age 1000.
TEST(AisMessagesTest, MetReportAge) {
    struct Case {
        const char* name;
        int day, hour;
        std::tm now;
        int age;
        bool old;
    } cases[] = {
        {"7 hours behind", 14, 2, Utc(2026, 12, 14, 9), 7, true},
        {"6 hours behind", 14, 3, Utc(2026, 12, 14, 9), 6, false},
        {"last evening", 13, 23, Utc(2026, 12, 14, 4), 5, false},
        {"yesterday at this hour", 13, 9, Utc(2026, 12, 14, 9), 24, true},
        {"three days ago, later in the day", 11, 20, Utc(2026, 12, 14, 1), 53, true},
        {"day of last month", 31, 22, Utc(2026, 1, 1, 2), 4, false},
        {"31st before a short month", 31, 12, Utc(2026, 3, 1, 12), 29 * 24, true},
        {"no day", 0, 12, Utc(2026, 3, 1, 12), 1000, true},
        {"no hour", 1, 24, Utc(2026, 3, 1, 12), 1000, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MetReportAgeHours(c.day, c.hour, c.now), c.age) << c.name;
        EXPECT_EQ(MetReportIsOld(c.day, c.hour, c.now), c.old) << c.name;
    }
}

}  // namespace
