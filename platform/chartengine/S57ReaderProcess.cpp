#include "platform/chartengine/S57ReaderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/win/ChildRun.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReaderName = "s57reader";
constexpr const char* kErrorFileName = "stderr.txt";
// No answer of a real cell comes near this; a reader sending more is stopped.
constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{1} << 30;
// How often a waiting read looks at the cancel flag and the time limit.
constexpr int kPollMilliseconds = 20;
// How long a reader that closed its side may take to end before it is killed.
constexpr std::chrono::milliseconds kEndGrace{200};

CellRead Failed(std::string text) {
    CellRead read;
    read.errors.push_back(std::move(text));
    read.readerFailed = true;
    return read;
}

// The cell's name with the updates it reads, as any of them may be the one that stops
// the reader.
std::string NameWithUpdates(const fs::path& cell, const CellReadOptions& options) {
    std::string name = cell.filename().string();
    std::string updates;
    for (const auto& [n, path] : FindUpdateFiles(cell))
        if (n <= options.lastUpdate) updates += (updates.empty() ? "" : ", ") + path.filename().string();
    if (!updates.empty()) name += " with " + updates;
    return name;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a reader that died must not take this process down with SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Waits for a child that has ended or is about to: kills it after `grace`.
int Reap(pid_t pid, std::chrono::milliseconds grace) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0)
                if (errno != EINTR) return -1;
            return status;
        }
        timespec ts{0, 2 * 1000000L};
        nanosleep(&ts, nullptr);
    }
}

}  // namespace

std::optional<fs::path> S57ReaderProgram() {
#ifdef ZAVIVU_S57READER_BUILD_PATH
    return platform::HelperProgram(kReaderName, ZAVIVU_S57READER_BUILD_PATH);
#else
    return platform::HelperProgram(kReaderName, nullptr);
#endif
}

S57ReaderSession::S57ReaderSession(fs::path program) : program_(std::move(program)) {}

S57ReaderSession::~S57ReaderSession() {
    Stop();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool S57ReaderSession::Start(std::string& why) {
    if (!program_.is_absolute() || ::access(program_.c_str(), X_OK) != 0) {
        why = "the S-57 reader program is not there (" + program_.string() + ")";
        return false;
    }
    if (folder_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zavivu-s57read-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            why = "no temporary folder for the S-57 reader";
            return false;
        }
        folder_ = pattern;
    }
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        why = std::string("no socket for the S-57 reader: ") + std::strerror(errno);
        return false;
    }
    platform::ChildSpawn spawn;
    spawn.program = program_;
    spawn.arguments = {"--serve"};
    spawn.input = pair[1];
    spawn.output = pair[1];
    // Appended, so that the file can be emptied before each cell while the reader writes.
    spawn.errorFile = folder_ / kErrorFileName;
    spawn.appendErrors = true;
    spawn.environment = {// The reader's temporary files (the staged cell) die with our private folder.
                         "TMPDIR=" + folder_.string(),
                         // GDAL pulls in a threaded BLAS that the S-57 reader never uses; its idle threads
                         // would spin on the cores the other readers need.
                         "OPENBLAS_NUM_THREADS=1"};
    int error = 0;
    const int pid = platform::SpawnChild(spawn, error);
    const int spawned = pid < 0 ? error : 0;
    ::close(pair[1]);
    if (spawned != 0) {
        ::close(pair[0]);
        why = std::string("the S-57 reader cannot be started (") + std::strerror(spawned) + ")";
        return false;
    }
    pid_ = pid;
    socket_ = pair[0];
    ++starts_;
    return true;
}

void S57ReaderSession::Stop() {
    // Between cells the reader holds nothing of ours (every answer is taken): it is ended
    // at once, so that the import does not wait for GDAL's clean-up at its exit.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (pid_ > 0) Reap(pid_, kEndGrace);
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    pid_ = -1;
}

std::string S57ReaderSession::Ending(const std::string& name, bool& chosenExit, int& exitCode) {
    const int status = pid_ > 0 ? Reap(pid_, kEndGrace) : -1;
    pid_ = -1;
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    chosenExit = false;
    exitCode = -1;
    if (status < 0) return "the S-57 reader was lost while reading " + name;
    if (WIFSIGNALED(status))
        return "the S-57 reader crashed reading " + name + " (" + platform::DescribeSignal(WTERMSIG(status)) + ")";
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The reader ends with its own codes for a request it cannot take and an answer it
    // cannot write; any other code is a death it did not choose (a sanitizer's report).
    chosenExit = exitCode == 0 || exitCode == kReaderUsageExit || exitCode == kReaderWriteExit;
    if (exitCode == 0) return {};
    const std::string last = platform::ChildErrorSummary(folder_ / kErrorFileName);
    return std::string("the S-57 reader ") + (chosenExit ? "failed" : "crashed") + " reading " + name + " (exit code " +
           std::to_string(exitCode) + ")" + (last.empty() ? std::string() : ": " + last);
}

void S57ReaderSession::DropIfNotIdle() {
    if (pid_ <= 0 || socket_ < 0) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // reaped here: its pid may be another process's by now
        Stop();
        return;
    }
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) Stop();
}

CellRead S57ReaderSession::Read(const fs::path& cell, const CellReadOptions& options,
                                std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled) {
    const std::string name = NameWithUpdates(cell, options);
    DropIfNotIdle();
    if (socket_ < 0) {
        std::string why;
        if (!Start(why)) return Failed(why + ": " + name + " is not read");
    } else {
        // The error output of earlier cells says nothing about this one.
        std::error_code ec;
        fs::resize_file(folder_ / kErrorFileName, 0, ec);
    }
    std::error_code ec;
    const fs::path source = fs::absolute(cell, ec);
    // A reader that died since its last answer refuses the request; what it left on the
    // socket and its exit status still tell the cell's fate below.
    SendAll(socket_, EncodeReaderRequest(source, options));

    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::string& bytes = answer_;
    bytes.clear();
    std::uint64_t expected = 0;  // the whole framed answer, once its length is known
    std::vector<char>& buffer = chunk_;
    buffer.resize(1 << 20);
    for (;;) {
        if (cancelled && cancelled()) {
            ::kill(pid_, SIGKILL);
            Stop();
            CellRead read;
            read.cancelled = true;
            return read;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            Stop();
            return Failed("the S-57 reader ran past its time limit (" +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) +
                          " s) reading " + name + " and was stopped");
        }
        pollfd p{socket_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the reader closed its side: it ended
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
        if (expected == 0 && bytes.size() >= kAnswerLengthBytes) {
            const std::uint64_t length = FramedAnswerLength(bytes);
            if (length > kMaxAnswerBytes) {
                ::kill(pid_, SIGKILL);
                Stop();
                return Failed("the S-57 reader sent an answer too large to be true for " + name);
            }
            expected = kAnswerLengthBytes + length;
            bytes.reserve(static_cast<std::size_t>(expected));
        }
        if (expected != 0 && bytes.size() >= expected) break;
    }
    const bool whole = expected != 0 && bytes.size() == expected;
    if (!whole) {
        // The reader ended before its answer was whole: how it ended says why.
        bool chosen = false;
        int code = -1;
        const std::string ending = Ending(name, chosen, code);
        if (!ending.empty()) return Failed(ending);
        if (bytes.empty()) return Failed("the S-57 reader ended without an answer for " + name);
        if (bytes.size() > expected && expected != 0)
            return Failed("the S-57 reader sent more than its answer for " + name);
        // Exited by choice with part of an answer: the decoder names what is wrong.
    }
    CellRead read;
    std::string why;
    const std::string_view answer =
        bytes.size() >= kAnswerLengthBytes ? std::string_view(bytes).substr(kAnswerLengthBytes) : std::string_view();
    if (!DecodeCellRead(answer, read, &why)) {
        Stop();
        return Failed(why + " (" + name + ")");
    }
    // A damaged file may leave GDAL's state damaged without a crash: the next cell gets
    // a fresh reader.
    if (!read.ok || !read.errors.empty()) Stop();
    return read;
}

namespace {

// The readers waiting between imports. A thread of its own stops those that waited too
// long, so that an idle program does not keep GDAL's memory for good.
class IdleReaders {
public:
    ~IdleReaders() {
        std::vector<std::unique_ptr<S57ReaderSession>> ending;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (Idle& idle : idle_) ending.push_back(std::move(idle.session));
            idle_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    std::unique_ptr<S57ReaderSession> Take(const fs::path& program) {
        std::lock_guard lock(mutex_);
        // The most recently used first: its pages are the likeliest to be in memory.
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->session->Program() != program) continue;
            std::unique_ptr<S57ReaderSession> session = std::move(it->session);
            idle_.erase(std::next(it).base());
            return session;
        }
        return std::make_unique<S57ReaderSession>(program);
    }

    void Keep(std::unique_ptr<S57ReaderSession> session) {
        if (!session || !session->Running()) return;  // destroyed here, outside the lock
        std::unique_ptr<S57ReaderSession> surplus;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            idle_.push_back({std::move(session), std::chrono::steady_clock::now() + kIdleReaderLimit});
            if (idle_.size() > kMaxReaders) {
                surplus = std::move(idle_.front().session);
                idle_.erase(idle_.begin());
            }
            if (!thread_.joinable()) thread_ = std::thread([this] { Expire(); });
        }
        wake_.notify_all();
    }

    std::vector<std::unique_ptr<S57ReaderSession>> TakeAll() {
        std::lock_guard lock(mutex_);
        std::vector<std::unique_ptr<S57ReaderSession>> all;
        for (Idle& idle : idle_) all.push_back(std::move(idle.session));
        idle_.clear();
        return all;
    }

    std::vector<pid_t> Pids() {
        std::lock_guard lock(mutex_);
        std::vector<pid_t> pids;
        for (const Idle& idle : idle_) pids.push_back(idle.session->ReaderPid());
        return pids;
    }

private:
    struct Idle {
        std::unique_ptr<S57ReaderSession> session;
        std::chrono::steady_clock::time_point until;
    };

    void Expire() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const auto now = std::chrono::steady_clock::now();
            std::vector<std::unique_ptr<S57ReaderSession>> expired;
            auto next = now + kIdleReaderLimit;
            for (auto it = idle_.begin(); it != idle_.end();) {
                if (it->until <= now) {
                    expired.push_back(std::move(it->session));
                    it = idle_.erase(it);
                } else {
                    next = std::min(next, it->until);
                    ++it;
                }
            }
            if (!expired.empty()) {
                // Stopping a reader waits for its end: not while holding the others up.
                lock.unlock();
                expired.clear();
                lock.lock();
                continue;
            }
            wake_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Idle> idle_;  // oldest first
    bool stopping_ = false;
    std::thread thread_;
};

IdleReaders& Kept() {
    static IdleReaders readers;
    return readers;
}

}  // namespace

std::unique_ptr<S57ReaderSession> TakeReaderSession(const fs::path& program) { return Kept().Take(program); }

void KeepReaderSession(std::unique_ptr<S57ReaderSession> session) { Kept().Keep(std::move(session)); }

void StopIdleReaders() { Kept().TakeAll(); }

std::vector<pid_t> IdleReaderPids() { return Kept().Pids(); }

CellRead ReadS57CellInReader(const fs::path& program, const fs::path& cell, const CellReadOptions& options,
                             std::chrono::milliseconds timeLimit, const std::function<bool()>& cancelled) {
    S57ReaderSession session(program);
    return session.Read(cell, options, timeLimit, cancelled);
}

}  // namespace chartengine
