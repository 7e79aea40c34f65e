// One sync run against a real server: what it uploads, what it records and deletes, and the status it
// leaves.
#include "SyncFixture.h"

#include "platform/Iso8601.h"

namespace {
using tolvotest::Fault;
using Kind = SyncStatus::Kind;

// The file text a status carries while the folder is scanned, before any upload starts.
const QString scanning = QStringLiteral("Scanning folder...");

// The paths of one job's fingerprints, sorted by QJsonObject; empty if the job has none.
QStringList keys(const QJsonValue &value)
{
    return value.toObject().keys();
}

// Closes the connection without an answer for one request only; later requests go through.
Fault droppedOnce()
{
    Fault fault;
    fault.closeConnection = true;
    fault.times = 1;
    return fault;
}

// Answers matching requests with this status and JSON error body.
Fault failing(int status, const QByteArray &body)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    return fault;
}

// Counts GETs of the Space, the reload that a run with uploads makes last; 0 means nothing was
// reloaded.
int spaceLoads(const SyncFixture &f)
{
    return int(f.server.requests("GET", "/api/desktop/space").size());
}

// Calls `action` once, the first time the job's status names `file` (before that file's upload starts).
void onFileStart(FolderSyncService &sync, const QString &jobId, const QString &file,
                 std::function<void()> action)
{
    // A shared flag makes the action run once, even though the signal fires on every status change
    // of any job.
    auto done = std::make_shared<bool>(false);
    QObject::connect(&sync, &FolderSyncService::activeSyncStatusesChanged, &sync,
                     [&sync, jobId, file, action, done] {
                         // Waits until this job's current file is the given name; the scan and
                         // other files leave it waiting.
                         if (!*done && sync.statusFor(jobId).currentFile() == file) {
                             *done = true;
                             action();
                         }
                     });
}
} // namespace

class TestSyncRun : public QObject {
    Q_OBJECT

private slots:
    // A run with nothing to upload still goes from scanning to success and stores a last-sync
    // time, but reloads no Space and writes no fingerprints.
    void emptyFolder()
    {
        SyncFixture f;
        SyncJob job = f.storeJob();
        QSignalSpy syncing(&f.sync, &FolderSyncService::isAnyJobSyncingChanged);
        // Taken a second early, so a stored time kept to whole seconds still does not fall before
        // it.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        f.run(job);

        const QList<SyncStatus> seen = f.statuses.value(job.id);
        // Exactly two statuses: scanning at progress 0, then success.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.first(), SyncStatus::syncing(0, scanning));
        QCOMPARE(seen.last().kind(), Kind::success);
        // isAnyJobSyncing changed twice: on at the start and off at the end.
        QCOMPARE(syncing.size(), 2);
        QVERIFY(!f.sync.isAnyJobSyncing());

        const SyncJob stored = f.sync.jobs().first();
        QVERIFY(stored.lastSyncTimestamp);
        const auto time = Iso8601::parse(*stored.lastSyncTimestamp);
        QVERIFY(time && *time >= before && *time <= QDateTime::currentDateTimeUtc());
        // The stored text is already in Iso8601::format form: parsing it and formatting again
        // gives the same string.
        QCOMPARE(*stored.lastSyncTimestamp, Iso8601::format(*time));
        QCOMPARE(stored.totalFilesSynced, 0);
        QCOMPARE(f.storedJobs().first().toObject().value("lastSyncTimestamp"), *stored.lastSyncTimestamp);
        QCOMPARE(spaceLoads(f), 0);
        QVERIFY(!f.prefs().data(FolderSyncService::uploadedKey));
    }

    // The hidden folder and the .part file are skipped, so only a.txt and sub/b.txt go up.
    void uploadsOnlyNewAndChangedFiles()
    {
        SyncFixture f;
        f.write("a.txt", "alpha");
        f.write("sub/b.txt", "bravo!");
        f.write(".hidden/c.txt");
        f.write("d.part");
        const SyncJob job = f.storeJob();
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 2 uploaded, 0 failed.");
        f.run(job);

        // Upload requests carry the bare file name, so sub/b.txt goes up as "b.txt".
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt", "b.txt"}));
        QCOMPARE(f.sync.statusFor(job.id).kind(), Kind::success);
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 2);
        QCOMPARE(spaceLoads(f), 1);
        // The Space reload after the uploads brought the file count up to 2.
        QCOMPARE(f.service.spaces().first().file_count, 2);

        // Fingerprints are keyed by the path relative to the job's folder, unlike the remote
        // names.
        const QJsonObject paths = f.storedFingerprints().value(job.id).toObject();
        QCOMPARE(paths.keys(), QStringList({"a.txt", "sub/b.txt"}));
        // At the end of the run the map is written whole, and nothing is left in its journal.
        QCOMPARE(f.storedMap(), f.storedFingerprints());
        QVERIFY(f.prefs().records(FolderSyncService::uploadedKey).isEmpty());
        const QJsonObject b = paths.value("sub/b.txt").toObject();
        // 6 is the byte count of "bravo!". modified is whole seconds since the epoch, matching the
        // file's own time.
        QCOMPARE(b.value("size").toInteger(), 6);
        QCOMPARE(b.value("modified").toInteger(),
                 QFileInfo(f.folderPath("sub/b.txt")).lastModified().toSecsSinceEpoch());
        // at(1) is the second registered file, b.txt, since a.txt went up first.
        QCOMPARE(b.value("fileId").toString(), f.server.files(f.spaceId).at(1).id);

        // Unchanged files stay put, also for a service started afresh on the stored fingerprints.
        FolderSyncService restarted(&f.service, f.prefs());
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        await(restarted.runSync(restarted.jobs().first()));
        // Still two: the restarted service read the stored fingerprints and found both files
        // unchanged.
        QCOMPARE(f.uploadRequests().size(), 2);
        // The total comes back from the stored job and is not reset by the restart.
        QCOMPARE(restarted.jobs().first().totalFilesSynced, 2);

        // A file deleted locally stays in the Space and keeps its fingerprint.
        QVERIFY(QFile::remove(f.folderPath("a.txt")));
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        await(restarted.runSync(restarted.jobs().first()));
        QCOMPARE(f.remoteNames(), QStringList({"a.txt", "b.txt"}));
        QVERIFY(f.storedFingerprints().value(job.id).toObject().contains("a.txt"));
        QVERIFY(f.server.requests("DELETE", "/api/desktop/files").isEmpty());
    }

    // a.txt goes up. b.txt's transfer loses its connection and that file fails. c.txt goes up.
    // d.bin is refused for lack of room, and that refusal ends the run, so e.txt is never
    // requested.
    void networkFailureThenStorageFull()
    {
        SyncFixture f;
        for (const char *name : {"a.txt", "b.txt", "c.txt", "e.txt"})
            f.write(name, QByteArray(10, 'x'));
        f.write("d.bin", QByteArray(1000, 'x')); // more than the Space has left
        // 100 bytes: room for the four 10-byte files but not for d.bin's 1000.
        f.server.setLimitBytes(100);
        const SyncJob job = f.storeJob();
        QStringList storedWhenCStarted;
        QJsonObject mapWhenCStarted;
        // The fault is set only once b.txt starts, so a.txt's upload is untouched.
        onFileStart(f.sync, job.id, "b.txt", [&f] { f.server.setFault("PUT", "/upload", droppedOnce()); });
        onFileStart(f.sync, job.id, "c.txt", [&] {
            storedWhenCStarted = keys(f.storedFingerprints().value(job.id));
            mapWhenCStarted = f.storedMap();
        });
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 2 uploaded, 1 failed.");
        f.run(job);

        QCOMPARE(f.uploadRequests(), QStringList({"a.txt", "b.txt", "c.txt", "d.bin"})); // e.txt never tried
        QCOMPARE(f.remoteNames(), QStringList({"a.txt", "c.txt"}));
        QCOMPARE(f.sync.statusFor(job.id), SyncStatus::error("Storage limit reached"));
        QCOMPARE(storedWhenCStarted, QStringList({"a.txt"})); // stored after each upload,
        QVERIFY(mapWhenCStarted.isEmpty());                   // without writing the whole map each time
        QCOMPARE(keys(f.storedFingerprints().value(job.id)), QStringList({"a.txt", "c.txt"}));
        QVERIFY(f.sync.jobs().first().lastSyncTimestamp);
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 2);
        // One Space reload, as after any run with uploads, even though this run ended in an error.
        QCOMPARE(spaceLoads(f), 1);

        // The failed file and those never reached go up with the next run.
        f.server.setLimitBytes(1 << 20);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 3 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());
        // mid(4) skips the four requests of the first run.
        QCOMPARE(f.uploadRequests().mid(4), QStringList({"b.txt", "d.bin", "e.txt"}));
        // 2 counted by the first run plus 3 now.
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 5);
    }

    // One failure shows as "name: message", and several show a count with the first error. A 413
    // stops the run at the first file and shows the server's message alone.
    void failuresWithoutUploads_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("log");
        const QStringList three{"a.txt", "b.txt", "c.txt"};
        QTest::newRow("one failure") << QStringList{"a.txt"} << 500 << QStringList{"a.txt"}
                                     << "a.txt: Disk on fire"
                                     << "Sync Docs: 0 uploaded, 1 failed.";
        QTest::newRow("three failures")
            << three << 500 << three << "3 files failed to upload. First error: a.txt: Disk on fire"
            << "Sync Docs: 0 uploaded, 3 failed.";
        QTest::newRow("storage full at once") << three << 413 << QStringList{"a.txt"} << "Disk on fire"
                                              << "Sync Docs: 0 uploaded, 1 failed.";
    }

    void failuresWithoutUploads()
    {
        QFETCH(QStringList, files);
        QFETCH(int, status);
        QFETCH(QStringList, tried);
        QFETCH(QString, text);
        QFETCH(QString, log);
        SyncFixture f;
        for (const QString &name : files)
            f.write(name);
        // An earlier sync time that a run without uploads must leave as it was.
        const QString earlier = "2024-01-01T00:00:00Z";
        const SyncJob job = f.storeJob("Docs", SyncFrequency::manualOnly, earlier);
        f.server.setFault("POST", "/api/desktop/upload-url", failing(status, R"({"error":"Disk on fire"})"));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(log));
        f.run(job);

        QCOMPARE(f.uploadRequests(), tried);
        QCOMPARE(f.sync.statusFor(job.id), SyncStatus::error(text));
        QCOMPARE(f.sync.jobs().first().lastSyncTimestamp, earlier);
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 0);
        // No uploads, so no Space reload.
        QCOMPARE(spaceLoads(f), 0);
        QVERIFY(!f.sync.isAnyJobSyncing());
    }

    // The fingerprint compares size and whole-second modification time, not content.
    void touchedFileReplacesItsEarlierCopy()
    {
        SyncFixture f;
        const QString path = f.folderPath("a.txt");
        // An hour back, in whole seconds turned to milliseconds: +300 ms stays in the same second,
        // while +1000 ms moves to the next.
        const qint64 t0 = (QDateTime::currentSecsSinceEpoch() - 3600) * 1000;
        f.write("a.txt", "hello");
        setModified(path, t0);
        const SyncJob job = f.storeJob();
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(job);
        const QString first = f.server.files(f.spaceId).first().id;

        // Same size and second: the new content goes unnoticed.
        f.write("a.txt", "HELLO");
        setModified(path, t0 + 300);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());
        QCOMPARE(f.uploadRequests().size(), 1);

        // A new second uploads it again, and the earlier copy is deleted once the new one is in.
        setModified(path, t0 + 1000);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());
        const auto remote = f.server.files(f.spaceId);
        QCOMPARE(remote.size(), 1);
        QCOMPARE(f.server.storedBytes(remote.first().id), "HELLO");
        const auto requests = f.server.requests();
        // The first DELETE names the first copy's id and comes right after the new copy's
        // registration, so the old copy goes only once the new one is in.
        const auto isDelete = [](const tolvotest::RecordedRequest &r) { return r.method == "DELETE"; };
        const auto deletion = std::find_if(requests.cbegin(), requests.cend(), isDelete);
        QVERIFY(deletion != requests.cend());
        QCOMPARE(deletion->queryValue("id"), first);
        QCOMPARE(std::prev(deletion)->path, "/api/desktop/files"); // right after the registration
        QCOMPARE(std::prev(deletion)->method, "POST");
        QCOMPARE(f.storedFingerprints().value(job.id).toObject().value("a.txt").toObject().value("fileId"),
                 remote.first().id);

        // A failed deletion is ignored: the run succeeds and the new fingerprint stands.
        f.server.setFault("DELETE", "/api/desktop/files", failing(500, R"({"error":"no"})"));
        setModified(path, t0 + 2000);
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());
        QCOMPARE(f.sync.statusFor(job.id).kind(), Kind::success);
        // Both copies stay on the server because the old one could not be deleted.
        QCOMPARE(f.server.files(f.spaceId).size(), 2);
        QCOMPARE(f.storedFingerprints().value(job.id).toObject().value("a.txt").toObject().value("fileId"),
                 f.server.files(f.spaceId).last().id);
    }

    // A renamed file is a new path with no fingerprint, so it uploads. The old path keeps its
    // fingerprint, and its remote copy is not deleted.
    void renamedFileUploadsUnderItsNewPath()
    {
        SyncFixture f;
        f.write("a.txt");
        const SyncJob job = f.storeJob();
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(job);
        QVERIFY(QDir().mkpath(f.folderPath("sub")));
        QVERIFY(QFile::rename(f.folderPath("a.txt"), f.folderPath("sub/b.txt")));
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());

        QCOMPARE(f.remoteNames(), QStringList({"a.txt", "b.txt"}));
        QVERIFY(f.server.requests("DELETE", "/api/desktop/files").isEmpty());
        QCOMPARE(keys(f.storedFingerprints().value(job.id)), QStringList({"a.txt", "sub/b.txt"}));
    }

    // Written 2 s old, inside the scan's cut-off, so the first run skips it and still ends in
    // success.
    void recentFileWaitsForTheNextRun()
    {
        SyncFixture f;
        f.write("a.txt", "data", 2);
        const SyncJob job = f.storeJob();
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 0 uploaded, 0 failed.");
        f.run(job);
        QVERIFY(f.uploadRequests().isEmpty());
        QCOMPARE(f.sync.statusFor(job.id).kind(), Kind::success);

        setModified(f.folderPath("a.txt"), QDateTime::currentMSecsSinceEpoch() - 6000); // time has passed
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(f.sync.jobs().first());
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt"}));
    }

    // Each of the four files gets an equal quarter of the bar whatever its size. A file's first
    // status shows the files done so far over 4: 0, 0.25, 0.5, 0.75.
    void progressCountsFilesAndTheirBytes()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.bin", QByteArray(4 << 20, 'b'));
        f.write("c.txt");
        f.write("d.txt");
        const SyncJob job = f.storeJob();
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 4 uploaded, 0 failed.");
        f.run(job);

        // Every syncing progress value reported while b.bin, the 4 MiB file, was current.
        QList<double> b;
        QHash<QString, double> firstOf;
        for (const SyncStatus &status : f.statuses.value(job.id)) {
            if (status.kind() != Kind::syncing)
                continue;
            if (!firstOf.contains(status.currentFile()))
                firstOf.insert(status.currentFile(), status.progress());
            if (status.currentFile() == "b.bin")
                b << status.progress();
        }
        QCOMPARE(firstOf.value(scanning), 0.0);
        QCOMPARE(firstOf.value("a.txt"), 0.0);
        QCOMPARE(firstOf.value("b.bin"), 0.25);
        QCOMPARE(firstOf.value("c.txt"), 0.5);
        QCOMPARE(firstOf.value("d.txt"), 0.75);
        // Within the second file, progress is (1 + p) / 4 of the file's own fraction p: the storage client
        // reports 0.02 once the upload URL is in and 1 once the file is registered.
        QVERIFY(b.contains((1 + 0.02) / 4));
        // b.bin ends at (1 + 1) / 4 = 0.5, and its values never go back.
        QCOMPARE(b.last(), 0.5);
        QVERIFY(std::is_sorted(b.cbegin(), b.cend()));
        QCOMPARE(f.statuses.value(job.id).last().kind(), Kind::success);
    }

    // Calling syncNow while the job runs starts no second run: one scanning status, and each file
    // uploaded once.
    void secondSyncNowDuringARunDoesNothing()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.txt");
        const SyncJob job = f.storeJob();
        // Asked again while the first file is on its way; the second run gets its turn long before the
        // three requests of that upload are done.
        onFileStart(f.sync, job.id, "a.txt", [&f, job] { f.sync.syncNow(job); });
        // syncNow returns before the run begins, so nothing has been published yet.
        f.sync.syncNow(job);
        QVERIFY(f.statuses.isEmpty()); // never inline
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 2 uploaded, 0 failed.");
        QTRY_COMPARE(f.sync.statusFor(job.id).kind(), Kind::success);
        // Gives a second run, had one started, time to send requests before they are counted.
        QTest::qWait(50);
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt", "b.txt"}));
        QCOMPARE(f.statuses.value(job.id).count(SyncStatus::syncing(0, scanning)), 1);
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 2);
    }

    // A missing folder ends the run before scanning. The only status is the error, isAnyJobSyncing
    // never changes, nothing is sent, and the stored jobs are byte for byte as before.
    void missingFolderStopsAtOnce()
    {
        SyncFixture f;
        const QString path = f.folderPath("moved");
        const SyncJob job = f.storeJob("Docs", SyncFrequency::manualOnly, "2024-01-01T00:00:00Z", path);
        const QByteArray storedJobs = *f.prefs().data(FolderSyncService::storageKey);
        QSignalSpy syncing(&f.sync, &FolderSyncService::isAnyJobSyncingChanged);
        f.run(job);

        QCOMPARE(f.statuses.value(job.id), QList<SyncStatus>{SyncStatus::error(
                                               "Folder not found. It may have been moved or deleted.")});
        QVERIFY(syncing.isEmpty());
        QCOMPARE(f.sync.jobs().first(), job);
        QCOMPARE(*f.prefs().data(FolderSyncService::storageKey), storedJobs);
        QVERIFY(!f.prefs().data(FolderSyncService::uploadedKey));
        QVERIFY(f.server.requests().isEmpty());

        // Back in place, it carries on from the stored fingerprints.
        writeFile(path + "/old.txt", "old");
        writeFile(path + "/new.txt", "new");
        // A fingerprint matching old.txt's size 3 and time, so old.txt counts as unchanged and
        // only new.txt goes up.
        const QJsonObject known{
            {job.id,
             QJsonObject{
                 {"old.txt",
                  QJsonObject{{"size", 3},
                              {"modified", QFileInfo(path + "/old.txt").lastModified().toSecsSinceEpoch()},
                              {"fileId", "F1"}}}}}};
        QVERIFY(f.prefs().setData(FolderSyncService::uploadedKey, QJsonDocument(known).toJson()));
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(job);
        QCOMPARE(f.uploadRequests(), QStringList({"new.txt"}));
    }

    // A fingerprint that cannot be stored stops the run: every later one would be lost too.
    void fingerprintThatCannotBeStoredStopsTheRun()
    {
        SyncFixture f;
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            f.write(name);
        const SyncJob job = f.storeJob();
        // A folder where the fingerprint journal file belongs makes every attempt to write it fail
        // with "Is a directory".
        const QString journal = f.prefsDir.filePath("tolvoapp.syncUploaded~journal");
        QVERIFY(QDir().mkpath(journal + "/in-the-way"));
        const QString text = "Could not save sync progress: Is a directory (" + journal + ")";
        QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
        // A second warning of the same kind is allowed, whatever its detail.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not save sync progress: "));
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        f.run(job);

        // The run stopped once a.txt's fingerprint could not be saved, so b.txt and c.txt were
        // never requested.
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt"}));
        QCOMPARE(f.remoteNames(), QStringList({"a.txt"})); // what went up stays
        QCOMPARE(f.sync.statusFor(job.id), SyncStatus::error(text));
        // The one upload still counts, both in memory and in the stored job.
        QCOMPARE(f.sync.jobs().first().totalFilesSynced, 1);
        QCOMPARE(f.storedJobs().first().toObject().value("totalFilesSynced"), 1);
        QCOMPARE(spaceLoads(f), 1);
        QVERIFY(!f.sync.isAnyJobSyncing());
    }

    void removalDuringARun()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.txt");
        const SyncJob job = f.storeJob();
        // a.txt was uploaded before, at another time: this run replaces that copy.
        const QJsonObject known{
            {job.id, QJsonObject{{"a.txt", QJsonObject{{"size", 4}, {"modified", 1}, {"fileId", "OLD"}}}}}};
        QVERIFY(f.prefs().setData(FolderSyncService::uploadedKey, QJsonDocument(known).toJson()));
        // Removed just as a.txt starts, so the OLD fingerprint goes with the job before a.txt's
        // upload completes.
        onFileStart(f.sync, job.id, "a.txt", [&f, job] { f.sync.removeJob(job); });
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 2 uploaded, 0 failed.");
        f.run(job);

        // The run went on; with the job's fingerprints gone, nothing counts as replaced.
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt", "b.txt"}));
        QVERIFY(f.server.requests("DELETE", "/api/desktop/files").isEmpty());
        // The run still records fingerprints for both files under the removed job's id.
        QCOMPARE(keys(f.storedFingerprints().value(job.id)), QStringList({"a.txt", "b.txt"}));
        QVERIFY(f.sync.jobs().isEmpty());
        QVERIFY(f.storedJobs().isEmpty());
        // statusFor still reports success for the removed job's id.
        QCOMPARE(f.sync.statusFor(job.id).kind(), Kind::success);
        QCOMPARE(spaceLoads(f), 1);
        QVERIFY(!f.sync.isAnyJobSyncing());
    }

    // The service destroyed while its run awaits an upload: when the upload is done the run ends, touching
    // nothing of the service, and sends nothing more.
    void serviceDestroyedWhileItsRunUploads()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.txt");
        const SyncJob job = f.storeJob();
        Fault held;
        // 1.5 s keeps the first PUT open long enough to delete the service while its run awaits
        // it.
        held.delayMs = 1500;
        f.server.setFault("PUT", "/upload", held);
        auto *sync = new FolderSyncService(&f.service, f.prefs());
        // The task is held here, apart from the service, so it can still be checked after the
        // delete.
        QCoro::Task<void> run = sync->runSync(job);
        // Waits until a.txt's PUT reaches the server, so the run is suspended inside that upload.
        QTRY_COMPARE(f.server.requests("PUT", "/upload").size(), 1);
        delete sync;
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 10000);

        // a.txt completes on the server, but b.txt is never requested and no Space reload follows.
        QCOMPARE(f.remoteNames(), QStringList({"a.txt"}));
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt"}));
        QCOMPARE(spaceLoads(f), 0);
    }

    // Quitting ends the storage service first, which cancels the upload in flight. The files uploaded
    // before it have their fingerprints, so no later run uploads or counts them again: they count now. The
    // run did not end, so the job keeps its last sync time.
    void quitDuringARunCountsWhatItUploaded()
    {
        SyncFixture f;
        f.write("a.txt");
        f.write("b.txt");
        f.write("c.txt");
        const QString lastSync = QStringLiteral("2024-05-06T07:08:09Z");
        const SyncJob job = f.storeJob(QStringLiteral("Docs"), SyncFrequency::manualOnly, lastSync);
        // A storage service of its own, so it can be deleted in the middle of the run while the
        // fixture's stays.
        auto *storage = new CloudStorageService(f.server.baseUrl(), std::nullopt);
        // Reads the fixture's token each time it is called.
        storage->tokenProvider = [&f] { return f.token; };
        FolderSyncService sync(storage, f.prefs());
        Fault held;
        held.delayMs = 30000;
        // Only c.txt's PUT is held, for 30 s, so a.txt and b.txt finish first.
        onFileStart(sync, job.id, "c.txt", [&f, held] { f.server.setFault("PUT", "/upload", held); });
        QCoro::Task<void> run = sync.runSync(job);
        // Three PUTs seen means c.txt's upload is in flight.
        QTRY_COMPARE(f.server.requests("PUT", "/upload").size(), 3);
        delete storage;
        // Deleting the storage ends the run at once, without waiting out the held request.
        QVERIFY(run.isReady());

        QCOMPARE(sync.jobs().first().totalFilesSynced, 2);
        QCOMPARE(sync.jobs().first().lastSyncTimestamp, std::optional<QString>(lastSync));
        const QJsonObject stored = f.storedJobs().first().toObject();
        QCOMPARE(stored.value("totalFilesSynced").toInteger(), 2);
        QCOMPARE(stored.value("lastSyncTimestamp").toString(), lastSync);

        // The next start uploads and counts the file whose upload was cut short, and only that one.
        f.server.clearFaults();
        FolderSyncService restarted(&f.service, f.prefs());
        QTest::ignoreMessage(QtInfoMsg, "Sync Docs: 1 uploaded, 0 failed.");
        await(restarted.runSync(restarted.jobs().first()));
        // c.txt is requested twice, once cut short and once now; a.txt and b.txt are not sent
        // again.
        QCOMPARE(f.uploadRequests(), QStringList({"a.txt", "b.txt", "c.txt", "c.txt"}));
        // 2 counted at quit plus 1 now.
        QCOMPARE(restarted.jobs().first().totalFilesSynced, 3);
    }
};

QTEST_GUILESS_MAIN(TestSyncRun)
#include "tst_syncrun.moc"
