// Client-side costs of a folder sync run:
//  1. scan + change test of 100,000 files in nested folders, against `find -type f -printf | sort`;
//  2. the first full run of 1,000 and of 10,000 small files against the loopback service, per uploaded
//     file; the cost per file must not grow with the run.
//
// Part 2 counts the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID). The loopback service answers on
// threads of its own and Qt does HTTP on its network thread, so the main thread's CPU time is the client's
// own work: the scan, the change test, the statuses, the fingerprint record appended after every upload,
// the map written whole at the end, and the storage client's request building and reply handling. The
// storage client's share is measured the same way over 1,000 direct uploads; the rest is the sync
// service's. The one wait that CPU time leaves out is the disk's, in the preference writes: the record
// append and the final map write are timed on their own, in wall and CPU time, and their wait is added.
#include "cloud/CloudStorageService.h"
#include "support/LoopbackService.h"
#include "transfer/FolderSyncService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <numeric>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
QTextStream out(stdout);

// Files spread as folders/subfolders/files, each `bytes` long, modified 10 s ago.
bool generate(const QString &root, int folders, int subfolders, int files, int bytes)
{
    const QByteArray content(bytes, 'x');
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 10;
    times[0] = times[1];
    for (int d = 0; d < folders; ++d) {
        for (int s = 0; s < subfolders; ++s) {
            const QString folder =
                QStringLiteral("%1/d%2/s%3").arg(root).arg(d, 3, 10, QLatin1Char('0')).arg(s);
            if (!QDir().mkpath(folder))
                return false;
            for (int f = 0; f < files; ++f) {
                const QByteArray path = QFile::encodeName(
                    QStringLiteral("%1/file-%2.dat").arg(folder).arg(f, 4, 10, QLatin1Char('0')));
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

double threadCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double timevalMs(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchScan(int fileCount, int rounds)
{
    QTemporaryDir dir;
    out << "Generating " << fileCount << " files in " << dir.path() << " ..." << Qt::endl;
    if (!generate(dir.path(), std::max(1, fileCount / 1000), 10, 100, 16)) {
        out << "could not generate the files" << Qt::endl;
        return;
    }
    const QUrl folder = QUrl::fromLocalFile(dir.path());

    // The steady state of a timed job: every file has a fingerprint and is compared with it.
    QMap<QString, FolderSyncService::Fingerprint> known;
    for (const auto &file : FolderScan::scanFolder(folder))
        known.insert(file.relativePath, {file.size, file.modified, QStringLiteral("id")});

    // Byte order, the fastest sort(1) can do; the pipeline's output is read like any child's.
    const QString command =
        QStringLiteral("find '%1' -type f -printf '%s %T@\\n' | LC_ALL=C sort").arg(dir.path());
    std::vector<double> scanMs, changeMs, findMs;
    qsizetype scanned = 0, changed = -1, lines = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto files = FolderScan::scanFolder(folder);
        const qint64 scanNs = timer.nsecsElapsed();
        const auto pending = FolderSyncService::filesToUpload(files, known);
        const qint64 totalNs = timer.nsecsElapsed();
        scanMs.push_back(double(scanNs) / 1e6);
        changeMs.push_back(double(totalNs - scanNs) / 1e6);
        scanned = files.size();
        changed = pending.size();

        QProcess find;
        timer.restart();
        find.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        find.waitForFinished(-1);
        const QByteArray listing = find.readAllStandardOutput();
        findMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        lines = listing.count('\n');
    }
    const double ours = median(scanMs) + median(changeMs);
    out << QStringLiteral("scan: %1 files (%2 changed), median of %3 rounds\n")
               .arg(scanned)
               .arg(changed)
               .arg(rounds);
    out << QStringLiteral("  scanFolder            %1 ms\n").arg(median(scanMs), 0, 'f', 1);
    out << QStringLiteral("  change test           %1 ms\n").arg(median(changeMs), 0, 'f', 1);
    out << QStringLiteral("  scan + change test    %1 ms\n").arg(ours, 0, 'f', 1);
    out << QStringLiteral("  find | sort           %1 ms (%2 lines)\n")
               .arg(median(findMs), 0, 'f', 1)
               .arg(lines);
    out << QStringLiteral("  ratio                 %1 x (target: at most 2 x)\n")
               .arg(ours / median(findMs), 0, 'f', 2);
    out.flush();
}

struct RunFigures {
    qint64 uploaded = 0;
    QString status;
    double wallMs = 0;
    double cpuPerFile = 0;            // main thread, the whole run
    double clientPerFile = 0;         // the storage client's share, from direct uploads
    double clientUserPerFile = 0;     // of which in user mode
    double clientSwitchesPerFile = 0; // the main thread's context switches
    double writeWaitPerFile = 0;
    double appendUs = 0; // one fingerprint record, wall time
    double foldMs = 0;   // the whole map written once at the end, wall time
    qsizetype mapBytes = 0;
    double costPerFile() const { return cpuPerFile + writeWaitPerFile; }
};

RunFigures firstRun(int fileCount)
{
    RunFigures figures;
    QTemporaryDir dir, prefsDir;
    out << "\nGenerating " << fileCount << " files ..." << Qt::endl;
    if (!generate(dir.path(), std::max(1, fileCount / 100), 1, std::min(fileCount, 100), 64)) {
        out << "could not generate the files" << Qt::endl;
        return figures;
    }

    tolvotest::LoopbackService server;
    const QString spaceId = server.addSpace(QStringLiteral("Bench"));
    CloudStorageService storage(server.baseUrl(), std::nullopt);
    const QString token = server.token();
    storage.tokenProvider = [token] { return std::optional<QString>(token); };
    // As in the app: the Space list and the target Space's files are loaded, and every upload adds to them.
    QCoro::waitFor(storage.loadSpaces());
    QCoro::waitFor(storage.loadFiles(spaceId));

    SyncJob job{QStringLiteral("B3F1C0DE-0000-4000-8000-000000000001"),
                QStringLiteral("Bench"),
                dir.path(),
                spaceId,
                QStringLiteral("Bench"),
                SyncFrequency::manualOnly,
                true,
                std::nullopt,
                0};
    Preferences prefs(prefsDir.path());
    prefs.setData(FolderSyncService::storageKey, QJsonDocument(QJsonArray{job.toJson()}).toJson());
    FolderSyncService sync(&storage, prefs);

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuMs();
    QCoro::waitFor(sync.runSync(sync.jobs().first()));
    const double cpuMs = threadCpuMs() - cpuStart;
    figures.wallMs = double(wall.nsecsElapsed()) / 1e6;
    figures.uploaded = sync.jobs().first().totalFilesSynced;
    figures.status = sync.statusFor(job.id).kind() == SyncStatus::Kind::success
                         ? QStringLiteral("success")
                         : sync.statusFor(job.id).message();
    figures.mapBytes = prefs.data(FolderSyncService::uploadedKey).value_or(QByteArray()).size();
    const double n = double(std::max<qint64>(figures.uploaded, 1));
    figures.cpuPerFile = cpuMs / n;

    // CPU time leaves out the disk's share of the preference writes: one record appended per upload, and
    // the whole map written once at the end. Both are timed on their own, in wall and CPU time.
    const QByteArray record =
        QJsonDocument(
            QJsonObject{{QStringLiteral("size"), 64},
                        {QStringLiteral("modified"), 1700000000},
                        {QStringLiteral("fileId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("job"), job.id},
                        {QStringLiteral("path"), QStringLiteral("d000/s0/file-0000.dat")}})
            .toJson(QJsonDocument::Compact);
    QTemporaryDir journalDir;
    Preferences journal(journalDir.path());
    constexpr int appends = 2000;
    double cpu = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < appends; ++i)
        journal.appendRecord(FolderSyncService::uploadedKey, record);
    const double appendWallMs = double(timer.nsecsElapsed()) / 1e6;
    const double appendCpuMs = threadCpuMs() - cpu;
    figures.appendUs = appendWallMs * 1e3 / appends;

    FolderSyncService sample(&storage, prefs); // reads the map the run left
    sample.saveUploaded();
    std::vector<double> folds, foldWaits;
    for (int i = 0; i < 5; ++i) {
        cpu = threadCpuMs();
        timer.restart();
        sample.saveUploaded();
        folds.push_back(double(timer.nsecsElapsed()) / 1e6);
        foldWaits.push_back(std::max(0.0, folds.back() - (threadCpuMs() - cpu)));
    }
    figures.foldMs = median(folds);
    figures.writeWaitPerFile = std::max(0.0, appendWallMs - appendCpuMs) / appends + median(foldWaits) / n;

    // The storage client's own share: the same kind of upload, called directly, without the sync run, on a
    // client in the app's state: the Space list and the Space's files (those the run uploaded) loaded.
    const auto files = FolderScan::scanFolder(QUrl::fromLocalFile(dir.path()));
    const qsizetype direct = std::min<qsizetype>(files.size(), 1000);
    CloudStorageService directStorage(server.baseUrl(), std::nullopt);
    directStorage.tokenProvider = storage.tokenProvider;
    QCoro::waitFor(directStorage.loadSpaces());
    QCoro::waitFor(directStorage.loadFiles(spaceId));
    const qsizetype listed = directStorage.files().size();
    const double directStart = threadCpuMs();
    rusage usageStart;
    getrusage(RUSAGE_THREAD, &usageStart);
    for (qsizetype i = 0; i < direct; ++i)
        QCoro::waitFor(directStorage.upload(files.at(i).url(), spaceId, false, {}));
    figures.clientPerFile = (threadCpuMs() - directStart) / double(std::max<qsizetype>(direct, 1));
    rusage usageEnd;
    getrusage(RUSAGE_THREAD, &usageEnd);
    figures.clientUserPerFile = (timevalMs(usageEnd.ru_utime) - timevalMs(usageStart.ru_utime)) /
                                double(std::max<qsizetype>(direct, 1));
    figures.clientSwitchesPerFile =
        double(usageEnd.ru_nvcsw + usageEnd.ru_nivcsw - usageStart.ru_nvcsw - usageStart.ru_nivcsw) /
        double(std::max<qsizetype>(direct, 1));

    out << QStringLiteral("first run: %1 of %2 files uploaded, status %3\n")
               .arg(figures.uploaded)
               .arg(files.size())
               .arg(figures.status);
    out << QStringLiteral(
               "  wall time                          %1 s, %2 ms per file (loopback service included)\n")
               .arg(figures.wallMs / 1e3, 0, 'f', 1)
               .arg(figures.wallMs / n, 0, 'f', 3);
    out << QStringLiteral("  main-thread CPU                    %1 ms per file\n")
               .arg(figures.cpuPerFile, 0, 'f', 3);
    out << QStringLiteral("    storage client (%1 direct uploads, %3 files listed)  %2 ms per file\n")
               .arg(direct)
               .arg(figures.clientPerFile, 0, 'f', 3)
               .arg(listed);
    out << QStringLiteral("      in user mode %1 ms, %2 context switches per file\n")
               .arg(figures.clientUserPerFile, 0, 'f', 3)
               .arg(figures.clientSwitchesPerFile, 0, 'f', 1);
    out << QStringLiteral("    sync service                     %1 ms per file\n")
               .arg(figures.cpuPerFile - figures.clientPerFile, 0, 'f', 3);
    out << QStringLiteral("  + disk wait of preference writes   %1 ms per file\n")
               .arg(figures.writeWaitPerFile, 0, 'f', 3);
    out << QStringLiteral("  = client-side cost                 %1 ms per file (target: at most 1 ms)\n")
               .arg(figures.costPerFile(), 0, 'f', 3);
    out << QStringLiteral("    fingerprint record append        %1 us (wall)\n")
               .arg(figures.appendUs, 0, 'f', 1);
    out << QStringLiteral("    map written whole at the end     %1 ms (wall, %2 bytes)\n")
               .arg(figures.foldMs, 0, 'f', 2)
               .arg(figures.mapBytes);
    out.flush();
    return figures;
}

void benchFirstRuns(const QList<int> &counts)
{
    QList<RunFigures> runs;
    for (int count : counts)
        runs.append(firstRun(count));
    if (runs.size() < 2)
        return;
    out << "\nclient-side cost per file by run size (target: the same at every size)\n";
    for (qsizetype i = 0; i < runs.size(); ++i)
        out << QStringLiteral("  %1 files: %2 ms per file (%3 x the first)\n")
                   .arg(counts.at(i), 6)
                   .arg(runs.at(i).costPerFile(), 0, 'f', 3)
                   .arg(runs.at(i).costPerFile() / runs.first().costPerFile(), 0, 'f', 2);
    out.flush();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Log lines are still formatted (the client pays for that) but not printed.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Optional: bench_scan [files to scan [files to upload, more sizes ...]]; 0 skips a part.
    const QStringList args = app.arguments();
    const int scanFiles = args.size() > 1 ? args.at(1).toInt() : 100000;
    QList<int> runFiles;
    for (qsizetype i = 2; i < args.size(); ++i)
        runFiles.append(args.at(i).toInt());
    if (runFiles.isEmpty())
        runFiles = {1000, 10000};
    runFiles.removeAll(0);
    if (scanFiles > 0)
        benchScan(scanFiles, 5);
    benchFirstRuns(runFiles);
    return 0;
}
