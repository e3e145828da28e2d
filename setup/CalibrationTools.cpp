#include "setup/CalibrationTools.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include "platform/win/AtomicFile.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/zip/ZipArchive.h"

namespace setup {

namespace {
// A calibration archive and each of its files: palettes and tables of a few hundred KB.
constexpr std::uint64_t kMaxCalibrationBytes = 16u * 1024 * 1024;
}  // namespace

namespace fs = std::filesystem;

CalibrationStatus ReadCalibrationStatus(const fs::path& colorFolder, bool monitorLineSet) {
    CalibrationStatus s;
    std::error_code ec;
    {
        std::ifstream in(colorFolder / kDisplayTypeFile);
        std::string line;
        if (in && std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            if (!line.empty()) s.monitorType = line;
            if (platform::ToLowerAscii(s.monitorType).find("jhxxt1xxxd") != std::string::npos)
                s.monitorType = "Unknown";
        }
    }
    if (fs::exists(colorFolder / kMonitorFile, ec)) {
        const platform::IniFile ini(colorFolder / kMonitorFile);
        s.name = ini.ReadString("Monitor", "Type", "Unknown");
        if (s.name.empty()) s.name = "Unknown";
        if (fs::exists(colorFolder / kAutoMonitorFile, ec)) {
            const platform::IniFile autoIni(colorFolder / kAutoMonitorFile);
            s.name = autoIni.ReadString("Monitor", "Type", "Unknown");
            s.automatic = true;
        }
    }
    const std::string type10 = platform::ToLowerAscii(s.monitorType.substr(0, 10));
    if (!monitorLineSet) {
        // An ordinary monitor without a control line: nothing has failed.
        s.panel = CalibrationStatus::Panel::Plain;
        s.text = "No serial line to monitor!";
    } else if (s.name.empty() || s.name == "Unknown") {
        // No calibration file, or one that names no calibration: none was loaded.
        s.panel = CalibrationStatus::Panel::Red;
        s.warningText = true;
        s.text = "Calibration not performed!";
    } else if (s.monitorType == "Unknown") {
        s.panel = CalibrationStatus::Panel::Yellow;
        s.text = s.automatic ? "Automatic calibration loaded but not verified"
                             : "Manual calibration loaded but not verified";
    } else if (platform::ToLowerAscii(s.name).find(type10) != std::string::npos) {
        s.panel = CalibrationStatus::Panel::Lime;
        s.text = s.automatic ? "Automatic calibration loaded and verified" : "Manual calibration loaded and verified";
    } else {
        s.panel = CalibrationStatus::Panel::Red;
        s.warningText = true;
        s.text =
            s.automatic ? "Monitor contains wrong automatic calibration!" : "Wrong manual calibration file loaded!";
    }
    return s;
}

bool IsCalibrationEntry(const std::string& entryName) {
    if (!zip::IsSafeEntryName(entryName) || entryName.find('/') != std::string::npos) return false;
    const std::string ext = platform::ToLowerAscii(fs::path(entryName).extension().string());
    static const char* const kTypes[] = {".cfg", ".mon", ".pal", ".col", ".txt"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return ext == t; });
}

bool InstallColorCalibration(const fs::path& archive, const fs::path& colorFolder, std::string* why) {
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) return fail("no archive " + archive.string());
    if (!fs::is_directory(colorFolder, ec)) return fail("no folder " + colorFolder.string());
    if (fs::file_size(archive, ec) > kMaxCalibrationBytes || ec) return fail("the archive is too large");
    // Everything is unpacked beside the folder's files first and moved in only when all
    // of it came out whole: a failed install leaves the folder as it was.
    const fs::path staging = colorFolder / (".staging-" + std::to_string(::getpid()));
    fs::remove_all(staging, ec);
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{staging};
    fs::create_directories(staging, ec);
    std::string bytes;
    const fs::path copy = staging / kInstalledArchive;
    if (!platform::ReadWholeFile(archive, bytes) || !platform::WriteFileAtomically(copy, bytes)) {
        return fail("cannot copy the archive to " + copy.string());
    }
    std::string error;
    const std::vector<std::string> entries = zip::ListEntries(copy, &error);
    if (entries.empty()) return fail(error.empty() ? "the archive is empty" : error);
    std::set<std::string> seen;
    for (const std::string& entry : entries) {
        if (!IsCalibrationEntry(entry)) return fail("entry refused: " + entry);
        // A second entry of a name could be moved in only after the first one was.
        if (!seen.insert(entry).second) return fail("entry listed twice: " + entry);
    }
    const fs::path unpacked = staging / "files";
    for (const std::string& entry : entries) {
        if (!zip::ExtractEntry(copy, entry, unpacked, kMaxCalibrationBytes, &error)) return fail(error);
    }
    // The archive goes in last: it names the installed calibration.
    for (const std::string& entry : entries) {
        fs::rename(unpacked / entry, colorFolder / entry, ec);
        if (ec) return fail(entry + ": " + ec.message());
    }
    fs::rename(copy, colorFolder / kInstalledArchive, ec);
    if (ec) return fail(std::string(kInstalledArchive) + ": " + ec.message());
    return true;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty()) return kRunAndWaitNoCommand;
    fs::path path(program);
    if (!path.is_absolute()) path = platform::ProgramFolder() / path;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    process.start(QString::fromStdString(path.string()), args);
    if (!process.waitForStarted(5000)) return 0;
    // The windows stay painted while the tool runs; the caller disables its window.
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.exitStatus() != QProcess::NormalExit) return 0;
    return process.exitCode();
}

}  // namespace setup
