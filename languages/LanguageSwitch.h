#pragma once
// The language switch: every text of the language file put into the windows at once,
// row by row (LanguageRows.h), then the message texts, the keyboard help list and the
// line-break conversion of LanguageTexts. Runs on the GUI thread; no handler of a list
// runs while the switch clears, refills or renames its entries.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace platform {
class IniFile;
}

namespace languages {

// What the rows depend on besides the file: the state of the installation and settings.
struct SwitchState {
    bool radarOverlayOption = true;  // cmbSetup gets its sixth entry
    bool serviceMode = false;        // with the control keyboard: cmbAux's sixth entry
    bool controlKeyboardConnected = false;
    bool trackToRoute = false;     // btnPickRt's hint from "11b" instead of "11"
    std::string arpa1Description;  // an installer's description replaces the hint
    std::string arpa2Description;
    int stored3DData = 0;  // the 2D/3D lists select the display-state record's indexes
    int stored3DPalette = 0;
    int stored3DContour = 0;
    std::string ownIpText;  // the sensor-port window's title
};

// The windows by the names the rows use ("Form1", "WpDlg", ...). A window that is not
// there is passed over.
using LanguageWindows = std::map<std::string, QWidget*>;

// The language file of a list entry: <folder>/<entry>.lng. An empty entry names no file.
std::filesystem::path LanguageFilePath(const std::filesystem::path& folder, const std::string& entry);

// The entries of the language list: every "*.lng" of the folder (the extension in any
// case), the name less its last four characters, sorted by name.
std::vector<std::string> ListLanguageFiles(const std::filesystem::path& folder);

// Applies every row, the message texts and the keyboard help from `file` (a missing file
// reads as an empty one), then turns each "|" of LanguageTexts into a line break.
void ApplyLanguageFile(const platform::IniFile& file, const LanguageWindows& windows, const SwitchState& state);

// Rows whose target cannot be found: "Window.control (section key)", one per row. A window
// that is absent from `windows` counts as missing too.
std::vector<std::string> MissingTargets(const LanguageWindows& windows);

// The LanguageTexts entry that key `key` of section "AuxText" fills; -1 for a key no
// entry takes.
int AuxTextEntry(int key);
// The text of "AuxText" key `key` as the last switch left it (empty before the first).
const std::string& AuxText(int key);

// "a|b" -> "a\r\n b": each "|" becomes a line break followed by one blank.
std::string ConvertLineBars(std::string text);

// The keyboard help list's ten tool-button lines, after the line of key "14".
inline constexpr const char* kHelpButtons[10] = {"Show2DBtn", "WeatherBtn", "RadarBtn", "QueryBtn", "BearingBtn",
                                                 "Arpa1Btn",  "AisBtn",     "RouteBtn", "TrackBtn", "SymbolBtn"};

}  // namespace languages
