#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The one network access manager of the process, created on first use on the main thread. The service's
// calls and uploads go through HttpTransfer; Qt's HTTP stack carries the update feed.
QNetworkAccessManager *sharedNetworkManager();

// The most of an answer's body the client takes in, on either path: the JSON API's answers and the update
// feed are far smaller, and an answer is held in memory whole.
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
