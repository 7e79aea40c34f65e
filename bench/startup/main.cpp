// Two costs of the user interface, both under the offscreen platform with the software renderer:
//
// 1. Start-up: from process start to the main window's first frame, for tolvocloud against a loopback
//    service, for a bare Qt Quick window (bench_bare_window) and, for reference, an empty Qt Quick
//    Controls window (bench_controls_window), in alternating runs. Each program prints the monotonic
//    clock at its first frame; the time counts from just before the process is started.
//    Target: tolvocloud's median at most 1.5 x the bare window's.
// 2. One upload progress report with 1,000 tasks in the Uploads tab. First a real upload: a large file
//    uploads while 999 more wait behind it; counted are the rows each progress report changes and the
//    row delegates made or destroyed while the reports arrive (target: one row changed, none rebuilt).
//    Then the time of one report, once the queue is idle: a task's progress is set in the tasks' list
//    model over and over, timed up to the model's update and up to the next frame drawn, with the tab
//    on screen and without it.
//
//   bench_startup [--runs N] [--upload-mib N]
#include "app/AppViewModel.h"
#include "app/TolvoQml.h"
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

void printTimes(const char *name, const QList<qint64> &times)
{
    std::printf("  %-24s median %7.1f ms  (min %.1f, max %.1f)\n", name, ms(median(times)),
                ms(*std::min_element(times.begin(), times.end())),
                ms(*std::max_element(times.begin(), times.end())));
}

void startup(int runs)
{
    tolvotest::LoopbackService server;
    server.addSpace(QStringLiteral("Inbox"));
    server.addSpace(QStringLiteral("Projects"));
    server.setStaticRoute(QStringLiteral("/feed.json"), 200, R"({"version":"0.0.1","url":"","notes":""})");
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("TOLVOAPP_SERVICE_URL"), server.baseUrl().toString());
    environment.insert(QStringLiteral("TOLVOAPP_TOKEN"), server.token());
    environment.insert(QStringLiteral("TOLVOAPP_UPDATE_FEED_URL"),
                       server.baseUrl().toString() + "/feed.json");
    environment.insert(QStringLiteral("TOLVOAPP_FIRST_FRAME_CLOCK"), QStringLiteral("1"));

    const QStringList programs{QStringLiteral(TOLVO_BARE_WINDOW), QStringLiteral(TOLVO_CONTROLS_WINDOW),
                               QStringLiteral(TOLVO_CLIENT)};
    // One unmeasured run each fills the disk cache.
    for (const QString &program : programs)
        timeToFirstFrame(program, environment);

    QList<QList<qint64>> times(programs.size());
    for (int i = 0; i < runs; ++i) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            const qint64 t = timeToFirstFrame(programs.at(p), environment);
            if (t < 0)
                return;
            times[p].append(t);
        }
    }
    std::printf("Start-up to the first frame (%d runs each, offscreen, software renderer)\n", runs);
    printTimes("bare Qt Quick window:", times.at(0));
    printTimes("empty controls window:", times.at(1));
    printTimes("tolvocloud:", times.at(2));
    const double ratio = double(median(times.at(2))) / double(median(times.at(0)));
    std::printf("  tolvocloud / bare window: %.2f (target at most 1.50): %s\n", ratio,
                ratio <= 1.5 ? "met" : "NOT met");
    std::printf("  tolvocloud / empty controls window: %.2f\n\n",
                double(median(times.at(2))) / double(median(times.at(1))));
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
        QQmlComponent component(&m_engine, TolvoQml::viewUrl(QStringLiteral("UploadQueueView")));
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
    int rowsThisReport = 0;
    bool counting = false;
    QObject::connect(model, &QAbstractItemModel::dataChanged, counter.get(),
                     [&](const QModelIndex &top, const QModelIndex &bottom) {
                         rowsThisReport += bottom.row() - top.row() + 1;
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
            } else {
                ++counts.reports;
                counts.rowsChanged += rowsThisReport;
                counts.maxRowsChangedInOneReport = std::max(counts.maxRowsChangedInOneReport, rowsThisReport);
            }
            lastProgress = status.progress();
        } else if (counting && !done && status.progress() >= 0.95) {
            done = true;
            counting = false;
            for (QQuickItem *row : tab.rowsOnScreen())
                counts.rowsMade += !rowsBefore.contains(row);
        }
        rowsThisReport = 0;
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
        std::printf("    upload: %d progress reports; rows changed per report %.2f on average, %d at most; "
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
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Start-up runs per program."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption sizeOption(QStringLiteral("upload-mib"),
                                        QStringLiteral("Size of the uploaded file."), QStringLiteral("N"),
                                        QStringLiteral("256"));
    parser.addHelpOption();
    parser.addOptions({runsOption, sizeOption});
    parser.process(app);

    startup(std::max(1, parser.value(runsOption).toInt()));

    const int mib = std::max(1, parser.value(sizeOption).toInt());
    std::printf("One upload progress report, 1,000 tasks in the queue (%d MiB upload)\n", mib);
    const auto [shownCounts, shownTimes] = progressReports(true, mib, 200);
    printReports("Uploads tab on screen:", shownCounts, shownTimes);
    const auto [modelCounts, modelTimes] = progressReports(false, mib, 200);
    printReports("no view (the list model alone):", modelCounts, modelTimes);
    return 0;
}
