#include "platform/libs/SingleInstance.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include <signal.h>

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

// A short, file-name-safe key of the computer and the title.
QString TitleKey(const std::string& title) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(ComputerScope() + '\n' + title), QCryptographicHash::Sha1)
            .toHex();
    QString readable;
    for (char c : title) readable += (std::isalnum(static_cast<unsigned char>(c)) ? QChar(c) : QChar('_'));
    return QStringLiteral("zavivu-%1-%2").arg(readable, QString::fromLatin1(digest.left(12)));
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
    auto server = std::make_unique<QLocalServer>();
    const QString name = QString::fromStdString(TitleServerName(title));
    // We own the lock, so a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        platform::Trace("<TitleHold::Take> Cannot listen on " + name.toStdString() + ": " +
                        server->errorString().toStdString());
    } else {
        // A peer asks whether we run (it connects and leaves) or asks us to come forward
        // (it sends the request); a peer that does neither is dropped after a while.
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(),
                         [s = server.get(), handler = comeForward_] {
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
    }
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
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(TitleServerName(title)));
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kComeForwardRequest);
    if (!socket.waitForBytesWritten(1000)) return false;
    // The holder hangs up once it has read the request.
    socket.waitForDisconnected(1000);
    return true;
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
