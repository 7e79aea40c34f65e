/*
 * Keeps the job list, its timers and a status per job, and starts the runs. Every change to the
 * jobs copies m_jobs, edits the copy and hands it to setJobs, which updates the model and emits
 * jobsChanged. Most edits are then written whole with saveJobs and followed by scheduleTimers,
 * which rebuilds the timers. Statuses live apart from the jobs, in m_statuses, and each change
 * repaints only that job's row. Runs are started through startMainThreadTask, and deferred runs
 * look the job up again by id.
 */
#include "transfer/FolderSyncService.h"

#include "cloud/CloudStorageService.h"
#include "cloud/Log.h"
#include "platform/Identifiers.h"
#include "platform/JsonValues.h"
#include "platform/MainThreadTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>

namespace {
const QString jobsNotSavedText = QStringLiteral("Could not save sync jobs: ");

// Always returns false, so that callers can return its result straight away.
bool reportFailure(const QString &reason, QString *error)
{
    const QString text = jobsNotSavedText + reason;
    qCWarning(Log::storage).noquote() << text;
    if (error)
        *error = text;
    return false;
}
} // namespace

// m_preferences is declared before m_fingerprints, so it is already set when the fingerprint store
// is built from it.
FolderSyncService::FolderSyncService(CloudStorageService *storageService, Preferences preferences,
                                     QObject *parent)
    : QObject(parent), m_storageService(storageService), m_preferences(std::move(preferences)),
      m_fingerprints(m_preferences), m_jobsModel(new ValueListModel(&SyncJob::staticMetaObject, this))
{
    // The role reads m_statuses through statusFor, so a row shows idle until a run sets a status.
    m_jobsModel->addRole<SyncJob>(SyncJobRoles::status,
                                  [this](const SyncJob &job) { return statusFor(job.id); });
    loadJobs();
}

FolderSyncService::~FolderSyncService() = default;

// A file is skipped only when its size and its modification second both match its fingerprint. For
// example, a fingerprint of {10, 100} against a file of size 10 modified at 101 puts the file in
// the list.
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

SyncStatus FolderSyncService::statusFor(const QString &jobId) const
{
    return m_statuses.value(jobId, SyncStatus::idle());
}

std::optional<std::chrono::seconds> FolderSyncService::interval(SyncFrequency frequency)
{
    switch (frequency) {
    // realTime is a poll every 30 seconds, not a watch on the folder.
    case SyncFrequency::realTime:
        return std::chrono::seconds(30);
    case SyncFrequency::every15Min:
        return std::chrono::seconds(900);
    case SyncFrequency::hourly:
        return std::chrono::seconds(3600);
    case SyncFrequency::daily:
        return std::chrono::seconds(86400);
    case SyncFrequency::manualOnly:
        return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

void FolderSyncService::loadJobs()
{
    QList<SyncJob> jobs;
    // Missing data or text that is not an array leaves the list empty, as a bad job does.
    if (const std::optional<QByteArray> data = m_preferences.data(storageKey)) {
        if (const std::optional<QJsonArray> array = parseArray(*data)) {
            for (const QJsonValue &value : *array) {
                std::optional<SyncJob> job = SyncJob::fromJson(value);
                if (!job) {
                    // One unreadable job makes the whole stored list unreadable.
                    jobs.clear();
                    break;
                }
                jobs.append(std::move(*job));
            }
        }
    }
    setJobs(std::move(jobs));
    scheduleTimers();
}

bool FolderSyncService::saveJobs(QString *error)
{
    QJsonArray array;
    for (const SyncJob &job : std::as_const(m_jobs))
        array.append(job.toJson());
    QString reason;
    // The whole list is rewritten on each save.
    if (!m_preferences.setData(storageKey, QJsonDocument(array).toJson(QJsonDocument::Compact), &reason))
        return reportFailure(reason, error);
    return true;
}

void FolderSyncService::scheduleTimers()
{
    // The timers are rebuilt from scratch, so a changed frequency, scale or enabled flag takes
    // effect. Deleting a timer also stops it.
    qDeleteAll(m_timers);
    m_timers.clear();
    for (const SyncJob &job : std::as_const(m_jobs)) {
        if (!job.isEnabled)
            continue;
        const std::optional<std::chrono::seconds> seconds = interval(job.frequency);
        if (!seconds)
            continue;
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        // For example, hourly at a scale of 0.001 gives 3600 × 1000 × 0.001 = 3600 ms.
        timer->setInterval(
            std::chrono::milliseconds(std::llround(double(seconds->count()) * 1000.0 * m_intervalScale)));
        const QString id = job.id;
        connect(timer, &QTimer::timeout, this, [this, id] {
            startMainThreadTask(this, [this, id] {
                // The job may have been removed or switched off since the timer fired.
                const std::optional<qsizetype> index = indexOfJob(id);
                if (!index || !m_jobs.at(*index).isEnabled)
                    return;
                // The task is not awaited. If an earlier run of this job is still under way,
                // runSync returns at once, so a slow run never overlaps the next tick.
                runSync(m_jobs.at(*index));
            });
        });
        timer->start();
        m_timers.insert(id, timer);
    }
}

void FolderSyncService::addJob(const QString &name, const QUrl &folderURL, const CloudSpace &space,
                               SyncFrequency frequency)
{
    QString path = folderURL.toLocalFile();
    // "/home/u/Docs/" becomes "/home/u/Docs", while "/" is left as it is.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A new job starts enabled, has no last sync and has synced 0 files.
    SyncJob job{newIdentifier(), name, path, space.id, space.name, frequency, true, std::nullopt, 0};
    QList<SyncJob> jobs = m_jobs;
    jobs.append(job);
    setJobs(std::move(jobs));
    // The job runs all the same for as long as the program does; its row says that it will not come back.
    QString error;
    if (!saveJobs(&error))
        setStatus(job.id, SyncStatus::error(error));
    scheduleTimers();
    // The captured copy is run, so the first run happens even for manualOnly.
    startMainThreadTask(this, [this, job] { runSync(job); });
}

void FolderSyncService::removeJob(const SyncJob &job)
{
    const QString id = job.id;
    // take() also removes the hash entry. A job without a timer yields nullptr, which deletes
    // nothing.
    delete m_timers.take(id);
    QList<SyncJob> jobs = m_jobs;
    jobs.removeIf([&id](const SyncJob &candidate) { return candidate.id == id; });
    setJobs(std::move(jobs));
    removeStatus(id);
    // A failed write is only logged: the job has no row left to show it.
    m_fingerprints.removeJob(id);
    saveJobs();
}

void FolderSyncService::toggleJob(const SyncJob &job)
{
    const std::optional<qsizetype> index = indexOfJob(job.id);
    if (!index)
        return;
    QList<SyncJob> jobs = m_jobs;
    SyncJob &stored = jobs[*index];
    stored.isEnabled = !stored.isEnabled;
    const bool enabled = stored.isEnabled;
    setJobs(std::move(jobs));
    QString error;
    if (!saveJobs(&error))
        setStatus(job.id, SyncStatus::error(error));
    scheduleTimers();
    // The job is looked up again by id because the job that was passed in still holds the old
    // isEnabled.
    if (enabled)
        startRun(job.id);
}

void FolderSyncService::syncNow(const SyncJob &job)
{
    // Runs the caller's copy as given, without checking isEnabled.
    startMainThreadTask(this, [this, job] { runSync(job); });
}

void FolderSyncService::syncAll()
{
    for (const SyncJob &job : std::as_const(m_jobs)) {
        if (job.isEnabled)
            startMainThreadTask(this, [this, job] { runSync(job); });
    }
}

void FolderSyncService::startRun(const QString &jobId)
{
    startMainThreadTask(this, [this, jobId] {
        if (const std::optional<qsizetype> index = indexOfJob(jobId))
            runSync(m_jobs.at(*index));
    });
}

std::optional<qsizetype> FolderSyncService::indexOfJob(const QString &id) const
{
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

void FolderSyncService::setJobs(QList<SyncJob> jobs)
{
    // An unchanged list neither resets the model nor emits, as with a startup that has no stored
    // jobs.
    if (jobs == m_jobs)
        return;
    m_jobs = std::move(jobs);
    m_jobsModel->setValues(m_jobs);
    emit jobsChanged();
}

void FolderSyncService::setStatus(const QString &jobId, const SyncStatus &status)
{
    const auto it = m_statuses.constFind(jobId);
    // Progress that repeats the same status repaints nothing.
    if (it != m_statuses.cend() && *it == status)
        return;
    m_statuses.insert(jobId, status);
    m_jobsModel->announceRole(SyncJobRoles::status, jobId);
    emit activeSyncStatusesChanged();
}

void FolderSyncService::removeStatus(const QString &jobId)
{
    // remove() returns 0 when the job had no status, and then there is nothing to announce.
    if (!m_statuses.remove(jobId))
        return;
    m_jobsModel->announceRole(SyncJobRoles::status, jobId);
    emit activeSyncStatusesChanged();
}

void FolderSyncService::setAnyJobSyncing(bool syncing)
{
    if (syncing == m_isAnyJobSyncing)
        return;
    m_isAnyJobSyncing = syncing;
    emit isAnyJobSyncingChanged();
}
