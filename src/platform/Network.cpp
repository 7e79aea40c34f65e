#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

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

bool isTransportFailure(const QNetworkReply *reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    const QNetworkReply::NetworkError error = reply->error();
    // Qt turns HTTP statuses into content, protocol-operation and server errors; the network-layer and
    // proxy errors (below 200) and a broken protocol mean the answer did not arrive whole.
    return (error > QNetworkReply::NoError && int(error) < 200) || error == QNetworkReply::ProtocolFailure;
}

void ReplyDeleter::operator()(QNetworkReply *reply) const
{
    reply->deleteLater();
}
