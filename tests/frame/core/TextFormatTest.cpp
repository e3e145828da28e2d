/*
 * Checks the texts made for positions, durations, distances, bracketed names and socket errors,
 * and the step from a day count to Unix time. Most tests run a table of cases and print the name
 * or input of the one that fails. FormatDistance leaves its text in the shared ShortTextBuffer, so
 * that is read right after the call. The date tests depend on the time zone of the whole process,
 * which their fixture sets and puts back.
 */
#include "frame/core/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/CommaLocale.h"

namespace {

// The degree sign takes two bytes in UTF-8, so the lengths compared below count bytes, not
// characters.
const std::string kDeg = "\u00B0";

TEST(TextFormatTest, FormatLatLon) {
    struct Case {
        const char* name;
        std::int32_t value;
        bool longitude;
        std::string text;
    };
    // Values are in ten-thousandths of a minute, 600000 to a degree. 35123456 is 58 degrees with
    // 323456 left, or 32.3456 minutes, cut to 32.345 without rounding. The hemisphere comes from
    // the sign even when no digit shows it, as with -5.
    const Case cases[] = {
        {"latitude example", 35123456, false, " 58" + kDeg + " 32.345' N"},
        {"longitude example", -600001, true, "001" + kDeg + " 00.000' W"},
        {"zero longitude", 0, true, "000" + kDeg + " 00.000' E"},
        {"zero latitude", 0, false, " 00" + kDeg + " 00.000' N"},
        {"sign without digits", -5, false, " 00" + kDeg + " 00.000' S"},
        {"last digit truncated", 9999, false, " 00" + kDeg + " 00.999' N"},
        {"180 east", 108000000, true, "180" + kDeg + " 00.000' E"},
        {"most negative value", std::numeric_limits<std::int32_t>::min(), true, "3579" + kDeg + " 08.364' W"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        const int n = FormatLatLon(c.value, buffer, sizeof(buffer), c.longitude);
        EXPECT_EQ(std::string(buffer), c.text) << c.name;
        EXPECT_EQ(n, static_cast<int>(c.text.size())) << c.name;
    }
}

TEST(TextFormatTest, FormatLatLonNeverOverrunsASmallBuffer) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // The size passed is 6 although the array has 8 bytes, so the last two show any overrun. The
    // result exceeds the size when the text was cut, which lets a caller notice.
    const int n = FormatLatLon(35123456, buffer, 6, false);
    EXPECT_GT(n, 6);
    EXPECT_EQ(buffer[5], '\0');
    EXPECT_EQ(buffer[6], 'x');
}

TEST(TextFormatTest, FormatDuration) {
    struct Case {
        const char* name;
        float distance, speed;
        const char* text;
    };
    // Distance over speed gives hours: 12.5 / 25 is half an hour. The day form starts only past 24
    // hours, so 24 stays "24 hr" and 48 reads "1 d 24 hr". A speed of 1e-30 gives 1e33 hours and
    // gets the same dots as no speed.
    const Case cases[] = {
        {"no speed", 10.0f, 0.0f, ".............. "},
        {"negative speed", 10.0f, -3.0f, ".............. "},
        {"one hour", 10.0f, 10.0f, "1 hr 00 min"},
        {"half an hour", 12.5f, 25.0f, "30 min 00 s"},
        {"sixty hours", 600.0f, 10.0f, "2 d 12 hr 00 mi"},
        {"exactly 24 hours", 240.0f, 10.0f, "24 hr 00 min"},
        {"25 hours", 250.0f, 10.0f, "1 d 1 hr 00 mi"},
        {"48 hours", 480.0f, 10.0f, "1 d 24 hr 00 mi"},
        {"minutes and seconds", 1.0f, 12.0f, "5 min 00 s"},
        {"hours and minutes", 15.0f, 10.0f, "1 hr 30 min"},
        {"speed too small for a time", 1000.0f, 1e-30f, ".............. "},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.distance, c.speed), c.text) << c.name;

    char small[6];
    FormatDuration(600.0f, 10.0f, small, sizeof(small));
    EXPECT_STREQ(small, "2 d 1");
}

TEST(TextFormatTest, FormatDistance) {
    struct Case {
        const char* name;
        bool metric;
        double nm;
        const char* text;
        bool isMetric;
        bool kilometresBefore;
        bool kilometresAfter;
    };
    // Short distances turn to metres even when metric is off: 0.05 NM x 1852 is 92.6, shown as 93.
    // The kilometre flag becomes true for kilometres and false for metres, and a result in
    // nautical miles leaves it as it was.
    const Case cases[] = {
        {"above 100 NM", false, 150.0, "150", false, true, true},
        {"above 10 NM", false, 12.34, "12.3", false, false, false},
        {"below 10 NM", false, 0.5, "0.50", false, true, true},
        {"exactly 100 NM", false, 100.0, "100.0", false, false, false},
        {"below 0.1 NM in metres", false, 0.05, "93", true, true, false},
        {"metric kilometres", true, 6.0, "11", true, false, true},
        {"metric metres", true, 1.0, "1852", true, true, false},
    };
    for (const Case& c : cases) {
        bool km = c.kilometresBefore;
        EXPECT_EQ(FormatDistance(c.metric, km, c.nm), c.isMetric) << c.name;
        EXPECT_STREQ(ShortTextBuffer, c.text) << c.name;
        EXPECT_EQ(km, c.kilometresAfter) << c.name;
    }
}

TEST(TextFormatTest, FormatDistanceIgnoresTheUserLocale) {
    bool km = false;
    {
        // A comma as the decimal mark, built for this test when the machine has none.
        weathertest::CommaLocale comma;
        if (!comma.Active()) GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        // Without this probe the test could pass under a locale that writes a point anyway.
        ASSERT_STREQ(probe, "1,5") << "the locale in force has no decimal comma";
        FormatDistance(false, km, 12.34);
    }
    EXPECT_STREQ(ShortTextBuffer, "12.3");
}

TEST(TextFormatTest, CutBeforeBracket) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The cut is made at the first bracket and also takes the one character before it, blank or
    // not: "ab[1]" gives "a". A bracket at index 0 or 1 would leave nothing, so "[2]" and "a[2]"
    // come back whole.
    const Case cases[] = {
        {"World [2]", "World"}, {"[2]", "[2]"}, {"a[2]", "a[2]"},   {"World", "World"},
        {"ab[1]", "a"},         {"", ""},       {"A [1] [2]", "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(CutBeforeBracket(c.in), c.out) << c.in;
}

TEST(TextFormatTest, SocketErrorText) {
    struct Case {
        int code;
        const char* text;
    };
    // Texts are compared exactly, down to the blank at the end of 10051. Codes without a text of
    // their own fall back to the bare number.
    const Case cases[] = {
        {10061, "#10061 Connection refused."},
        {10013, "#10013 Permissin denied"},
        {10051, "#10051 Network is unreachable. "},
        {10047, "#10047 Address family not supported by protocol family."},
        {11004, "#11004 Valid name, no data record of requested type."},
        {5, "Error #: 5"},
        {-1, "Error #: -1"},
    };
    for (const Case& c : cases) EXPECT_STREQ(SocketErrorText(c.code), c.text) << c.code;
}

class DateToUnixTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        if (hadTz_) savedTz_ = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(DateToUnixTimeTest, OneSecondAfterMidnightOfTheDate) {
    struct Case {
        const char* name;
        double dateTime;
        std::time_t expected;
        double dateTimeAfter;
    };
    const double y2000 = DateValueFromDate(2000, 1, 1);
    // Day 0 is 30 December 1899, so 1 January 1970 is day 25569 and 2000 begins on day 36526:
    // 10957 days x 86400 + 1 = 946684801. Values out of range are set to 0 through the pointer,
    // while a time of day within range stays in the caller's value.
    const Case cases[] = {
        {"1 January 2000", y2000, 946684801, y2000},
        {"time of day is dropped", y2000 + 0.75, 946684801, y2000 + 0.75},
        {"1 January 1970", DateValueFromDate(1970, 1, 1), 1, DateValueFromDate(1970, 1, 1)},
        {"29 February 2024", DateValueFromDate(2024, 2, 29), 1709164801, DateValueFromDate(2024, 2, 29)},
        {"negative is reset to 0", -5.0, -2209161599, 0.0},
        {"beyond 100000 days is reset", 100000.5, -2209161599, 0.0},
    };
    for (const Case& c : cases) {
        double value = c.dateTime;
        EXPECT_EQ(DateToUnixTime(&value), c.expected) << c.name;
        EXPECT_EQ(value, c.dateTimeAfter) << c.name;
    }
    EXPECT_EQ(DateValueFromDate(1899, 12, 30), 0.0);
    EXPECT_EQ(DateValueFromDate(2000, 1, 1), 36526.0);
}

TEST_F(DateToUnixTimeTest, SummerTimeDaysStartAtLocalMidnight) {
    // Central European time, summer time from the last Sunday of March.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // Local time is two hours ahead of UTC in July and one in December, so a single fixed offset
    // would fail one of the two checks.
    double summer = DateValueFromDate(2026, 7, 1);
    EXPECT_EQ(DateToUnixTime(&summer), 1782856801);  // 2026-06-30 22:00:01 UTC
    double winter = DateValueFromDate(2026, 12, 1);
    EXPECT_EQ(DateToUnixTime(&winter), 1796079601);  // 2026-11-30 23:00:01 UTC
}

}  // namespace
