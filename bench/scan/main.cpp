// Client-side costs of a folder sync run:
//  1. scan + change test of 100,000 files in nested folders, side by side with
//     `find DIR -type f -printf '%p %s %T@\n' | LC_ALL=C sort`, the two alternating which goes first;
//  2. the first full run of 1,000 and of 10,000 small files against tolvo-devservice, as the client
//     process's whole CPU time per uploaded file, over several rounds.
//
// The service runs as a process of its own, so every thread of this process is the client's: the main
// thread, Qt's network thread and the upload transfer thread. Part 2 counts them all
// (CLOCK_PROCESS_CPUTIME_ID, which also keeps the time of threads that have ended) and splits the total by
// thread from /proc/self/task.
//
//   bench_scan [--scan-files N] [--scan-rounds N] [--sync-files 1000,10000] [--sync-rounds N]
//              [--scheme http|https|both] [--devservice PATH]
#include "cloud/CloudStorageService.h"
#include "common/BenchSupport.h"
#include "transfer/FolderSyncService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// These thresholds decide the MET / NOT MET lines printed by benchScan, benchSync and main, and
// each is compared with a median over rounds, not with a single round.
constexpr double scanTarget = 1.5;    // scan + change test at most 1.5 x find | sort
constexpr double perFileTarget = 1.0; // ms of client CPU per uploaded file
// main divides the last run size's median by the first's, so medians of 0.50 and 0.55 ms give
// 1.10, which is met.
constexpr double flatTarget = 1.15;   // the largest run's median per file at most 1.15 x the smallest's

// Files spread as folders/subfolders/files, each `bytes` long, modified 10 s ago.
bool generate(const QString &root, int folders, int subfolders, int files, int bytes)
{
    // All files get the same content; times holds the access and modification times for futimens,
    // both set to the current real time minus 10 s.
    const QByteArray content(bytes, 'x');
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 10;
    times[0] = times[1];
    // Paths look like root/d007/s3/file-0042.dat, with the folder index padded to 3 digits and the
    // file index to 4.
    for (int d = 0; d < folders; ++d) {
        for (int s = 0; s < subfolders; ++s) {
            const QString folder =
                QStringLiteral("%1/d%2/s%3").arg(root).arg(d, 3, 10, QLatin1Char('0')).arg(s);
            // Any failure to make a folder or to open, write or time a file stops generation with
            // false, leaving files already written in place.
            if (!QDir().mkpath(folder))
                return false;
            for (int f = 0; f < files; ++f) {
                const QByteArray path = QFile::encodeName(
                    QStringLiteral("%1/file-%2.dat").arg(folder).arg(f, 4, 10, QLatin1Char('0')));
                // futimens sets the times on the open descriptor; a short write counts as a
                // failure, just like a failed timestamp.
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0)
                    return false;
                const bool ok =
                    ::write(fd, content.constData(), size_t(bytes)) == bytes && ::futimens(fd, times) == 0;
                ::close(fd);
                if (!ok)
                    return false;
            }
        }
    }
    return true;
}

// Milliseconds of the given clock as a double: 2 s and 500,000 ns give 2000.5.
double clockMs(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One row with a label left-aligned in 34 columns, then min, median and max at the given number of
// decimals.
void printStats(const char *name, const std::vector<double> &values, const char *unit, int precision)
{
    const Stats s = statsOf(values);
    std::printf("  %-34s %9.*f %9.*f %9.*f %s\n", name, precision, s.min, precision, s.median, precision,
                s.max, unit);
}

// Each round times scanFolder plus filesToUpload once and the find | sort pipeline once over the
// same tree.
void benchScan(int fileCount, int rounds)
{
    QTemporaryDir dir;
    std::printf("Generating %d files in %s ...\n", fileCount, qPrintable(dir.path()));
    std::fflush(stdout);
    // fileCount / 1000 folders, at least one, of 10 subfolders x 100 files of 16 bytes, so counts
    // round down to whole thousands: 2,500 gives 2,000 files, and any count below 2,000 gives
    // 1,000.
    if (!generate(dir.path(), std::max(1, fileCount / 1000), 10, 100, 16)) {
        std::printf("could not generate the files\n");
        return;
    }
    const QUrl folder = QUrl::fromLocalFile(dir.path());

    // The steady state of a timed job: every file has a fingerprint and is compared with it.
    QMap<QString, FolderSyncService::Fingerprint> known;
    // One untimed scan fills the fingerprints from the files as they are, with the same
    // placeholder id for all.
    for (const auto &file : FolderScan::scanFolder(folder))
        known.insert(file.relativePath, {file.size, file.modified, QStringLiteral("id")});

    // The paths are printed because the client has to make each file's path; byte order is the fastest
    // sort(1) can do. The pipeline's output is read like any child's.
    const QString command =
        QStringLiteral("find '%1' -type f -printf '%p %s %T@\\n' | LC_ALL=C sort").arg(dir.path());
    std::vector<double> scanMs, changeMs, oursMs, findMs, ratios, scanOnlyRatios;
    // changed starts at -1 but is always overwritten, because the first branch runs once in every
    // round.
    qsizetype scanned = 0, changed = -1, lines = 0;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0, scanOnly = 0, theirs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer timer;
            // Round 0 runs the client's side on turn 0, round 1 on turn 1 and so on, so each side
            // goes first in every other round.
            if ((turn == 0) == (round % 2 == 0)) {
                timer.start();
                const auto files = FolderScan::scanFolder(folder);
                // The timer is read after the scan and again after the change test; the change
                // test's cost is their difference, stored below as changeMs.
                const qint64 scanNs = timer.nsecsElapsed();
                const auto pending = FolderSyncService::filesToUpload(files, known);
                const qint64 totalNs = timer.nsecsElapsed();
                scanOnly = double(scanNs) / 1e6;
                ours = double(totalNs) / 1e6;
                scanned = files.size();
                changed = pending.size();
            } else {
                QProcess find;
                timer.start();
                // waitForFinished(-1) waits with no time limit, and the timing includes starting
                // the shell.
                find.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
                find.waitForFinished(-1);
                const QByteArray listing = find.readAllStandardOutput();
                theirs = double(timer.nsecsElapsed()) / 1e6;
                // The count of output lines is printed in the find row, to be set beside the
                // scanned count.
                lines = listing.count('\n');
            }
        }
        scanMs.push_back(scanOnly);
        changeMs.push_back(ours - scanOnly);
        oursMs.push_back(ours);
        findMs.push_back(theirs);
        // Ratios are taken within each round, so the median ratio pairs runs made back to back
        // instead of dividing two separate medians.
        ratios.push_back(ours / theirs);
        scanOnlyRatios.push_back(scanOnly / theirs);
    }
    std::printf("\nScan: %lld files (%lld changed), %d rounds alternating which goes first\n",
                static_cast<long long>(scanned), static_cast<long long>(changed), rounds);
    std::printf("  %-34s %9s %9s %9s\n", "", "min", "median", "max");
    printStats("scanFolder", scanMs, "ms", 1);
    printStats("change test", changeMs, "ms", 1);
    printStats("scan + change test", oursMs, "ms", 1);
    printStats(qPrintable(QStringLiteral("find | sort (%1 lines)").arg(lines)), findMs, "ms", 1);
    printStats("ratio scanFolder / find, per round", scanOnlyRatios, "x", 2);
    printStats("ratio scan+change / find, per round", ratios, "x", 2);
    const double median = statsOf(ratios).median;
    std::printf(
        "  target: scan + change test at most %.1f x find | sort (median of the rounds): %.2f x, %s\n",
        scanTarget, median, median <= scanTarget ? "MET" : "NOT MET");
    std::fflush(stdout);
}

// CPU time in ms of each live thread of this process, with its name.
struct ThreadTime {
    QByteArray name;
    double ms = 0;
};

// A thread that ends between the directory listing and opening its files is skipped and is absent
// from the result.
QHash<int, ThreadTime> threadTimes()
{
    QHash<int, ThreadTime> times;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        // The first field is the time on a CPU in nanoseconds.
        const QByteArray fields = schedstat.readAll();
        // Keyed by thread id; the main thread's id equals the process id, which syncRound uses to
        // pick it out.
        times.insert(tid.toInt(),
                     {comm.readAll().trimmed(), double(fields.split(' ').first().toLongLong()) / 1e6});
    }
    return times;
}

// Figures of one syncRound: CPU in ms split by thread group, wall time, voluntary plus involuntary
// context switches, the files the job counted as synced, and whether the job ended in success.
struct RoundFigures {
    qint64 uploaded = 0;
    bool success = false;
    double wallMs = 0, processMs = 0, mainMs = 0, networkMs = 0, transferMs = 0, otherLiveMs = 0, endedMs = 0;
    double switches = 0;
};

RoundFigures syncRound(const DevService &service, bool https, const QString &folder, int round)
{
    RoundFigures figures;
    // Every client sends the token bench, the one the DevService was started with; for HTTPS the
    // service's CA file replaces the default CA list.
    auto configure = [&](CloudStorageService &storage) {
        storage.tokenProvider = [] { return std::optional<QString>(QStringLiteral("bench")); };
        if (https) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslCertificate::fromPath(service.caPath()));
            storage.setSslConfiguration(tls);
        }
    };
    // A fresh Space per round, deleted at its end; made by a client of its own.
    CloudStorageService admin(service.baseURL(), std::nullopt);
    configure(admin);
    const QJsonObject spaceBody{{QStringLiteral("name"), QStringLiteral("Bench %1").arg(round)}};
    // Blocks until the Space is created; its id is the job's target and the Space deleted at the
    // end.
    const QString spaceId =
        QCoro::waitFor(admin.request<SpaceResponse>(QStringLiteral("POST"),
                                                    QStringLiteral("/api/desktop/space"), {}, spaceBody))
            .space.id;

    {
        QTemporaryDir prefsDir;
        CloudStorageService storage(service.baseURL(), std::nullopt);
        configure(storage);
        // As in the app: the Space list and the target Space's files are loaded, and every upload adds to
        // them.
        QCoro::waitFor(storage.loadSpaces());
        // Both loads finish before any clock is read, so they are not part of the measured run.
        QCoro::waitFor(storage.loadFiles(spaceId));

        const SyncJob job{QStringLiteral("B3F1C0DE-0000-4000-8000-000000000001"),
                          QStringLiteral("Bench"),
                          folder,
                          spaceId,
                          QStringLiteral("Bench"),
                          SyncFrequency::manualOnly,
                          true,
                          std::nullopt,
                          0};
        // The job list is written under FolderSyncService's key before the service is constructed,
        // and jobs().first() below is taken to be this job.
        Preferences prefs(prefsDir.path());
        prefs.setData(FolderSyncService::storageKey, QJsonDocument(QJsonArray{job.toJson()}).toJson());
        FolderSyncService sync(&storage, prefs);

        // Thread times, rusage and process CPU are sampled just before and just after runSync,
        // which leaves Space creation, the loads and set-up out of the figures.
        const QHash<int, ThreadTime> before = threadTimes();
        rusage usageStart{};
        getrusage(RUSAGE_SELF, &usageStart);
        const double processStart = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        QCoro::waitFor(sync.runSync(sync.jobs().first()));
        figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
        figures.processMs = clockMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        rusage usageEnd{};
        getrusage(RUSAGE_SELF, &usageEnd);
        const QHash<int, ThreadTime> after = threadTimes();

        double liveMs = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // A thread that started during the run is missing from before, and value() then gives
            // a default ThreadTime, so it counts from zero.
            const double ms = it->ms - before.value(it.key()).ms;
            liveMs += ms;
            // The main thread is matched by id, Qt's network threads by the QNetworkAccess name
            // prefix and the transfer thread by its exact name; every other live thread is summed
            // together.
            if (it.key() == getpid())
                figures.mainMs += ms;
            else if (it->name.startsWith("QNetworkAccess"))
                figures.networkMs += ms;
            else if (it->name == "tolvo-transfer")
                figures.transferMs += ms;
            else
                figures.otherLiveMs += ms;
        }
        // Threads that ended during the run left only the process total.
        figures.endedMs = std::max(0.0, figures.processMs - liveMs);
        figures.switches =
            double(usageEnd.ru_nvcsw + usageEnd.ru_nivcsw - usageStart.ru_nvcsw - usageStart.ru_nivcsw);
        // uploaded is the job's own count of synced files, which benchSync compares with the
        // number generated.
        figures.uploaded = sync.jobs().first().totalFilesSynced;
        figures.success = sync.statusFor(job.id).kind() == SyncStatus::Kind::success;
    }
    // Runs after the inner scope has closed, so the syncing client and its FolderSyncService are
    // gone before the Space is deleted.
    QCoro::waitFor(admin.send(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/space"),
                              {{QStringLiteral("id"), spaceId}}));
    return figures;
}

// Median client CPU per file of each run size, for the flatness line.
double benchSync(const DevService &service, bool https, int fileCount, int rounds)
{
    QTemporaryDir dir;
    std::printf("\nGenerating %d files ...\n", fileCount);
    std::fflush(stdout);
    // Files of 64 bytes in fileCount / 100 folders, at least one, each holding up to 100 files:
    // 10,000 gives 100 x 100 and 150 gives 1 x 100, while a count under 100 gives exactly that
    // many.
    if (!generate(dir.path(), std::max(1, fileCount / 100), 1, std::min(fileCount, 100), 64)) {
        std::printf("could not generate the files\n");
        return 0;
    }
    std::vector<double> perFile, wall, mainThread, network, transfer, otherLive, ended, switches;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const RoundFigures f = syncRound(service, https, dir.path(), round);
        // Dividing by at least 1 keeps a round that synced nothing from dividing by zero; such a
        // round, one short of fileCount, or one not ending in success counts as failed.
        const double n = double(std::max<qint64>(f.uploaded, 1));
        if (!f.success || f.uploaded != fileCount)
            ++failed;
        perFile.push_back(f.processMs / n);
        wall.push_back(f.wallMs / n);
        mainThread.push_back(f.mainMs / n);
        network.push_back(f.networkMs / n);
        transfer.push_back(f.transferMs / n);
        otherLive.push_back(f.otherLiveMs / n);
        ended.push_back(f.endedMs / n);
        switches.push_back(f.switches / n);
    }
    std::printf("First run of %d files over %s, %d rounds (%d not all uploaded)\n", fileCount,
                https ? "HTTPS" : "HTTP", rounds, failed);
    std::printf("  per file                           %9s %9s %9s\n", "min", "median", "max");
    printStats("client process CPU, all threads", perFile, "ms", 3);
    printStats("  main thread", mainThread, "ms", 3);
    printStats("  Qt network thread", network, "ms", 3);
    printStats("  upload transfer thread", transfer, "ms", 3);
    printStats("  other live threads", otherLive, "ms", 3);
    printStats("  threads ended during the run", ended, "ms", 3);
    printStats("context switches, whole process", switches, "", 1);
    printStats("wall time (service included)", wall, "ms", 3);
    const double median = statsOf(perFile).median;
    std::printf("  target: at most %.1f ms client CPU per file (median): %.3f ms, %s\n", perFileTarget,
                median, median <= perFileTarget ? "MET" : "NOT MET");
    std::fflush(stdout);
    // A 0 here for the first or last run size makes main's growth 0, so its flatness verdict is
    // NOT MET.
    return failed == 0 ? median : 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Log lines are still formatted (the client pays for that) but not printed.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption scanFilesOption(QStringLiteral("scan-files"),
                                             QStringLiteral("Files to scan (default 100000; 0 skips)."),
                                             QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption scanRoundsOption(QStringLiteral("scan-rounds"),
                                              QStringLiteral("Scan rounds (default 6)."), QStringLiteral("N"),
                                              QStringLiteral("6"));
    const QCommandLineOption syncFilesOption(
        QStringLiteral("sync-files"),
        QStringLiteral("Sizes of the first runs (default 1000,10000; 0 skips)."), QStringLiteral("LIST"),
        QStringLiteral("1000,10000"));
    const QCommandLineOption syncRoundsOption(QStringLiteral("sync-rounds"),
                                              QStringLiteral("Rounds per run size (default 5)."),
                                              QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption schemeOption(QStringLiteral("scheme"), QStringLiteral("http, https or both."),
                                          QStringLiteral("S"), QStringLiteral("http"));
    const QCommandLineOption serviceOption = devServiceOption();
    parser.addOptions(
        {scanFilesOption, scanRoundsOption, syncFilesOption, syncRoundsOption, schemeOption, serviceOption});
    parser.process(app);

    // toInt gives 0 for a value that is not a number, so such a value, like 0, skips the scan
    // part.
    const int scanFiles = parser.value(scanFilesOption).toInt();
    if (scanFiles > 0)
        benchScan(scanFiles, std::max(1, parser.value(scanRoundsOption).toInt()));

    QList<int> sizes;
    // Entries that are not positive numbers are dropped, so 0 or an empty list skips the sync
    // part.
    for (const QString &size : parser.value(syncFilesOption).split(QLatin1Char(',')))
        if (size.toInt() > 0)
            sizes.append(size.toInt());
    const QString scheme = parser.value(schemeOption);
    QList<bool> schemes;
    // Any value other than http or https adds both schemes, so both runs HTTP first and then
    // HTTPS.
    if (scheme != QLatin1String("https"))
        schemes.append(false);
    if (scheme != QLatin1String("http"))
        schemes.append(true);
    const int rounds = std::max(1, parser.value(syncRoundsOption).toInt());
    // With no sizes the loop runs over an empty list, so no service is started at all.
    for (const bool https : (sizes.isEmpty() ? QList<bool>() : schemes)) {
        // Each scheme gets a fresh data directory and service, started with --https only for the
        // HTTPS pass, and stopped when the iteration ends.
        QTemporaryDir data;
        const DevService service(parser.value(serviceOption), data.path(), https);
        // An empty base URL means the service printed nothing within 10 s; the program then exits
        // with 1.
        if (service.baseURL().isEmpty()) {
            std::fprintf(stderr, "tolvo-devservice did not start\n");
            return 1;
        }
        QList<double> medians;
        for (const int size : sizes)
            medians.append(benchSync(service, https, size, rounds));
        // Flatness needs at least two run sizes, so a single size prints only its own figures.
        if (medians.size() < 2)
            continue;
        std::printf("\nClient CPU per file by run size over %s (target: flat, the largest at most %.2f x the "
                    "smallest)\n",
                    https ? "HTTPS" : "HTTP", flatTarget);
        for (qsizetype i = 0; i < sizes.size(); ++i)
            std::printf("  %6d files: %.3f ms per file (median), %.2f x the first\n", sizes.at(i),
                        medians.at(i), medians.first() > 0 ? medians.at(i) / medians.first() : 0.0);
        const double growth = medians.first() > 0 ? medians.last() / medians.first() : 0.0;
        std::printf("  target: flat: %s\n", growth > 0 && growth <= flatTarget ? "MET" : "NOT MET");
        std::fflush(stdout);
    }
    return 0;
}
