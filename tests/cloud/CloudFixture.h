#pragma once

// A storage service wired to a fresh loopback service, with its legacy file in a temporary folder.
#include "cloud/CloudStorageService.h"
#include "support/Await.h"
#include "support/LoopbackService.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <memory>

struct CloudFixture {
    explicit CloudFixture(tolvotest::LoopbackService::Options options = {})
        : server(options), token(server.token()),
          service(server.baseUrl(), dir.filePath(QStringLiteral("TolvoCloud/storage_state.json")))
    {
        service.tokenProvider = [this] { return token; };
        if (options.https)
            service.setSslConfiguration(server.clientTlsConfiguration());
    }

    QString legacyPath() const { return dir.filePath(QStringLiteral("TolvoCloud/storage_state.json")); }

    tolvotest::LoopbackService server;
    QTemporaryDir dir;
    std::optional<QString> token;
    CloudStorageService service;
};
