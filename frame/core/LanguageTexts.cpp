/*
 * Words the program's texts in the language in use and translates finished alarm texts from one
 * language file to another. LanguageTextOr reads the global table directly and so belongs to the
 * GUI thread, while the alarm texts come from one shared ini object behind a mutex. Rewording runs
 * the wording backwards: it turns each entry of the old file into a pattern, recovers the values
 * from the text and puts them into the same entry of the new file. Take the old words with
 * AlarmTextsInUse before SetAlarmTextFile replaces them.
 */
#include "frame/core/LanguageTexts.h"
#include "frame/core/WordedList.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QRegularExpression>
#include <QString>

#include "frame/core/GlobalTables.h"
#include "frame/core/TextPlaces.h"
#include "platform/win/IniFile.h"

std::string LanguageTextOr(int entry, std::string_view fallback) {
    if (entry < 0 || entry >= LanguageTextCount) return std::string(fallback);
    // Works on a copy, so the table keeps its '|' characters.
    std::string text = LanguageTexts[entry];
    if (text.empty() || text == "!") return std::string(fallback);
    for (char& c : text) {
        if (c == '|') c = '\n';
    }
    return text;
}

namespace {

// The lock guards file and path together; generation is atomic, so it can be polled without the
// lock.
struct AlarmTextSource {
    std::atomic<unsigned> generation{0};
    std::mutex lock;
    std::unique_ptr<platform::IniFile> file;
    std::filesystem::path path;
};

AlarmTextSource& TheAlarmTextSource() {
    static AlarmTextSource file;
    return file;
}

}  // namespace

void SetAlarmTextFile(const std::filesystem::path& file) {
    // The file is read before the lock is taken, so other threads wording alarms do not wait for
    // the disk. An empty path leaves no ini object, and every lookup then gives its English text.
    auto loaded = file.empty() ? nullptr : std::make_unique<platform::IniFile>(file);
    AlarmTextSource& current = TheAlarmTextSource();
    const std::lock_guard<std::mutex> hold(current.lock);
    current.file = std::move(loaded);
    current.path = file;
    // Raised after the new file is in place and with the lock still held: a thread that sees the
    // new number and then asks for a text gets the new wording.
    ++current.generation;
}

unsigned AlarmTextGeneration() { return TheAlarmTextSource().generation.load(); }

std::filesystem::path AlarmTextFile() {
    AlarmTextSource& current = TheAlarmTextSource();
    const std::lock_guard<std::mutex> hold(current.lock);
    return current.path;
}

// Hands out a copy made under the lock, because the next SetAlarmTextFile destroys the shared
// object.
std::optional<platform::IniFile> AlarmTextsInUse() {
    AlarmTextSource& current = TheAlarmTextSource();
    const std::lock_guard<std::mutex> hold(current.lock);
    if (current.file == nullptr) return std::nullopt;
    return *current.file;
}

std::string LanguageFileText(const char* section, const std::string& key, std::string_view english) {
    std::string text;
    {
        AlarmTextSource& current = TheAlarmTextSource();
        const std::lock_guard<std::mutex> hold(current.lock);
        if (current.file != nullptr) text = current.file->ReadString(section, key, "");
    }
    // An entry that is present but empty counts as missing.
    if (text.empty()) text = std::string(english);
    return text;
}

std::string AlarmText(int number, std::string_view english, std::initializer_list<std::string_view> values) {
    return TextWithValues(LanguageFileText("AlarmText", std::to_string(number), english), values);
}

std::string SensorName(const std::string& key, std::string_view english) {
    return LanguageFileText("SensorName", key, english);
}

// Folds the items from the left, the list so far going in as %1. With the English wordings A, B, C
// becomes "A, B" and then "A, B and C"; two items use the last wording alone, and no items give an
// empty text.
std::string WordedList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 0) {
            list = items[0];
        } else if (i + 1 < items.size()) {
            list = AlarmText(alarmtext::kListNext, "%1, %2", {list, items[i]});
        } else {
            list = AlarmText(alarmtext::kListLast, "%1 and %2", {list, items[i]});
        }
    }
    return list;
}

namespace {

// A reason inside a refusal is one level down; nothing the program words goes deeper.
constexpr int kRewordDepth = 2;

// The words a list entry puts between a list and its next item (", ", " and ").
std::string ListJoiner(const platform::IniFile& file, int entry, std::string_view english) {
    // For "%1 and %2" the places start at 0 and 7, so the five characters from index 2, " and ",
    // are returned. A wording that lacks a place or has %2 first yields an empty joiner, which
    // callers take as not splittable.
    std::string wording = file.ReadString("AlarmText", std::to_string(entry), "");
    if (wording.empty()) wording = english;
    const std::size_t first = wording.find("%1"), second = wording.find("%2");
    if (first == std::string::npos || second == std::string::npos || second < first + 2) return {};
    return wording.substr(first + 2, second - first - 2);
}

// A list made of input names only ("position 1, heading 1 and depth"), worded anew; the
// text as it is when any item is not a name of `from`.
std::string RewordedNameList(const platform::IniFile& from, const platform::IniFile& to, const std::string& text) {
    const std::string next = ListJoiner(from, alarmtext::kListNext, "%1, %2");
    const std::string last = ListJoiner(from, alarmtext::kListLast, "%1 and %2");
    std::vector<std::string> items;
    std::string rest = text;
    // Undoes WordedList from the right: the last joiner is cut off first, then the others.
    // "position 1, heading 1 and depth" gives depth, then heading 1, and leaves position 1 as the
    // rest. Without the last joiner the whole text is tried as a single name, since any list of
    // two or more contains it.
    if (const std::size_t at = last.empty() ? std::string::npos : rest.rfind(last); at != std::string::npos) {
        items.push_back(rest.substr(at + last.size()));
        rest.erase(at);
        for (std::size_t cut = 0; !next.empty() && (cut = rest.rfind(next)) != std::string::npos; rest.erase(cut))
            items.insert(items.begin(), rest.substr(cut + next.size()));
    }
    items.insert(items.begin(), rest);
    const std::vector<std::string> keys = from.Keys("SensorName");
    std::vector<std::string> worded;
    for (const std::string& item : items) {
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
            return from.ReadString("SensorName", k, "") == item;
        });
        // One unknown item means the text is no name list, so a sentence that merely contains a
        // joiner comes back whole. The caller recognises this by the unchanged text.
        if (key == keys.end()) return text;
        const std::string name = to.ReadString("SensorName", *key, "");
        worded.push_back(name.empty() ? item : name);
    }
    std::string list;
    for (std::size_t i = 0; i < worded.size(); ++i) {
        if (i == 0) {
            list = worded[0];
            continue;
        }
        const bool isLast = i + 1 == worded.size();
        std::string wording =
            to.ReadString("AlarmText", std::to_string(isLast ? alarmtext::kListLast : alarmtext::kListNext), "");
        if (wording.empty()) wording = isLast ? "%1 and %2" : "%1, %2";
        list = TextWithValues(wording, {list, worded[i]});
    }
    return list;
}

// Returns the text unchanged when no wording fits, and the recursive calls rely on that to tell a
// wording from plain text. The first entry that matches decides, so the order of the keys matters.
std::string Reworded(const platform::IniFile& from, const platform::IniFile& to, const std::string& text, int depth) {
    // A chart object's class name stands alone in the list, never inside another text.
    for (const std::string& key : depth == 0 ? from.Keys("ObjectClass") : std::vector<std::string>{}) {
        const std::string target = to.ReadString("ObjectClass", key, "");
        if (!target.empty() && from.ReadString("ObjectClass", key, "") == text) return target;
    }
    // The longest wording first: a short one with places could take a longer one's text.
    std::vector<std::string> keys = from.Keys("AlarmText");
    // Length of the wording without its places, two characters for each '%': "%1 and %2" counts 9
    // - 4 = 5.
    const auto literal = [&](const std::string& key) {
        const std::string wording = from.ReadString("AlarmText", key, "");
        return wording.size() - 2 * static_cast<std::size_t>(std::count(wording.begin(), wording.end(), '%'));
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const std::string& a, const std::string& b) { return literal(a) > literal(b); });
    const QString shown = QString::fromStdString(text);
    for (const std::string& key : keys) {
        // The list entries join names; a text with " and " in it is no list of them.
        if (key == std::to_string(alarmtext::kListNext) || key == std::to_string(alarmtext::kListLast)) continue;
        const std::string wording = from.ReadString("AlarmText", key, "");
        const std::string target = to.ReadString("AlarmText", key, "");
        // An entry missing from either file is passed over, and a shorter wording may still match.
        if (wording.empty() || target.empty()) continue;
        // The wording as a pattern: each place "%N" takes any text.
        const QRegularExpression placeMark(QStringLiteral("%([1-9])"));
        const QString source = QString::fromStdString(wording);
        QString pattern;
        std::vector<int> places;
        std::vector<bool> joined;  // the place follows the one before it with no text between
        int at = 0;
        for (QRegularExpressionMatchIterator it = placeMark.globalMatch(source); it.hasNext();) {
            const QRegularExpressionMatch place = it.next();
            // In "port %1%2" the first place ends at index 7 and the second starts there, so the
            // second is marked as joined.
            joined.push_back(!places.empty() && place.capturedStart() == at);
            // The fixed text is escaped so that dots or brackets in a wording match only
            // themselves.
            pattern += QRegularExpression::escape(source.mid(at, place.capturedStart() - at)) + QStringLiteral("(.*)");
            places.push_back(place.captured(1).toInt());
            at = place.capturedEnd();
        }
        pattern += QRegularExpression::escape(source.mid(at));
        // Anchored, so the wording must account for the whole text and not just a part of it;
        // values may contain line breaks.
        const QRegularExpressionMatch found = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                                 QRegularExpression::DotMatchesEverythingOption)
                                                  .match(shown);
        if (!found.hasMatch()) continue;
        std::vector<std::string> captured;
        for (std::size_t i = 0; i < places.size(); ++i)
            captured.push_back(found.captured(static_cast<int>(i) + 1).toStdString());
        // Values are looked into at depth 0 only; at depth 1 they are put in as captured, which
        // ends the recursion.
        const bool deeper = depth + 1 < kRewordDepth;
        // Two places side by side ("port %1%2") leave the whole to the first: the second
        // takes the longest tail that is a wording of its own (", another program holds
        // it"), so that a reason behind a number is worded anew too.
        for (std::size_t i = 1; deeper && i < places.size(); ++i) {
            if (!joined[i]) continue;
            const std::string whole = captured[i - 1] + captured[i];
            // Tails are tried from the longest down. For "21, another program holds it", the split
            // at 2 leaves "21" in the first place if ", another program holds it" is the longest
            // tail with a wording. If no tail changes, the captures stay as the match gave them.
            for (std::size_t split = 0; split < whole.size(); ++split) {
                const std::string tail = whole.substr(split);
                if (Reworded(from, to, tail, depth + 1) == tail) continue;
                captured[i - 1] = whole.substr(0, split);
                captured[i] = tail;
                break;
            }
        }
        // Values are filed by place number, not by position in the text, so the target wording may
        // order its places differently. Places run from 1 to 9, which the nine slots cover; a
        // place the old wording lacks stays empty.
        std::vector<std::string> values(9);
        for (std::size_t i = 0; i < places.size(); ++i) {
            std::string value = captured[i];
            if (deeper) {
                // A list of input names first: its joining words alone are no wording.
                const std::string list = RewordedNameList(from, to, value);
                value = list != value ? list : Reworded(from, to, value, depth + 1);
            }
            values[static_cast<std::size_t>(places[i] - 1)] = std::move(value);
        }
        // The views point into values, which must outlive this call.
        return TextWithValues(target, std::vector<std::string_view>(values.begin(), values.end()));
    }
    return text;
}

}  // namespace

// Starts at depth 0, the only level where object class names are compared.
std::string RewordedAlarmText(const platform::IniFile& from, const platform::IniFile& to, const std::string& text) {
    return Reworded(from, to, text, 0);
}
