#include "platform/Network.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QNetworkAccessManager *sharedNetworkManager()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects are followed only to the same origin: Qt carries a request's headers along, and the
        // bearer token must never reach another host.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return manager;
}

QCoro::Task<Answer> readAnswer(QNetworkReply *reply, qint64 limit)
{
    auto answer = std::make_shared<Answer>();
    const auto take = [reply, answer, limit] {
        if (answer->tooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit) {
            answer->tooLarge = true;
        } else {
            answer->body += reply->readAll();
            answer->tooLarge = answer->body.size() > limit;
        }
        if (answer->tooLarge) {
            answer->body.clear();
            // At once: Qt's HTTP thread keeps reading until it is told.
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await reply;
    take();
    co_return std::move(*answer);
}

void ReplyDeleter::operator()(QNetworkReply *reply) const
{
    reply->deleteLater();
}
