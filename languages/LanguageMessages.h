#pragma once
// The numbered language messages: start-up failures, chart databases, the mariner object
// store, chart updates. Their texts are read from the language file when shown, under the
// section that is also the box's caption; a missing text shows "Error:<number>".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace languages {

// Message-box style bits a caller passes: the stop icon alone makes a message fatal.
inline constexpr unsigned kMessageStop = 16;
inline constexpr unsigned kMessageQuestion = 32;
inline constexpr unsigned kMessageWarning = 48;
inline constexpr unsigned kMessageInformation = 64;

// What the frame lends the messages: the language list's state, the splash, the timers
// and the ordered exit.
struct LanguageMessageService {
    std::function<std::filesystem::path()> programFolder;
    std::function<int()> languageIndex;          // selected entry of the language list, -1 none
    std::function<std::string()> languageEntry;  // its text
    std::function<void()> closeSplash;           // destroys the splash window if it is still there
    std::function<void()> stopForFatal;          // stops the timers and sets the fatal-stop flag
    std::function<void()> orderedExit;           // the program's ordered exit (never a power-off)
};

// Installs the service (an empty member does nothing). Returns the previous one.
LanguageMessageService SetLanguageMessageService(LanguageMessageService service);

// The text of the language list's selected entry as the installed service reports it;
// empty with no entry selected or no service. The on-screen keyboards choose their key
// caps by it ("norsk": Norwegian).
std::string SelectedLanguageEntry();

// The file the messages come from: "english.lng" while the first entry (or none) is
// selected, whatever that entry is; else the selected entry's file.
std::filesystem::path LanguageMessageFile(const std::filesystem::path& folder, int index, const std::string& entry);

// Shows message `number` of `section`, its "%1", "%2", ... replaced by `values` in order.
// Flags exactly 16 make it fatal: the timers stop before the box shows and the ordered
// exit runs after it closes. Any other flags show the box and return. GUI thread only.
void ShowLanguageMessage(const std::string& section, int number, unsigned flags,
                         const std::vector<std::string>& values = {});

// The text that ShowLanguageMessage would show (tests, traces). Read from the program
// folder's language file, or, where the folder has no file of that name (a start that
// found no room to copy it), from the installed one.
std::string LanguageMessageText(const std::string& section, int number, const std::vector<std::string>& values = {});

}  // namespace languages
