#pragma once

#include "platform/TransferEngine.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <coroutine>
#include <functional>
#include <memory>

// One HTTP(S) exchange through libcurl: a local file sent by PUT, or a request with a small body (the JSON
// API calls). Qt's HTTP stack costs several times curl's CPU, for a large body and per request alike. The
// exchanges of the whole process run on one thread of their own, which keeps a connection open once its
// exchange is done, so that the next request to the same host goes out on it without a new TCP or TLS
// handshake. A request goes out once, with no redirect followed and no proxy: when a reused connection
// turns out to be closed before an answer came, the exchange fails; it is never sent again on a fresh one.
// Progress and the end are signalled on the thread that made the object. libcurl is in the transfer module
// (TransferEngine.h), loaded at the first transfer.
class HttpTransfer : public QObject {
    Q_OBJECT

public:
    using Request = TransferRequest;
    using Answer = TransferAnswer;
    using ProgressHandler = std::function<void(qint64 sent, qint64 total)>;

    // Sends the file at localPath as the body of request. The transfer is a child of owner, which calls
    // cancelAll(this) in its destructor. Progress comes at most every few dozen milliseconds, the last
    // report included. Throws TransferError when the file cannot be read, the transfer module could not be
    // loaded or no complete answer arrived (one whose header section never ended is none; AnswerTooLarge
    // past answerLimit), TransferCancelled when cancelled.
    static QCoro::Task<Answer> put(QObject *owner, Request request, QString localPath,
                                   ProgressHandler progress);
    // Sends request with body (a GET sends none; any other method an empty body when it is empty, with no
    // Content-Type unless request names one). Otherwise like put().
    static QCoro::Task<Answer> send(QObject *owner, Request request, QByteArray body);

    // Stops owner's running transfers; each one's task resumes before this returns, with TransferCancelled,
    // so the coroutines awaiting it end and their frames are freed. For an owner's destructor, while its
    // members still live: an owner destroyed without it leaves its transfers' tasks suspended for good.
    static void cancelAll(QObject *owner);

    // Requests made by send() in the process and not yet deleted (each is deleted soon after its end), for
    // tests that wait until the service's answers are in; files sent by put() are not counted, as a test
    // may hold one on purpose. Main thread only.
    static int unfinishedRequests() { return s_unfinishedRequests; }

    // Stops a running transfer; its connection is closed, not kept.
    ~HttpTransfer() override;

    // Where the transfer module is loaded from, for a test that needs it missing; before the first transfer.
    static void setEngineModuleForTesting(QString path);

    // One transfer as the transfer thread and its engine see it; the answer once it ended.
    struct Job;

private:
    struct Ending; // what run() awaits

    explicit HttpTransfer(QObject *parent);
    static QCoro::Task<Answer> run(HttpTransfer *transfer);
    // On this object's thread: resumes put(), which awaits the end.
    void end();

    std::unique_ptr<Job> m_job;
    ProgressHandler m_progress;
    std::coroutine_handle<> m_awaiting; // run(), while it waits for the end
    bool m_started = false;             // handed to the transfer thread
    bool m_counted = false;             // in s_unfinishedRequests
    static inline int s_unfinishedRequests = 0;
    bool m_cancelled = false;
};
