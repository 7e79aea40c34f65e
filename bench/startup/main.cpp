// Two costs of the user interface:
//
// 1. Start-up: from exec to the main window's first frame (each program prints the monotonic clock at
//    its first frame; the time counts from just before the process is started), for tolvocloud against a
//    loopback service, next to a bare QQuickView showing one Rectangle (bench_bare_window) and an empty
//    Qt Quick Controls window (bench_controls_window), in rounds that rotate which goes first. Twice:
//    on the real display path (Xvfb with its GL through xcb, openbox and a trayer tray, so tolvocloud
//    sets up its tray icon as on a desktop that has one) and offscreen with the software renderer.
//    tolvocloud runs with the token in TOLVOAPP_TOKEN and without it, reading the desktop keyring over
//    a session bus of the benchmark's own. Target: tolvocloud at most 1.5 x the bare window.
// 2. One upload progress report with 1,000 tasks in the Uploads tab (offscreen). First a real upload: a
//    large file uploads while 999 more wait behind it; counted are the rows each progress report changes
//    and the row delegates made or destroyed while the reports arrive (target: one row changed, none
//    rebuilt). Then the time of one report, once the queue is idle: a task's progress is set in the
//    tasks' list model over and over, timed up to the model's update and up to the next frame drawn, with
//    the tab on screen and without it.
//
//   bench_startup [--runs N] [--display both|x11|offscreen] [--upload-mib N]
#include "app/AppViewModel.h"
#include "app/TolvoQml.h"
#include "common/BenchSupport.h"
#include "platform/TokenSource.h"
#include "support/LoopbackService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/prctl.h>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// A started helper process, ended (and reaped) with this object; it dies with this program too.
std::unique_ptr<QProcess> startHelper(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    return process->waitForStarted(5000) ? std::move(process) : nullptr;
}

// The first line a helper prints, or an empty one after 10 s.
QByteArray firstLine(QProcess &process)
{
    const QDeadlineTimer deadline(10000);
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return process.readLine().trimmed();
}

// Whether the helper printed `expected` as a line of its own within 10 s.
bool printsLine(QProcess &process, const QByteArray &expected)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == expected)
                return true;
        }
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

// A session bus of the benchmark's own, as every desktop has one: the keyring is looked up on it (and
// answered at once, since no keyring service runs here), so that path cannot wait on a bus that is not
// there.
class SessionBus {
public:
    SessionBus()
    {
        m_daemon = startHelper(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
            QProcessEnvironment::systemEnvironment());
        if (m_daemon)
            m_address = QString::fromUtf8(firstLine(*m_daemon));
    }
    ~SessionBus() { stop(m_daemon.get()); }
    QString address() const { return m_address; }
    static void stop(QProcess *process)
    {
        if (!process)
            return;
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(1000);
    }

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_address;
};

// An X display as on a desktop with a tray: Xvfb (with its GLX), the openbox window manager and a trayer
// system tray.
class XSession {
public:
    XSession()
    {
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        // Xvfb picks a free display and writes its number once it accepts connections.
        m_xvfb = startHelper(QStringLiteral("Xvfb"),
                             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")},
                             system);
        if (!m_xvfb)
            return;
        const QByteArray number = firstLine(*m_xvfb);
        if (number.isEmpty()) {
            std::fprintf(stderr, "Xvfb gave no display: %s\n", m_xvfb->readAllStandardError().constData());
            return;
        }
        QProcessEnvironment environment = system;
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        // openbox runs its start-up command once it manages the screen.
        m_openbox = startHelper(
            QStringLiteral("openbox"),
            {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo up")},
            environment);
        if (!m_openbox || !printsLine(*m_openbox, "up")) {
            std::fprintf(stderr, "openbox did not start\n");
            return;
        }
        m_trayer = startHelper(QStringLiteral("trayer"),
                               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                QStringLiteral("right"), QStringLiteral("--widthtype"),
                                QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                                QStringLiteral("--SetDockType"), QStringLiteral("true")},
                               environment);
        // The panel window of trayer is mapped once it holds the tray selection.
        QProcess wait;
        wait.setProcessEnvironment(environment);
        wait.start(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--limit"),
                    QStringLiteral("1"), QStringLiteral("--classname"), QStringLiteral("panel")});
        if (m_trayer && wait.waitForFinished(10000) && wait.exitCode() == 0)
            m_display = environment.value(QStringLiteral("DISPLAY"));
        else
            std::fprintf(stderr, "trayer did not start\n");
    }
    ~XSession()
    {
        SessionBus::stop(m_trayer.get());
        SessionBus::stop(m_openbox.get());
        SessionBus::stop(m_xvfb.get());
    }
    QString display() const { return m_display; }

private:
    std::unique_ptr<QProcess> m_xvfb, m_openbox, m_trayer;
    QString m_display;
};

// Nanoseconds from just before the start to the first frame; -1 when the program gave no frame.
qint64 timeToFirstFrame(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const qint64 start = monotonicNs();
    process.start();
    qint64 frame = -1;
    QByteArray output;
    const QDeadlineTimer deadline(30000);
    while (frame < 0 && !deadline.hasExpired() && process.waitForReadyRead(int(deadline.remainingTime()))) {
        output += process.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("first-frame-ns "))
                frame = line.mid(15).trimmed().toLongLong();
        }
    }
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
    if (frame < 0)
        std::fprintf(stderr, "%s gave no first frame: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
    return frame < 0 ? -1 : frame - start;
}

struct Contender {
    const char *name;
    QString program;
    bool keyring; // no TOLVOAPP_TOKEN: the token is looked up in the desktop keyring
};

// Start-up of every contender on one display path, in rounds that rotate which one goes first. Returns
// false when a program gave no frame.
bool startup(const char *title, const QProcessEnvironment &base, int runs)
{
    const QList<Contender> contenders{
        {"bare QQuickView + Rectangle", QStringLiteral(TOLVO_BARE_WINDOW), false},
        {"empty controls window", QStringLiteral(TOLVO_CONTROLS_WINDOW), false},
        {"tolvocloud, token in env", QStringLiteral(TOLVO_CLIENT), false},
        {"tolvocloud, keyring path", QStringLiteral(TOLVO_CLIENT), true},
    };
    auto environmentOf = [&base](const Contender &contender) {
        QProcessEnvironment environment = base;
        if (contender.keyring)
            environment.remove(QStringLiteral("TOLVOAPP_TOKEN"));
        return environment;
    };
    // One unmeasured run each fills the disk cache and the shader caches.
    for (const Contender &contender : contenders) {
        if (timeToFirstFrame(contender.program, environmentOf(contender)) < 0)
            return false;
    }
    QList<QList<double>> times(contenders.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < contenders.size(); ++i) {
            const Contender &contender = contenders.at((run + i) % contenders.size());
            const qint64 t = timeToFirstFrame(contender.program, environmentOf(contender));
            if (t < 0)
                return false;
            times[(run + i) % contenders.size()].append(ms(t));
        }
    }
    std::printf("Start-up, exec to the first frame: %s, %d rounds rotating which goes first\n", title, runs);
    std::printf("  %-40s %8s %8s %8s\n", "", "min", "median", "max");
    auto row = [](const QString &name, const QList<double> &values, const char *unit) {
        const Stats s = statsOf(values);
        std::printf("  %-40s %8.2f %8.2f %8.2f %s\n", qPrintable(name), s.min, s.median, s.max, unit);
    };
    for (qsizetype i = 0; i < contenders.size(); ++i)
        row(QString::fromLatin1(contenders.at(i).name), times.at(i), "ms");
    // Ratios paired within each round.
    auto ratios = [&times](qsizetype of, qsizetype to) {
        QList<double> values;
        for (int run = 0; run < times.at(of).size(); ++run)
            values.append(times.at(of).at(run) / times.at(to).at(run));
        return values;
    };
    row(QStringLiteral("controls window / bare, per round"), ratios(1, 0), "x");
    for (qsizetype client : {2, 3}) {
        row(QStringLiteral("%1 / bare").arg(QString::fromLatin1(contenders.at(client).name).mid(12)),
            ratios(client, 0), "x");
        row(QStringLiteral("%1 / controls").arg(QString::fromLatin1(contenders.at(client).name).mid(12)),
            ratios(client, 1), "x");
    }
    for (qsizetype client : {2, 3}) {
        const double median = statsOf(ratios(client, 0)).median;
        std::printf("  target: %s at most 1.50 x the bare window (median of the rounds): %.2f x, %s\n",
                    contenders.at(client).name, median, median <= 1.5 ? "MET" : "NOT MET");
    }
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

// Start-up offscreen and on the X display, against a loopback service with two Spaces.
void startupAll(int runs, bool offscreen, bool x11)
{
    tolvotest::LoopbackService server;
    server.addSpace(QStringLiteral("Inbox"));
    server.addSpace(QStringLiteral("Projects"));
    server.setStaticRoute(QStringLiteral("/feed.json"), 200, R"({"version":"0.0.1","url":"","notes":""})");
    QTemporaryDir home;
    const SessionBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "no session bus: dbus-daemon did not start\n");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("TOLVOAPP_SERVICE_URL"), server.baseUrl().toString());
    environment.insert(QStringLiteral("TOLVOAPP_TOKEN"), server.token());
    environment.insert(QStringLiteral("TOLVOAPP_UPDATE_FEED_URL"),
                       server.baseUrl().toString() + "/feed.json");
    environment.insert(QStringLiteral("TOLVOAPP_FIRST_FRAME_CLOCK"), QStringLiteral("1"));

    if (x11) {
        const XSession session;
        if (session.display().isEmpty()) {
            std::fprintf(stderr, "no X display: Xvfb, openbox, trayer or xdotool is missing or failed\n");
        } else {
            QProcessEnvironment onDisplay = environment;
            onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            onDisplay.insert(QStringLiteral("DISPLAY"), session.display());
            startup("Xvfb, xcb with its GL, openbox and a trayer tray", onDisplay, runs);
        }
    }
    if (offscreen) {
        QProcessEnvironment off = environment;
        off.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        off.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        startup("offscreen, software renderer, no tray", off, runs);
    }
}

bool writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 written = 0; written < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

struct ReportCounts {
    int reports = 0;
    qint64 rowsChanged = 0;
    int maxRowsChangedInOneReport = 0;
    int rowsInsertedOrRemoved = 0;
    int rowsMade = 0;
    int rowsDestroyed = 0;
};

struct ReportTimes {
    QList<qint64> modelUpdate;
    QList<qint64> toFrame;
};

// A real AppViewModel on a loopback service, with the Uploads tab in a window of the main window's size
// when `showTab` is set.
class UploadsTab {
public:
    explicit UploadsTab(bool showTab)
    {
        m_space = m_server.addSpace(QStringLiteral("Inbox"));
        m_tokens.setToken(m_server.token());
        AppViewModel::Environment environment;
        environment.serviceURL = m_server.baseUrl();
        environment.useDefaultLegacyStatePath = false;
        environment.preferencesDirectory = m_dir.filePath(QStringLiteral("prefs"));
        environment.updateFeedURL = QUrl(m_server.baseUrl().toString() + QStringLiteral("/feed.json"));
        environment.tokenSource = &m_tokens;
        m_appVM = std::make_unique<AppViewModel>(environment);
        if (!showTab)
            return;
        TolvoQml::prepareEngine(m_engine);
        QQmlComponent component(&m_engine);
        TolvoQml::loadView(component, QStringLiteral("UploadQueueView"));
        m_view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("appVM"), QVariant::fromValue(m_appVM.get())}})));
        if (!m_view) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(860, 580);
        m_view->setParentItem(m_window->contentItem());
        m_view->setSize(m_window->size());
        m_window->show();
    }

    ~UploadsTab()
    {
        // Let the last replies go before the services do.
        for (int quiet = 0; quiet < 3;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            quiet = queue()->isUploading() ? 0 : quiet + 1;
        }
        m_view.reset();
        m_window.reset();
    }

    UploadQueueViewModel *queue() const { return m_appVM->uploadQueue(); }
    QQuickWindow *window() const { return m_window.get(); }
    QString space() const { return m_space; }
    QString file(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        return writeFile(path, size) ? path : QString();
    }
    QList<QQuickItem *> rowsOnScreen() const
    {
        return m_window ? m_window->contentItem()->findChildren<QQuickItem *>(QStringLiteral("taskRow"))
                        : QList<QQuickItem *>();
    }

private:
    tolvotest::LoopbackService m_server;
    QTemporaryDir m_dir;
    TokenSource m_tokens;
    QString m_space;
    std::unique_ptr<AppViewModel> m_appVM;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_view;
};

// Uploads one file of `uploadMiB` with 999 tasks queued behind it and counts what its progress reports
// change in the Uploads tab; then times `timedReports` reports with the queue idle.
std::pair<ReportCounts, ReportTimes> progressReports(bool showTab, int uploadMiB, int timedReports)
{
    ReportCounts counts;
    ReportTimes times;
    UploadsTab tab(showTab);
    UploadQueueViewModel *queue = tab.queue();
    ValueListModel *model = queue->tasksModel();

    const QString big = tab.file(QStringLiteral("large.bin"), qint64(uploadMiB) << 20);
    QList<QUrl> waiting;
    for (int i = 0; i < 999; ++i)
        waiting.append(QUrl::fromLocalFile(
            tab.file(QStringLiteral("waiting-%1.txt").arg(i, 3, 10, QLatin1Char('0')), 1)));
    if (big.isEmpty())
        return {counts, times};

    // The context of the counting connections, gone once the upload has been followed.
    auto counter = std::make_unique<QObject>();
    bool counting = false;
    // The model follows the reports once per frame, so the rows are counted per update it makes.
    QObject::connect(model, &QAbstractItemModel::dataChanged, counter.get(),
                     [&](const QModelIndex &top, const QModelIndex &bottom) {
                         if (!counting)
                             return;
                         const int rows = bottom.row() - top.row() + 1;
                         ++counts.reports;
                         counts.rowsChanged += rows;
                         counts.maxRowsChangedInOneReport = std::max(counts.maxRowsChangedInOneReport, rows);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&] { counts.rowsInsertedOrRemoved += counting; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                     [&] { counts.rowsInsertedOrRemoved += counting; });

    // The rows on screen when the reports begin; a row made or destroyed after that was rebuilt.
    QList<QQuickItem *> rowsBefore;
    double lastProgress = -1;
    bool done = false;
    QObject::connect(queue, &UploadQueueViewModel::tasksChanged, counter.get(), [&] {
        const UploadStatus status = queue->tasks().constFirst().status;
        const bool transferReport = status.kind() == UploadStatus::Kind::uploading &&
                                    status.progress() > 0.02 && status.progress() < 0.95;
        if (transferReport && status.progress() != lastProgress) {
            if (!counting) {
                counting = true;
                rowsBefore = tab.rowsOnScreen();
                for (QQuickItem *row : std::as_const(rowsBefore))
                    QObject::connect(row, &QObject::destroyed, counter.get(),
                                     [&counts] { ++counts.rowsDestroyed; });
            }
            lastProgress = status.progress();
        } else if (counting && !done && status.progress() >= 0.95) {
            done = true;
            counting = false;
            for (QQuickItem *row : tab.rowsOnScreen())
                counts.rowsMade += !rowsBefore.contains(row);
        }
    });

    // The waiting tasks name no Space on the service, so each fails at once when its turn comes.
    queue->enqueue({QUrl::fromLocalFile(big)}, tab.space());
    queue->enqueue(waiting, QStringLiteral("no-such-space"));
    const QDeadlineTimer deadline(180000);
    while ((queue->isUploading() || !done) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    counter.reset();

    // The idle queue's list with its first task uploading again, one report after another. The list
    // model is the queue's own; only the queue's copy of the list is left out.
    QList<UploadTask> tasks = queue->tasks();
    bool frameDrawn = false;
    if (tab.window())
        QObject::connect(tab.window(), &QQuickWindow::frameSwapped, [&frameDrawn] { frameDrawn = true; });
    for (int i = 0; i < timedReports; ++i) {
        tasks.first().status = UploadStatus::uploading(0.1 + 0.8 * i / timedReports);
        frameDrawn = false;
        const qint64 start = monotonicNs();
        model->setValues(tasks);
        model->flush();
        times.modelUpdate.append(monotonicNs() - start);
        if (tab.window()) {
            const QDeadlineTimer frameDeadline(2000);
            while (!frameDrawn && !frameDeadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            times.toFrame.append(monotonicNs() - start);
        }
    }
    return {counts, times};
}

void printReports(const char *title, const ReportCounts &c, const ReportTimes &t)
{
    std::printf("  %s\n", title);
    if (c.reports > 0) {
        std::printf("    upload: %d model updates; rows changed per update %.2f on average, %d at most; "
                    "rows inserted or removed %d; row delegates made %d, destroyed %d\n",
                    c.reports, double(c.rowsChanged) / c.reports, c.maxRowsChangedInOneReport,
                    c.rowsInsertedOrRemoved, c.rowsMade, c.rowsDestroyed);
    }
    if (!t.modelUpdate.isEmpty())
        std::printf("    one report, %lld times: model and view updated in %.3f ms (median)\n",
                    static_cast<long long>(t.modelUpdate.size()), ms(median(t.modelUpdate)));
    if (!t.toFrame.isEmpty())
        std::printf("    one report to its frame drawn: %.3f ms (median)\n", ms(median(t.toFrame)));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Start-up rounds per display path (default 10)."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption displayOption(QStringLiteral("display"),
                                           QStringLiteral("Start-up on: both, x11 or offscreen."),
                                           QStringLiteral("D"), QStringLiteral("both"));
    const QCommandLineOption sizeOption(QStringLiteral("upload-mib"),
                                        QStringLiteral("Size of the uploaded file (default 256; 0 skips the "
                                                       "progress reports)."),
                                        QStringLiteral("N"), QStringLiteral("256"));
    parser.addHelpOption();
    parser.addOptions({runsOption, displayOption, sizeOption});
    parser.process(app);

    const QString display = parser.value(displayOption);
    startupAll(std::max(1, parser.value(runsOption).toInt()), display != QLatin1String("x11"),
               display != QLatin1String("offscreen"));

    const int mib = parser.value(sizeOption).toInt();
    if (mib <= 0)
        return 0;
    std::printf("One upload progress report, 1,000 tasks in the queue (%d MiB upload)\n", mib);
    const auto [shownCounts, shownTimes] = progressReports(true, mib, 200);
    printReports("Uploads tab on screen:", shownCounts, shownTimes);
    const auto [modelCounts, modelTimes] = progressReports(false, mib, 200);
    printReports("no view (the list model alone):", modelCounts, modelTimes);
    return 0;
}
