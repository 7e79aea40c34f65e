#pragma once

#include "cloud/CloudSpace.h"
#include "platform/Preferences.h"
#include "platform/ValueListModel.h"
#include "transfer/FolderScan.h"
#include "transfer/SyncFingerprintStore.h"
#include "transfer/SyncJob.h"
#include "transfer/SyncStatus.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <chrono>
#include <optional>

class CloudStorageService;
class QTimer;

// The roles of jobsModel that C++ names.
struct SyncJobRoles {
    // The job's SyncStatus, repainted for that job's row only.
    static constexpr ValueListModel::Role status{"status"};
    // SyncJob's relative last-sync text, read anew on the minute tick.
    static constexpr ValueListModel::Role lastSyncDisplay{"lastSyncDisplay"};
};

// Keeps the folder sync jobs in the preferences (what they uploaded in a SyncFingerprintStore), runs each
// enabled timed job on its repeating timer, and uploads a folder's new and changed files on each run,
// reporting a status per job. Lives for the whole run and is used on the main thread only.
class FolderSyncService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAnyJobSyncing READ isAnyJobSyncing NOTIFY isAnyJobSyncingChanged)
    // The jobs, with the roles of SyncJobRoles.
    Q_PROPERTY(ValueListModel *jobsModel READ jobsModel CONSTANT)

public:
    static inline const QString storageKey = QStringLiteral("tolvoapp.syncJobs");
    // The fingerprint store's names, for those that read what the runs stored.
    static inline const QString &uploadedKey = SyncFingerprintStore::key;
    using Fingerprint = SyncFingerprintStore::Fingerprint;
    using FingerprintMap = SyncFingerprintStore::Map;

    using LocalFile = FolderScan::LocalFile;

    // Loads the stored jobs and schedules their timers; starts no run. The storage service is not owned
    // and must outlive this service.
    explicit FolderSyncService(CloudStorageService *storageService, Preferences preferences = Preferences(),
                               QObject *parent = nullptr);
    ~FolderSyncService() override;

    const QList<SyncJob> &jobs() const { return m_jobs; }
    const QHash<QString, SyncStatus> &activeSyncStatuses() const { return m_statuses; }
    bool isAnyJobSyncing() const { return m_isAnyJobSyncing; }
    ValueListModel *jobsModel() const { return m_jobsModel; }
    CloudStorageService *storageService() const { return m_storageService; }

    // The job's status; idle when it has none.
    SyncStatus statusFor(const QString &jobId) const;

    // The timer interval of a frequency; none for manualOnly.
    static std::optional<std::chrono::seconds> interval(SyncFrequency frequency);
    // Multiplies every interval (tests run timers in milliseconds). Takes effect at the next
    // scheduleTimers().
    void setIntervalScale(double scale) { m_intervalScale = scale; }
    // The repeating timer of a job, or nullptr when it has none.
    QTimer *timer(const QString &jobId) const { return m_timers.value(jobId); }

    void loadJobs();
    // Logs a failure and, when asked, puts the user's text for it in *error.
    bool saveJobs(QString *error = nullptr);
    // The stored fingerprint map with the uploads recorded after it was written.
    FingerprintMap loadUploaded() const { return m_fingerprints.load(); }
    // Writes the whole fingerprint map, which takes in the uploads recorded one by one since the last write.
    bool saveUploaded(QString *error = nullptr) { return m_fingerprints.save(error); }
    void scheduleTimers();

    // Adds an enabled job for the folder and starts its first run, whatever its frequency.
    void addJob(const QString &name, const QUrl &folderURL, const CloudSpace &space, SyncFrequency frequency);
    // By id: drops the job with its timer, status and fingerprints. What it uploaded stays in the Space;
    // a run under way goes on.
    void removeJob(const SyncJob &job);
    // By id: switches the job on (and runs it once) or off.
    void toggleJob(const SyncJob &job);
    // Runs the job on a later pass of the event loop, enabled or not.
    void syncNow(const SyncJob &job);
    // Runs every enabled job, in list order.
    void syncAll();

    // One run of the job: scans its folder and uploads what is new or changed since its last upload.
    // Returns at once when the job is gone or already running. Never throws.
    QCoro::Task<void> runSync(SyncJob job);

    // The scanned files, in scan order, whose size or modification second differs from their
    // fingerprint or that have none.
    static QList<LocalFile> filesToUpload(const QList<LocalFile> &scanned,
                                          const QMap<QString, Fingerprint> &known);

signals:
    void jobsChanged();
    void activeSyncStatusesChanged();
    void isAnyJobSyncingChanged();

private:
    std::optional<qsizetype> indexOfJob(const QString &id) const;
    void startRun(const QString &jobId);
    void setJobs(QList<SyncJob> jobs);
    void setStatus(const QString &jobId, const SyncStatus &status);
    void removeStatus(const QString &jobId);
    void setAnyJobSyncing(bool syncing);
    // Adds a run's uploads to the job's count, sets its last sync time when the run synced the folder, and
    // stores the jobs; the text of a failed write, if any. Nothing when the job is gone.
    std::optional<QString> addToJob(const QString &jobId, qint64 uploadedCount, bool synced);
    // A run cut short: what it uploaded still counts, but the folder was not synced.
    void countCancelledRun(const QString &jobId, qint64 uploadedCount);

    CloudStorageService *m_storageService;
    Preferences m_preferences;
    QList<SyncJob> m_jobs;
    QHash<QString, SyncStatus> m_statuses;
    bool m_isAnyJobSyncing = false;
    QHash<QString, QTimer *> m_timers;
    SyncFingerprintStore m_fingerprints;
    QSet<QString> m_running;
    double m_intervalScale = 1.0;
    ValueListModel *m_jobsModel;
};
