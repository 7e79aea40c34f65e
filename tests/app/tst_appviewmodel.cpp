// The application view model: token-driven Space loads, the takeover overlay and the quota.
#include "app/AppFixture.h"
#include "app/AppViewModel.h"
#include "app/UpdaterService.h"
#include "cloud/CloudFixture.h"
#include "cloud/CloudStorageService.h"
#include "platform/TokenSource.h"
#include "platform/ValueListModel.h"
#include "support/LoopbackService.h"
#include "transfer/FolderSyncService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using tolvotest::Fault;

// Each test builds its own AppFixture and drives its server, its token source and the app it
// holds, so nothing carries over from one test to the next.
class TestAppViewModel : public QObject {
    Q_OBJECT

private slots:
    // Fixing the default locale makes the quota texts predictable: the largest row expects comma
    // group separators ("8,589,934,592 GB") and the 500 MiB row a dot for decimals ("404.6 MB").
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A fresh view model already holds all four services, its upload queue works on the same
    // storage service, no sheet, share or takeover is showing, and the tabs read in the order
    // allTabItems gives.
    void startsWithTheServicesAndNoInterfaceState()
    {
        AppFixture f;
        QVERIFY(f.app->storageService() && f.app->uploadQueue() && f.app->updaterService() &&
                f.app->syncService());
        QCOMPARE(f.app->uploadQueue()->storageService(), f.app->storageService());
        QCOMPARE(f.app->selectedTab(), AppViewModel::TabItem::spaces);
        QVERIFY(!f.app->isPresentingNewSpaceSheet());
        QCOMPARE(f.app->sharingSpace(), std::nullopt);
        QCOMPARE(f.app->activeTakeoverUpload(), std::nullopt);
        QStringList tabs;
        for (const AppViewModel::TabItem tab : AppViewModel::allTabItems())
            tabs << AppViewModel::rawValue(tab);
        QCOMPARE(tabs, QStringList({"Spaces & Tolvos", "Folder Sync", "Upload Queue", "Settings"}));
        QVERIFY(f.app->updaterService()->canCheckForUpdates());

        // A Space with only its id set is enough to show that sharingSpace hands back a value
        // equal to the one passed to presentShareSheet.
        CloudSpace shared;
        shared.id = "S";
        f.app->presentShareSheet(shared);
        QCOMPARE(f.app->sharingSpace(), shared);
    }

    // Loads follow distinct token values: a repeat of the current value loads nothing, a new value
    // loads once, and no token clears the Spaces without a request to the server.
    void oneSpaceLoadPerDistinctTokenValue()
    {
        AppFixture f;
        QCOMPARE(f.spaceLoads(), 0); // the first value arrives on a later pass
        QTRY_COMPARE(f.spaceLoads(), 1);
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);

        f.tokens.setToken(f.server.token()); // the same value again
        // The pause gives a wrongly triggered load time to show in the count before it is checked.
        QTest::qWait(100);
        QCOMPARE(f.spaceLoads(), 1);

        // The server takes the rotated token first, so the load that the new value triggers meets
        // a server that already expects it.
        f.server.setToken("rotated");
        f.tokens.setToken(QString("rotated"));
        QTRY_COMPARE(f.spaceLoads(), 2);

        f.tokens.setToken(std::nullopt); // gone: a load that clears the Space state without a request
        QTRY_VERIFY(f.app->storageService()->spaces().isEmpty());
        QCOMPARE(f.spaceLoads(), 2);
    }

    // With false the fixture sets no token; after 100 ms there is still no load, and the first
    // token set starts exactly one.
    void noLoadUntilTheTokenIsKnown()
    {
        AppFixture f(false);
        QTest::qWait(100);
        QCOMPARE(f.spaceLoads(), 0);
        f.tokens.setToken(f.server.token());
        QTRY_COMPARE(f.spaceLoads(), 1);
    }

    void serviceChangesAreRelayedLater()
    {
        AppFixture f;
        // The spy is created before the first load, so the changed signals of that load are seen
        // and then cleared before the relay is measured.
        QSignalSpy changed(f.app.get(), &AppViewModel::changed);
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        QTRY_VERIFY(!changed.isEmpty());
        changed.clear();
        // Changes of one pass go out as one relay.
        emit f.app->syncService()->isAnyJobSyncingChanged();
        emit f.app->storageService()->totalUsedBytesChanged();
        // Nothing is relayed while the emitting code still runs; the single changed signal comes
        // on a later pass of the event loop.
        QVERIFY(changed.isEmpty());
        QTRY_COMPARE(changed.size(), 1);
        // The extra wait checks that no second relay follows for the same pass.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 1);
        // A change on a later pass gets a relay of its own.
        emit f.app->syncService()->isAnyJobSyncingChanged();
        QTRY_COMPARE(changed.size(), 2);
    }

    void takeoverFollowsOnlyTheFirstFile()
    {
        AppFixture f;
        // With a 300 ms delay the completed overlay stays long enough for the checks below and
        // then goes by itself.
        f.app->setCompletedOverlayDelay(std::chrono::milliseconds(300));
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        f.app->startTakeoverUpload({f.file("first.txt", "12345"), f.file("second.txt"), f.file("third.txt")},
                                   f.space, FileExpiryOption::never);
        // All three files are queued, but the overlay describes the first alone: its name, its
        // size of 5 bytes from "12345", and progress 0 before anything is sent.
        QCOMPARE(f.app->uploadQueue()->tasks().size(), 3);
        QVERIFY(f.overlay());
        QCOMPARE(f.overlay()->fileName, "first.txt");
        QCOMPARE(f.overlay()->fileSize, 5);
        QCOMPARE(f.overlay()->progress, 0.0);
        QVERIFY(!f.overlay()->isComplete);

        QTRY_VERIFY(f.overlay() && f.overlay()->isComplete);
        const UploadTask first = f.app->uploadQueue()->tasks().first();
        QCOMPARE(f.overlay()->shareURL, first.shareURL);
        QCOMPARE(f.overlay()->progress, 1.0);
        QCOMPARE(f.overlay()->fileName, "first.txt");
        QTRY_COMPARE(f.server.files(f.space).size(), 3);
        // Gone by itself after the delay.
        QTRY_VERIFY(!f.overlay());

        // An empty list of files raises no overlay.
        f.app->startTakeoverUpload({}, f.space, FileExpiryOption::never);
        QVERIFY(!f.overlay());
    }

    // A dropped folder's URL ends in "/": the overlay, the queue and the request name it after the folder.
    void droppedFolderIsNamedAfterTheFolder()
    {
        AppFixture f;
        QVERIFY(QDir(f.dir.path()).mkdir("Photos"));
        const QUrl folder = QUrl::fromLocalFile(f.dir.filePath("Photos") + "/");
        // QUrl::fromLocalFile keeps the trailing slash, which is the case under test.
        QVERIFY(folder.path().endsWith("/"));
        f.app->startTakeoverUpload({folder}, f.space, FileExpiryOption::never);
        QCOMPARE(f.overlay()->fileName, "Photos");
        QCOMPARE(f.app->uploadQueue()->tasks().first().fileName, "Photos");
        QTRY_COMPARE(f.server.requests("POST", "/api/desktop/upload-url").size(), 1);
        QCOMPARE(f.server.requests("POST", "/api/desktop/upload-url").first().jsonBody().value("file_name"),
                 "Photos");
        // A folder's bytes cannot be read: the upload fails and says so.
        QTRY_VERIFY(f.overlay()->errorMessage.has_value());
        QVERIFY(!f.overlay()->errorMessage->isEmpty());
    }

    void queuedTakeoverWaitsThenFailureStays()
    {
        AppFixture f;
        f.app->setCompletedOverlayDelay(std::chrono::milliseconds(100));
        // The slow uploads keep busy.txt running, so later.txt is queued behind it.
        f.slowUploads(600);
        f.app->startTakeoverUpload({f.file("busy.txt")}, f.space, FileExpiryOption::never);
        QTRY_COMPARE(f.app->uploadQueue()->tasks().first().status.kind(), UploadStatus::Kind::uploading);
        // PUTs to /upload now answer 403 with the plain-text body "Denied", which then appears
        // word for word after "Upload of later.txt failed." in the overlay's message.
        f.server.setFault("PUT", "/upload", Fault{403, "Denied", "text/plain", 300});
        f.app->startTakeoverUpload({f.file("later.txt")}, f.space, FileExpiryOption::never);
        QCOMPARE(f.overlay()->fileName, "later.txt");
        // Queued behind the running upload: the overlay stays at 0.
        QTest::qWait(200);
        QCOMPARE(f.overlay()->progress, 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(f.overlay()->errorMessage.has_value(), 5000);
        QCOMPARE(*f.overlay()->errorMessage, "Upload of later.txt failed. Denied");
        // The wait is longer than the 100 ms completion delay: that delay clears completed
        // overlays only, and a failed one stays until dismissTakeover.
        QTest::qWait(300);
        QVERIFY(f.overlay()); // a failed overlay waits for the user
        f.app->dismissTakeover();
        QVERIFY(!f.overlay());
    }

    void replacementWithinTheDismissalDelayStays()
    {
        AppFixture f;
        // quick.txt completes and arms a 400 ms dismissal; slow.txt then takes 1500 ms, so at 800
        // ms that dismissal has fired while slow.txt still runs.
        f.app->setCompletedOverlayDelay(std::chrono::milliseconds(400));
        f.app->startTakeoverUpload({f.file("quick.txt")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.overlay() && f.overlay()->isComplete);
        f.slowUploads(1500);
        f.app->startTakeoverUpload({f.file("slow.txt")}, f.space, FileExpiryOption::never);
        // The earlier completion's dismissal fires while this upload still runs: it leaves it alone.
        QTest::qWait(800);
        QVERIFY(f.overlay());
        QCOMPARE(f.overlay()->fileName, "slow.txt");
        QVERIFY(!f.overlay()->isComplete);
    }

    // Dismissing hides the overlay but lets the upload run on; its completion does not bring the
    // overlay back.
    void dismissingDuringTheUploadKeepsItHidden()
    {
        AppFixture f;
        f.slowUploads(300);
        f.app->startTakeoverUpload({f.file("a.txt")}, f.space, FileExpiryOption::never);
        f.app->dismissTakeover();
        QVERIFY(!f.overlay());
        QTRY_COMPARE(f.app->uploadQueue()->tasks().first().status.kind(), UploadStatus::Kind::completed);
        QTest::qWait(50);
        QVERIFY(!f.overlay());
    }

    // Rows carry their derived texts as roles; the minute tick re-announces only the relative ones.
    void relativeTextsAreReannouncedOnTheTick()
    {
        AppFixture f;
        f.server.addFile(f.space, "kept.txt", "12345");
        QTRY_COMPARE(f.app->storageService()->files().size(), 1);
        // The new job runs a first sync even though it is manual only; ignoreMessage swallows the
        // "Sync Docs: " info line that this sync logs.
        f.app->addSyncJob("Docs", QUrl::fromLocalFile(f.dir.path()),
                          f.app->storageService()->spaces().first(), SyncFrequency::manualOnly);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Sync Docs: "));
        QTRY_VERIFY(f.app->syncService()->jobs().first().lastSyncTimestamp.has_value());
        f.app->startTakeoverUpload({f.file("five.txt", "12345")}, f.space, FileExpiryOption::never);

        ValueListModel *files = f.app->storageService()->filesModel();
        ValueListModel *jobs = f.app->syncService()->jobsModel();
        ValueListModel *tasks = f.app->uploadQueue()->tasksModel();
        // Roles are looked up by name in roleNames, so the test does not depend on their numbers.
        const auto role = [](ValueListModel *model, const char *name) {
            return model->roleNames().key(name);
        };
        // The upload of five.txt, five bytes long, shows its size as "5 bytes".
        QTRY_COMPARE(tasks->index(0).data(role(tasks, "formattedSize")).toString(), "5 bytes");
        QCOMPARE(files->index(0).data(role(files, "expiryText")).toString(), "Permanent");
        // The text reads the clock, which may tick between two readings.
        const QString before = f.app->syncService()->jobs().first().lastSyncDisplay();
        const QString shown = jobs->index(0).data(role(jobs, "lastSyncDisplay")).toString();
        const QString after = f.app->syncService()->jobs().first().lastSyncDisplay();
        QVERIFY2(shown == before || shown == after, qPrintable(shown));

        QTRY_VERIFY(f.overlay() && f.overlay()->isComplete);
        QTRY_COMPARE(f.app->storageService()->files().size(), 2);
        QSignalSpy filesChanged(files, &QAbstractItemModel::dataChanged);
        QSignalSpy jobsChanged(jobs, &QAbstractItemModel::dataChanged);
        // A tick: one announcement of the one role, over every row.
        const auto ticked = [](const QSignalSpy &spy, int rows, int role) {
            for (const QList<QVariant> &signal : spy) {
                if (signal.at(0).value<QModelIndex>().row() == 0 &&
                    signal.at(1).value<QModelIndex>().row() == rows - 1 &&
                    signal.at(2).value<QList<int>>() == QList<int>{role})
                    return true;
            }
            return false;
        };
        // A 10 ms interval brings the tick quickly: the files model has two rows (kept.txt and
        // five.txt), the jobs model one; the minute is put back afterwards so no more ticks
        // follow.
        f.app->setRelativeTextInterval(std::chrono::milliseconds(10));
        QTRY_VERIFY(ticked(filesChanged, 2, role(files, "expiryText")));
        QTRY_VERIFY(ticked(jobsChanged, 1, role(jobs, "lastSyncDisplay")));
        f.app->setRelativeTextInterval(std::chrono::minutes(1));
    }

    // The free space and the bar come from the limit in bytes; the limit reads in GB of 2^30, whole when it
    // is whole and with up to two decimals otherwise. An answer without a limit leaves the quota unknown.
    void quota_data()
    {
        // Each row gives bytes used, the limit or none, the expected bar fraction and the expected
        // text; free space is shown in units of 2^20 and up.
        QTest::addColumn<qint64>("used");
        QTest::addColumn<std::optional<qint64>>("limit");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        const qint64 gb = qint64(1) << 30;
        const qint64 mib = qint64(1) << 20;
        const auto limit = [](qint64 bytes) { return std::optional<qint64>(bytes); };
        QTest::newRow("whole, nothing used") << qint64(0) << limit(5 * gb) << 0.0 << "5 GB free of 5 GB";
        QTest::newRow("whole, half used") << gb / 2 << limit(gb) << 0.5 << "512 MB free of 1 GB";
        // Used above the limit caps the fraction at 1.0 and the free space at 0 bytes.
        QTest::newRow("over the limit") << 2 * gb << limit(gb) << 1.0 << "0 bytes free of 1 GB";
        // The limit is 524,288,000 bytes; free is 424,288,000 bytes, 404.6 MB of 2^20, and the
        // limit is 0.488 GB of 2^30, shown as 0.49.
        QTest::newRow("500 MiB, 100 MB used")
            << qint64(100'000'000) << limit(500 * mib) << 100'000'000.0 / double(500 * mib)
            << "404.6 MB free of 0.49 GB";
        // 5,000,000,000 / 2^30 is 4.6566, shown with two decimals as 4.66.
        QTest::newRow("5,000,000,000 bytes")
            << qint64(0) << limit(5'000'000'000) << 0.0 << "4.66 GB free of 4.66 GB";
        QTest::newRow("one and a half") << gb << limit(gb + gb / 2) << 2.0 / 3.0 << "512 MB free of 1.5 GB";
        // 1000 bytes is far below 0.005 GB, so the limit reads as 0 GB while the fraction stays
        // 0.5.
        QTest::newRow("tiny") << qint64(500) << limit(1000) << 0.5 << "500 bytes free of 0 GB";
        QTest::newRow("zero") << qint64(10) << limit(0) << 0.0 << "0 bytes free of 0 GB";
        // A negative limit reads like a zero one: fraction 0, nothing free.
        QTest::newRow("negative") << qint64(10) << limit(-5 * gb) << 0.0 << "0 bytes free of 0 GB";
        // (2^63 − 1) / 2^30 is just under 2^33, shown rounded as 8,589,934,592 GB, and nearly all
        // of it is free, about 8 EB.
        QTest::newRow("largest") << gb << limit(std::numeric_limits<qint64>::max())
                                 << double(gb) / double(std::numeric_limits<qint64>::max())
                                 << "8 EB free of 8,589,934,592 GB";
        QTest::newRow("absent") << qint64(10) << std::optional<qint64>() << 0.0 << "Quota unknown";
    }

    void quota()
    {
        QFETCH(qint64, used);
        QFETCH(std::optional<qint64>, limit);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        // Without a token no load has run yet, so the starting quota can be checked before the
        // answer below arrives.
        AppFixture f(false);
        QCOMPARE(f.app->quotaText(), "Quota unknown");
        QCOMPARE(f.app->quotaFraction(), 0.0);
        QJsonObject usage{{"used_bytes", used}};
        if (limit)
            usage.insert("limit_bytes", *limit);
        // The space request now answers 200 with no Spaces and only the usage object, with
        // limit_bytes left out for the absent row.
        f.server.setFault(
            "GET", "/api/desktop/space",
            Fault{200, QJsonDocument(QJsonObject{{"spaces", QJsonArray()}, {"usage", usage}}).toJson()});
        QSignalSpy quotaChanged(f.app.get(), &AppViewModel::quotaChanged);
        f.tokens.setToken(f.server.token());
        // The wait ends once a limit is known or the storage service holds an error, so the absent
        // row also ends.
        QTRY_VERIFY(f.app->quotaLimitBytes() || f.app->storageService()->lastError());
        // quotaChanged is required only when a limit was sent.
        if (limit)
            QTRY_VERIFY(!quotaChanged.isEmpty());
        QCOMPARE(f.app->quotaFraction(), fraction);
        QCOMPARE(f.app->quotaText(), text);
    }
};

QTEST_MAIN(TestAppViewModel)
#include "tst_appviewmodel.moc"
