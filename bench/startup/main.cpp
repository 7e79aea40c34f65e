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

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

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

// Sees every top-level window of one X display mapped, as any client of the display can: told of each
// window made on the root, it asks for that window's own structure events, and at its MapNotify reads
// the window's _NET_WM_PID. The window manager maps a client's window only after it has reparented it,
// a round trip this thread wins, so no map is missed.
class MapWatcher {
public:
    explicit MapWatcher(const QString &display)
    {
        m_connection = xcb_connect(qPrintable(display), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        const QByteArray name("_NET_WM_PID");
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        m_pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_flush(m_connection);
        m_stop = eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { watch(); });
    }
    ~MapWatcher()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        if (m_stop >= 0)
            ::close(m_stop);
        xcb_disconnect(m_connection);
    }
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    bool ok() const { return m_thread.joinable(); }

    // The monotonic clock when a window of `pid` was first mapped, waiting up to `milliseconds` for it;
    // -1 when none was.
    qint64 mappedAt(qint64 pid, int milliseconds)
    {
        std::unique_lock lock(m_mutex);
        m_mapped.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_maps.contains(pid); });
        return m_maps.value(pid, -1);
    }
    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_maps.clear();
    }

private:
    void watch()
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (!xcb_connection_has_error(m_connection)) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const qint64 now = monotonicNs();
                handle(event, now);
                std::free(event);
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
        }
    }
    void handle(const xcb_generic_event_t *event, qint64 now)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_connection,
                                         reinterpret_cast<const xcb_create_notify_event_t *>(event)->window,
                                         XCB_CW_EVENT_MASK, &mask);
            xcb_flush(m_connection);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (reply && xcb_get_property_value_length(reply) == 4) {
                const qint64 pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
                const std::lock_guard lock(m_mutex);
                if (!m_maps.contains(pid))
                    m_maps.insert(pid, now);
                m_mapped.notify_all();
            }
            std::free(reply);
            break;
        }
        default:
            break;
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    int m_stop = -1;
    std::mutex m_mutex;
    std::condition_variable m_mapped;
    QHash<qint64, qint64> m_maps;
    std::thread m_thread;
};

// The CPU time the process has used so far, all its threads (ended ones too), from /proc/<pid>/stat.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may itself hold spaces and parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are the 14th and 15th fields of the line, in clock ticks.
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The one-minute load average, from /proc/loadavg.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : -1;
}

// One start, timed from just before exec: to the main window mapped (with a watcher) and to the first
// frame, and the process's CPU time when its first frame was reported.
struct Start {
    qint64 map = -1;
    qint64 frame = -1;
    double cpu = -1;
};

Start startOnce(const QString &program, const QProcessEnvironment &environment, MapWatcher *watcher)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    if (watcher)
        watcher->forget();
    Start result;
    const qint64 start = monotonicNs();
    process.start();
    QByteArray output;
    const QDeadlineTimer deadline(30000);
    while (result.frame < 0 && !deadline.hasExpired() &&
           process.waitForReadyRead(int(deadline.remainingTime()))) {
        output += process.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("first-frame-ns ")) {
                result.cpu = cpuMs(process.processId());
                result.frame = line.mid(15).trimmed().toLongLong() - start;
            }
        }
    }
    if (watcher && result.frame >= 0) {
        const qint64 mapped = watcher->mappedAt(process.processId(), 5000);
        result.map = mapped < 0 ? -1 : mapped - start;
    }
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
    if (result.frame < 0 || (watcher && result.map < 0))
        std::fprintf(stderr, "%s gave no %s: %s\n", qPrintable(program),
                     result.frame < 0 ? "first frame" : "mapped window", process.readAllStandardError().constData());
    return result;
}

struct Contender {
    const char *name;
    QString program;
    bool keyring; // no TOLVOAPP_TOKEN: the token is looked up in the desktop keyring
};

// Start-up of the contenders on one display path, in rounds that rotate which one goes first; the first
// two, the bare window and tolvocloud with its token, alone alternate as a measurement from outside
// does. Returns false when a program gave no frame.
bool startup(const char *title, const QProcessEnvironment &base, int runs, bool extras, MapWatcher *watcher)
{
    QList<Contender> contenders{
        {"bare QQuickView + Rectangle", QStringLiteral(TOLVO_BARE_WINDOW), false},
        {"tolvocloud, token in env", QStringLiteral(TOLVO_CLIENT), false},
    };
    if (extras) {
        contenders.append({"empty controls window", QStringLiteral(TOLVO_CONTROLS_WINDOW), false});
        contenders.append({"tolvocloud, keyring path", QStringLiteral(TOLVO_CLIENT), true});
    }
    auto environmentOf = [&base](const Contender &contender) {
        QProcessEnvironment environment = base;
        if (contender.keyring)
            environment.remove(QStringLiteral("TOLVOAPP_TOKEN"));
        return environment;
    };
    const double loadBefore = loadAverage();
    // One unmeasured run each fills the disk cache and the shader caches.
    for (const Contender &contender : contenders) {
        if (startOnce(contender.program, environmentOf(contender), watcher).frame < 0)
            return false;
    }
    QList<QList<Start>> starts(contenders.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < contenders.size(); ++i) {
            const qsizetype which = (run + i) % contenders.size();
            const Start s = startOnce(contenders.at(which).program, environmentOf(contenders.at(which)), watcher);
            if (s.frame < 0 || (watcher && s.map < 0))
                return false;
            starts[which].append(s);
        }
    }
    const double loadAfter = loadAverage();
    std::printf("Start-up from exec: %s, %d rounds rotating which goes first\n", title, runs);
    std::printf("  load average (1 min): %.2f at the start, %.2f at the end\n", loadBefore, loadAfter);
    std::printf("  %-50s %8s %8s %8s\n", "", "min", "median", "max");
    auto row = [](const QString &name, const QList<double> &values, const char *unit) {
        const Stats s = statsOf(values);
        std::printf("  %-50s %8.2f %8.2f %8.2f %s\n", qPrintable(name), s.min, s.median, s.max, unit);
    };
    auto series = [&starts](qsizetype of, auto measure) {
        QList<double> values;
        for (const Start &s : starts.at(of))
            values.append(measure(s));
        return values;
    };
    // Ratios paired within each round.
    auto ratios = [&starts](qsizetype of, qsizetype to, auto measure) {
        QList<double> values;
        for (int run = 0; run < starts.at(of).size(); ++run)
            values.append(measure(starts.at(of).at(run)) / measure(starts.at(to).at(run)));
        return values;
    };
    const auto toMap = [](const Start &s) { return ms(s.map); };
    const auto toFrame = [](const Start &s) { return ms(s.frame); };
    const auto cpu = [](const Start &s) { return s.cpu; };
    for (qsizetype i = 0; i < contenders.size(); ++i) {
        const QString name = QString::fromLatin1(contenders.at(i).name);
        if (watcher)
            row(name + QStringLiteral(", to mapped"), series(i, toMap), "ms");
        row(name + QStringLiteral(", to first frame"), series(i, toFrame), "ms");
        row(name + QStringLiteral(", CPU at first frame"), series(i, cpu), "ms");
    }
    for (qsizetype i = 1; i < contenders.size(); ++i) {
        const QString name = QString::fromLatin1(contenders.at(i).name);
        if (watcher)
            row(name + QStringLiteral(" / bare, mapped"), ratios(i, 0, toMap), "x");
        row(name + QStringLiteral(" / bare, first frame"), ratios(i, 0, toFrame), "x");
        row(name + QStringLiteral(" / bare, CPU"), ratios(i, 0, cpu), "x");
    }
    const double median = statsOf(ratios(1, 0, toFrame)).median;
    if (loadBefore >= 1 || loadAfter >= 1)
        std::printf("  target: tolvocloud at most 1.50 x the bare window to the first frame: %.2f x, load too "
                    "high for a verdict\n",
                    median);
    else
        std::printf("  target: tolvocloud at most 1.50 x the bare window to the first frame (median of the "
                    "rounds): %.2f x, %s\n",
                    median, median <= 1.5 ? "MET" : "NOT MET");
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

// Start-up on the X display and offscreen, against tolvo-devservice (a process of its own, as a user's
// service is) with the token in the environment.
void startupAll(const QString &devservice, int runs, bool offscreen, bool x11, bool extras)
{
    QTemporaryDir data;
    const DevService service(devservice, data.path(), false);
    if (service.baseURL().isEmpty()) {
        std::fprintf(stderr, "tolvo-devservice did not start\n");
        return;
    }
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
    environment.insert(QStringLiteral("TOLVOAPP_SERVICE_URL"), service.baseURL().toString());
    environment.insert(QStringLiteral("TOLVOAPP_TOKEN"), QStringLiteral("bench"));
    environment.insert(QStringLiteral("TOLVOAPP_UPDATE_FEED_URL"),
                       service.baseURL().toString() + QStringLiteral("/no-feed.json"));
    environment.insert(QStringLiteral("TOLVOAPP_FIRST_FRAME_CLOCK"), QStringLiteral("1"));

    if (x11) {
        const XSession session;
        if (session.display().isEmpty()) {
            std::fprintf(stderr, "no X display: Xvfb, openbox, trayer or xdotool is missing or failed\n");
        } else {
            MapWatcher watcher(session.display());
            if (!watcher.ok()) {
                std::fprintf(stderr, "cannot watch the X display\n");
                return;
            }
            QProcessEnvironment onDisplay = environment;
            onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            onDisplay.insert(QStringLiteral("DISPLAY"), session.display());
            startup("Xvfb, xcb with its GL, openbox and a trayer tray", onDisplay, runs, extras, &watcher);
        }
    }
    if (offscreen) {
        QProcessEnvironment off = environment;
        off.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        off.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        startup("offscreen, software renderer, no tray", off, runs, extras, nullptr);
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
                                        QStringLiteral("Start-up rounds per display path (default 14)."),
                                        QStringLiteral("N"), QStringLiteral("14"));
    const QCommandLineOption displayOption(QStringLiteral("display"),
                                           QStringLiteral("Start-up on: x11, offscreen or both (default x11)."),
                                           QStringLiteral("D"), QStringLiteral("x11"));
    const QCommandLineOption extrasOption(
        QStringLiteral("extras"),
        QStringLiteral("Also start the empty controls window and tolvocloud reading the keyring."));
    const QCommandLineOption serviceOption = devServiceOption();
    const QCommandLineOption sizeOption(QStringLiteral("upload-mib"),
                                        QStringLiteral("Size of the uploaded file (default 256; 0 skips the "
                                                       "progress reports)."),
                                        QStringLiteral("N"), QStringLiteral("256"));
    parser.addHelpOption();
    parser.addOptions({runsOption, displayOption, extrasOption, sizeOption, serviceOption});
    parser.process(app);

    const QString display = parser.value(displayOption);
    startupAll(parser.value(serviceOption), std::max(1, parser.value(runsOption).toInt()),
               display != QLatin1String("x11"), display != QLatin1String("offscreen"), parser.isSet(extrasOption));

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
