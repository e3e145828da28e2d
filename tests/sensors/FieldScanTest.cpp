// Scanning a field line conversion by conversion: conversions that stop inside a field,
// widths, the end of the scan at the first failure, and the checksum left out.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sensors/FieldScan.h"

namespace {

TEST(FieldScanTest, ConversionsReadAsFormattedInputDoes) {
    // "%2d%f%1s%3d%f%1s" over a position.
    FieldScan position("$DNCN 3 5920.5 N 01805.3 E");
    int group = 0, latDeg = 0, lonDeg = 0;
    float latMin = 0, lonMin = 0;
    char ns = 0, ew = 0;
    EXPECT_TRUE(position.Skip(5) && position.Int(group) && position.Int(latDeg, 2) && position.Float(latMin) &&
                position.Letter(ns) && position.Int(lonDeg, 3) && position.Float(lonMin) && position.Letter(ew));
    EXPECT_EQ(group, 3);
    EXPECT_EQ(latDeg, 59);
    EXPECT_FLOAT_EQ(latMin, 20.5f);
    EXPECT_EQ(ns, 'N');
    EXPECT_EQ(lonDeg, 18);
    EXPECT_FLOAT_EQ(lonMin, 5.3f);
    EXPECT_EQ(ew, 'E');

    // Two one-letter conversions take the two letters of one field; a text takes the
    // rest of a field after a letter.
    FieldScan letters("$POBLN EA 12.5");
    char a = 0, b = 0;
    float value = 0;
    EXPECT_TRUE(letters.Skip(6) && letters.Letter(a) && letters.Letter(b) && letters.Float(value));
    EXPECT_EQ(std::string() + a + b, "EA");
    EXPECT_FLOAT_EQ(value, 12.5f);
    FieldScan rest("DX TEXT");
    std::string text;
    EXPECT_TRUE(rest.Letter(a) && rest.Text(text));
    EXPECT_EQ(text, "X");
}

TEST(FieldScanTest, TheFirstFailureEndsTheScanAndLeavesOutputsAlone) {
    struct Case {
        const char* name;
        const char* line;
        int first;   // the integer read first (-1: it fails)
        int second;  // the integer read next (-1: it fails)
    };
    const Case cases[] = {
        {"a decimal stops an integer at its point", "12.5 7", 12, -1},
        {"a word is no number", "ABC 7", -1, -1},
        {"signs", "-4 +5", -4, 5},
        {"the end of the line", "9", 9, -1},
        {"beyond the int range is held at its end", "99999999999 1", 2147483647, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldScan scan{std::string_view(c.line)};
        int first = -1, second = -1;
        EXPECT_EQ(scan.Int(first), c.first != -1);
        EXPECT_EQ(scan.Int(second), c.second != -1);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        float f = -1.0f;
        if (c.second == -1) {
            EXPECT_FALSE(scan.Float(f)) << "nothing is read after a failure";
            EXPECT_EQ(f, -1.0f);
        }
    }
    FieldScan overflow("1e999");
    float f = 3.0f;
    EXPECT_FALSE(overflow.Float(f));
    EXPECT_EQ(f, 3.0f);
}

TEST(FieldScanTest, TheChecksumIsNotScannedAndTheLocaleDoesNotMatter) {
    const char line[] = "$PRTNS TGT 1 7 59.31 18.12 45.0 4.5 BUOY*3A";
    FramedSentence s;
    s.line = line;
    s.length = static_cast<int>(sizeof line - 1);
    s.checksumPosition = static_cast<int>(std::string(line).find('*'));
    // A locale whose decimal separator is a comma must not change what is read.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    FieldScan scan(s);
    std::string name;
    float lat = 0;
    EXPECT_TRUE(scan.Skip() && scan.Skip() && scan.Skip() && scan.SkipInt() && scan.Float(lat));
    EXPECT_FLOAT_EQ(lat, 59.31f);
    EXPECT_TRUE(scan.SkipFloat() && scan.SkipFloat() && scan.SkipFloat() && scan.Text(name));
    EXPECT_EQ(name, "BUOY");
    EXPECT_FALSE(scan.Skip());
    std::setlocale(LC_NUMERIC, previous.c_str());
}

}  // namespace
