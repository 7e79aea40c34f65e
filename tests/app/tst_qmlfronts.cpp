// The view model's fronts as views call them: values taken from the models, choices as enum values,
// every action returning at once and landing in the services.
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "platform/ValueListModel.h"
#include "transfer/FolderSyncService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QtTest>

namespace {
// Each test calls this first and stops if it returns false, so the expressions evaluated
// afterwards run against a view that is actually shown at 400 by 300.
bool shows(ViewFixture &f)
{
    return f.show(QUrl("qrc:/test/HarnessView.qml"), {400, 300});
}
} // namespace

// Each test reaches the app view model only through the expressions a view would evaluate, then
// looks for the effect in the C++ services and in the fixture's fake server.
class TestQmlFronts : public QObject {
    Q_OBJECT

private slots:
    void spacesAndFiles()
    {
        // The fixture's server is seeded with the two named Spaces, and the test treats the second
        // one, at index 1, as the archive that receives a file.
        ViewFixture f(true, {"Inbox", "Archive"});
        const QString archive = f.server.spaces().at(1).id;
        f.server.addFile(archive, "old.txt", "12345");
        QVERIFY(shows(f));
        QTRY_COMPARE(f.app->storageService()->spacesModel()->count(), 2); // the rows a view holds

        // The row returned by get(1) goes straight back into selectSpace. Selecting it must make
        // that Space current, and the files model then fills with the one file added above.
        f.evaluate("appVM.selectSpace(appVM.storageService.spacesModel.get(1))");
        QCOMPARE(f.app->storageService()->currentSpace()->id, archive);
        QTRY_COMPARE(f.app->storageService()->filesModel()->count(), 1);

        f.evaluate("appVM.deleteFile(appVM.storageService.filesModel.get(0))");
        // This is checked as soon as evaluate returns, so an empty request list shows that the
        // delete is queued rather than run. The QTRY lines then wait for the request, for the
        // server's list and for the service's list to empty.
        QVERIFY(f.server.requests("DELETE", "/api/desktop/files").isEmpty()); // started later, not inline
        QTRY_COMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 1);
        QTRY_VERIFY(f.server.files(archive).isEmpty());
        QTRY_VERIFY(f.app->storageService()->files().isEmpty());

        // The share sheet holds the Space it was given, the view reads the same share link through
        // appVM, and dismissing sets it back to null.
        f.evaluate("appVM.presentShareSheet(appVM.storageService.currentSpace)");
        QCOMPARE(f.app->sharingSpace()->id, archive);
        QCOMPARE(f.evaluate("appVM.sharingSpace.shareLink").toString(), f.app->sharingSpace()->shareLink());
        f.evaluate("appVM.dismissShareSheet()");
        QVERIFY(!f.app->sharingSpace());

        // Deleting the Archive row leaves one Space. Creating a new one brings the count back to
        // two, and its name reaches the server with the surrounding spaces kept.
        f.evaluate("appVM.deleteSpace(appVM.storageService.spacesModel.get(1))");
        QTRY_COMPARE(f.server.spaces().size(), 1);
        f.evaluate("appVM.createSpace('  Spaced  ')");
        QTRY_COMPARE(f.server.spaces().size(), 2);
        QCOMPARE(f.server.spaces().last().name, "  Spaced  ");
        // The whole sequence must leave no error on the storage service.
        QVERIFY(f.app->storageService()->lastError() == std::nullopt);
    }

    // Each row pairs a QML expression for the Space id with one for the expiry; intoTheSpace says
    // whether the queued task should target the current Space.
    void takeoverArguments_data()
    {
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("intoTheSpace");
        QTest::newRow("enum value") << "appVM.storageService.currentSpace.id"
                                    << "FileExpiry.FileExpiryOption.year1" << true;
        QTest::newRow("a Space's retention") << "appVM.storageService.currentSpace.id"
                                             << "appVM.storageService.currentSpace.defaultExpiry" << true;
        // An empty id is expected to give a task with no target (nullopt), not a task whose target
        // is an empty string.
        QTest::newRow("no Space") << "''"
                                  << "FileExpiry.FileExpiryOption.never" << false;
    }
    void takeoverArguments()
    {
        QFETCH(QString, spaceId);
        QFETCH(QString, expiry);
        QFETCH(bool, intoTheSpace);
        ViewFixture f;
        QVERIFY(shows(f));
        // The test waits for a current Space because two rows read its id and its default expiry.
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        const QUrl file = f.file("a.txt");
        // The row's expressions are pasted in unquoted. The task is checked right after evaluate,
        // so queueing happens before the call returns, and the overlay shows the file name.
        f.evaluate(QString("appVM.startTakeoverUpload([Qt.url('%1')], %2, %3)")
                       .arg(file.toString(), spaceId, expiry));
        QCOMPARE(f.app->uploadQueue()->tasks().size(), 1);
        QCOMPARE(f.app->uploadQueue()->tasks().first().localURL, file);
        QCOMPARE(f.app->uploadQueue()->tasks().first().targetSpaceId,
                 intoTheSpace ? std::optional<QString>(f.space) : std::nullopt);
        QCOMPARE(f.text("overlayName"), "a.txt");
    }

    void syncJobs()
    {
        ViewFixture f;
        QVERIFY(shows(f));
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        QDir(f.dir.path()).mkdir("synced");
        const QString folder = f.dir.filePath("synced");
        // The run logs at info level with this prefix. Registering the message keeps it out of the
        // output, and the test fails if the run never logs it.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Sync Docs: "));
        f.evaluate(QString("appVM.addSyncJob('Docs', Qt.url('%1'), appVM.storageService.currentSpace, "
                           "SyncFrequencies.SyncFrequency.hourly)")
                       .arg(QUrl::fromLocalFile(folder).toString()));
        QCOMPARE(f.app->syncService()->jobs().size(), 1);
        const SyncJob job = f.app->syncService()->jobs().first();
        QCOMPARE(job.frequency, SyncFrequency::hourly);
        QCOMPARE(job.targetSpaceId, f.space);
        // The first run happens without a call to syncNow; the job's model row is read only after
        // that run has succeeded.
        QTRY_COMPARE(f.app->syncService()->statusFor(job.id).kind(), SyncStatus::Kind::success);
        QTRY_COMPARE(f.app->syncService()->jobsModel()->count(), 1); // the rows a view holds
        QVERIFY(f.evaluate(
                     "appVM.syncService.jobsModel.get(0).frequency === SyncFrequencies.SyncFrequency.hourly")
                    .toBool());
        QCOMPARE(f.evaluate("appVM.syncService.jobsModel.get(0).frequencyText").toString(), "Hourly");

        f.evaluate("appVM.toggleSyncJob(appVM.syncService.jobsModel.get(0))");
        QVERIFY(!f.app->syncService()->jobs().first().isEnabled);
        // Sync Now runs a switched-off job as well.
        QFile late(QDir(folder).filePath("late.txt"));
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.write("late");
        late.close();
        QVERIFY(late.open(QIODevice::ReadWrite));
        QVERIFY(late.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                 QFileDevice::FileModificationTime));
        late.close();
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Sync Docs: "));
        f.evaluate("appVM.syncNow(appVM.syncService.jobsModel.get(0))");
        QTRY_COMPARE(f.server.files(f.space).size(), 1);
        // The test waits until no job is syncing so that the removal below does not overlap a run.
        QTRY_VERIFY(!f.app->syncService()->isAnyJobSyncing());

        f.evaluate("appVM.removeSyncJob(appVM.syncService.jobsModel.get(0))");
        QVERIFY(f.app->syncService()->jobs().isEmpty());
    }

    void uploadsRetryAndClear()
    {
        ViewFixture f;
        QVERIFY(shows(f));
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        // A 403 is set on the upload PUT. The retry is expected to complete, so this fault must
        // not hit the second upload.
        f.server.setFault("PUT", "/upload", tolvotest::Fault{403, "Denied", "text/plain", 0, false, 1});
        f.app->startTakeoverUpload({f.file("a.txt")}, f.space, FileExpiryOption::never);
        QTRY_COMPARE(f.app->uploadQueue()->tasks().first().status.kind(), UploadStatus::Kind::failed);
        QTRY_VERIFY(f.evaluate("appVM.uploadQueue.tasksModel.get(0).status.kind === UploadStatus.Kind.failed")
                        .toBool());

        // retryUpload takes the task's id rather than the model row.
        f.evaluate("appVM.retryUpload(appVM.uploadQueue.tasksModel.get(0).id)");
        QTRY_COMPARE(f.app->uploadQueue()->tasks().first().status.kind(), UploadStatus::Kind::completed);
        f.evaluate("appVM.clearCompletedUploads()");
        QVERIFY(f.app->uploadQueue()->tasks().isEmpty());
    }

    void fileChooser()
    {
        ViewFixture f;
        QVERIFY(shows(f));
        QList<QUrl> answer{f.file("b.txt"), f.file("a.txt")};
        // The scripted answer captures the list by reference, so clearing it changes what the
        // later calls receive.
        f.app->fileChooser().setScriptedAnswer([&answer](FileChooser::Mode) { return answer; });
        QCOMPARE(f.evaluate("appVM.chooseFiles()").value<QList<QUrl>>(), answer);
        // chooseFolder returns only the first URL. With an empty answer, chooseFiles gives an
        // empty array and chooseFolder gives undefined.
        QCOMPARE(f.evaluate("appVM.chooseFolder()").toUrl(), answer.first());
        answer.clear();
        QCOMPARE(f.evaluate("appVM.chooseFiles().length").toInt(), 0);
        QCOMPARE(f.evaluate("appVM.chooseFolder() === undefined").toBool(), true);
    }
};

QTEST_MAIN(TestQmlFronts)
#include "tst_qmlfronts.moc"
