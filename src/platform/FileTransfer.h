#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

// One local file sent as the body of an HTTP(S) PUT through libcurl: Qt's HTTP stack costs several times
// curl's CPU for a large body and does not reach the link's speed. The transfers of the whole process run
// on one thread of their own, which keeps a connection open once its transfer is done, so that the next
// PUT to the same host goes out on it without a new TCP or TLS handshake. A request goes out once, with no
// redirect followed and no proxy: when a reused connection turns out to be closed before an answer came,
// the transfer fails; it is never sent again on a fresh one. Progress and the end are signalled on the
// thread that made the object.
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

    // Stops a running transfer; its connection is closed, not kept.
    ~FileTransfer() override;

    // One transfer's state on the transfer thread, with libcurl's callbacks; the answer once it ended.
    struct Job;

private:
    struct Ending; // what put() awaits

    explicit FileTransfer(QObject *parent);
    // On this object's thread: resumes put(), which awaits the end.
    void end();

    std::unique_ptr<Job> m_job;
    ProgressHandler m_progress;
    std::coroutine_handle<> m_awaiting; // put(), while it waits for the end
    bool m_cancelled = false;
};
