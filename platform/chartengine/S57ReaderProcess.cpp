#include "platform/chartengine/S57ReaderProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/win/AtomicFile.h"

extern char** environ;

namespace chartengine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReaderName = "s57reader";

bool IsExecutable(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// The file's bytes, or nothing when it cannot be read.
std::string ReadFile(const fs::path& file) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) bytes.clear();
    return bytes;
}

// The line of the reader's error output that says most, for the error text: a
// sanitizer's summary when there is one, else the last line.
std::string LastLine(const fs::path& file) {
    std::string text = ReadFile(file);
    if (const auto summary = text.rfind("SUMMARY:"); summary != std::string::npos)
        text.erase(0, summary);
    else {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (const auto at = text.rfind('\n'); at != std::string::npos) text.erase(0, at + 1);
    }
    if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
    if (text.size() > 300) text = text.substr(0, 300);
    return text;
}

// A private folder (mode 0700) for one read, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavivu-s57read-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

CellRead Failed(std::string text) {
    CellRead read;
    read.errors.push_back(std::move(text));
    read.readerFailed = true;
    return read;
}

}  // namespace

std::optional<fs::path> S57ReaderProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && IsExecutable(self.parent_path() / kReaderName)) return self.parent_path() / kReaderName;
#ifdef ZAVIVU_S57READER_BUILD_PATH
    const fs::path built = ZAVIVU_S57READER_BUILD_PATH;
    if (built.is_absolute() && IsExecutable(built)) return built;
#endif
    return std::nullopt;
}

CellRead ReadS57CellInReader(const fs::path& program, const fs::path& cell, const CellReadOptions& options,
                             std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled) {
    // Named with the updates it reads, as any of them may be the one that stops the reader.
    std::string name = cell.filename().string();
    std::string updates;
    for (const auto& [n, path] : FindUpdateFiles(cell))
        if (n <= options.lastUpdate) updates += (updates.empty() ? "" : ", ") + path.filename().string();
    if (!updates.empty()) name += " with " + updates;
    if (!program.is_absolute() || !IsExecutable(program))
        return Failed("the S-57 reader program is not there (" + program.string() + "): " + name + " is not read");
    std::error_code ec;
    const fs::path source = fs::absolute(cell, ec);
    PrivateFolder folder;
    if (folder.Path().empty()) return Failed("cannot make a temporary folder to read " + cell.filename().string());
    const fs::path answer = folder.Path() / "cell.read";
    const fs::path errors = folder.Path() / "stderr.txt";

    std::vector<std::string> args = {program.string(), "--out", answer.string()};
    if (options.keepUpdatesBeforeFailure) args.push_back("--keep-updates-before-failure");
    if (options.lastUpdate < 999) {
        args.push_back("--last-update");
        args.push_back(std::to_string(options.lastUpdate));
    }
    args.push_back("--");
    args.push_back(source.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The reader needs none of our files (chart stores, sockets).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signals the importing thread blocks (a program's ordered exit) are not the reader's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The reader's temporary files go into our private folder, so that a reader that
    // dies leaves nothing behind once we remove it.
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e)
        if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*e);
    environment.push_back("TMPDIR=" + folder.Path().string());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return Failed("the S-57 reader cannot be started (" + std::string(strerror(spawned)) + "): " + name +
                      " is not read");

    // Wait for the reader, polling the time limit and the cancel flag.
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    auto pause = std::chrono::milliseconds(2);
    int status = 0;
    bool timedOut = false, stopped = false;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            // Someone else reaped it; nothing more can be learnt.
            return Failed("the S-57 reader was lost while reading " + name);
        }
        if (!timedOut && !stopped) {
            if (cancelled && cancelled())
                stopped = true;
            else if (std::chrono::steady_clock::now() >= deadline)
                timedOut = true;
            if (timedOut || stopped) {
                kill(pid, SIGKILL);
                continue;
            }
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    if (stopped) {
        CellRead read;
        read.cancelled = true;
        return read;
    }
    if (timedOut)
        return Failed("the S-57 reader ran past its time limit (" +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) +
                      " s) reading " + name + " and was stopped");
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* what = sigdescr_np(sig);
        return Failed("the S-57 reader crashed reading " + name + " (signal " + std::to_string(sig) +
                      (what ? std::string(", ") + what : std::string()) + ")");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The reader ends with its own codes for wrong arguments and an answer it cannot
        // write; any other code is a death it did not choose (a sanitizer's report).
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const bool chosen = code == kReaderUsageExit || code == kReaderWriteExit;
        const std::string last = LastLine(errors);
        return Failed(std::string("the S-57 reader ") + (chosen ? "failed" : "crashed") + " reading " + name +
                      " (exit code " + std::to_string(code) + ")" + (last.empty() ? std::string() : ": " + last));
    }
    CellRead read;
    std::string why;
    if (!DecodeCellRead(ReadFile(answer), read, &why)) return Failed(why + " (" + name + ")");
    return read;
}

}  // namespace chartengine
