// The sync service's jobs: what add, remove and switch store, and when the timers run a job.
#include "SyncFixture.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QTimer>

namespace {
using Kind = SyncStatus::Kind;

// Builds a CloudSpace with only the id and name set; every other field keeps its default, which is
// all addJob needs from the target here.
CloudSpace space(const QString &id, const QString &name)
{
    CloudSpace s;
    s.id = id;
    s.name = name;
    return s;
}

// Runs that started for a job: each begins with the scanning status.
int runsStarted(const SyncFixture &f, const QString &id)
{
    // Counts the recorded statuses for this id that equal the scanning status with progress 0. An
    // id with no statuses yields an empty list, so the count is 0.
    int n = 0;
    for (const SyncStatus &status : f.statuses.value(id))
        n += status == SyncStatus::syncing(0, "Scanning folder...");
    return n;
}

bool finished(const SyncFixture &f, const QString &id)
{
    // True once the job's current status is success or error. Tests poll this with QTRY, so a run
    // that never ends fails on the QTRY timeout.
    return f.sync.statusFor(id).kind() == Kind::success || f.sync.statusFor(id).kind() == Kind::error;
}

// The job list as stored, for a service started on the same preferences.
QList<SyncJob> reloaded(const SyncFixture &f)
{
    // A second storage and service built over the same preferences read the list back from disk.
    // Comparing their jobs with f.sync's shows whether the in-memory list was written out and
    // round-trips unchanged.
    CloudStorageService storage(f.server.baseUrl(), std::nullopt);
    FolderSyncService other(&storage, f.prefs());
    return other.jobs();
}

// Scaled so that a 30-second job fires every 30 ms and an hourly one not within a test.
constexpr double testScale = 0.001;
} // namespace

// Each slot builds its own SyncFixture, so no jobs, timers or preferences carry over from one test
// to the next.
class TestSyncService : public QObject {
    Q_OBJECT

private slots:
    void addStoresTheJobAndRunsItOnce()
    {
        SyncFixture f;
        f.write("a.txt");
        // The URL ends in "/", yet the stored path checked below has no trailing slash.
        f.sync.addJob("Docs", QUrl::fromLocalFile(f.folderPath() + "/"), space(f.spaceId, "Backup"),
                      SyncFrequency::manualOnly);

        QCOMPARE(f.sync.jobs().size(), 1);
        const SyncJob job = f.sync.jobs().first();
        // The id must parse as a UUID and be an upper-case, 36-character string: 32 hex digits
        // plus 4 hyphens, with no braces.
        QVERIFY(!QUuid::fromString(job.id).isNull());
        QCOMPARE(job.id, job.id.toUpper());
        QCOMPARE(job.id.size(), 36);
        QCOMPARE(job.localFolderPath, f.folderPath());
        QCOMPARE(job.targetSpaceName, "Backup");
        QVERIFY(job.isEnabled);
        QVERIFY(!job.lastSyncTimestamp);
        // Model rows are updated lazily, so flush is needed before count() reflects the job just
        // added.
        f.sync.jobsModel()->flush(); // its rows follow the list once per frame
        QCOMPARE(f.sync.jobsModel()->count(), 1);

        const QJsonArray stored = f.storedJobs();
        QCOMPARE(stored.size(), 1);
        // A job that has never run stores no timestamp key at all, rather than a null.
        QVERIFY(!stored.first().toObject().contains("lastSyncTimestamp"));
        // The frequency is stored as its display text, not as a number.
        QCOMPARE(stored.first().toObject().value("frequency"), "Manual Only");
        QCOMPARE(reloaded(f), f.sync.jobs());

        // A manual job has no timer, yet its first run starts by itself, on a later pass of the loop.
        QVERIFY(!f.sync.timer(job.id));
        // No status has been recorded yet, which shows that addJob queues the first run instead of
        // running it inline.
        QVERIFY(f.statuses.isEmpty());
        // The expected log line must be declared before the run, or the test fails on an
        // unexpected message; it also fails if the line never appears.
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        QTRY_VERIFY(finished(f, job.id));
        QCOMPARE(f.remoteNames(), QStringList({"a.txt"}));
        // Comparing again after the run shows that the run's changes, such as the file count, were
        // saved too.
        QCOMPARE(reloaded(f), f.sync.jobs());
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 1);
    }

    void unreadableListLoadsEmptyAndIsReplacedByTheNextAdd()
    {
        SyncFixture f;
        // The second entry has no totalFilesSynced, and that single bad entry makes the whole list
        // load as empty, valid first entry included.
        const QByteArray broken = R"([{"id":"A","name":"Old","localFolderPath":"/x","targetSpaceId":"s",
            "targetSpaceName":"S","frequency":"Hourly","isEnabled":true,"totalFilesSynced":3},
            {"id":"B","name":"Bad","localFolderPath":"/y","targetSpaceId":"s","targetSpaceName":"S",
            "frequency":"Hourly","isEnabled":true}])";
        QVERIFY(f.prefs().setData(FolderSyncService::storageKey, broken));
        f.sync.loadJobs();
        QVERIFY(f.sync.jobs().isEmpty());
        QVERIFY(!f.sync.timer("A"));
        // Loading does not rewrite or clear the unreadable bytes; they are replaced only by the
        // next save.
        QCOMPARE(f.prefs().data(FolderSyncService::storageKey), broken); // reading leaves it alone

        f.sync.addJob("New", QUrl::fromLocalFile(f.folderPath()), space(f.spaceId, "Backup"),
                      SyncFrequency::manualOnly);
        QTest::ignoreMessage(QtInfoMsg, "Sync New: 0 uploaded, 0 failed.");
        // The folder is empty, so the run is over once nothing is syncing and at least one status
        // has been recorded.
        QTRY_VERIFY(!f.sync.isAnyJobSyncing() && !f.statuses.isEmpty());
        const QJsonArray stored = f.storedJobs();
        QCOMPARE(stored.size(), 1);
        // The saved list holds only the new job; nothing from the broken data survives.
        QCOMPARE(stored.first().toObject().value("name"), "New");
    }

    // Preferences that cannot be written at all, even by root: the folder's parent is a file.
    void unwritablePreferencesAreReported()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.txt");
        // An empty file named "blocked" means the path "blocked/prefs" can never be created as a
        // folder.
        QFile blocker(f.prefsDir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString reason = "Not a directory (" + f.prefsDir.filePath("blocked/prefs") + ")";
        const QString jobsText = "Could not save sync jobs: " + reason;
        const QString progressText = "Could not save sync progress: " + reason;
        // A separate service uses the blocked path while sharing the fixture's storage client.
        FolderSyncService sync(&f.service, Preferences(f.prefsDir.filePath("blocked/prefs")));
        QSignalSpy syncing(&sync, &FolderSyncService::isAnyJobSyncingChanged);

        // The job is kept for this session, and its row says that it is not stored.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(jobsText));
        sync.addJob("Docs", QUrl::fromLocalFile(f.folderPath()), space(f.spaceId, "Backup"),
                    SyncFrequency::manualOnly);
        QCOMPARE(sync.jobs().size(), 1);
        const SyncJob job = sync.jobs().first();
        // A failed save shows up as the job's error status, with the same text as the warning.
        QCOMPARE(sync.statusFor(job.id), SyncStatus::error(jobsText));

        // Its first run stops after the first upload, whose fingerprint cannot be stored.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(progressText)); // the upload's record
        QTest::ignoreMessage(QtWarningMsg, qPrintable(progressText)); // the map at the end
        QTest::ignoreMessage(QtWarningMsg, qPrintable(jobsText));
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        // Two changes of the syncing flag: on when the run starts, off when it ends.
        QTRY_COMPARE(syncing.size(), 2);
        // The progress error is the final status, even though the run logged one upload.
        QCOMPARE(sync.statusFor(job.id), SyncStatus::error(progressText));
        // Only a.txt was requested, so the run stopped before b.txt.
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt"}));
        QCOMPARE(sync.jobs().first().totalFilesSynced, 1);

        // Switching and removing do not pass in silence either.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(jobsText));
        sync.toggleJob(job);
        QCOMPARE(sync.statusFor(job.id), SyncStatus::error(jobsText));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(progressText));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(jobsText));
        // Removal writes both the fingerprints and the job list, so it logs both warnings.
        sync.removeJob(job);
        QVERIFY(sync.jobs().isEmpty());
    }

    void removeDropsEverythingKeptForTheJob()
    {
        SyncFixture f;
        f.write("a.txt");
        const SyncJob job = f.storeJob("Docs", SyncFrequency::hourly);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(job);
        // Another job's fingerprints must survive the removal.
        QJsonObject fingerprints = f.storedFingerprints();
        // A fingerprint entry under another key, with the same size/modified/fileId shape, checks
        // that removal deletes only this job's entry.
        fingerprints.insert(
            "OTHER", QJsonObject{{"b.txt", QJsonObject{{"size", 1}, {"modified", 2}, {"fileId", "f"}}}});
        QVERIFY(f.prefs().setData(FolderSyncService::uploadedKey, QJsonDocument(fingerprints).toJson()));
        // A fresh service loads the job from preferences and gives it an hourly timer because it
        // is enabled.
        FolderSyncService fresh(&f.service, f.prefs());
        QVERIFY(fresh.timer(job.id));

        fresh.removeJob(job);
        QVERIFY(fresh.jobs().isEmpty());
        QVERIFY(!fresh.timer(job.id));
        QVERIFY(f.storedJobs().isEmpty());
        QCOMPARE(f.storedFingerprints().keys(), QStringList({"OTHER"}));
        // Removing a job deletes nothing on the server.
        QCOMPARE(f.remoteNames(), QStringList({"a.txt"})); // what it uploaded stays

        // The status goes too.
        f.sync.removeJob(job);
        QVERIFY(!f.sync.activeSyncStatuses().contains(job.id));
        // Once its entry is gone, an unknown id reports idle.
        QCOMPARE(f.sync.statusFor(job.id), SyncStatus::idle());

        // A new job for the same folder starts from nothing.
        f.sync.addJob("Again", QUrl::fromLocalFile(f.folderPath()), space(f.spaceId, "Backup"),
                      SyncFrequency::manualOnly);
        QTest::ignoreMessage(QtInfoMsg, "Sync Again: 1 uploaded, 0 failed.");
        QTRY_VERIFY(finished(f, f.sync.jobs().first().id));
        // The fingerprints were dropped, so a.txt is uploaded a second time and the space now
        // lists it twice.
        QCOMPARE(f.remoteNames(), QStringList({"a.txt", "a.txt"}));
    }

    void timersFollowFrequencies_data()
    {
        QTest::addColumn<SyncFrequency>("frequency");
        // With the 0.001 scale, the timer interval in ms is numerically equal to the frequency in
        // seconds. For example, hourly is 3600 s × 1000 ms × 0.001 = 3600 ms.
        QTest::addColumn<int>("intervalMs"); // 0: no timer
        QTest::newRow("live") << SyncFrequency::realTime << 30;
        QTest::newRow("15 min") << SyncFrequency::every15Min << 900;
        QTest::newRow("hourly") << SyncFrequency::hourly << 3600;
        QTest::newRow("daily") << SyncFrequency::daily << 86400;
        QTest::newRow("manual") << SyncFrequency::manualOnly << 0;
    }

    void timersFollowFrequencies()
    {
        QFETCH(SyncFrequency, frequency);
        QFETCH(int, intervalMs);
        SyncFixture f;
        f.sync.setIntervalScale(testScale);
        const SyncJob job = f.storeJob("Docs", frequency);
        QTimer *timer = f.sync.timer(job.id);
        QCOMPARE(timer ? timer->interval() : 0, intervalMs);
        if (timer) {
            QVERIFY(timer->isActive());
            QVERIFY(!timer->isSingleShot());
        }
        // interval() is unscaled and empty for manual jobs; value_or turns that into 0. Hourly
        // then compares 3600 × 1000 with 3600 × 1000.
        QCOMPARE(FolderSyncService::interval(frequency).value_or(std::chrono::seconds(0)).count() * 1000,
                 qint64(intervalMs) * 1000);
        // A live job is skipped here, because its 30 ms timer would fire within the 50 ms wait.
        if (frequency != SyncFrequency::realTime) {
            QTest::qWait(50);
            QVERIFY(f.statuses.isEmpty()); // loading runs nothing
        }
    }

    void liveJobRunsOnEveryFire()
    {
        SyncFixture f;
        f.sync.setIntervalScale(testScale);
        const SyncJob job = f.storeJob("Live", SyncFrequency::realTime);
        QVERIFY(f.statuses.isEmpty());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Sync Live: 0 uploaded, 0 failed.$"));
        // A 30 ms timer fires many times within the QTRY timeout, so three runs show that the
        // timer repeats.
        QTRY_VERIFY(runsStarted(f, job.id) >= 3);
    }

    void addAndSwitchRebuildEveryTimer()
    {
        SyncFixture f;
        f.sync.setIntervalScale(testScale);
        const SyncJob hourly = f.storeJob("Hourly", SyncFrequency::hourly);
        QPointer<QTimer> before = f.sync.timer(hourly.id);
        QVERIFY(before);

        f.sync.addJob("Other", QUrl::fromLocalFile(f.folderPath()), space(f.spaceId, "Backup"),
                      SyncFrequency::daily);
        // addJob destroyed the existing timer, so the QPointer is now null.
        QVERIFY(!before); // replaced, so its interval starts over
        before = f.sync.timer(hourly.id);
        QVERIFY(before && before->isActive());
        // Out of 3600 ms, more than 3000 ms remain, so the new timer has only just started.
        QVERIFY(before->remainingTime() > 3000);

        const SyncJob other = f.sync.jobs().last();
        QTest::ignoreMessage(QtInfoMsg, "Sync Other: 0 uploaded, 0 failed.");
        QTRY_VERIFY(finished(f, other.id));
        // Switching off the daily job also rebuilds the hourly job's timer and leaves the disabled
        // job without one.
        f.sync.toggleJob(other);
        QVERIFY(!before);
        QVERIFY(f.sync.timer(hourly.id));
        QVERIFY(!f.sync.timer(other.id));
    }

    void switchingOffAndOn()
    {
        SyncFixture f;
        f.sync.setIntervalScale(testScale);
        const SyncJob job = f.storeJob("Docs", SyncFrequency::hourly);

        f.sync.toggleJob(job);
        QVERIFY(!f.sync.jobs().first().isEnabled);
        QVERIFY(!f.storedJobs().first().toObject().value("isEnabled").toBool());
        QVERIFY(!f.sync.timer(job.id));
        // Long enough for a 3600 ms-scaled hourly timer not to fire, but any queued run would have
        // started.
        QTest::qWait(100);
        QCOMPARE(runsStarted(f, job.id), 0);

        // The argument's own flag is not read: a stale copy still switches the stored job back on.
        f.sync.toggleJob(job);
        QVERIFY(f.sync.jobs().first().isEnabled);
        QVERIFY(f.sync.timer(job.id));
        // 3600 ms is the hourly interval under the test scale.
        QCOMPARE(f.sync.timer(job.id)->interval(), 3600);
        QCOMPARE(runsStarted(f, job.id), 0); // not inline
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        QTRY_VERIFY(finished(f, job.id));
        QTest::qWait(100);
        // Exactly one run: the one started by switching on, since the timer cannot fire within
        // this wait.
        QCOMPARE(runsStarted(f, job.id), 1);

        // An unknown job changes nothing.
        SyncJob stranger = job;
        stranger.id = "NOT-THERE";
        f.sync.toggleJob(stranger);
        QVERIFY(f.sync.jobs().first().isEnabled);
    }

    void fireForAGoneJobDoesNothing_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("removed") << true;
        QTest::newRow("switched off") << false;
    }

    void fireForAGoneJobDoesNothing()
    {
        QFETCH(bool, remove);
        SyncFixture f;
        f.write("a.txt");
        const SyncJob job = f.storeJob("Docs", SyncFrequency::hourly);
        // The timer fires, and the job goes before the task it started gets its turn.
        QVERIFY(QMetaObject::invokeMethod(f.sync.timer(job.id), "timeout"));
        if (remove)
            f.sync.removeJob(job);
        else
            f.sync.toggleJob(job);
        QTest::qWait(100);
        QCOMPARE(runsStarted(f, job.id), 0);
        // No request reached the server, so the stale fire did no work at all.
        QVERIFY(f.server.requests().isEmpty());
    }

    void syncAllSkipsDisabledJobsAndSyncNowDoesNot()
    {
        SyncFixture f;
        // The disabled job points at a subfolder, so the two jobs' folders differ.
        const QString other = QDir(f.folderPath()).filePath("other");
        QDir().mkpath(other);
        // Fields in order: id, name, path, space id, space name, frequency, enabled, last
        // timestamp, files synced.
        SyncJob on{"ON",         "On", f.folderPath(), f.spaceId, "Backup", SyncFrequency::manualOnly, true,
                   std::nullopt, 0};
        SyncJob off{"OFF", "Off",        other, f.spaceId, "Backup", SyncFrequency::manualOnly,
                    false, std::nullopt, 0};
        QVERIFY(f.prefs().setData(FolderSyncService::storageKey,
                                  QJsonDocument(QJsonArray{on.toJson(), off.toJson()}).toJson()));
        // Both jobs are manual, so loading them creates no timers and starts no runs.
        f.sync.loadJobs();

        QTest::ignoreMessage(QtInfoMsg, "Sync On: 0 uploaded, 0 failed.");
        f.sync.syncAll();
        QTRY_VERIFY(finished(f, "ON"));
        QCOMPARE(runsStarted(f, "OFF"), 0);

        QTest::ignoreMessage(QtInfoMsg, "Sync Off: 0 uploaded, 0 failed.");
        // syncNow runs a job even though it is disabled.
        f.sync.syncNow(off);
        QTRY_VERIFY(finished(f, "OFF"));
    }

    // The jobs model carries each job's status as a role; a run repaints its own row and no other.
    void statusIsARoleOfItsJobsRow()
    {
        SyncFixture f;
        f.write("a.txt");
        const SyncJob docs = f.storeJob("Docs");
        // A copy of the job that differs only in id and name gives the model a second row that the
        // run must not touch.
        SyncJob other = docs;
        other.id = "OTHER";
        other.name = "Other";
        QVERIFY(f.prefs().setData(FolderSyncService::storageKey,
                                  QJsonDocument(QJsonArray{docs.toJson(), other.toJson()}).toJson()));
        f.sync.loadJobs();
        ValueListModel *model = f.sync.jobsModel();
        // The tester checks the model's consistency on every change for as long as it lives.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int statusRole = model->roleNames().key("status");
        const auto statusAt = [&](int row) { return model->index(row).data(statusRole).value<SyncStatus>(); };
        // QTRY is used because rows follow the list only on a later pass of the event loop.
        QTRY_COMPARE(model->count(), 2);
        QCOMPARE(statusAt(1), SyncStatus::idle());

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(docs);
        QCOMPARE(statusAt(0).kind(), Kind::success);
        QCOMPARE(statusAt(0), f.sync.statusFor(docs.id));
        QCOMPARE(statusAt(1), SyncStatus::idle());
        int statusOnly = 0;
        // Every dataChanged signal must be confined to row 0; the loop counts those whose role
        // list is exactly the status role.
        for (const QList<QVariant> &signal : std::as_const(changed)) {
            QCOMPARE(signal.at(0).value<QModelIndex>().row(), 0);
            QCOMPARE(signal.at(1).value<QModelIndex>().row(), 0);
            statusOnly += signal.at(2).value<QList<int>>() == QList<int>{statusRole};
        }
        QVERIFY(statusOnly >= 2); // scanning, then success

        changed.clear();
        f.sync.removeJob(docs);
        // Removal takes the row out instead of emitting a status change for it.
        QVERIFY(changed.isEmpty()); // the row went with its status
    }
};

// Runs the tests under a QCoreApplication. The moc include is required because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
