#pragma once

// A sync service on a loopback server, with its preferences and the job's folder in temporary folders.
#include "cloud/CloudFixture.h"
#include "support/TestFiles.h"
#include "transfer/FolderSyncService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

// Sets the modification time to the millisecond, times before 1970 included (which QFile refuses).
inline void setModified(const QString &path, qint64 msecsSinceEpoch)
{
    const qint64 seconds = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : -((-msecsSinceEpoch + 999) / 1000);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(seconds), long((msecsSinceEpoch - seconds * 1000) * 1000000)}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct SyncFixture : CloudFixture {
    ~SyncFixture() { settleNetwork(); }
    SyncFixture() : sync(&service, Preferences(prefsDir.path()))
    {
        spaceId = server.addSpace("Backup");
        // Every status the service publishes, in order, for checking the path a run took.
        QObject::connect(&sync, &FolderSyncService::activeSyncStatusesChanged, [this] {
            for (auto it = sync.activeSyncStatuses().cbegin(); it != sync.activeSyncStatuses().cend(); ++it) {
                if (!lastSeen.contains(it.key()) || lastSeen.value(it.key()) != it.value())
                    statuses[it.key()].append(it.value());
            }
            lastSeen = sync.activeSyncStatuses();
        });
    }

    QString folderPath(const QString &relative = {}) const
    {
        return relative.isEmpty() ? folder.path() : folder.filePath(relative);
    }
    void write(const QString &relative, const QByteArray &content = "data", qint64 age = 60)
    {
        writeFile(folderPath(relative), content, age);
    }

    // A job for the fixture's folder, stored and loaded the way a saved job comes back at start.
    SyncJob storeJob(const QString &name = QStringLiteral("Docs"),
                     SyncFrequency frequency = SyncFrequency::manualOnly,
                     std::optional<QString> lastSync = std::nullopt, const QString &path = {})
    {
        SyncJob job{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                    name,
                    path.isEmpty() ? folderPath() : path,
                    spaceId,
                    QStringLiteral("Backup"),
                    frequency,
                    true,
                    lastSync,
                    0};
        QJsonArray array{job.toJson()};
        prefs().setData(FolderSyncService::storageKey, QJsonDocument(array).toJson());
        sync.loadJobs();
        return job;
    }

    // Runs the job to its end, and the reload of the Space's files that a run with uploads starts last, so
    // that a later run's requests reach the service after it.
    void run(const SyncJob &job)
    {
        await(sync.runSync(job));
        settleNetwork();
    }

    Preferences prefs() const { return Preferences(prefsDir.path()); }

    // The fingerprint map as a service started afresh reads it, in its stored JSON form.
    QJsonObject storedFingerprints() const
    {
        CloudStorageService storage(server.baseUrl(), std::nullopt);
        const FolderSyncService::FingerprintMap map = FolderSyncService(&storage, prefs()).loadUploaded();
        QJsonObject root;
        for (auto job = map.cbegin(); job != map.cend(); ++job) {
            QJsonObject paths;
            for (auto entry = job->cbegin(); entry != job->cend(); ++entry)
                paths.insert(entry.key(), QJsonObject{{"size", entry->size},
                                                      {"modified", entry->modified},
                                                      {"fileId", entry->fileId}});
            root.insert(job.key(), paths);
        }
        return root;
    }
    // The map as written whole, without the uploads recorded since.
    QJsonObject storedMap() const
    {
        return QJsonDocument::fromJson(prefs().data(FolderSyncService::uploadedKey).value_or(QByteArray()))
            .object();
    }
    QJsonArray storedJobs() const
    {
        return QJsonDocument::fromJson(prefs().data(FolderSyncService::storageKey).value_or(QByteArray()))
            .array();
    }
    QStringList remoteNames() const
    {
        QStringList names;
        for (const auto &file : server.files(spaceId))
            names << file.name;
        return names;
    }
    QStringList uploadRequests() const
    {
        QStringList names;
        for (const auto &r : server.requests("POST", "/api/desktop/upload-url"))
            names << r.jsonBody().value("file_name").toString();
        return names;
    }

    QTemporaryDir prefsDir;
    QTemporaryDir folder;
    QString spaceId;
    FolderSyncService sync;
    QHash<QString, QList<SyncStatus>> statuses;
    QHash<QString, SyncStatus> lastSeen;
};
