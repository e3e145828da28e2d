/*
 * Decides which radar library the process uses and numbers each library made. One mutex guards
 * both the installed library and the substitute. Callers share ownership, so a library replaced
 * while in use lives until its last user lets go.
 */
#include "platform/radar/RadarLibrary.h"

#include <mutex>

#include "platform/radar/SimulatorRadarLibrary.h"

namespace platform::radar {

namespace {

std::atomic<std::uint64_t> nextLibraryId{1};

struct ProcessLibrary {
    std::mutex mutex;
    std::shared_ptr<IRadarLibrary> installed;
    // Destroyed at process exit, which ends its reading thread.
    std::shared_ptr<SimulatorRadarLibrary> substitute;
};

// Built on first use, so it is ready even for a call during static initialisation.
ProcessLibrary& Process() {
    static ProcessLibrary process;
    return process;
}

}  // namespace

IRadarLibrary::IRadarLibrary() : id_(nextLibraryId++) {}

std::shared_ptr<IRadarLibrary> ProcessRadarLibrary() {
    ProcessLibrary& process = Process();
    std::lock_guard<std::mutex> lock(process.mutex);
    if (process.installed) return process.installed;
    if (!process.substitute) process.substitute = std::make_shared<SimulatorRadarLibrary>();
    return process.substitute;
}

std::shared_ptr<IRadarLibrary> InstallRadarLibrary(std::shared_ptr<IRadarLibrary> library) {
    ProcessLibrary& process = Process();
    std::lock_guard<std::mutex> lock(process.mutex);
    std::shared_ptr<IRadarLibrary> previous = std::move(process.installed);
    // The substitute is left alone, so a later nullptr brings the same one back.
    process.installed = std::move(library);
    return previous;
}

}  // namespace platform::radar
