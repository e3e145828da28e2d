#include "frame/app/PartnerRouteProgram.h"
#include "frame/app/ProcessWindows.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "frame/core/SettingsFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

namespace {
// Added to each character of the hexadecimal tick count: '0'..'9' become 'A'..'J',
// 'A'..'F' become 'R'..'W'.
constexpr int kLaunchCodeShift = 17;
}  // namespace

std::string PartnerLaunchCode(std::uint32_t ticks) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(ticks));
    std::string code(digits, 8);
    for (char& c : code) c = static_cast<char>(c + kLaunchCodeShift);
    return code;
}

fs::path PartnerRouteProgram::ConfiguredFolder() {
    const platform::IniFile ini(SettingsFilePath());
    const std::string configured = ini.ReadString(kPartnerFolderSection, kPartnerFolderKey, "");
    if (!configured.empty()) return fs::path(configured);
    return platform::ProgramFolder().parent_path() / kPartnerProgramName;
}

bool PartnerRouteProgram::IsRunning() const {
    if (pid_ <= 0 || ::kill(static_cast<pid_t>(pid_), 0) != 0) return false;
    // The id may have been given to another process since: it counts only while that
    // process still runs our program (a finished one has an empty command line).
    std::ifstream in("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
    const std::string commandLine((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !program_.empty() && commandLine.find(program_.string()) != std::string::npos;
}

PartnerRouteProgram::LaunchResult PartnerRouteProgram::Launch(const fs::path& folder) {
    // A copy this program did not start (one left from before a restart, or started by
    // hand) is found by its window's title, and only raised.
    if (RaiseWindowsTitled(kPartnerProgramName) > 0) return LaunchResult::AlreadyRunning;
    if (IsRunning()) {
        // The running program comes to the front instead of a second one.
        if (RaiseProcessWindows(pid_) == 0)
            platform::Trace("<PartnerRouteProgram::Launch> " + std::string(kPartnerProgramName) +
                            " runs already (process " + std::to_string(pid_) + ") but shows no window to raise");
        return LaunchResult::AlreadyRunning;
    }
    if (!folder.is_absolute()) {
        platform::Trace("<PartnerRouteProgram::Launch> Refused, the folder is not an absolute path: " +
                        folder.string());
        return LaunchResult::NotFound;
    }
    const fs::path program = folder / kPartnerProgramName;
    std::error_code ec;
    if (!fs::is_regular_file(program, ec)) {
        platform::Trace("<PartnerRouteProgram::Launch> No program " + program.string());
        return LaunchResult::NotFound;
    }
    const auto ticks = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments(QStringList{QString::fromStdString(PartnerLaunchCode(ticks))});
    process.setWorkingDirectory(QString::fromStdString(platform::ProgramFolder().string()));
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        platform::Trace("<PartnerRouteProgram::Launch> Cannot start " + program.string());
        return LaunchResult::Failed;
    }
    pid_ = pid;
    program_ = program;
    return LaunchResult::Started;
}
