#pragma once
// Helpers shared by the chart store tests: a temporary program folder and the shared
// real-data folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace charttest {

// A fresh folder under the system temp folder, made the program folder for the test's
// lifetime and removed afterwards.
class TempProgramFolder {
public:
    TempProgramFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "chartstore-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
        platform::SetProgramFolder(path_);
        platform::SetTraceToStderr(false);
    }
    ~TempProgramFolder() {
        platform::SetProgramFolder({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::filesystem::path SharedData() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return "/work/main/../shared/data";
}

inline std::filesystem::path RealCellFolder() { return SharedData() / "enc" / "US4MD81M"; }

}  // namespace charttest
