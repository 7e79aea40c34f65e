// A sync run killed outright (SIGKILL) in the middle loses no fingerprint of an upload that the service
// registered, bar the one in flight, and the next run carries on from there.
//
// The run happens in a child process: this test executable started again with "--sync-child".
#include "SyncFixture.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <csignal>

namespace {
const char childFlag[] = "--sync-child";

// In the child: one run of the first stored job, to its end.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tolvoapp.*.info=false"));
    const QStringList args = app.arguments(); // flag, preferences folder, service URL, token
    CloudStorageService storage(QUrl(args.at(3)), std::nullopt);
    const QString token = args.at(4);
    storage.tokenProvider = [token] { return std::optional<QString>(token); };
    FolderSyncService sync(&storage, Preferences(args.at(2)));
    if (sync.jobs().isEmpty())
        return 2;
    await(sync.runSync(sync.jobs().first()));
    return 0;
}
} // namespace

class TestSyncKill : public QObject {
    Q_OBJECT

private slots:
    void killedRunKeepsItsFingerprints_data()
    {
        QTest::addColumn<int>("killAfter"); // registrations seen at the service
        QTest::newRow("first") << 1;
        QTest::newRow("early") << 17;
        QTest::newRow("late") << 71;
    }

    void killedRunKeepsItsFingerprints()
    {
        QFETCH(int, killAfter);
        constexpr int fileCount = 100;
        SyncFixture f;
        for (int i = 0; i < fileCount; ++i)
            f.write(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i));
        const SyncJob job = f.storeJob();
        // Each registration waits a little before it is made, so the run is still going when the child is
        // killed, just after one registration or another.
        tolvotest::Fault slow;
        slow.delayMs = 5;
        f.server.setFault("POST", "/api/desktop/files", slow);

        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {childFlag, f.prefsDir.path(), f.server.baseUrl().toString(), f.server.token()});
        QVERIFY(child.waitForStarted());
        const QDeadlineTimer deadline(30000);
        while (f.server.files(f.spaceId).size() < killAfter && child.state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::usleep(200);
        QVERIFY2(child.state() == QProcess::Running, child.readAll().constData());
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        f.server.clearFaults();

        // Every stored fingerprint names a registered copy of its file, and every registered file has its
        // fingerprint except at most the one whose answer was on its way.
        QHash<QString, QString> registered; // file id -> name
        for (const auto &file : f.server.files(f.spaceId))
            registered.insert(file.id, file.name);
        QVERIFY(registered.size() >= killAfter);
        QVERIFY(registered.size() < fileCount);
        const QMap<QString, FolderSyncService::Fingerprint> stored =
            FolderSyncService(&f.service, f.prefs()).loadUploaded().value(job.id);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(registered.value(it->fileId), it.key());
        QVERIFY2(
            registered.size() - stored.size() <= 1,
            qPrintable(QStringLiteral("%1 registered, %2 stored").arg(registered.size()).arg(stored.size())));

        // The next run uploads only what has no fingerprint: at most one file goes up twice.
        FolderSyncService next(&f.service, f.prefs());
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Sync Docs: \\d+ uploaded, 0 failed\\.$"));
        await(next.runSync(next.jobs().first()));
        QCOMPARE(next.statusFor(job.id).kind(), SyncStatus::Kind::success);
        QStringList names = f.remoteNames();
        QVERIFY(names.size() <= fileCount + 1);
        names.removeDuplicates();
        QCOMPARE(names.size(), fileCount);
        QCOMPARE(f.storedFingerprints().value(job.id).toObject().size(), fileCount);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], childFlag) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSyncKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_synckill.moc"
