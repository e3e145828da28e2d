#include "frame/core/LanguageTexts.h"

#include <memory>
#include <mutex>

#include "frame/core/GlobalTables.h"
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

struct AlarmTextFile {
    std::mutex lock;
    std::unique_ptr<platform::IniFile> file;
};

AlarmTextFile& TheAlarmTextFile() {
    static AlarmTextFile file;
    return file;
}

}  // namespace

void SetAlarmTextFile(const std::filesystem::path& file) {
    auto loaded = file.empty() ? nullptr : std::make_unique<platform::IniFile>(file);
    AlarmTextFile& current = TheAlarmTextFile();
    const std::lock_guard<std::mutex> hold(current.lock);
    current.file = std::move(loaded);
}

std::string AlarmText(int number, std::string_view english, std::initializer_list<std::string_view> values) {
    std::string text;
    {
        AlarmTextFile& current = TheAlarmTextFile();
        const std::lock_guard<std::mutex> hold(current.lock);
        if (current.file != nullptr) text = current.file->ReadString("AlarmText", std::to_string(number), "");
    }
    if (text.empty()) text = std::string(english);
    // One pass, so that a value holding "%2" is never taken for a place of its own.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t place = next >= '1' && next <= '9' ? static_cast<std::size_t>(next - '1') : values.size();
        if (text[i] == '%' && place < values.size()) {
            out += *(values.begin() + place);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
