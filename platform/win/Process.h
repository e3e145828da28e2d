#pragma once
// Start and stop of the helper programs that live in the program folder (3D generator,
// 3D viewer, ...). A program is named by its file name only and is always taken from the
// program folder by absolute path: never looked up on PATH or in the working folder.
// GUI thread only (the process object belongs to the thread that started it).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QProcess;

namespace platform {

// <program folder>/<name> when `name` is a plain file name of an existing file (found
// case-insensitively); nullopt for names with a folder part, "..", or a missing file.
std::optional<std::filesystem::path> ProgramFilePath(std::string_view name);

class ChildProgram {
public:
    ChildProgram();
    ~ChildProgram();  // stops a still running program (Stop with no wait)
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts the program `name` of the program folder with `arguments`, working folder
    // the program folder. False when it is not there or cannot be started.
    bool Start(std::string_view name, const std::vector<std::string>& arguments = {});
    // Starts a program given by absolute path (tests and tools); relative paths are refused.
    bool StartPath(const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

    bool IsRunning() const;

    // Gives a running program up to `wait` to end by itself; only a program still
    // running after that is terminated (SIGTERM, then SIGKILL after another second).
    // Returns true when it had to be terminated.
    bool Stop(std::chrono::milliseconds wait);

private:
    std::unique_ptr<QProcess> process_;
};

}  // namespace platform
