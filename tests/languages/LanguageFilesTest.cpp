// The language files the program installs: every language holds the same sections and
// keys in the same order, keeps the format placeholders and line bars of each text, is
// valid UTF-8, and has a text for every key the switch and the message boxes read.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringDecoder>

#include "languages/LanguageRows.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/IniFile.h"

namespace {

const char* const kShippedFiles[] = {"english.lng", "norsk.lng"};

std::filesystem::path Shipped(const char* name) { return std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / name; }

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Text {
    std::string section;
    std::string key;
    std::string value;
};

// The texts in file order, as the ini reader sees them: comment and blank lines skipped,
// key and value cut of surrounding blanks.
std::vector<Text> TextsInOrder(const std::string& bytes) {
    auto trim = [](std::string s) {
        const auto first = s.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
    };
    std::vector<Text> texts;
    std::string section;
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trim(bytes.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            texts.push_back({section, trim(line.substr(0, equals)), trim(line.substr(equals + 1))});
    }
    return texts;
}

// The printf conversions of a text in order ("%d", "%.1f", "%s" ...); "%%" is none.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        std::size_t end = at + 1;
        if (end < text.size() && text[end] == '%') {
            at = end + 1;
            continue;
        }
        while (end < text.size() && std::string_view("-+ #0123456789.lh").find(text[end]) != std::string_view::npos)
            ++end;
        if (end < text.size()) ++end;
        found.push_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}

// The numbered places of an alarm text ("%1" to "%9"), sorted: another language may put
// them in another order.
std::vector<std::string> Places(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') found.push_back(text.substr(at, 2));
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> SplitKeys(const char* keys) {
    std::vector<std::string> out;
    std::string rest = keys;
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        out.push_back(rest.substr(0, comma));
    out.push_back(rest);
    return out;
}

// Every (section, key) the program reads from a language file.
std::set<std::pair<std::string, std::string>> KeysTheProgramReads() {
    std::set<std::pair<std::string, std::string>> keys;
    for (const languages::LanguageRow& row : languages::LanguageRowTable()) {
        if (row.target == languages::RowTarget::PickRouteHint) {
            keys.insert({row.section, "11"});
            keys.insert({row.section, "11b"});
            continue;
        }
        for (const std::string& key : SplitKeys(row.key)) keys.insert({row.section, key});
    }
    for (const char* key : {"3", "4", "6"}) keys.insert({"Notice", key});
    for (int key = 1; key <= 60; ++key)
        if (languages::AuxTextEntry(key) >= 0) keys.insert({"AuxText", std::to_string(key)});
    for (int key = 1; key <= 30; ++key) keys.insert({"F1Text", std::to_string(key)});
    // The numbered messages the program raises.
    for (const auto& [section, number] : std::vector<std::pair<const char*, int>>{{"Kovire", 102},
                                                                                  {"Kovire", 104},
                                                                                  {"Kovire", 105},
                                                                                  {"Kovire", 106},
                                                                                  {"Kovire", 109},
                                                                                  {"Kovire", 110},
                                                                                  {"Kovire", 113},
                                                                                  {"Kovire", 115},
                                                                                  {"Server", 106},
                                                                                  {"cTree", 12},
                                                                                  {"cTree", 301},
                                                                                  {"Critical", 1}})
        keys.insert({section, std::to_string(number)});
    return keys;
}

TEST(ShippedLanguageFiles, AreValidUtf8WithEveryTextFilledAndNoKeyTwice) {
    for (const char* name : kShippedFiles) {
        SCOPED_TRACE(name);
        const std::string bytes = Bytes(Shipped(name));
        ASSERT_FALSE(bytes.empty());
        QStringDecoder decode(QStringDecoder::Utf8);
        const QString text = decode(QByteArray::fromStdString(bytes));
        EXPECT_FALSE(decode.hasError()) << "not valid UTF-8";
        EXPECT_FALSE(text.startsWith(QChar(0xFEFF))) << "a byte-order mark would become part of the first line";

        std::set<std::pair<std::string, std::string>> seen;
        for (const Text& t : TextsInOrder(bytes)) {
            EXPECT_FALSE(t.section.empty()) << t.key << " stands before the first section";
            EXPECT_TRUE(seen.insert({t.section, t.key}).second) << t.section << " " << t.key << " twice";
            // An empty text would blank a caption or hint, or leave a message box empty.
            EXPECT_FALSE(t.value.empty()) << t.section << " " << t.key << " is empty";
        }
    }
}

TEST(ShippedLanguageFiles, HoldTheSameKeysInTheSameOrderWithTheSamePlaceholdersAndLineBars) {
    const std::vector<Text> english = TextsInOrder(Bytes(Shipped("english.lng")));
    ASSERT_FALSE(english.empty());
    for (const char* name : kShippedFiles) {
        SCOPED_TRACE(name);
        const std::vector<Text> other = TextsInOrder(Bytes(Shipped(name)));
        for (std::size_t i = 0; i < std::min(english.size(), other.size()); ++i) {
            const Text& e = english[i];
            const Text& o = other[i];
            ASSERT_EQ(o.section + " " + o.key, e.section + " " + e.key) << "line " << i << " out of order";
            // A text the program fills by numbered places may put them elsewhere in a sentence.
            if (e.section == "AlarmText" || !Places(e.value).empty())
                EXPECT_EQ(Places(o.value), Places(e.value)) << e.section << " " << e.key;
            else
                EXPECT_EQ(Placeholders(o.value), Placeholders(e.value)) << e.section << " " << e.key;
            EXPECT_EQ(std::count(o.value.begin(), o.value.end(), '|'), std::count(e.value.begin(), e.value.end(), '|'))
                << e.section << " " << e.key;
        }
        EXPECT_EQ(other.size(), english.size());
    }
}

TEST(ShippedLanguageFiles, HoldEveryKeyTheProgramReads) {
    const auto wanted = KeysTheProgramReads();
    for (const char* name : kShippedFiles) {
        SCOPED_TRACE(name);
        const platform::IniFile file(Shipped(name));
        for (const auto& [section, key] : wanted)
            EXPECT_TRUE(file.ValueExists(section, key)) << section << " " << key << " missing";
    }
}

// The shipped texts hold no placeholder yet; the comparison above must still see one.
TEST(ShippedLanguageFiles, PlaceholdersAreFoundAsPrintfReadsThem) {
    const struct {
        const char* text;
        std::vector<std::string> placeholders;
    } cases[] = {
        {"No placeholder", {}},     {"%d tracks %.1f NM", {"%d", "%.1f"}},
        {"100%% sure, %s", {"%s"}}, {"%-5ld|%x", {"%-5ld", "%x"}},
        {"ends in %", {"%"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placeholders(c.text), c.placeholders) << c.text;
}

TEST(ShippedLanguageFiles, TheNorwegianFileIsATranslation) {
    const platform::IniFile english(Shipped("english.lng"));
    const platform::IniFile norsk(Shipped("norsk.lng"));
    // The weather panel's title is what the start-up check looks for.
    EXPECT_NE(norsk.ReadString("WeatherDlg", "0", ""), english.ReadString("WeatherDlg", "0", ""));
    EXPECT_EQ(norsk.ReadString("WeatherDlg", "0", ""), "Vær");
    // Texts with letters beyond ASCII survive the reader as UTF-8.
    EXPECT_EQ(norsk.ReadString("AuxText", "3", ""), "Sikkerhetskopien finnes allerede.|Vil du erstatte den?");
    EXPECT_EQ(languages::ConvertLineBars(norsk.ReadString("AuxText", "21", "")),
              "Skipet er utenfor rutens korridor.\r\n Styre tilbake til ruten?");

    const auto englishTexts = TextsInOrder(Bytes(Shipped("english.lng")));
    const auto norskTexts = TextsInOrder(Bytes(Shipped("norsk.lng")));
    ASSERT_EQ(norskTexts.size(), englishTexts.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < englishTexts.size(); ++i) same += englishTexts[i].value == norskTexts[i].value;
    // Names, units, numbers and a few words read alike in both languages; most do not.
    EXPECT_LT(same * 10, englishTexts.size()) << same << " texts are the English ones";
}

// A text of the file is shown to the officer: never a program's internal name such as
// "CurrentTrack" (words run together, each with a capital).
TEST(ShippedLanguageFiles, HoldNoInternalNames) {
    const QRegularExpression internalName(QStringLiteral("^[A-Z][a-z]+([A-Z][a-z0-9]+)+$"));
    for (const char* name : kShippedFiles) {
        SCOPED_TRACE(name);
        for (const Text& t : TextsInOrder(Bytes(Shipped(name))))
            EXPECT_FALSE(internalName.match(QString::fromStdString(t.value).trimmed()).hasMatch())
                << t.section << " " << t.key << "=" << t.value;
    }
}

// The weather panel's custom page names its four lists apart in every language: a
// language file that gives two of them one text leaves the officer guessing.
TEST(LanguageFiles, TheCustomPageLabelsAreDistinct) {
    for (const char* name : kShippedFiles) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> labels;
        for (const Text& t : TextsInOrder(Bytes(Shipped(name))))
            if (t.section == "WeatherDlg" && (t.key == "20" || t.key == "21" || t.key == "22" || t.key == "23"))
                labels[t.key] = t.value;
        ASSERT_EQ(labels.size(), 4u);
        std::set<std::string> distinct;
        for (const auto& [key, value] : labels) distinct.insert(value);
        EXPECT_EQ(distinct.size(), labels.size())
            << labels["20"] << " / " << labels["21"] << " / " << labels["22"] << " / " << labels["23"];
    }
}

// The Safe page's switches for the caution-area alarms name them as the alarm list does
// (the chart object's class name): an officer looking for the switch of a listed alarm
// finds the same word.
TEST(LanguageFiles, TheAreaAlarmSwitchesNameTheirAlarmsAsTheAlarmListDoes) {
    const struct Case {
        const char* alarm;
        const char* switchKey;  // [MenuSafety]
        const char* classKey;   // [ObjectClass]
    } cases[] = {{"caution area", "14", "27"}, {"restricted area", "15", "112"}};
    for (const char* name : kShippedFiles) {
        const platform::IniFile file(Shipped(name));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.alarm);
            const std::string listed = file.ReadString("ObjectClass", c.classKey, "");
            ASSERT_FALSE(listed.empty());
            EXPECT_EQ(file.ReadString("MenuSafety", c.switchKey, ""), listed);
        }
    }
}

}  // namespace
