#pragma once
// The monitor calibration status of the Color folder, the manual calibration install
// from a .czp archive, and the outside tools (monitor tools, chart tool) started and
// waited for. GUI thread.
#include <filesystem>
#include <string>
#include <vector>

namespace setup {

constexpr const char* kColorFolder = "Color";
constexpr const char* kMonitorFile = "Monitor.cfg";
constexpr const char* kAutoMonitorFile = "Auto_Monitor.cfg";
constexpr const char* kDisplayTypeFile = "HattelandDisplayType.txt";
constexpr const char* kInstalledArchive = "newcolor.zip";
constexpr int kRunAndWaitNoCommand = -9997;

struct CalibrationStatus {
    // Plain: information in the window's own colours; red: a calibration missing or wrong.
    enum class Panel { Plain, Red, Yellow, Lime };
    std::string name;  // calibration name ("" when no calibration file)
    std::string monitorType = "Unknown";
    bool automatic = false;
    Panel panel = Panel::Red;
    bool warningText = false;  // yellow text on the panel (else the window text colour)
    std::string text;
};

// The status from <colorFolder>/Monitor.cfg, Auto_Monitor.cfg and the display-type file;
// `monitorLineSet`: a monitor-control COM port is set.
CalibrationStatus ReadCalibrationStatus(const std::filesystem::path& colorFolder, bool monitorLineSet);

// Whether an archive entry may be installed into the Color folder: a plain file name (no
// folder, no absolute path, no "..") of a calibration file type (.cfg, .mon, .pal, .col,
// .txt).
bool IsCalibrationEntry(const std::string& entryName);

// Copies the archive to <colorFolder>/newcolor.zip and extracts its entries into the
// folder, replacing older files. Every entry is checked first: one that is no
// calibration entry refuses the whole archive and nothing is extracted. All entries are
// extracted to a staging folder and moved in only when every one came out whole (size
// and checksum), newcolor.zip last, so a failure leaves the folder as it was. False
// (with the reason in `why`) on any failure.
bool InstallColorCalibration(const std::filesystem::path& archive, const std::filesystem::path& colorFolder,
                             std::string* why);

// Runs a program with its arguments and waits for it while the event loop keeps the
// windows painted. A program given without a folder is looked up in the program folder.
// Returns the exit code; 0 when it could not be started or crashed; kRunAndWaitNoCommand
// for an empty program, without starting anything.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments = {});

}  // namespace setup
