/*
 * Exercises a tokenizer that cuts the caller's text in place, ending a token with a null character
 * and putting the delimiter back when it moves on. First takes a text and returns its first token,
 * Next continues from there, and SetText changes the text without reading a token. A table runs
 * the option flags through one helper, and the other tests call the tokenizer directly to see the
 * text between calls.
 */
#include "frame/core/StrTok.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The cases fill these flags by position, so {false, true, false} turns on keepEmpty alone and {}
// leaves all three off.
struct Options {
    bool delimitersAsTokens = false;
    bool keepEmpty = false;
    bool stringDelimiter = false;
};

// All tokens of `text` ("<null>" ends the list), and the text as it reads afterwards.
std::vector<std::string> Tokens(std::string& text, const char* delimiters, Options o) {
    CStrTok tok;
    tok.m_bDelimitersAsTokens = o.delimitersAsTokens;
    tok.m_bDelimitersAsEmptyTokens = o.keepEmpty;
    tok.m_bDelimiterAsString = o.stringDelimiter;
    std::vector<std::string> out;
    for (char* t = tok.First(text.data(), delimiters); t != nullptr; t = tok.Next(delimiters)) {
        // The token is copied at once, because the tokenizer changes the text again on later
        // calls.
        out.emplace_back(t);
        if (out.size() > 20) break;  // a tokenizer that never ends
    }
    tok.Reset();
    return out;
}

TEST(CStrTokTest, TokenTable) {
    struct Case {
        const char* name;
        const char* text;
        const char* delimiters;
        Options options;
        std::vector<std::string> tokens;
    };
    // With empty tokens kept, n delimiters give n + 1 tokens: the four commas of ",a,,b," give
    // five, and an empty text gives one empty token.
    const Case cases[] = {
        {"adjacent delimiters merge", "a,,b,", ",", {}, {"a", "b"}},
        {"keep empty tokens", ",a,,b,", ",", {false, true, false}, {"", "a", "", "b", ""}},
        {"delimiters as tokens", "a,b", ",", {true, false, false}, {"a", ",", "b"}},
        {"string delimiter runs are one gap", "x<>y<><>z", "<>", {false, false, true}, {"x", "y", "z"}},
        {"string delimiter, keep empty", "x<><>y", "<>", {false, true, true}, {"x", "", "y"}},
        {"string delimiter as token", "x<>y", "<>", {true, false, true}, {"x", "<>", "y"}},
        {"only delimiters", ",,,", ",", {}, {}},
        {"empty text, default", "", ",", {}, {}},
        {"empty text, delimiters as tokens", "", ",", {true, false, false}, {}},
        {"empty text, string delimiter", "", "<>", {false, false, true}, {}},
        {"empty text, keep empty", "", ",", {false, true, false}, {""}},
        {"several delimiter characters", " a;b c ", " ;", {}, {"a", "b", "c"}},
        {"no delimiter in text", "abc", ",", {}, {"abc"}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Tokens(text, c.delimiters, c.options), c.tokens) << c.name;
        EXPECT_EQ(text, c.text) << c.name << ": the text must read as before";
    }
}

TEST(CStrTokTest, TextIsRestoredAfterTheLastToken) {
    std::string text = "a,,b,";
    CStrTok tok;
    EXPECT_STREQ(tok.First(text.data(), ","), "a");
    EXPECT_STREQ(tok.Next(","), "b");
    EXPECT_EQ(tok.Next(","), nullptr);
    EXPECT_EQ(text, "a,,b,");
    EXPECT_EQ(tok.Next(","), nullptr) << "stays exhausted";
}

TEST(CStrTokTest, ChangingTheDelimiterSetKeepsThePreviousDelimiter) {
    std::string text = "12,34;56";
    CStrTok tok;
    EXPECT_STREQ(tok.First(text.data(), ","), "12");
    // The first call stopped at the comma. It is put back, and as it is not in the new set it
    // opens the next token, giving ",34" instead of being skipped.
    EXPECT_STREQ(tok.Next(";"), ",34");
    EXPECT_STREQ(tok.Next(";"), "56");
    EXPECT_EQ(tok.Next(";"), nullptr);
}

TEST(CStrTokTest, SetTextRestoresTheOldTextBeforeMovingOn) {
    std::string first = "a b c";
    std::string second = "x y";
    CStrTok tok;
    EXPECT_STREQ(tok.First(first.data(), " "), "a");
    EXPECT_EQ(first[1], '\0');
    // The cut after "a" must be undone here, while the tokenizer still knows the first text. Next
    // then starts at the beginning of the second one.
    tok.SetText(second.data());
    EXPECT_EQ(first, "a b c");
    EXPECT_STREQ(tok.Next(" "), "x");
    EXPECT_STREQ(tok.Next(" "), "y");
    tok.SetText(nullptr);
    EXPECT_EQ(second, "x y");
    EXPECT_EQ(tok.Next(" "), nullptr);
}

TEST(CStrTokTest, NoTextGivesNull) {
    CStrTok tok;
    EXPECT_EQ(tok.Next(","), nullptr);
    EXPECT_EQ(tok.First(nullptr, ","), nullptr);
}

}  // namespace
