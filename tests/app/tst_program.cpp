// The program: its start, the no-tray path, the tray panel's placement, and tolvocloud as a process
// against the loopback service.
#include "app/AppFixture.h"
#include "app/MenuBarExtra.h"
#include "app/SingleInstance.h"
#include "app/TolvoCloudApp.h"
#include "app/TolvoQml.h"
#include "app/ViewHost.h"
#include "cloud/CloudFixture.h"
#include "cloud/CloudStorageService.h"
#include "platform/TokenSource.h"
#include "support/LoopbackService.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The program's environment with nothing of the user's: home, XDG folders, service, token, update feed.
QProcessEnvironment programEnvironment(const tolvotest::LoopbackService &server, const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    QDir(home.path()).mkpath("tmp");
    environment.insert("TMPDIR", home.filePath("tmp"));
    environment.insert("TOLVOAPP_SERVICE_URL", server.baseUrl().toString());
    environment.insert("TOLVOAPP_TOKEN", server.token());
    environment.insert("TOLVOAPP_UPDATE_FEED_URL", server.baseUrl().toString() + "/feed.json");
    return environment;
}

// With a `descriptorLimit`, the program may open no more files and sockets than that.
void startProgram(QProcess &program, const QProcessEnvironment &environment, rlim_t descriptorLimit = 0,
                  const QString &path = TOLVO_CLIENT)
{
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([descriptorLimit] {
        // Should this test crash, the program goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (descriptorLimit) {
            const rlimit limit = {descriptorLimit, descriptorLimit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
    program.start(path, {});
}

// The program's lock or socket in `directory`.
QString instanceFile(const QString &directory, const char *suffix)
{
    return QDir(directory).filePath(QStringLiteral("tolvocloud-%1%2").arg(::getuid()).arg(suffix));
}

QStringList instanceFiles(const QString &directory)
{
    return QDir(directory).entryList({"tolvocloud-*"}, QDir::Files | QDir::System | QDir::Hidden);
}

// Another local user who made the lock and the socket first where they could: the lock held, and the
// socket claiming at once that the running program took over.
class Squatter {
public:
    explicit Squatter(const QString &directory) : m_lock(instanceFile(directory, ".lock"))
    {
        m_lock.setStaleLockTime(0);
        m_lock.tryLock(0);
        m_server.listen(instanceFile(directory, ".socket"));
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket *peer = m_server.nextPendingConnection()) {
                peer->write("done\n");
                peer->disconnectFromServer();
            }
        });
    }
    bool isInPlace() const { return m_lock.isLocked() && m_server.isListening(); }

private:
    QLockFile m_lock;
    QLocalServer m_server;
};

// The loopback service and a home of its own for running tolvocloud, which reports its first frame.
struct ProgramHome {
    ProgramHome()
    {
        server.setStaticRoute("/feed.json", 200, R"({"version":"0.0.1","url":"","notes":""})");
        environment = programEnvironment(server, home);
        environment.insert("TOLVOAPP_FIRST_FRAME_CLOCK", "1");
    }
    tolvotest::LoopbackService server;
    QTemporaryDir home;
    QProcessEnvironment environment;
};

// Ends the program as a session logout would; true when it ends cleanly.
bool endsCleanly(QProcess &program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

// Started with TOLVOAPP_FIRST_FRAME_CLOCK: true once the program has drawn its main window.
bool drewItsWindow(QProcess &program, QByteArray &output)
{
    const auto drew = [&] { return (output += program.readAllStandardOutput()).contains("first-frame-ns "); };
    // A program that ended will not draw any more.
    return QTest::qWaitFor([&] { return drew() || program.state() == QProcess::NotRunning; }, 20000) &&
           output.contains("first-frame-ns ");
}

// A start that becomes the running program: it draws its window, and ends cleanly.
bool runsOnItsOwn(const QProcessEnvironment &environment)
{
    QProcess program;
    startProgram(program, environment);
    QByteArray output;
    return drewItsWindow(program, output) && endsCleanly(program);
}
} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    // No tray offscreen: the program starts without one, and closing the main window ends it.
    void startsAndQuitsWhenItsWindowClosesWithoutATray()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        tolvotest::LoopbackService server;
        server.addSpace("Inbox");
        QTemporaryDir dir;
        TokenSource tokens;
        tokens.setToken(server.token());
        const AppViewModel::Environment environment = loopbackEnvironment(server, dir.path(), &tokens);

        TolvoCloudApp program(environment);
        QQuickWindow *window = program.mainWindow();
        QVERIFY(window);
        QVERIFY(!program.menuBarExtra());
        QCOMPARE(window->objectName(), "main");
        QCOMPARE(window->size(), QSize(860, 580));
        QCOMPARE(window->minimumSize(), QSize(780, 540));
        QVERIFY(window->isVisible());
        QCOMPARE(program.appViewModel()->selectedTab(), AppViewModel::TabItem::spaces);
        QCOMPARE(objectOf(window->contentItem(), "tabBar")->property("currentIndex").toInt(), 0);
        QTRY_COMPARE(program.appViewModel()->storageService()->spaces().size(), 1);
        // The program's icon comes once the window has drawn.
        QTRY_COMPARE(QGuiApplication::windowIcon().pixmap(32, 32).toImage(),
                     TolvoCloudApp::programIcon().pixmap(32, 32).toImage());

        QTimer::singleShot(0, window, &QWindow::close);
        QCOMPARE(execApplication(10000), 0);
        // The Space's files may still be on their way; they must not arrive after the program is gone.
        settleNetwork();
    }

    // Below the icon, or above it in the lower half of the screen; at the pointer without an icon
    // geometry; never off the screen.
    void panelPosition_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("expected");
        const QPoint pointer(500, 300);
        QTest::newRow("icon in a top bar") << QRect(800, 0, 24, 24) << pointer << QPoint(666, 24);
        QTest::newRow("icon in a bottom bar") << QRect(800, 1056, 24, 24) << pointer << QPoint(666, 656);
        QTest::newRow("icon at the right edge") << QRect(1900, 0, 20, 24) << pointer << QPoint(1630, 24);
        QTest::newRow("icon at the left edge") << QRect(0, 0, 20, 24) << pointer << QPoint(0, 24);
        QTest::newRow("no geometry") << QRect() << pointer << QPoint(355, 301);
        QTest::newRow("no geometry, pointer low") << QRect() << QPoint(10, 1070) << QPoint(0, 670);
    }
    void panelPosition()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, expected);
        const QSize panel(290, 400);
        const QRect screen(0, 0, 1920, 1080);
        QCOMPARE(MenuBarExtra::panelPosition(icon, pointer, panel, screen), expected);
    }

    // The tray's click drops the panel down at the pointer (offscreen trays give no geometry); the panel
    // goes when another window takes the focus, and the click that took it away does not reopen it.
    void trayClickTogglesThePanel()
    {
        AppFixture f;
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        MenuBarExtra extra(&engine, f.app.get());
        QCOMPARE(extra.trayIcon()->toolTip(), "Tolvo Cloud");

        QCursor::setPos(400, 300);
        extra.togglePanel();
        QQuickWindow *panel = extra.panel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->width(), 290);
        QCOMPARE(panel->position(), MenuBarExtra::panelPosition(QRect(), QCursor::pos(), panel->size(),
                                                                panel->screen()->availableGeometry()));
        QTRY_VERIFY(panel->isActive());

        QQuickWindow other;
        other.show();
        other.requestActivate();
        QTRY_VERIFY(!panel->isVisible());
        extra.togglePanel();
        QVERIFY(!panel->isVisible());
        QTest::qWait(400);
        extra.togglePanel();
        QVERIFY(panel->isVisible());
        extra.togglePanel();
        QVERIFY(!panel->isVisible());
        settleNetwork();
    }

    void trayIconIsTheCloudSymbol()
    {
        const QIcon icon = MenuBarExtra::cloudIcon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(32, 32).toImage();
        QCOMPARE(image.pixelColor(16, 18), QColor("#0EA5E9"));
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    }

    // tolvocloud against the loopback service: it draws its window, loads the account's Spaces with the
    // token, and ends cleanly on SIGTERM, with nothing from QML on its error output.
    void runsAgainstTheServiceAndQuitsCleanly()
    {
        tolvotest::LoopbackService server;
        server.addSpace("Inbox");
        server.addSpace("Photos");
        server.setStaticRoute("/feed.json", 200, R"({"version":"0.0.1","url":"","notes":""})");
        QTemporaryDir home;
        QProcessEnvironment environment = programEnvironment(server, home);
        environment.insert("TOLVOAPP_FIRST_FRAME_CLOCK", "1");

        QProcess program;
        program.setProcessEnvironment(environment);
        // Should this test crash, the program goes with it.
        program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        program.start(TOLVO_CLIENT, {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("first-frame-ns "),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests("GET", "/api/desktop/space").size(), 1, 10000);
        QCOMPARE(server.requests("GET", "/api/desktop/space").first().header("Authorization"),
                 "Bearer " + server.token().toUtf8());
        // What the window then shows of them is the views' tests' business.
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(!errors.contains(".qml") && !errors.contains("qml:"), qPrintable(errors));
    }

    void installedProgramTakesTheTransferModuleInstalledWithIt_data()
    {
        QTest::addColumn<bool>("moduleInstalled");
        QTest::newRow("module installed") << true;
        QTest::newRow("module missing") << false;
    }

    // Installed under a prefix, the program loads the transfer module from its place there. Without it the
    // program goes on, its requests failing, and it never takes the build tree's module instead.
    void installedProgramTakesTheTransferModuleInstalledWithIt()
    {
        QFETCH(bool, moduleInstalled);
        QTemporaryDir prefix;
        QProcess install;
        install.start(TOLVO_CMAKE, {"--install", TOLVO_BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        QVERIFY(QFile::exists(prefix.filePath(TOLVO_INSTALLED_TRANSFER_MODULE)));
        if (!moduleInstalled)
            QVERIFY(QFile::remove(prefix.filePath(TOLVO_INSTALLED_TRANSFER_MODULE)));

        ProgramHome home;
        home.server.addSpace("Inbox");
        QProcess program;
        startProgram(program, home.environment, 0, prefix.filePath(TOLVO_INSTALLED_CLIENT));
        QByteArray output;
        QVERIFY(drewItsWindow(program, output));
        if (moduleInstalled) {
            QTRY_COMPARE_WITH_TIMEOUT(home.server.requests("GET", "/api/desktop/space").size(), 1, 10000);
        } else {
            QByteArray errors;
            QTRY_VERIFY_WITH_TIMEOUT(
                (errors += program.readAllStandardError()).contains("Loading spaces failed:"), 10000);
            QCOMPARE(home.server.requests().size(), 0);
        }
        QVERIFY(endsCleanly(program));
    }

    // A second start hands over to the running program, whose main window comes forward even from hidden;
    // the second process ends without making anything of its own: no window, no request to the service.
    void secondStartBringsTheRunningWindowForward()
    {
        tolvotest::LoopbackService server;
        server.addSpace("Inbox");
        QTemporaryDir home;
        SingleInstance instance(home.path());
        QCOMPARE(instance.claim(), SingleInstance::Role::primary);
        TokenSource tokens;
        tokens.setToken(server.token());
        const AppViewModel::Environment environment = loopbackEnvironment(server, home.path(), &tokens);
        TolvoCloudApp program(environment);
        connect(&instance, &SingleInstance::activationRequested, &program, &TolvoCloudApp::showMainWindow);
        QQuickWindow *window = program.mainWindow();
        QVERIFY(window);
        QTRY_COMPARE(program.appViewModel()->storageService()->spaces().size(), 1);
        window->hide();

        QProcessEnvironment secondEnvironment = programEnvironment(server, home);
        secondEnvironment.insert("TOLVOAPP_FIRST_FRAME_CLOCK", "1");
        QProcess second;
        startProgram(second, secondEnvironment);
        // This process answers it, so its events must keep running meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(window->isVisible());
        QVERIFY(!second.readAllStandardOutput().contains("first-frame-ns"));
        QCOMPARE(server.requests("GET", "/api/desktop/space").size(), 1);
        settleNetwork();
    }

    // A program killed outright leaves its lock and socket behind; the next start runs all the same, and
    // hands over to later starts as the first one would.
    void aKilledProgramDoesNotBlockTheNextStart()
    {
        tolvotest::LoopbackService server;
        server.setStaticRoute("/feed.json", 200, R"({"version":"0.0.1","url":"","notes":""})");
        QTemporaryDir home;
        QProcessEnvironment environment = programEnvironment(server, home);
        environment.insert("TOLVOAPP_FIRST_FRAME_CLOCK", "1");

        QProcess killed;
        startProgram(killed, environment);
        QByteArray output;
        QVERIFY(drewItsWindow(killed, output));
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        const QStringList leftBehind =
            QDir(home.path()).entryList({"tolvocloud-*"}, QDir::Files | QDir::System | QDir::Hidden);
        QCOMPARE(leftBehind.size(), 2);

        QProcess next;
        startProgram(next, environment);
        output.clear();
        QVERIFY2(drewItsWindow(next, output), next.readAllStandardError().constData());

        QProcess later;
        startProgram(later, environment);
        QVERIFY(later.waitForFinished(10000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(!later.readAllStandardOutput().contains("first-frame-ns"));
        QCOMPARE(next.state(), QProcess::Running);

        ::kill(pid_t(next.processId()), SIGTERM);
        QVERIFY(next.waitForFinished(10000));
        QCOMPARE(next.exitCode(), 0);
        // A clean end leaves nothing behind.
        QCOMPARE(QDir(home.path()).entryList({"tolvocloud-*"}, QDir::Files | QDir::System | QDir::Hidden),
                 QStringList());
    }

    // A start while the running program tears itself down becomes the running program: the guard goes as
    // soon as the event loop has ended, not once everything is torn down.
    void aStartDuringTeardownRuns()
    {
        ProgramHome run;
        SingleInstance running(run.home.path());
        QCOMPARE(running.claim(), SingleInstance::Role::primary);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(QCoreApplication::exec(), 0);

        // `running` is still there, as in a program that is being torn down.
        QVERIFY(runsOnItsOwn(run.environment));
    }

    // A start whose request the running program drops unanswered (it was just ending) takes the lock the
    // program let go of, and runs.
    void aStartThatIsDroppedTakesTheLock()
    {
        ProgramHome run;
        QLockFile lock(instanceFile(run.home.path(), ".lock"));
        QVERIFY(lock.tryLock(0));
        QLocalServer ending;
        QVERIFY(ending.listen(instanceFile(run.home.path(), ".socket")));
        connect(&ending, &QLocalServer::newConnection, this, [&] {
            lock.unlock();
            ending.close();
        });

        QVERIFY(runsOnItsOwn(run.environment));
    }

    // A lock file left empty or garbled by a crash while it was written names no owner; with nothing
    // answering on the socket, the next start clears it and runs.
    void anUnreadableLockDoesNotBlockTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a lock\n");
        QTest::newRow("binary") << QByteArray("\0\xff\xfe\n\0", 5);
    }
    void anUnreadableLockDoesNotBlockTheNextStart()
    {
        QFETCH(QByteArray, content);
        ProgramHome run;
        QFile lock(instanceFile(run.home.path(), ".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write(content), content.size());
        lock.close();

        QVERIFY(runsOnItsOwn(run.environment));
        QCOMPARE(instanceFiles(run.home.path()), QStringList());
    }

    // Connections that never say what they want, or say too much, are dropped; when there are more of
    // them than the program has descriptors, it listens again once they are gone and later starts still
    // hand over.
    void peersThatSayNothingAreDropped()
    {
        ProgramHome run;
        const QTemporaryDir &home = run.home;
        const QProcessEnvironment &environment = run.environment;
        QProcess first;
        startProgram(first, environment, 64);
        QByteArray output;
        QVERIFY(drewItsWindow(first, output));

        const QString socketPath = instanceFile(home.path(), ".socket");
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(socketPath);
        QVERIFY(peers.back()->waitForConnected());
        peers.back()->write(QByteArray(1 << 20, 'x'));
        // Once the program runs out of descriptors, it takes no more connections.
        for (int i = 0; i < 100; ++i) {
            auto peer = std::make_unique<QLocalSocket>();
            peer->connectToServer(socketPath);
            if (!peer->waitForConnected())
                break;
            peers.push_back(std::move(peer));
        }

        QProcess second;
        startProgram(second, environment);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("first-frame-ns"));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(peers.cbegin(), peers.cend(),
                        [](const auto &peer) { return peer->state() == QLocalSocket::UnconnectedState; }),
            10000);
        QVERIFY(endsCleanly(first));
    }

    // Without a runtime folder of the user's own, the lock and the socket go to a private folder made for
    // them (mode 0700, checked without following links), never to the shared temporary folder where
    // another user could have made them first; with no private folder at all the program runs unguarded.
    void theGuardKeepsToAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime");   // what stands at $TMPDIR/runtime-$USER
        QTest::addColumn<QString>("temporary"); // what stands at $TMPDIR/tolvocloud-<uid>
        QTest::addColumn<bool>("cacheUsable");
        QTest::addColumn<QString>("expected"); // the folder used, below home; empty for none
        const QString temporary = QStringLiteral("tmp/tolvocloud-%1").arg(::getuid());
        QTest::newRow("runtime folder refused") << "file"
                                                << "" << true << temporary;
        QTest::newRow("runtime folder is a link") << "link"
                                                  << "" << true << temporary;
        QTest::newRow("temporary folder open to all") << "file"
                                                      << "open" << true << "cache/tolvocloud-instance";
        QTest::newRow("temporary folder is a link") << "link"
                                                    << "link" << true << "cache/tolvocloud-instance";
        QTest::newRow("no private folder") << "file"
                                           << "link" << false << "";
    }
    void theGuardKeepsToAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temporary);
        QFETCH(bool, cacheUsable);
        QFETCH(QString, expected);
        ProgramHome run;
        run.environment.remove("XDG_RUNTIME_DIR");
        const QTemporaryDir &home = run.home;
        const QProcessEnvironment &environment = run.environment;
        const QDir tmp(home.filePath("tmp"));
        // Links lead to a folder that looks right to whoever follows them, with a squatter inside.
        QVERIFY(QDir(home.path()).mkdir("decoy", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        std::vector<std::unique_ptr<Squatter>> squatters;
        for (const QString &folder : {tmp.path(), home.filePath("decoy")})
            squatters.push_back(std::make_unique<Squatter>(folder));

        const QString runtimePath =
            tmp.filePath("runtime-" + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        if (runtime == "file")
            QVERIFY(QFile(runtimePath).open(QIODevice::WriteOnly));
        else
            QVERIFY(QFile::link(home.filePath("decoy"), runtimePath));
        const QString temporaryPath = tmp.filePath(QStringLiteral("tolvocloud-%1").arg(::getuid()));
        if (temporary == "open") {
            QVERIFY(tmp.mkdir(temporaryPath));
            QVERIFY(QFile::setPermissions(temporaryPath, QFile::Permissions(0x7777)));
            squatters.push_back(std::make_unique<Squatter>(temporaryPath));
        } else if (temporary == "link") {
            QVERIFY(QFile::link(home.filePath("decoy"), temporaryPath));
        }
        if (!cacheUsable)
            QVERIFY(QFile(home.filePath("cache")).open(QIODevice::WriteOnly));
        for (const auto &squatter : squatters)
            QVERIFY(squatter->isInPlace());

        QProcess first;
        startProgram(first, environment);
        QByteArray output;
        QVERIFY(drewItsWindow(first, output));
        if (!expected.isEmpty()) {
            const QString folder = home.filePath(expected);
            QCOMPARE(instanceFiles(folder).size(), 2);
            QProcess second;
            startProgram(second, environment);
            QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitCode(), 0);
            QVERIFY(!second.readAllStandardOutput().contains("first-frame-ns"));
        }
        QVERIFY(endsCleanly(first));
        QCOMPARE(first.readAllStandardError().contains("other starts will not be noticed"),
                 expected.isEmpty());
    }

    // Window lists and docks match the program's windows to its desktop entry and show its icon.
    void identityMatchesTheDesktopEntry()
    {
        const QString testName = QCoreApplication::applicationName();
        TolvoCloudApp::setApplicationIdentity();
        const QString desktopFileName = QGuiApplication::desktopFileName();
        const QIcon icon = TolvoCloudApp::programIcon();
        QCoreApplication::setApplicationName(testName);

        QCOMPARE(desktopFileName, QFileInfo(TOLVO_DESKTOP_ENTRY).completeBaseName());
        QFile entry(TOLVO_DESKTOP_ENTRY);
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QList<QByteArray> lines = entry.readAll().split('\n');
        QVERIFY(lines.contains("Icon=" + desktopFileName.toUtf8()));
        QVERIFY(lines.contains("StartupWMClass=" + desktopFileName.toUtf8()));
        // The program's own drawing, not an empty icon: the accent at its centre.
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QVERIFY(image.pixelColor(32, 10).blue() > 200);
    }

    // A service address that is not allowed stops the program before it opens anything.
    void refusesABadServiceURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http off loopback") << "http://example.com";
        QTest::newRow("another scheme") << "ftp://127.0.0.1";
        QTest::newRow("not a URL") << "not a url";
    }
    void refusesABadServiceURL()
    {
        QFETCH(QString, url);
        tolvotest::LoopbackService server;
        QTemporaryDir home;
        QProcessEnvironment environment = programEnvironment(server, home);
        environment.insert("TOLVOAPP_SERVICE_URL", url);
        // It must stop before it needs a display.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(TOLVO_CLIENT, {});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(errors.contains("TOLVOAPP_SERVICE_URL \"" + url + "\" is not usable"), qPrintable(errors));
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
