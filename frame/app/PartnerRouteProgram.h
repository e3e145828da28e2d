#pragma once
// The partner's route program "Waylane": the route bar's partner button starts it, or
// brings its windows to the front when it runs already. It is started by absolute path from its
// configured folder with an argument list, never through a shell, and runs on its own
// (it outlives this program). GUI thread only.
#include <cstdint>
#include <filesystem>
#include <string>

// The partner's program file name inside its folder.
constexpr const char* kPartnerProgramName = "Waylane";
// The settings file key of the partner's folder (section Setup): an absolute path.
constexpr const char* kPartnerFolderSection = "Setup";
constexpr const char* kPartnerFolderKey = "partner_route_folder";

// The eight-character launch code the partner expects as its argument: the eight
// upper-case hexadecimal digits of a tick count, each shifted by a fixed offset. It only
// tells the partner who started it; it protects nothing.
std::string PartnerLaunchCode(std::uint32_t ticks);

class PartnerRouteProgram {
public:
    enum class LaunchResult {
        Started,         // a new process was started
        AlreadyRunning,  // the one started before still runs: raised, not started again
        NotFound,        // no program file in the folder (or the folder is not absolute)
        Failed,          // the system refused to start it
    };

    // The configured folder: the settings file's key, else the program folder's parent
    // + "/Waylane".
    static std::filesystem::path ConfiguredFolder();

    // Starts <folder>/Waylane with the launch code as its one argument, the working folder
    // the program folder; when a window titled "Waylane" is shown, or the process started
    // before still runs, starts nothing and raises its windows.
    LaunchResult Launch(const std::filesystem::path& folder);

    // The process id of the last start, 0 when none.
    std::int64_t ProcessId() const { return pid_; }

private:
    bool IsRunning() const;

    std::int64_t pid_ = 0;
    std::filesystem::path program_;
};
