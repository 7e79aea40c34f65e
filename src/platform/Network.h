#pragma once

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The one network access manager of the process, created on first use on the main thread.
QNetworkAccessManager *sharedNetworkManager();

// Owns a reply and lets it go with deleteLater: an awaited reply resumes its coroutine inside its own
// finished signal, where deleting it at once would pull the object out from under Qt.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// True when a finished reply carries no complete HTTP answer (no connection, TLS refused, time-out,
// dropped mid-answer, unparsable response). An answer with any status, 4xx and 5xx included, is not one.
bool isTransportFailure(const QNetworkReply *reply);
