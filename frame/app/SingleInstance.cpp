#include "frame/app/SingleInstance.h"

#include <cctype>
#include <filesystem>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

// A short, file-name-safe key of the program folder and the title.
QString TitleKey(const std::string& title) {
    const std::string folder = std::filesystem::weakly_canonical(platform::ProgramFolder()).string();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(folder + '\n' + title), QCryptographicHash::Sha1).toHex();
    QString readable;
    for (char c : title) readable += (std::isalnum(static_cast<unsigned char>(c)) ? QChar(c) : QChar('_'));
    return QStringLiteral("zavivu-%1-%2").arg(readable, QString::fromLatin1(digest.left(12)));
}

}  // namespace

std::string TitleServerName(const std::string& title) {
    return TitleKey(title).toStdString();
}

std::string TitleLockFile(const std::string& title) {
    return (QDir::tempPath() + '/' + TitleKey(title) + QStringLiteral(".lock")).toStdString();
}

TitleHold::TitleHold() = default;

TitleHold::~TitleHold() {
    Release();
}

bool TitleHold::Take(const std::string& title) {
    if (Held()) return true;
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(TitleLockFile(title)));
    lock->setStaleLockTime(0);  // staleness by owner PID only, never by age
    if (!lock->tryLock(0)) return false;
    auto server = std::make_unique<QLocalServer>();
    const QString name = QString::fromStdString(TitleServerName(title));
    // We own the lock, so a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        platform::Trace("<TitleHold::Take> Cannot listen on " + name.toStdString() + ": " +
                        server->errorString().toStdString());
    } else {
        // A peer only asks whether we run: drop every connection at once.
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [s = server.get()] {
            while (QLocalSocket* socket = s->nextPendingConnection()) {
                socket->disconnectFromServer();
                socket->deleteLater();
            }
        });
    }
    lock_ = std::move(lock);
    server_ = std::move(server);
    return true;
}

void TitleHold::Release() {
    if (server_) server_->close();
    server_.reset();
    if (lock_) lock_->unlock();
    lock_.reset();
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
    // No server answered: a holder may still be starting; its lock file tells.
    QLockFile probe(QString::fromStdString(TitleLockFile(title)));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}
