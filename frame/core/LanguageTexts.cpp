#include "frame/core/LanguageTexts.h"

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
    std::string text = LanguageTexts[entry];
    if (text.empty() || text == "!") return std::string(fallback);
    for (char& c : text) {
        if (c == '|') c = '\n';
    }
    return text;
}

namespace {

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
    auto loaded = file.empty() ? nullptr : std::make_unique<platform::IniFile>(file);
    AlarmTextSource& current = TheAlarmTextSource();
    const std::lock_guard<std::mutex> hold(current.lock);
    current.file = std::move(loaded);
    current.path = file;
    ++current.generation;
}

unsigned AlarmTextGeneration() { return TheAlarmTextSource().generation.load(); }

std::filesystem::path AlarmTextFile() {
    AlarmTextSource& current = TheAlarmTextSource();
    const std::lock_guard<std::mutex> hold(current.lock);
    return current.path;
}

std::string LanguageFileText(const char* section, const std::string& key, std::string_view english) {
    std::string text;
    {
        AlarmTextSource& current = TheAlarmTextSource();
        const std::lock_guard<std::mutex> hold(current.lock);
        if (current.file != nullptr) text = current.file->ReadString(section, key, "");
    }
    if (text.empty()) text = std::string(english);
    return text;
}

std::string AlarmText(int number, std::string_view english, std::initializer_list<std::string_view> values) {
    return TextWithValues(LanguageFileText("AlarmText", std::to_string(number), english), values);
}

namespace {

// A reason inside a refusal is one level down; nothing the program words goes deeper.
constexpr int kRewordDepth = 2;

std::string Reworded(const platform::IniFile& from, const platform::IniFile& to, const std::string& text, int depth) {
    // A chart object's class name stands alone in the list, never inside another text.
    for (const std::string& key : depth == 0 ? from.Keys("ObjectClass") : std::vector<std::string>{}) {
        const std::string target = to.ReadString("ObjectClass", key, "");
        if (!target.empty() && from.ReadString("ObjectClass", key, "") == text) return target;
    }
    // The longest wording first: a short one with places could take a longer one's text.
    std::vector<std::string> keys = from.Keys("AlarmText");
    const auto literal = [&](const std::string& key) {
        const std::string wording = from.ReadString("AlarmText", key, "");
        return wording.size() - 2 * static_cast<std::size_t>(std::count(wording.begin(), wording.end(), '%'));
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const std::string& a, const std::string& b) { return literal(a) > literal(b); });
    const QString shown = QString::fromStdString(text);
    for (const std::string& key : keys) {
        const std::string wording = from.ReadString("AlarmText", key, "");
        const std::string target = to.ReadString("AlarmText", key, "");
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
            joined.push_back(!places.empty() && place.capturedStart() == at);
            pattern += QRegularExpression::escape(source.mid(at, place.capturedStart() - at)) + QStringLiteral("(.*)");
            places.push_back(place.captured(1).toInt());
            at = place.capturedEnd();
        }
        pattern += QRegularExpression::escape(source.mid(at));
        const QRegularExpressionMatch found = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                                 QRegularExpression::DotMatchesEverythingOption)
                                                  .match(shown);
        if (!found.hasMatch()) continue;
        std::vector<std::string> captured;
        for (std::size_t i = 0; i < places.size(); ++i)
            captured.push_back(found.captured(static_cast<int>(i) + 1).toStdString());
        const bool deeper = depth + 1 < kRewordDepth;
        // Two places side by side ("port %1%2") leave the whole to the first: the second
        // takes the longest tail that is a wording of its own (", another program holds
        // it"), so that a reason behind a number is worded anew too.
        for (std::size_t i = 1; deeper && i < places.size(); ++i) {
            if (!joined[i]) continue;
            const std::string whole = captured[i - 1] + captured[i];
            for (std::size_t split = 0; split < whole.size(); ++split) {
                const std::string tail = whole.substr(split);
                if (Reworded(from, to, tail, depth + 1) == tail) continue;
                captured[i - 1] = whole.substr(0, split);
                captured[i] = tail;
                break;
            }
        }
        std::vector<std::string> values(9);
        for (std::size_t i = 0; i < places.size(); ++i) {
            std::string value = captured[i];
            if (deeper) value = Reworded(from, to, value, depth + 1);
            values[static_cast<std::size_t>(places[i] - 1)] = std::move(value);
        }
        return TextWithValues(target, std::vector<std::string_view>(values.begin(), values.end()));
    }
    return text;
}

}  // namespace

std::string RewordedAlarmText(const platform::IniFile& from, const platform::IniFile& to, const std::string& text) {
    return Reworded(from, to, text, 0);
}
