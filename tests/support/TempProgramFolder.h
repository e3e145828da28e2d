#pragma once
// A fresh program folder for one test: a new folder under the system temp folder, made
// the program folder for the object's lifetime, then removed with all it holds and the
// program folder reset. Header only; the test must link the platform library.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>  // mkdtemp

#include "platform/win/ProgramFolder.h"

namespace testsupport {

class TempProgramFolder {
public:
    // The folder is named `prefix`-XXXXXX, so that one left behind shows whose it was.
    explicit TempProgramFolder(std::string_view prefix = "zavivu-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            // Going on would let the test write into the user's own program folder.
            std::perror(("<TempProgramFolder> mkdtemp " + pattern).c_str());
            std::abort();
        }
        path_ = pattern;
        platform::SetProgramFolder(path_);
    }
    ~TempProgramFolder() {
        platform::SetProgramFolder({});
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
