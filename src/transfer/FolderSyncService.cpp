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
std::optional<FolderSyncService::Fingerprint> decodeFingerprint(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const std::optional<qint64> size = wholeNumber(object.value(QLatin1String("size")));
    const std::optional<qint64> modified = wholeNumber(object.value(QLatin1String("modified")));
    const QJsonValue fileId = object.value(QLatin1String("fileId"));
    if (!size || !modified || !fileId.isString())
        return std::nullopt;
    return FolderSyncService::Fingerprint{*size, *modified, fileId.toString()};
}

QJsonObject encodeFingerprint(const FolderSyncService::Fingerprint &fingerprint)
{
    return QJsonObject{{QStringLiteral("size"), fingerprint.size},
                       {QStringLiteral("modified"), fingerprint.modified},
                       {QStringLiteral("fileId"), fingerprint.fileId}};
}

QByteArray encodeFingerprints(const FolderSyncService::FingerprintMap &map)
{
    // Both maps iterate in key order, so every insert lands at the end of the sorted QJsonObject instead
    // of shifting what came before.
    QJsonObject root;
    for (auto job = map.cbegin(); job != map.cend(); ++job) {
        QJsonObject paths;
        for (auto entry = job->cbegin(); entry != job->cend(); ++entry)
            paths.insert(entry.key(), encodeFingerprint(*entry));
        root.insert(job.key(), paths);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

FolderSyncService::FingerprintMap decodeFingerprints(const std::optional<QByteArray> &data)
{
    if (!data)
        return {};
    const std::optional<QJsonObject> parsed = parseObject(*data);
    if (!parsed)
        return {};
    FolderSyncService::FingerprintMap map;
    const QJsonObject &root = *parsed;
    for (auto job = root.constBegin(); job != root.constEnd(); ++job) {
        if (!job->isObject())
            return {};
        QMap<QString, FolderSyncService::Fingerprint> &paths = map[job.key()];
        const QJsonObject entries = job->toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            const std::optional<FolderSyncService::Fingerprint> fingerprint =
                decodeFingerprint(entry.value());
            if (!fingerprint)
                return {};
            paths.insert(entry.key(), *fingerprint);
        }
    }
    return map;
}

// One upload in the journal: the fingerprint's keys plus "job" and "path".
QByteArray encodeRecord(const QString &jobId, const QString &path,
                        const FolderSyncService::Fingerprint &fingerprint)
{
    QJsonObject record = encodeFingerprint(fingerprint);
    record.insert(QStringLiteral("job"), jobId);
    record.insert(QStringLiteral("path"), path);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Replays the recorded uploads in order; each sets one fingerprint, so replaying one twice does no harm.
// Returns whether there were any.
bool applyRecords(FolderSyncService::FingerprintMap &map, const QList<QByteArray> &records)
{
    for (const QByteArray &line : records) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QJsonValue job = record.value(QLatin1String("job"));
        const QJsonValue path = record.value(QLatin1String("path"));
        const std::optional<FolderSyncService::Fingerprint> fingerprint = decodeFingerprint(record);
        if (job.isString() && path.isString() && fingerprint)
            map[job.toString()].insert(path.toString(), *fingerprint);
    }
    return !records.isEmpty();
}

const QString jobsNotSavedText = QStringLiteral("Could not save sync jobs: ");
const QString progressNotSavedText = QStringLiteral("Could not save sync progress: ");

bool reportFailure(const QString &text, const QString &reason, QString *error)
{
    qCWarning(Log::storage).noquote() << text + reason;
    if (error)
        *error = text + reason;
    return false;
}
} // namespace

FolderSyncService::FolderSyncService(CloudStorageService *storageService, Preferences preferences,
                                     QObject *parent)
    : QObject(parent), m_storageService(storageService), m_preferences(std::move(preferences)),
      m_jobsModel(new ValueListModel(&SyncJob::staticMetaObject, this))
{
    m_jobsModel->addRole<SyncJob>("status", [this](const SyncJob &job) { return statusFor(job.id); });
    loadJobs();
}

FolderSyncService::~FolderSyncService() = default;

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
    return std::nullopt;
}

void FolderSyncService::loadJobs()
{
    QList<SyncJob> jobs;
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
    if (!m_preferences.setData(storageKey, QJsonDocument(array).toJson(QJsonDocument::Compact), &reason))
        return reportFailure(jobsNotSavedText, reason, error);
    return true;
}

FolderSyncService::FingerprintMap FolderSyncService::loadUploaded() const
{
    FingerprintMap map = decodeFingerprints(m_preferences.data(uploadedKey));
    applyRecords(map, m_preferences.records(uploadedKey));
    return map;
}

bool FolderSyncService::saveUploaded(QString *error)
{
    QString reason;
    if (!m_preferences.setData(uploadedKey, encodeFingerprints(uploaded()), &reason))
        return reportFailure(progressNotSavedText, reason, error);
    return true;
}

bool FolderSyncService::recordUpload(const QString &jobId, const QString &path,
                                     const Fingerprint &fingerprint, QString *error)
{
    QString reason;
    if (!m_preferences.appendRecord(uploadedKey, encodeRecord(jobId, path, fingerprint), &reason))
        return reportFailure(progressNotSavedText, reason, error);
    return true;
}

FolderSyncService::FingerprintMap &FolderSyncService::uploaded()
{
    if (!m_uploaded) {
        m_uploaded = decodeFingerprints(m_preferences.data(uploadedKey));
        // Uploads recorded by a run that never reached its end go into the stored map now, so that the
        // journal does not grow from one crash to the next.
        if (applyRecords(*m_uploaded, m_preferences.records(uploadedKey)))
            saveUploaded();
    }
    return *m_uploaded;
}

void FolderSyncService::scheduleTimers()
{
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
        timer->setInterval(
            std::chrono::milliseconds(std::llround(double(seconds->count()) * 1000.0 * m_intervalScale)));
        const QString id = job.id;
        connect(timer, &QTimer::timeout, this, [this, id] {
            startMainThreadTask(this, [this, id] {
                // The job may have been removed or switched off since the timer fired.
                const std::optional<qsizetype> index = indexOfJob(id);
                if (!index || !m_jobs.at(*index).isEnabled)
                    return;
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
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    SyncJob job{newIdentifier(), name, path, space.id, space.name, frequency, true, std::nullopt, 0};
    QList<SyncJob> jobs = m_jobs;
    jobs.append(job);
    setJobs(std::move(jobs));
    // The job runs all the same for as long as the program does; its row says that it will not come back.
    QString error;
    if (!saveJobs(&error))
        setStatus(job.id, SyncStatus::error(error));
    scheduleTimers();
    startMainThreadTask(this, [this, job] { runSync(job); });
}

void FolderSyncService::removeJob(const SyncJob &job)
{
    const QString id = job.id;
    delete m_timers.take(id);
    QList<SyncJob> jobs = m_jobs;
    jobs.removeIf([&id](const SyncJob &candidate) { return candidate.id == id; });
    setJobs(std::move(jobs));
    removeStatus(id);
    uploaded().remove(id);
    // A failed write is only logged: the job has no row left to show it.
    saveUploaded();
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
    if (enabled)
        startRun(job.id);
}

void FolderSyncService::syncNow(const SyncJob &job)
{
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
    if (jobs == m_jobs)
        return;
    m_jobs = std::move(jobs);
    m_jobsModel->setValues(m_jobs);
    emit jobsChanged();
}

void FolderSyncService::setStatus(const QString &jobId, const SyncStatus &status)
{
    const auto it = m_statuses.constFind(jobId);
    if (it != m_statuses.cend() && *it == status)
        return;
    m_statuses.insert(jobId, status);
    m_jobsModel->announceRole("status", jobId);
    emit activeSyncStatusesChanged();
}

void FolderSyncService::removeStatus(const QString &jobId)
{
    if (!m_statuses.remove(jobId))
        return;
    m_jobsModel->announceRole("status", jobId);
    emit activeSyncStatusesChanged();
}

void FolderSyncService::setAnyJobSyncing(bool syncing)
{
    if (syncing == m_isAnyJobSyncing)
        return;
    m_isAnyJobSyncing = syncing;
    emit isAnyJobSyncingChanged();
}
