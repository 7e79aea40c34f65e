// One run of a sync job (FolderSyncService::runSync), the service's longest member, in a file of its own.
#include "transfer/FolderSyncService.h"

#include "cloud/CloudStorageService.h"
#include "cloud/Log.h"
#include "platform/AppError.h"
#include "platform/Iso8601.h"
#include "platform/TransferError.h"
#include "transfer/FolderScan.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString scanningText = QStringLiteral("Scanning folder...");
const QString folderMissingText = QStringLiteral("Folder not found. It may have been moved or deleted.");
} // namespace

QCoro::Task<void> FolderSyncService::runSync(SyncJob job)
{
    if (!indexOfJob(job.id) || m_running.contains(job.id))
        co_return;
    m_running.insert(job.id);

    const QUrl folder = job.localFolderURL();
    if (!QFileInfo::exists(folder.toLocalFile())) {
        setStatus(job.id, SyncStatus::error(folderMissingText));
        m_running.remove(job.id);
        setAnyJobSyncing(!m_running.isEmpty());
        co_return;
    }

    setStatus(job.id, SyncStatus::syncing(0, scanningText));
    setAnyJobSyncing(true);
    const QMap<QString, Fingerprint> known = m_fingerprints.ofJob(job.id);
    const QList<LocalFile> pending = filesToUpload(FolderScan::scanFolder(folder), known);

    // Only the storage service has to outlive this one: when this one goes during an await, the run ends
    // there without touching it.
    const QPointer<FolderSyncService> self(this);
    qint64 uploadedCount = 0;
    QStringList failures;
    std::optional<QString> unsaved; // the first write to the preferences that failed
    const double total = double(pending.size());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const LocalFile file = pending.at(i);
        setStatus(job.id, SyncStatus::syncing(double(i) / total, file.relativePath));

        const QString jobId = job.id;
        const double done = double(i);
        auto progress = [self, jobId, done, total, path = file.relativePath](double fraction) {
            if (self)
                self->setStatus(jobId, SyncStatus::syncing((done + fraction) / total, path));
        };

        std::optional<CloudFile> remote;
        bool storageFull = false;
        try {
            remote =
                co_await m_storageService->upload(file.url(), job.targetSpaceId, false, std::move(progress));
        } catch (const TransferCancelled &) {
            // The storage service is going away (the program quits).
            if (self)
                countCancelledRun(job.id, uploadedCount);
            co_return;
        } catch (const UploadError &error) {
            storageFull = error.kind() == UploadError::Kind::storageFull;
            if (storageFull) // nothing further can fit; the full store is the one thing worth telling
                failures = QStringList{error.message()};
            else
                failures.append(file.relativePath + QStringLiteral(": ") + error.localizedDescription());
        } catch (const std::exception &error) {
            failures.append(file.relativePath + QStringLiteral(": ") + localizedDescription(error));
        }
        if (!self)
            co_return;
        if (storageFull)
            break;
        if (!remote)
            continue;

        uploadedCount += 1;
        const std::optional<Fingerprint> replaced = m_fingerprints.find(job.id, file.relativePath);
        const Fingerprint fingerprint{file.size, file.modified, remote->id};
        if (QString error; !m_fingerprints.record(job.id, file.relativePath, fingerprint, &error))
            unsaved = error;
        if (replaced) {
            try {
                co_await m_storageService->deleteRemoteFile(replaced->fileId);
            } catch (const TransferCancelled &) {
                if (self)
                    countCancelledRun(job.id, uploadedCount);
                co_return;
            } catch (const std::exception &) {
                // The new copy is recorded either way; a stale copy left in the Space is harmless.
            }
            if (!self)
                co_return;
        }
        // Every further fingerprint would be lost as well, and each lost one is an upload again once the
        // program restarts: better stop and say so.
        if (unsaved)
            break;
    }

    // The uploads recorded one by one go into the stored map, so the journal starts empty again.
    if (QString error; uploadedCount >= 1 && !saveUploaded(&error) && !unsaved)
        unsaved = error;

    if (const std::optional<QString> error =
            addToJob(job.id, uploadedCount, uploadedCount >= 1 || failures.isEmpty());
        error && !unsaved)
        unsaved = error;

    if (uploadedCount >= 1) {
        co_await m_storageService->loadSpaces();
        if (!self)
            co_return;
    }

    if (unsaved)
        setStatus(job.id, SyncStatus::error(*unsaved)); // what was uploaded is in the Space all the same
    else if (failures.isEmpty())
        setStatus(job.id, SyncStatus::success(QDateTime::currentDateTimeUtc()));
    else if (failures.size() == 1)
        setStatus(job.id, SyncStatus::error(failures.first()));
    else
        setStatus(job.id, SyncStatus::error(QString::number(failures.size()) +
                                            QStringLiteral(" files failed to upload. First error: ") +
                                            failures.first()));

    qCInfo(Log::storage).noquote() << QStringLiteral("Sync %1: %2 uploaded, %3 failed.")
                                          .arg(job.name, QString::number(uploadedCount),
                                               QString::number(failures.size()));

    m_running.remove(job.id);
    setAnyJobSyncing(!m_running.isEmpty());
}

std::optional<QString> FolderSyncService::addToJob(const QString &jobId, qint64 uploadedCount, bool synced)
{
    const std::optional<qsizetype> index = indexOfJob(jobId);
    if (!index)
        return std::nullopt;
    QList<SyncJob> jobs = m_jobs;
    SyncJob &stored = jobs[*index];
    if (synced)
        stored.lastSyncTimestamp = Iso8601::format(QDateTime::currentDateTimeUtc());
    stored.totalFilesSynced += uploadedCount;
    setJobs(std::move(jobs));
    if (QString error; !saveJobs(&error))
        return error;
    return std::nullopt;
}

void FolderSyncService::countCancelledRun(const QString &jobId, qint64 uploadedCount)
{
    // Those files have their fingerprints: no later run uploads them again, so none would count them.
    if (uploadedCount >= 1)
        addToJob(jobId, uploadedCount, false);
}
