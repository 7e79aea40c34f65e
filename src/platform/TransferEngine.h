#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <vector>

// What HttpTransfer sends.
struct TransferRequest {
    QUrl url; // http or https
    QByteArray method = "PUT";
    QList<QPair<QByteArray, QByteArray>> headers;
    // The transfer fails once no byte has moved for this long (connecting included).
    std::chrono::milliseconds inactivityTimeout{3600000};
    // The transfer fails once it has taken this long in all, however busy; 0: no such limit.
    std::chrono::milliseconds timeLimit{0};
    QByteArray trustedCertificates; // PEM; empty: the system's trust store
};

// What came back.
struct TransferAnswer {
    int status = 0;
    QByteArray body;
    QUrl redirectTarget; // a redirect's Location, resolved against the request's URL; not followed
};

// One exchange as the transfer thread hands it to the engine: the request and its body go in, the answer
// or the reason it failed comes out.
class TransferExchange {
public:
    TransferRequest request;
    int bodyFile = -1;      // the body when it is a file: an open descriptor, read on from where it stands
    QString bodyFileName;   // for the error text
    qint64 bodySize = 0;    // the file's
    QByteArray payload;     // the body otherwise; it outlives the exchange
    qint64 answerLimit = 0; // the most of an answer's body taken in
    std::chrono::steady_clock::time_point begun; // set right before the engine begins it

    // Set by the engine once the exchange ended.
    TransferAnswer answer;
    QString error; // empty when a whole answer arrived
    bool answerTooLarge = false;

    // On the transfer thread, whenever the engine learns how much of the body went out.
    virtual void progressed(qint64 sent, qint64 total) = 0;

protected:
    ~TransferExchange() = default;
};

// The HTTP library's side of the transfers. It lives in a module of its own that the program loads at its
// first transfer (after the first frame), so that the library, and the TLS and compression libraries it
// pulls in, are not mapped and relocated at every start. Driven by the transfer thread alone, but for
// wake().
class TransferEngine {
public:
    virtual ~TransferEngine() = default;

    // Starts the exchange. False when it could not: it ended at once, its error set.
    virtual bool begin(TransferExchange &exchange) = 0;
    // Stops a begun exchange that has not ended; its connection is closed, not kept. The engine touches
    // nothing of the exchange afterwards.
    virtual void stop(TransferExchange &exchange) = 0;
    // Moves the begun exchanges on as far as they go without waiting, and appends those that ended (their
    // outcome set, no longer touched by the engine) to ended.
    virtual void advance(std::vector<TransferExchange *> &ended) = 0;
    // Sleeps until an exchange has something to do or wake() is called; for good while none runs.
    virtual void wait() = 0;
    // From any thread: ends the wait under way or the next one.
    virtual void wake() = 0;
};

// The one function the module exports, with C linkage: the engine, or nullptr with the reason in *problem.
using CreateTransferEngine = TransferEngine *(*)(QString *problem);
inline constexpr char createTransferEngineName[] = "tolvoCreateTransferEngine";
