#pragma once
// A temporary folder of the test's own, made the process's TMPDIR for the object's
// lifetime (the programs the test starts inherit it), then removed and TMPDIR restored.
// The programs hold their titles in the temporary folder, once per computer: tests that
// start them, or take their titles, side by side on one machine must not see each
// other's. Header only.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>  // mkdtemp, setenv

namespace testsupport {

class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zavivu-tmp-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(("<OwnTemporaryFolder> mkdtemp " + pattern).c_str());
            std::abort();
        }
        path_ = pattern;
        if (const char* old = std::getenv("TMPDIR")) {
            hadOld_ = true;
            old_ = old;
        }
        setenv("TMPDIR", path_.c_str(), 1);
    }
    ~OwnTemporaryFolder() {
        if (hadOld_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace testsupport
