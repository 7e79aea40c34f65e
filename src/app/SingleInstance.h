#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running program per user. The first start holds a lock file and listens on a local socket beside
// it; a later start finds the lock held, asks the running program through the socket to bring its window
// forward, and ends. Both live in a folder private to the user (the runtime folder when it is one), named
// after the user, so two users never meet and one user's starts always do, whatever service they point at.
//
// A crashed program cannot block the next start: its lock names a process that is gone, which QLockFile
// takes for stale, and its socket file, which no one answers any more, is replaced. A lock it left unreadable
// is removed once nothing answers on the socket.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process holds the lock and answers later starts.
        primary,
        // The running program brought its window forward; this process should end.
        handedOver,
        // Another process holds the lock but did not answer in time.
        unanswered,
    };

    // `directory` holds the lock and the socket; by default the user's private folder. Without one (an
    // empty `directory`) the program runs unguarded.
    explicit SingleInstance(const QString &directory = defaultDirectory(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Call once, after the application object exists and has its name (the lock records it).
    Role claim(std::chrono::milliseconds answerTimeout = std::chrono::seconds(5));

    // The runtime folder if it is private (a real folder of the user's own, mode 0700), else such a
    // folder made under the temporary or the cache folder; empty when none can be had.
    static QString defaultDirectory();

    // Stops answering and unlocks, so that a later start runs on its own. Done when the application's
    // event loop ends, and at the latest when this object goes.
    void release();

signals:
    // A later start asked for the main window; it is told so once the handlers have run.
    void activationRequested();

private:
    void becomePrimary();
    bool listen();
    void takePeers();
    void answer(QLocalSocket *peer);
    Role askRunningInstance(std::chrono::milliseconds answerTimeout);
    bool lockIsUnreadable() const;

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
