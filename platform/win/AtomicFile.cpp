#include "platform/win/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/win/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex gHookMutex;
AtomicWriteFaultHook gHook;
std::atomic<unsigned> gTempCounter{0};

AtomicWriteFaultHook CurrentHook() {
    std::lock_guard lock(gHookMutex);
    return gHook;
}

void TraceError(const char* what, const fs::path& path, int error) {
    Trace(std::string("<WriteFileAtomically> ") + what + " " + path.string() + ": " + std::strerror(error));
}

// Writes all bytes, retrying short writes and interrupted calls.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable: without this a power loss can bring back the old name.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Opens a new, unique temporary file in folder, named after the target so that a leftover
// after a crash shows what it belonged to.
int CreateTempFile(const fs::path& folder, const fs::path& target, fs::path& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                             std::to_string(gTempCounter.fetch_add(1)) + ".tmp");
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

bool WriteFileAtomically(const fs::path& path, const void* data, std::size_t size) {
    if (path.empty() || (data == nullptr && size > 0)) return false;

    // Replace the file a symbolic link points at, not the link itself.
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    fs::path tempPath;
    const int fd = CreateTempFile(folder, target, tempPath);
    if (fd < 0) {
        TraceError("cannot create a temporary file for", target, errno);
        return false;
    }
    const auto fail = [&](const char* what, int error) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        TraceError(what, target, error);
        return false;
    };

    // A replaced file keeps its permissions (a settings file made read-only for others
    // stays so).
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    }

    const char* bytes = static_cast<const char*>(data);
    if (const AtomicWriteFaultHook hook = CurrentHook(); hook && !hook(target, size)) {
        // Simulated full disk: half the data reaches the temporary file, then the write fails.
        WriteAll(fd, bytes, size / 2);
        return fail("simulated failure writing", ENOSPC);
    }
    if (!WriteAll(fd, bytes, size)) return fail("cannot write", errno);
    if (::fsync(fd) != 0) return fail("cannot flush", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        TraceError("cannot close", target, error);
        return false;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        TraceError("cannot replace", target, error);
        return false;
    }
    if (!SyncFolder(folder)) {
        // The new content is in place; only its durability across a power loss is in doubt.
        TraceError("cannot flush the folder of", target, errno);
    }
    return true;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string content;
    if (S_ISREG(info.st_mode) && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    bytes = std::move(content);
    return true;
}

}  // namespace platform
