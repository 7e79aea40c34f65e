#pragma once

// A storage service wired to a fresh loopback service, with its legacy file in a temporary folder.
#include "cloud/CloudStorageService.h"
#include "platform/Network.h"
#include "support/Await.h"
#include "support/LoopbackService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <memory>

// Runs the event loop until no request of the process is outstanding (at most ten seconds).
inline void settleNetwork()
{
    QDeadlineTimer deadline(10000);
    int quietPasses = 0;
    while (quietPasses < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool busy = !sharedNetworkManager()->findChildren<QNetworkReply *>().isEmpty();
        quietPasses = busy ? 0 : quietPasses + 1;
    }
}

struct CloudFixture {
    explicit CloudFixture(tolvotest::LoopbackService::Options options = {})
        : server(options), token(server.token()),
          service(server.baseUrl(), dir.filePath(QStringLiteral("TolvoCloud/storage_state.json")))
    {
        service.tokenProvider = [this] { return token; };
        if (options.https)
            service.setSslConfiguration(server.clientTlsConfiguration());
    }

    // Services live for the whole run in the application; a test's service must not go while one of its
    // requests is still in flight, or the request's continuation would run on a destroyed object.
    ~CloudFixture() { settleNetwork(); }

    QString legacyPath() const { return dir.filePath(QStringLiteral("TolvoCloud/storage_state.json")); }

    tolvotest::LoopbackService server;
    QTemporaryDir dir;
    std::optional<QString> token;
    CloudStorageService service;
};
