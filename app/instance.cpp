#include "instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

// One name per program folder, short enough for a socket path.
QString ServerNameOf(const QString& folder) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("velmorinth-") + QString::fromLatin1(hash.toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(const QString& programFolder)
    : serverName_(ServerNameOf(programFolder)),
      lockPath_(QDir(programFolder).filePath(QStringLiteral("Velmorinth.lock"))),
      lock_(lockPath_) {
    // Stale only when the process that took it is gone, however long it has been running.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Lock SingleInstance::Acquire() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (lock_.tryLock(0)) return Lock::Taken;
        if (lock_.error() != QLockFile::LockFailedError) {
            why_ = QStringLiteral("The lock file %1 cannot be made (%2), so Velmorinth cannot make "
                                  "sure that no other Velmorinth works on the same folders.")
                       .arg(lockPath_,
                            lock_.error() == QLockFile::PermissionError
                                ? QStringLiteral("the folder cannot be written")
                                : QStringLiteral("the disk may be full"));
            return Lock::Impossible;
        }
        qint64 pid = 0;
        QString host, app;
        if (lock_.getLockInfo(&pid, &host, &app)) {
            // A live program of ours, or a dead one the lock would have been taken from.
            if (host == QSysInfo::machineHostName() || host.isEmpty()) return Lock::HeldByAnother;
            why_ = QStringLiteral("The lock file %1 says that Velmorinth is running on the "
                                  "computer %2 over the same folders. If it is not, delete the "
                                  "lock file and start Velmorinth again.")
                       .arg(lockPath_, host);
            return Lock::Impossible;
        }
        // Empty or garbled. A program starting this moment writes its lock at once: look
        // again a moment later before taking it over.
        if (attempt == 0) {
            QThread::msleep(200);
            if (lock_.getLockInfo(&pid, &host, &app)) continue;
            lock_.removeStaleLockFile();
            if (QFile::exists(lockPath_)) QFile::remove(lockPath_);
        }
    }
    return Lock::HeldByAnother;
}

bool SingleInstance::HandOver(const QByteArray& packet) const {
    // The program running may still be starting: its socket comes a moment after the lock.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(250)) {
            // Paths are the system's bytes and hold no NUL: each one ends with one.
            socket.write(packet + '\0');
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::Listen(QObject* owner, std::function<void(const QByteArray&)> open) {
    server_ = new QLocalServer(owner);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that died would refuse the name.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_)) return;
    QObject::connect(server_, &QLocalServer::newConnection, owner, [this, owner, open] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Opening a packet runs pending events, in which the socket may go: the paths
            // are taken off it first and opened from the event loop.
            auto pending = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, owner, open,
                                                                        pending] {
                *pending += socket->readAll();
                for (qsizetype end; (end = pending->indexOf('\0')) >= 0;) {
                    const QByteArray path = pending->left(end);
                    pending->remove(0, end + 1);
                    QMetaObject::invokeMethod(
                        owner, [open, path] { open(path); }, Qt::QueuedConnection);
                }
            });
        }
    });
}
