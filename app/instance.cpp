#include "instance.h"

#include <QCryptographicHash>
#include <QDir>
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
      lock_(QDir(programFolder).filePath(QStringLiteral("Velmorinth.lock"))) {
    // Stale only when the process that took it is gone, however long it has been running.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire() {
    if (lock_.tryLock(0)) return true;
    // A folder where no lock can be made (read-only) does not stop the program.
    return lock_.error() != QLockFile::LockFailedError;
}

bool SingleInstance::HandOver(const QString& packet) const {
    // The program running may still be starting: its socket comes a moment after the lock.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(250)) {
            socket.write(packet.toUtf8() + '\n');
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::Listen(QObject* owner, std::function<void(const QString&)> open) {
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
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, owner, open] {
                while (socket->canReadLine()) {
                    const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
                    QMetaObject::invokeMethod(
                        owner, [open, path] { open(path); }, Qt::QueuedConnection);
                }
            });
        }
    });
}
