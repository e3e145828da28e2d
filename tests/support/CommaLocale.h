#pragma once
// A German locale (comma as decimal mark) built with localedef into a temporary
// LOCPATH, for checks that numbers never follow the user's locale.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace weathertest {

class CommaLocale {
public:
    CommaLocale() {
        std::string pattern = (std::filesystem::temp_directory_path() / "commalocaleXXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir_ = pattern;
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir_ / "de_DE.UTF-8" / "LC_NUMERIC")) return;
        ::setenv("LOCPATH", dir_.c_str(), 1);
        ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool Active() const { return ok_; }
    const std::filesystem::path& Folder() const { return dir_; }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

}  // namespace weathertest
