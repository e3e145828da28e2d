#pragma once
// A new, empty folder under the temporary folder for the object's lifetime, then removed
// with all it holds. Named `prefix`-XXXXXX by mkdtemp, so that one left behind shows whose
// it was; the name is drawn, never built from the PID: PIDs come back, and a test handed
// an earlier test's leftover folder sees its files. Header only.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>  // mkdtemp

namespace testsupport {

class FreshTempFolder {
public:
    // Ends the test program when no folder can be made: the test's files would otherwise
    // land in a folder that is not its own.
    explicit FreshTempFolder(std::string_view prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(("<FreshTempFolder> mkdtemp " + pattern).c_str());
            std::abort();
        }
        path_ = pattern;
    }
    ~FreshTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FreshTempFolder(const FreshTempFolder&) = delete;
    FreshTempFolder& operator=(const FreshTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
