#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// One local file sent as the body of an HTTP(S) PUT through libcurl, on a worker thread of its own: Qt's
// HTTP stack costs several times curl's CPU for a large body and does not reach the link's speed. The
// request goes out once, on a fresh connection, with no redirect followed and no proxy; nothing is
// retried. Progress and the end are signalled on the thread that made the object.
class FileTransfer : public QObject {
    Q_OBJECT

public:
    struct Request {
        QUrl url; // http or https
        QList<QPair<QByteArray, QByteArray>> headers;
        // The transfer fails once no byte has moved for this long (connecting included).
        std::chrono::milliseconds inactivityTimeout{3600000};
        QList<QSslCertificate> caCertificates; // empty: the system's trust store
    };
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    using ProgressHandler = std::function<void(qint64 sent, qint64 total)>;

    // What is kept of an answer's body; a longer one fails the transfer.
    static constexpr qint64 maxAnswerBytes = 4 << 20;

    // Sends the file at localPath to request.url. The transfer is a child of owner, which calls
    // cancelAll(this) in its destructor. Progress comes at most every few dozen milliseconds, the last
    // report included. Throws TransferError when the file cannot be read or no complete answer arrived,
    // TransferCancelled when cancelled.
    static QCoro::Task<Answer> put(QObject *owner, Request request, QString localPath,
                                   ProgressHandler progress);

    // Stops owner's running transfers; each one's task resumes before this returns, with TransferCancelled,
    // so the coroutines awaiting it end and their frames are freed. For an owner's destructor, while its
    // members still live: an owner destroyed without it leaves its transfers' tasks suspended for good.
    static void cancelAll(QObject *owner);

    // Stops a running transfer and waits for its thread, which notices within about a second.
    ~FileTransfer() override;

signals:
    void progressed(qint64 sent, qint64 total);
    void finished();

private:
    struct Job; // the worker thread's own state and libcurl's callbacks

    FileTransfer(Request request, QObject *parent);
    void run();

    const Request m_request;
    QFile m_file;
    std::thread m_worker;
    std::atomic<bool> m_stop = false;
    bool m_awaited = false; // put() waits for finished
    bool m_cancelled = false;

    // Written by the worker, read after finished.
    Answer m_answer;
    QString m_error; // empty when a whole answer arrived
};
