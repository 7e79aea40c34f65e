#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
const QByteArray doneMessage = QByteArrayLiteral("done\n");
constexpr qint64 maxRequestLength = 64;
constexpr std::chrono::milliseconds requestTimeout = std::chrono::seconds(2);

void drop(QLocalSocket *peer)
{
    peer->abort();
    peer->deleteLater();
}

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
    release();
}

void SingleInstance::release()
{
    // The socket goes before the lock, so whoever takes the lock next finds no listener to ask.
    delete std::exchange(m_server, nullptr);
    if (m_lock)
        m_lock->unlock();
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
        becomePrimary();
        return Role::primary;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be made here (a read-only or missing folder): run unguarded rather than not at all.
        qWarning().noquote() << "Could not lock" << m_lockPath << "; other starts will not be noticed";
        return Role::primary;
    }
    return askRunningInstance(answerTimeout);
}

void SingleInstance::becomePrimary()
{
    listen();
    // Tearing the program down takes a while; a start meanwhile must find the way free, not a listener
    // that will never answer.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SingleInstance::release);
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takePeers);
    }
    // Whatever socket file is there was left by a crashed program: the lock says no one else runs.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qWarning().noquote() << "Could not listen on" << m_socketPath << ":" << m_server->errorString();
        return false;
    }
    return true;
}

void SingleInstance::takePeers()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        // A start says what it wants at once, in one short line; a peer that does not is dropped, so
        // idle connections cannot pile up until no descriptor is left to take the next start with.
        peer->setReadBufferSize(maxRequestLength);
        QTimer::singleShot(requestTimeout, peer, [peer] { drop(peer); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(peer); });
        // QLocalServer stops listening for good when it cannot take a connection (no descriptor left);
        // a peer that goes leaves one free to listen again with.
        connect(peer, &QObject::destroyed, this, [this] {
            if (m_server && !m_server->isListening())
                listen();
        });
    }
}

void SingleInstance::answer(QLocalSocket *peer)
{
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() >= maxRequestLength)
            drop(peer);
        return;
    }
    if (peer->readLine(maxRequestLength) == activateMessage) {
        emit activationRequested();
        peer->write(doneMessage);
    }
    peer->disconnectFromServer();
}

SingleInstance::Role SingleInstance::askRunningInstance(std::chrono::milliseconds answerTimeout)
{
    const QDeadlineTimer deadline(answerTimeout);
    bool removedUnreadableLock = false;
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(activateMessage);
            socket.flush();
            while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            if (socket.canReadLine())
                return socket.readLine() == doneMessage ? Role::handedOver : Role::unanswered;
            // Dropped without an answer: the running program is ending and lets go of its lock.
        } else if (!removedUnreadableLock && lockIsUnreadable()) {
            // Nothing listens: the lock's owner has just started, or has just ended, or crashed while it
            // wrote the lock, leaving a file that names no one and so never goes stale. Such a file is
            // removed once; QLockFile leaves it be while a live process holds it.
            removedUnreadableLock = true;
            m_lock->removeStaleLockFile();
        }
        if (m_lock->tryLock(0)) {
            becomePrimary();
            return Role::primary;
        }
        QThread::msleep(20);
    }
    return Role::unanswered;
}

bool SingleInstance::lockIsUnreadable() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    return QFileInfo::exists(m_lockPath) && !m_lock->getLockInfo(&pid, &host, &application);
}
