#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
const QByteArray doneMessage = QByteArrayLiteral("done\n");

// A folder that only this user can reach. Checked with lstat: a link is refused whatever it points to,
// since whoever placed it can point it elsewhere later.
bool isPrivateFolder(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == S_IRWXU;
}

// Makes the folder when it is missing; one that was there already must pass the same check.
bool makePrivateFolder(const QString &path)
{
    ::mkdir(QFile::encodeName(path).constData(), S_IRWXU);
    return isPrivateFolder(path);
}
} // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent) : QObject(parent)
{
    if (directory.isEmpty())
        return;
    const QString base = QStringLiteral("tolvocloud-%1").arg(::getuid());
    const QDir dir(directory);
    m_lockPath = dir.filePath(base + QStringLiteral(".lock"));
    m_socketPath = dir.filePath(base + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so whoever takes the lock next finds no listener to ask.
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::defaultDirectory()
{
    // Never a shared folder: there another local user could make the lock or the socket first, and so
    // hold or answer every start of ours.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QString temporary = QDir::temp().filePath(QStringLiteral("tolvocloud-%1").arg(::getuid()));
    if (makePrivateFolder(temporary))
        return temporary;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString folder = QDir(cache).filePath(QStringLiteral("tolvocloud-instance"));
        if (makePrivateFolder(folder))
            return folder;
    }
    return {};
}

SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds answerTimeout)
{
    if (m_lockPath.isEmpty()) {
        qWarning() << "No private folder for the lock; other starts will not be noticed";
        return Role::primary;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose process is gone is stale: a program running for weeks keeps its lock.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Role::primary;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be made here (a read-only or missing folder): run unguarded rather than not at all.
        qWarning().noquote() << "Could not lock" << m_lockPath << "; other starts will not be noticed";
        return Role::primary;
    }
    return askRunningInstance(answerTimeout);
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever socket file is there was left by a crashed program: the lock says no one else runs.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qWarning().noquote() << "Could not listen on" << m_socketPath << ":" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == activateMessage) {
                    emit activationRequested();
                    socket->write(doneMessage);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

SingleInstance::Role SingleInstance::askRunningInstance(std::chrono::milliseconds answerTimeout)
{
    const QDeadlineTimer deadline(answerTimeout);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(activateMessage);
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            return socket.canReadLine() && socket.readLine() == doneMessage ? Role::handedOver
                                                                            : Role::unanswered;
        }
        // The lock's owner has just started and does not listen yet, or has just ended: try both again.
        if (m_lock->tryLock(0)) {
            listen();
            return Role::primary;
        }
        QThread::msleep(20);
    }
    return Role::unanswered;
}
