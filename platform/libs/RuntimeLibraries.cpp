/*
 * Turns a Windows library name into a file of the program folder, opens it with dlopen and keeps
 * the handle until the object is destroyed.
 */
#include "platform/libs/RuntimeLibraries.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

RuntimeLibrary::~RuntimeLibrary() {
    // Addresses obtained through Function must not be used after this, as the library may be
    // unmapped.
    if (handle_ != nullptr) ::dlclose(handle_);
}

std::unique_ptr<RuntimeLibrary> RuntimeLibrary::Load(std::string_view windowsName) {
    std::string base(windowsName);
    if (base.empty() || base.find_first_of("/\\:") != std::string::npos || base.find("..") != std::string::npos) {
        return nullptr;
    }
    // Only the last extension goes: "a.b.dll" leads to liba.b.so, then a.b.so.
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    const auto folder = platform::ProgramFolder();
    for (const std::string& candidate : {"lib" + base + ".so", base + ".so"}) {
        auto file = platform::FindCaseInsensitive(folder, candidate);
        if (!file) continue;
        std::error_code ec;
        // An absolute path: dlopen then never searches LD_LIBRARY_PATH or the system folders.
        const auto absolute = std::filesystem::absolute(*file, ec);
        if (ec) continue;
        // RTLD_NOW makes an unresolved function fail here, where the next candidate can still be
        // tried, rather than at its first call.
        if (void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return std::unique_ptr<RuntimeLibrary>(new RuntimeLibrary(handle));
        }
        platform::Trace("<RuntimeLibrary::Load> " + absolute.string() + ": " + ::dlerror());
    }
    return nullptr;
}

void* RuntimeLibrary::Function(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }
