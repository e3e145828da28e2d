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

std::string LanguageMessageText(const std::string& section, int number) {
    const auto& service = Service();
    const std::filesystem::path folder = service.programFolder ? service.programFolder() : platform::ProgramFolder();
    const int index = service.languageIndex ? service.languageIndex() : -1;
    const std::string entry = service.languageEntry ? service.languageEntry() : std::string();
    const platform::IniFile file(LanguageMessageFile(folder, index, entry));
    const std::string key = std::to_string(number);
    return file.ReadString(section, key, "Error:" + key);
}

void ShowLanguageMessage(const std::string& section, int number, unsigned flags) {
    const std::string text = LanguageMessageText(section, number);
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
