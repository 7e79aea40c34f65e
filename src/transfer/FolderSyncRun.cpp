// One run of a sync job, and the folder scan it starts with.
#include "transfer/FolderSyncService.h"

#include "cloud/CloudStorageService.h"
#include "cloud/Log.h"
#include "platform/AppError.h"
#include "platform/Iso8601.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace {
const QString scanningText = QStringLiteral("Scanning folder...");
const QString folderMissingText = QStringLiteral("Folder not found. It may have been moved or deleted.");

bool isTemporaryName(const QString &name)
{
    const QString lower = name.toLower();
    static const QLatin1String suffixes[] = {QLatin1String(".tmp"), QLatin1String(".crdownload"),
                                             QLatin1String(".part"), QLatin1String(".partial"),
                                             QLatin1String(".download")};
    if (lower.startsWith(QLatin1String("~$")))
        return true;
    return std::any_of(std::begin(suffixes), std::end(suffixes),
                       [&lower](QLatin1String suffix) { return lower.endsWith(suffix); });
}

// UTF-16 code units order like code points except that U+E000..U+FFFF sort below the surrogates that
// encode U+10000 and above; moving the surrogates to the top restores code point order.
inline char16_t scalarRank(char16_t unit)
{
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

bool scalarLess(QStringView a, QStringView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ib == b.end())
        return false;
    if (ia == a.end())
        return true;
    return scalarRank(ia->unicode()) < scalarRank(ib->unicode());
}
} // namespace

QList<FolderSyncService::LocalFile> FolderSyncService::scanFolder(const QUrl &folder)
{
    const qint64 cutOffNs = (QDateTime::currentMSecsSinceEpoch() - 5000) * 1000000;
    const QString root = QDir::cleanPath(folder.toLocalFile());
    if (root.isEmpty())
        return {};
    const qsizetype prefixLength = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;

    // Without QDir::Hidden the iterator neither lists nor enters dot-named entries, and without
    // FollowSymlinks it never enters a linked folder. Unreadable folders are passed over.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QList<LocalFile> files;
    while (it.hasNext()) {
        const QString path = it.next();
        if (isTemporaryName(it.fileName()))
            continue;
        // One lstat per file decides it: a file replaced by a link or removed since it was listed is
        // skipped, and the time keeps its nanoseconds for the cut-off.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const qint64 mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        if (mtimeNs > cutOffNs)
            continue; // still being written, perhaps; the next run takes it
        qint64 modified = info.st_mtim.tv_sec;
        if (modified < 0 && info.st_mtim.tv_nsec > 0)
            modified += 1; // toward zero
        const QString relativePath = path.startsWith(root) ? path.mid(prefixLength) : path;
        files.append(LocalFile{QUrl::fromLocalFile(path), relativePath, qint64(info.st_size), modified});
    }

    std::vector<QString> keys;
    keys.reserve(size_t(files.size()));
    for (const LocalFile &file : std::as_const(files))
        keys.push_back(file.relativePath.normalized(QString::NormalizationForm_C));
    std::vector<qsizetype> order(size_t(files.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return scalarLess(keys[size_t(a)], keys[size_t(b)]);
    });
    QList<LocalFile> sorted;
    sorted.reserve(files.size());
    for (qsizetype index : order)
        sorted.append(std::move(files[index]));
    return sorted;
}

QList<FolderSyncService::LocalFile> FolderSyncService::filesToUpload(const QList<LocalFile> &scanned,
                                                                     const QMap<QString, Fingerprint> &known)
{
    QList<LocalFile> changed;
    for (const LocalFile &file : scanned) {
        const auto entry = known.constFind(file.relativePath);
        if (entry == known.cend() || entry->size != file.size || entry->modified != file.modified)
            changed.append(file);
    }
    return changed;
}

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
    const QMap<QString, Fingerprint> known = uploaded().value(job.id);
    const QList<LocalFile> pending = filesToUpload(scanFolder(folder), known);

    qint64 uploadedCount = 0;
    QStringList failures;
    const double total = double(pending.size());
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const LocalFile file = pending.at(i);
        setStatus(job.id, SyncStatus::syncing(double(i) / total, file.relativePath));

        const QPointer<FolderSyncService> self(this);
        const QString jobId = job.id;
        const double done = double(i);
        auto progress = [self, jobId, done, total, path = file.relativePath](double fraction) {
            if (self)
                self->setStatus(jobId, SyncStatus::syncing((done + fraction) / total, path));
        };

        std::optional<CloudFile> remote;
        try {
            remote =
                co_await m_storageService->upload(file.url, job.targetSpaceId, false, std::move(progress));
        } catch (const UploadError &error) {
            if (error.kind() == UploadError::Kind::storageFull) {
                // Nothing further can fit; the full store is the one thing worth telling.
                failures = QStringList{error.message()};
                break;
            }
            failures.append(file.relativePath + QStringLiteral(": ") + error.localizedDescription());
            continue;
        } catch (const std::exception &error) {
            failures.append(file.relativePath + QStringLiteral(": ") + localizedDescription(error));
            continue;
        }

        uploadedCount += 1;
        QMap<QString, Fingerprint> &paths = uploaded()[job.id];
        std::optional<Fingerprint> replaced;
        if (const auto entry = paths.constFind(file.relativePath); entry != paths.cend())
            replaced = *entry;
        paths.insert(file.relativePath, Fingerprint{file.size, file.modified, remote->id});
        saveUploaded();
        if (replaced) {
            try {
                co_await m_storageService->deleteRemoteFile(replaced->fileId);
            } catch (const std::exception &) {
                // The new copy is recorded either way; a stale copy left in the Space is harmless.
            }
        }
    }

    if (const std::optional<qsizetype> index = indexOfJob(job.id)) {
        QList<SyncJob> jobs = m_jobs;
        SyncJob &stored = jobs[*index];
        if (uploadedCount >= 1 || failures.isEmpty())
            stored.lastSyncTimestamp = Iso8601::format(QDateTime::currentDateTimeUtc());
        stored.totalFilesSynced += uploadedCount;
        setJobs(std::move(jobs));
        saveJobs();
    }

    if (uploadedCount >= 1)
        co_await m_storageService->loadSpaces();

    if (failures.isEmpty())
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
