#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The one network access manager of the process, created on first use on the main thread.
QNetworkAccessManager *sharedNetworkManager();

// Sends `verb` with `body` (empty: none) such that it goes out at most once. Qt's HTTP layer resends a
// request whose connection closes before an answer arrives, but only after rewinding the request's body;
// the body here cannot be rewound, so such a request ends with an error and no status instead. The cost:
// a request without a body carries "Content-Length: 0".
QNetworkReply *sendOnce(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                        const QByteArray &body = {});

// The most of an answer's body the client takes in: the JSON API's answers and the update feed are far
// smaller, and an answer is held in memory whole.
constexpr qint64 answerLimit = 4 * 1024 * 1024;

struct Answer {
    QByteArray body;
    bool tooLarge = false; // past the limit: the reply was aborted and the body dropped
};

// Awaits the end of `reply` while taking its body in as it arrives, never more than `limit` bytes: once
// the announced length or the bytes received pass the limit, the reply is aborted. Call it right after the
// reply is made, before the event loop runs.
QCoro::Task<Answer> readAnswer(QNetworkReply *reply, qint64 limit = answerLimit);

// Owns a reply and lets it go with deleteLater: an awaited reply resumes its coroutine inside its own
// finished signal, where deleting it at once would pull the object out from under Qt.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// True when a finished reply carries no complete HTTP answer (no connection, TLS refused, time-out,
// dropped mid-answer, unparsable response). An answer with any status, 4xx and 5xx included, is not one.
bool isTransportFailure(const QNetworkReply *reply);
