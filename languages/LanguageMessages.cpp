#include "languages/LanguageMessages.h"

#include <utility>

#include "platform/libs/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace languages {
namespace {

LanguageMessageService& Service() {
    static LanguageMessageService service;
    return service;
}

BoxIcon IconOf(unsigned flags) {
    switch (flags & 0xF0u) {
        case kMessageStop:
            return BoxIcon::Error;
        case kMessageQuestion:
            return BoxIcon::Question;
        case kMessageWarning:
            return BoxIcon::Warning;
        case kMessageInformation:
            return BoxIcon::Information;
        default:
            return BoxIcon::None;
    }
}

}  // namespace

LanguageMessageService SetLanguageMessageService(LanguageMessageService service) {
    return std::exchange(Service(), std::move(service));
}

std::string SelectedLanguageEntry() {
    const auto& service = Service();
    const int index = service.languageIndex ? service.languageIndex() : -1;
    if (index < 0 || !service.languageEntry) return {};
    return service.languageEntry();
}

std::filesystem::path LanguageMessageFile(const std::filesystem::path& folder, int index, const std::string& entry) {
    if (index < 1) return folder / "english.lng";
    return folder / (entry + ".lng");
}

std::string LanguageMessageText(const std::string& section, int number, const std::vector<std::string>& values) {
    const auto& service = Service();
    const std::filesystem::path folder = service.programFolder ? service.programFolder() : platform::ProgramFolder();
    const int index = service.languageIndex ? service.languageIndex() : -1;
    const std::string entry = service.languageEntry ? service.languageEntry() : std::string();
    std::filesystem::path path = LanguageMessageFile(folder, index, entry);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (const auto assets = platform::AssetsFolder();
            assets && std::filesystem::is_regular_file(*assets / path.filename(), ec))
            path = *assets / path.filename();
    }
    const platform::IniFile file(path);
    const std::string key = std::to_string(number);
    std::string text = file.ReadString(section, key, "Error:" + key);
    // Each "%n" once, left to right: a value that holds "%2" itself stays as it is.
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t n = at + 1 < text.size() ? static_cast<std::size_t>(text[at + 1] - '1') : values.size();
        if (text[at] == '%' && n < values.size() && n < 9) {
            out += values[n];
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

void ShowLanguageMessage(const std::string& section, int number, unsigned flags,
                         const std::vector<std::string>& values) {
    const std::string text = LanguageMessageText(section, number, values);
    const auto& service = Service();
    if (service.closeSplash) service.closeSplash();
    platform::Trace("<ShowLanguageMessage> " + section + " " + std::to_string(number) + ": " + text);
    if (flags == kMessageStop) {
        if (service.stopForFatal) service.stopForFatal();
        ShowMessageBox(text, section, BoxIcon::Error);
        if (service.orderedExit) service.orderedExit();
        return;
    }
    ShowMessageBox(text, section, IconOf(flags));
}

}  // namespace languages
