#pragma once

// A storage service wired to a fresh loopback service, with its legacy file in a temporary folder.
#include "cloud/CloudStorageService.h"
#include "platform/HttpTransfer.h"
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

// Runs the event loop until busy() has been false for a few passes in a row (at most ten seconds).
template <typename Busy> void settleWhile(Busy busy)
{
    QDeadlineTimer deadline(10000);
    int quietPasses = 0;
    while (quietPasses < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quietPasses = busy() ? 0 : quietPasses + 1;
    }
}

// Before a fixture's services go: waits for the update feed's requests, which are Qt's and would finish on
// a destroyed updater. The storage service's own exchanges need no wait: its destructor cancels them.
inline void settleUpdateChecks()
{
    settleWhile([] { return !sharedNetworkManager()->findChildren<QNetworkReply *>().isEmpty(); });
}

// Runs the event loop until no request to the service or the update feed is outstanding; a file upload
// may go on.
inline void settleNetwork()
{
    settleWhile([] {
        return HttpTransfer::unfinishedRequests() > 0 ||
               !sharedNetworkManager()->findChildren<QNetworkReply *>().isEmpty();
    });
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

    ~CloudFixture() { settleUpdateChecks(); }

    QString legacyPath() const { return dir.filePath(QStringLiteral("TolvoCloud/storage_state.json")); }

    tolvotest::LoopbackService server;
    QTemporaryDir dir;
    std::optional<QString> token;
    CloudStorageService service;
};
