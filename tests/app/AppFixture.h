#pragma once

// A real AppViewModel on a fresh loopback service: the token known (or not), preferences and files in a
// temporary folder, no legacy state file, the built-in update feed replaced by one on the service.
#include "app/AppViewModel.h"
#include "cloud/CloudFixture.h"
#include "platform/Preferences.h"
#include "platform/TokenSource.h"
#include "platform/ValueListModel.h"
#include "support/LoopbackService.h"
#include "support/TestFiles.h"
#include "transfer/FolderSyncService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// The view model's environment on a loopback service: preferences under `folder`, no legacy state file,
// the update feed on the service.
inline AppViewModel::Environment loopbackEnvironment(const tolvotest::LoopbackService &server,
                                                     const QString &folder, TokenSource *tokens)
{
    AppViewModel::Environment environment;
    environment.serviceURL = server.baseUrl();
    environment.useDefaultLegacyStatePath = false;
    environment.preferencesDirectory = folder + QStringLiteral("/prefs");
    environment.updateFeedURL = QUrl(server.baseUrl().toString() + QStringLiteral("/feed.json"));
    environment.tokenSource = tokens;
    return environment;
}

// Runs the application's event loop until something ends it; 1 when it has not ended within the limit.
// The limit's timer goes with the call: left pending, it would end a later test's event loop.
inline int execApplication(int limitMilliseconds)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    limit.start(limitMilliseconds);
    return QCoreApplication::exec();
}

struct AppFixture {
    // `spaces` are created on the service before the view model starts; `space` is the first one's id.
    explicit AppFixture(bool tokenKnown = true, const QStringList &spaces = {QStringLiteral("Inbox")})
    {
        if (tokenKnown)
            tokens.setToken(server.token());
        for (const QString &name : spaces) {
            const QString id = server.addSpace(name);
            if (space.isEmpty())
                space = id;
        }
        app = std::make_unique<AppViewModel>(loopbackEnvironment(server, dir.path(), &tokens));
    }

    ~AppFixture() { settleUpdateChecks(); }

    // The list models follow their services once per frame; this brings them up to date now, so a view
    // shown (or grabbed) next holds what the services hold.
    void showListsNow()
    {
        for (ValueListModel *model :
             {app->storageService()->spacesModel(), app->storageService()->filesModel(),
              app->syncService()->jobsModel(), app->uploadQueue()->tasksModel()})
            model->flush();
    }

    int spaceLoads() const { return int(server.requests("GET", "/api/desktop/space").size()); }

    // A local file in the fixture's folder, for uploads and drops.
    QUrl file(const QString &name, const QByteArray &content = "data")
    {
        writeFile(dir.filePath(name), content);
        return QUrl::fromLocalFile(dir.filePath(name));
    }

    // Sync jobs stored the way a saved list comes back at start, then loaded.
    void storeSyncJobs(const QList<SyncJob> &jobs)
    {
        QJsonArray array;
        for (const SyncJob &job : jobs)
            array.append(job.toJson());
        Preferences(dir.filePath(QStringLiteral("prefs")))
            .setData(FolderSyncService::storageKey, QJsonDocument(array).toJson());
        app->syncService()->loadJobs();
    }

    void slowUploads(int ms)
    {
        tolvotest::Fault slow;
        slow.delayMs = ms;
        server.setFault("PUT", "/upload", slow);
    }

    const std::optional<TakeoverUploadState> &overlay() const { return app->activeTakeoverUpload(); }

    tolvotest::LoopbackService server;
    QTemporaryDir dir;
    TokenSource tokens;
    QString space;
    std::unique_ptr<AppViewModel> app;
};
