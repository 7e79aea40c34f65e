// The tray panel on a real desktop (x11-session: an X display, a click-to-focus window manager and a
// system tray): the pointer driven by xdotool clicks the tray icon, drags a file from another program
// onto the panel, and the keys go through the window system; and tolvocloud itself runs there. Skips where
// that desktop cannot be had.
#include "DesktopSession.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "support/TestFiles.h"
#include "transfer/UploadQueueViewModel.h"

#include <QDir>

#include <csignal>
#include <sys/prctl.h>

class TestTrayPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!onTestDesktop())
            QSKIP("Needs an X display with a window manager, a system tray and xdotool (x11-session)");
        // The tray host starts beside the test.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
    }
    // A test that stopped half way may have left the button down, which the next would trip over.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            xdotool({"mouseup", "1"});
    }

    // A press in another program takes the focus from the panel; the file dragged from there onto the
    // drop zone still lands in the current Space, and the panel goes once the drop is done.
    void fileDraggedFromAnotherProgramLandsInTheCurrentSpace()
    {
        Program program;
        // It comes once the main window has drawn.
        QTRY_VERIFY_WITH_TIMEOUT(program.tray(), 10000);
        CloudStorageService *storage = program.app->appViewModel()->storageService();
        QTRY_VERIFY_WITH_TIMEOUT(storage->currentSpace(), 10000);
        const QString space = storage->currentSpace()->id;
        const QString path = program.dir.filePath(QStringLiteral("dragged notes.txt"));
        writeFile(path, "dragged from elsewhere");

        QProcess source;
        source.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        source.start(QStringLiteral(TOLVO_DRAG_SOURCE), {path});
        QVERIFY(source.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += source.readAllStandardOutput()).contains('\n'), 20000);
        const QList<QByteArray> ready = output.trimmed().split(' ');
        QCOMPARE(ready.size(), 3);
        QCOMPARE(ready.at(0), "ready");
        const QPoint sourceCentre(ready.at(1).toInt(), ready.at(2).toInt());

        QTRY_VERIFY_WITH_TIMEOUT(program.iconInTheTray(), 10000);
        QVERIFY(program.openPanelFromTheTray());
        QQuickWindow *panel = program.tray()->panel();
        QQuickItem *dropZone = partOf(panel->contentItem(), QStringLiteral("dropZone"));
        QVERIFY(dropZone);
        const QPoint target = centreOnScreen(dropZone);
        QVERIFY2(!QRect(sourceCentre - QPoint(80, 60), QSize(160, 120)).contains(target),
                 "The drag source covers the panel");

        QVERIFY(movePointer(sourceCentre));
        QVERIFY(xdotool({"mousedown", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isActive(), 10000);
        QVERIFY(panel->isVisible());
        // On the way over, the window system hands the drag to the panel.
        QVERIFY(movePointer(sourceCentre + QPoint(0, -100)));
        QVERIFY(movePointer(target + QPoint(-10, -10)));
        QVERIFY(movePointer(target));
        QTRY_VERIFY_WITH_TIMEOUT(dropZone->property("isTargetedForDrop").toBool(), 10000);
        QVERIFY(xdotool({"mouseup", "1"}));

        UploadQueueViewModel *queue = program.app->appViewModel()->uploadQueue();
        QTRY_VERIFY_WITH_TIMEOUT(queue->tasks().size() == 1 &&
                                     queue->tasks().first().status.kind() == UploadStatus::Kind::completed,
                                 10000);
        QCOMPARE(program.server.files(space).size(), 1);
        const tolvotest::LoopbackService::FileRecord file = program.server.files(space).first();
        QCOMPARE(file.name, "dragged notes.txt");
        QCOMPARE(program.server.storedBytes(file.id), "dragged from elsewhere");
        QTRY_VERIFY_WITH_TIMEOUT((output += source.readAllStandardOutput()).contains("dropped 1"), 10000);
        // The main window comes up with the upload, and the panel goes.
        QTRY_VERIFY(program.app->mainWindow()->isVisible());
        QTRY_VERIFY(!panel->isVisible());
        source.kill();
        QVERIFY(source.waitForFinished());
    }

    // Escape closes the panel; a click elsewhere closes it once the button is up; Ctrl+Q in it ends the
    // program, which closing the main window does not do while the tray icon is there.
    void keysAndClicksElsewhere()
    {
        Program program;
        QTRY_VERIFY_WITH_TIMEOUT(program.tray(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(program.iconInTheTray(), 10000);
        QQuickWindow *panel = program.tray()->panel();
        QQuickWindow *mainWindow = program.app->mainWindow();
        QTRY_VERIFY(mainWindow->isExposed());

        QVERIFY(program.openPanelFromTheTray());
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);

        QVERIFY(program.openPanelFromTheTray());
        QVERIFY(!panel->geometry().contains(mainWindow->geometry().center()));
        QVERIFY(movePointer(mainWindow->geometry().center()));
        QVERIFY(xdotool({"mousedown", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow->isActive(), 10000);
        QVERIFY(panel->isVisible());
        QVERIFY(xdotool({"mouseup", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 10000);

        mainWindow->close();
        QVERIFY(!mainWindow->isVisible());
        program.tray()->showPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isActive(), 10000);
        QTimer::singleShot(0, panel, [] { xdotool({"key", "ctrl+q"}); });
        QCOMPARE(execApplication(20000), 0);
    }

    // tolvocloud itself on this desktop, drawn with OpenGL from Qt Quick's render thread as on a user's
    // desktop: it draws its window, runs on while its tray icon comes and more frames follow, and SIGTERM
    // ends it cleanly, leaving neither its lock nor its socket behind.
    void theProgramRunsOnTheDesktopAndQuitsCleanly()
    {
        tolvotest::LoopbackService server;
        server.addSpace(QStringLiteral("Inbox"));
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("TOLVOAPP_SERVICE_URL"), server.baseUrl().toString());
        environment.insert(QStringLiteral("TOLVOAPP_TOKEN"), server.token());
        environment.insert(QStringLiteral("TOLVOAPP_UPDATE_FEED_URL"),
                           server.baseUrl().toString() + QStringLiteral("/feed.json"));
        environment.insert(QStringLiteral("TOLVOAPP_FIRST_FRAME_CLOCK"), QStringLiteral("1"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        program.start(QStringLiteral(TOLVO_CLIENT), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("first-frame-ns "),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            server.requests(QStringLiteral("GET"), QStringLiteral("/api/desktop/space")).size(), 1, 10000);
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        output += program.readAllStandardOutput();
        QCOMPARE(output.count("first-frame-ns "), 1);
        QCOMPARE(QDir(home.path())
                     .entryList({QStringLiteral("tolvocloud-*")}, QDir::Files | QDir::System | QDir::Hidden),
                 QStringList());
    }
};

QTEST_MAIN(TestTrayPanel)
#include "tst_traypanel.moc"
