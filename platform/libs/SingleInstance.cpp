#include "platform/libs/SingleInstance.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include "platform/win/Trace.h"

namespace {

// What a refused second copy sends to the holder of the title.
constexpr char kComeForwardRequest[] = "come forward\n";

// The computer a title is held on, as far as a second copy would clash with the first:
// the network namespace (one set of network ports) of this process. The program folder
// is no part of it: a copy on another program folder opens the same serial and network
// ports as the first.
std::string ComputerScope() {
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink("/proc/self/ns/net", ec);
    return ec ? std::string() : link.string();
}

// The title with every character but letters and digits made "_".
QString ReadableTitle(const std::string& title) {
    QString readable;
    for (char c : title) readable += (std::isalnum(static_cast<unsigned char>(c)) ? QChar(c) : QChar('_'));
    return readable;
}

// A short, file-name-safe key of the computer and the title.
QString TitleKey(const std::string& title) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(ComputerScope() + '\n' + title), QCryptographicHash::Sha1)
            .toHex();
    return QStringLiteral("zavivu-%1-%2").arg(ReadableTitle(title), QString::fromLatin1(digest.left(12)));
}

// Whether the process that wrote a lock file still runs, judged as QLockFile judges a
// stale lock (so that a lock called stale here is one that Take removes): the PID is
// alive and, unless it was reused, runs the program named in the file.
bool LockOwnerAlive(qint64 pid, const QString& programName) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (ec || programName.isEmpty()) return true;        // cannot tell: take it as alive
    constexpr std::string_view kDeleted = " (deleted)";  // the program file was replaced
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    return std::filesystem::path(exe).filename().string() == QFileInfo(programName).fileName().toStdString();
}

// The lock files of the titles this process holds. A lock file that names this process
// but is not among them was left by an earlier process that had the same PID (a restart
// after a power loss gives the same PIDs again): it holds nothing.
std::mutex gHeldHereMutex;
std::set<std::string> gHeldHere;

bool HeldHere(const std::string& lockFile) {
    std::lock_guard lock(gHeldHereMutex);
    return gHeldHere.count(lockFile) != 0;
}

bool NamesThisProcess(const QLockFile& lock) {
    qint64 pid = 0;
    QString hostName, programName;
    return lock.getLockInfo(&pid, &hostName, &programName) && pid == QCoreApplication::applicationPid();
}

// A local server that answers peers: one asks whether we run (it connects and leaves) or
// asks us to come forward (it sends the request); a peer that does neither is dropped
// after a while. The server exists also when it could not listen (said in the trace).
std::unique_ptr<QLocalServer> ListenForPeers(const QString& name, QLocalServer::SocketOptions options,
                                             const std::shared_ptr<std::function<void()>>& handler,
                                             const std::string& caller) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(options);
    if (!server->listen(name)) {
        platform::Trace(caller + " Cannot listen on " + name.toStdString() + ": " +
                        server->errorString().toStdString());
        return server;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [s = server.get(), handler] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, handler] {
                if (socket->readAll().contains(kComeForwardRequest) && *handler) (*handler)();
                socket->disconnectFromServer();
            });
            QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
            if (socket->bytesAvailable() > 0) emit socket->readyRead();
            if (socket->state() != QLocalSocket::ConnectedState) socket->deleteLater();
        }
    });
    return server;
}

// Sends the come-forward request to the server `name`; false when no server took it.
bool SendComeForward(const QString& name, QLocalSocket::SocketOptions options) {
    QLocalSocket socket;
    socket.setSocketOptions(options);
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kComeForwardRequest);
    if (!socket.waitForBytesWritten(1000)) return false;
    // The holder hangs up once it has read the request.
    socket.waitForDisconnected(1000);
    return true;
}

// The folder as the file system names it whatever path led to it (links, "..", a
// trailing separator), so that every path to one folder gives one lock and one server.
std::filesystem::path CanonicalFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec) canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    return ec ? folder.lexically_normal() : canonical;
}

}  // namespace

std::string TitleServerName(const std::string& title) { return TitleKey(title).toStdString(); }

std::string TitleLockFile(const std::string& title) {
    return (QDir::tempPath() + '/' + TitleKey(title) + QStringLiteral(".lock")).toStdString();
}

TitleHold::TitleHold() = default;

TitleHold::~TitleHold() { Release(); }

bool TitleHold::Take(const std::string& title) {
    if (Held()) return true;
    const std::string lockFile = TitleLockFile(title);
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(lockFile));
    lock->setStaleLockTime(0);  // staleness by owner PID only, never by age
    if (!lock->tryLock(0)) {
        if (HeldHere(lockFile) || !NamesThisProcess(*lock)) return false;
        platform::Trace("<TitleHold::Take> Removing a lock left with this process's PID: " + lockFile);
        lock->removeStaleLockFile();
        if (!lock->tryLock(0)) return false;
    }
    const QString name = QString::fromStdString(TitleServerName(title));
    // We own the lock, so a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(name);
    std::unique_ptr<QLocalServer> server = ListenForPeers(name, {}, comeForward_, "<TitleHold::Take>");
    lock_ = std::move(lock);
    server_ = std::move(server);
    lockFile_ = lockFile;
    std::lock_guard held(gHeldHereMutex);
    gHeldHere.insert(lockFile_);
    return true;
}

void TitleHold::Release() {
    if (server_) server_->close();
    server_.reset();
    if (lock_) lock_->unlock();
    lock_.reset();
    if (!lockFile_.empty()) {
        std::lock_guard held(gHeldHereMutex);
        gHeldHere.erase(lockFile_);
        lockFile_.clear();
    }
}

bool AskToComeForward(const std::string& title) {
    return SendComeForward(QString::fromStdString(TitleServerName(title)), QLocalSocket::NoOptions);
}

bool IsTitleHeld(const std::string& title) {
    {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(TitleServerName(title)));
        if (socket.waitForConnected(300)) {
            socket.disconnectFromServer();
            return true;
        }
    }
    // No server answered: a holder may still be starting; its lock file tells. The file
    // is only read, never locked: a probe holding the lock for a moment made a starting
    // program's Take fail, and that program then ended as if another copy ran.
    const QString lockFile = QString::fromStdString(TitleLockFile(title));
    if (!QFileInfo::exists(lockFile)) return false;
    qint64 pid = 0;
    QString hostName, programName;
    if (!QLockFile(lockFile).getLockInfo(&pid, &hostName, &programName)) {
        // Still empty while its holder writes it (Take fails on it too), or just removed.
        return QFileInfo::exists(lockFile);
    }
    if (pid == QCoreApplication::applicationPid()) return HeldHere(lockFile.toStdString());
    return LockOwnerAlive(pid, programName);
}

std::filesystem::path FolderLockFile(const std::filesystem::path& folder, const std::string& title) {
    return CanonicalFolder(folder) / ("." + ReadableTitle(title).toStdString() + ".lock");
}

std::string FolderServerName(const std::filesystem::path& folder, const std::string& title) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(CanonicalFolder(folder).string() + '\n' + title),
                                 QCryptographicHash::Sha1)
            .toHex();
    return QStringLiteral("zavivu-folder-%1-%2")
        .arg(ReadableTitle(title), QString::fromLatin1(digest.left(16)))
        .toStdString();
}

FolderHold::FolderHold() = default;

FolderHold::~FolderHold() { Release(); }

bool FolderHold::Take(const std::filesystem::path& folder, const std::string& title) {
    if (held_) return true;
    const std::filesystem::path lockFile = FolderLockFile(folder, title);
    // Made readable by every user, so that a copy started as another user finds the lock.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::fchmod(fd, 0644);
    } else {
        fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        // A lock file of another user: a shared read is enough to lock it.
        if (fd < 0 && errno != ENOENT) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        std::error_code ec;
        if (std::filesystem::exists(lockFile, ec) || ec) {
            platform::Trace("<FolderHold::Take> Cannot open " + lockFile.string() + ": " + std::strerror(error));
            return false;
        }
        // A folder where nothing can be made: no copy holds it either.
        platform::Trace("<FolderHold::Take> No lock file can be made in " + lockFile.parent_path().string());
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        platform::Trace("<FolderHold::Take> Cannot lock " + lockFile.string() + ": " + std::strerror(error));
        fd = -1;
    }
    fd_ = fd;
    held_ = true;
    server_ = ListenForPeers(QString::fromStdString(FolderServerName(folder, title)),
                             QLocalServer::AbstractNamespaceOption, comeForward_, "<FolderHold::Take>");
    return true;
}

void FolderHold::Release() {
    if (server_) server_->close();
    server_.reset();
    // The file stays: removing it could take it from under a copy that opened it to lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
}

bool AskFolderHolderToComeForward(const std::filesystem::path& folder, const std::string& title) {
    return SendComeForward(QString::fromStdString(FolderServerName(folder, title)),
                           QLocalSocket::AbstractNamespaceOption);
}

namespace {

// Whether the process `pid` has `file` open (its descriptors as the system lists them).
// Unknown (another user's process, or one not seen from here) counts as open.
bool HasOpen(long pid, const std::filesystem::path& file) {
    if (pid <= 0) return true;
    std::error_code ec;
    std::filesystem::directory_iterator fds("/proc/" + std::to_string(pid) + "/fd", ec);
    if (ec) return true;
    for (const auto& fd : fds) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == file) return true;
    }
    return false;
}

// Whether the system lists an flock on `file` (dev and inode as /proc/locks gives them:
// major and minor in hex, the inode in decimal). A lock is listed only while its holder
// has the file open, so a listed lock is a live holder's. A lock on the same inode number
// of a device named otherwise (file systems that give stat another device than their
// locks) counts when its holder has this file open.
bool FlockListed(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string number, type, mode, access, place;
        long pid = 0;
        if (!(in >> number >> type) || type == "->" || type != "FLOCK") continue;
        if (!(in >> mode >> access >> pid >> place)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(place.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (inode != static_cast<unsigned long long>(st.st_ino)) continue;
        if ((major == ::major(st.st_dev) && minor == ::minor(st.st_dev)) || HasOpen(pid, file)) return true;
    }
    return false;
}

}  // namespace

bool IsFolderHeld(const std::filesystem::path& folder, const std::string& title) {
    {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(QString::fromStdString(FolderServerName(folder, title)));
        if (socket.waitForConnected(300)) {
            socket.disconnectFromServer();
            return true;
        }
    }
    return FlockListed(FolderLockFile(folder, title));
}
