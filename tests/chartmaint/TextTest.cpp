/*
 * Checks the clib text class: exact buffer growth, formatting with a size estimated beforehand,
 * splitting into tokens, comparing, converting, and recovery from a failed allocation. The token
 * functions share a cursor kept in the text, so each GetToken call continues where the last one
 * stopped. The allocation limit is shared beyond a single text and has to be lifted again after
 * use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chartmaint/clib/Text.h"

using namespace clib;

TEST(TextTest, StoringAndGrowingAreExact) {
    cText t("abc");
    t.SetDelimiters(",");
    t.GetToken(1);
    const int cursor = t.TokenCursor();
    // Null empties the text but leaves the token cursor where it was.
    t.Set(nullptr);
    EXPECT_EQ(t.Length(), 0);
    EXPECT_STREQ(t.c_str(), "");
    EXPECT_EQ(t.TokenCursor(), cursor);

    cText one("a");
    // Capacity counts the terminator, so one letter needs 2, and each added letter grows it by
    // exactly one.
    EXPECT_EQ(one.Capacity(), 2);
    one.AppendChar('b');
    EXPECT_EQ(one.Capacity(), 3);
    one.AppendChar(0);
    EXPECT_STREQ(one.c_str(), "ab");
    one.Reserve(1);  // never shrinks
    EXPECT_EQ(one.Capacity(), 3);

    cText sum = cText("x") + "y" + cText("z");
    EXPECT_STREQ(sum.c_str(), "xyz");
    // ToInt reads leading digits only, so the minus sign stops it at once and gives 0.
    EXPECT_EQ(cText(-42).ToInt(), 0);
    EXPECT_STREQ(cText(-42).c_str(), "-42");
    EXPECT_STREQ(cText(u"\u00f8l").c_str(), "\xc3\xb8l");
    EXPECT_STREQ(cText(static_cast<const char16_t*>(nullptr)).c_str(), "");

    cText self("loop");
    // The source lies inside the buffer that growing may replace, so it must still be readable
    // after the move.
    self.Append(self.c_str());  // appending its own text
    EXPECT_STREQ(self.c_str(), "looploop");
}

TEST(TextTest, FormatEstimatesAndNeverCuts) {
    // The precision caps the text at 2, the bar adds 1 and %d counts as 32, which makes 35.
    EXPECT_EQ(cText::EstimateFormat("%5.2s|%d", "abcdef", 7), 35);
    // A null text is counted as the six characters of "(null)".
    EXPECT_EQ(cText::EstimateFormat("%s", static_cast<const char*>(nullptr)), 6);
    EXPECT_EQ(cText::EstimateFormat("%f", 1.0), 128);
    EXPECT_EQ(cText::EstimateFormat("%#x%%", 1), 2 + 32 + 1);
    // The width is taken from the argument, and 40 outweighs the 32 allowed for a number.
    EXPECT_EQ(cText::EstimateFormat("%*d", 40, 1), 40);

    cText t;
    t.Format("%5.2s|%d", "abcdef", 7);
    EXPECT_STREQ(t.c_str(), "   ab|7");
    // The buffer keeps the estimated 35 plus the terminator, though the result has only 7
    // characters.
    EXPECT_EQ(t.Capacity(), 36);

    // A fixed-point number far wider than the estimate comes out whole.
    t.Format("%f", 1e300);
    // The number prints as 301 digits, a point and six decimals: 308 characters, far over the
    // estimate of 128 but within this array.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", 1e300);
    EXPECT_STREQ(t.c_str(), expected);
    EXPECT_EQ(t.Length(), static_cast<int>(std::strlen(expected)));

    // A conversion the estimate counts as nothing still takes its argument, so the text
    // behind it is read as a text.
    t.Format("%E|%s", 2.5, "tail");
    EXPECT_STREQ(t.c_str(), "2.500000E+00|tail");

    t.Format(nullptr);
    EXPECT_STREQ(t.c_str(), "2.500000E+00|tail");
}

TEST(TextTest, TokensRespectQuotes) {
    cText t("a;\"b;c\";;d");
    t.SetDelimiters(";", "\"");
    // The separator inside the quotes does not split, and the empty piece between the two last
    // separators is not counted. The quotes stay in the token.
    EXPECT_EQ(t.CountTokens(), 3);
    EXPECT_STREQ(t.GetToken(1).c_str(), "a");
    EXPECT_STREQ(t.GetToken(1).c_str(), "\"b;c\"");
    EXPECT_STREQ(t.GetToken(1).c_str(), "d");
    const int end = t.TokenCursor();
    // Past the last token the result is empty and the cursor stays put.
    EXPECT_STREQ(t.GetToken(1).c_str(), "");
    EXPECT_EQ(t.TokenCursor(), end);

    cText x("x,y,z");
    x.SetDelimiters(",");
    // The argument counts tokens from the cursor: 2 passes over "x" and returns "y", leaving the
    // cursor at index 3, right behind it.
    EXPECT_STREQ(x.GetToken(2).c_str(), "y");
    EXPECT_EQ(x.TokenCursor(), 3);

    x.SetDelimiters("", "'");  // an empty separator set changes nothing
    EXPECT_EQ(x.TokenCursor(), 3);
    EXPECT_EQ(cText("").CountTokens(), 0);
}

TEST(TextTest, SearchCompareAndConvert) {
    EXPECT_FALSE(cText("").IsNumber());
    // Digits and points are enough here, in whatever arrangement; an empty text is no number,
    // although IsDigits accepts it.
    EXPECT_TRUE(cText("1.2.3").IsNumber());
    EXPECT_EQ(cText("1.2.3").ToInt(), 1);
    EXPECT_EQ(cText("1.5").ToInt(), 1);
    EXPECT_EQ(cText("-3").ToInt(), 0);
    EXPECT_TRUE(IsDigits(""));
    EXPECT_FALSE(IsDigits("1a"));

    struct Case {
        const char* name;
        int result;
        int expected;
    };
    const Case cases[] = {
        {"N: text ends at n", CompareNoCaseN("ab", "ab", 3), -1},
        {"N: candidate ends", CompareNoCaseN("abc", "ab", 3), 1},
        {"N: folded equal", CompareNoCaseN("lig", "LIGHTS", 3), 0},
        {"word: prefix of a longer word", CompareWordNoCase("lig", "LIGHTS", 3, ','), 1},
        {"word: followed by blank", CompareWordNoCase("lights", "LIGHTS ALL", 6, ','), 0},
        {"word: followed by stop", CompareWordNoCase("LIG", "LIG,A", 3, ','), 0},
        {"word: n = 0", CompareWordNoCase("x", "y", 0, ','), 0},
        {"shorter first", CompareNoCase("ab", "abc"), -1},
        {"case folded", CompareNoCase("Alpha", "ALPHA"), 0},
        // Only ASCII letters fold: two different non-ASCII letters never compare equal.
        {"o-slash vs e-grave", CompareNoCase("\xc3\xb8", "\xc3\xa8") == 0, 0},
        {"small vs capital o-slash", CompareNoCase("\xc3\xb8", "\xc3\x98") == 0, 0},
    };
    // The two non-ASCII rows hold the outcome of a test for equality, so 0 there means "not
    // equal", whichever sorts first.
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;

    EXPECT_EQ(cText("abca").FindLast('a'), 3);
    EXPECT_EQ(cText("bcd").FindLast('a'), -1);
    EXPECT_EQ(cText("").Find('a'), -1);
    EXPECT_EQ(cText("abc").CharAt(5), 0);
    // Bytes come back unsigned, so 0xff is 255 and not -1, while an index past the end gives 0.
    EXPECT_EQ(cText("\xff").CharAt(0), 255);
    EXPECT_TRUE(cText("Lights").Equals("LIGHTS"));
    EXPECT_FALSE(cText().Equals(""));

    cText trim("  x  ");
    trim.Trim();
    EXPECT_STREQ(trim.c_str(), "x");

    // Everything up to the last slash of either kind is kept and the name put behind it. Without a
    // slash the result is empty, even when a name is given.
    EXPECT_STREQ(PathDirectory("C:\\a/b\\c.txt", "d.htm").c_str(), "C:\\a/b\\d.htm");
    EXPECT_STREQ(PathDirectory("/usr/x/c.txt", nullptr).c_str(), "/usr/x/");
    EXPECT_STREQ(PathDirectory("c.txt", "d.htm").c_str(), "");
    EXPECT_STREQ(PathDirectory(nullptr, "d.htm").c_str(), "");
    const cText module = ModuleDirectory("ManUpdate.htm");
    EXPECT_EQ(std::string(module.c_str()).find('/'), 0u);
}

TEST(TextTest, FailedAllocationLeavesAnEmptyText) {
    cText t("abc");
    // "abc" plus ten characters and the terminator needs 14 bytes, more than the limit of 8, so
    // the append fails and the old text is lost with it.
    SetAllocationLimit(8);
    t.Append("0123456789");
    // 0 lifts the limit, before the checks and the later append that must succeed.
    SetAllocationLimit(0);
    EXPECT_FALSE(t.HasBuffer());
    EXPECT_EQ(t.Capacity(), 0);
    EXPECT_STREQ(t.c_str(), "");
    t.Append("ok");
    EXPECT_STREQ(t.c_str(), "ok");
}
