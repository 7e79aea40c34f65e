// Client-side costs of a folder sync run:
//  1. scan + change test of 100,000 files in nested folders, against `find -type f -printf | sort`;
//  2. the first full run of 10,000 small files against the loopback service, per uploaded file.
//
// Part 2 counts the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID). The loopback service answers on
// threads of its own and Qt does HTTP on its network thread, so the main thread's CPU time is the client's
// own work: the scan, the change test, the statuses, the fingerprint map written after every upload, and
// the storage client's request building and reply handling. The storage client's share is measured the
// same way over 1,000 direct uploads; the difference is the sync service's own overhead. The one wait
// that CPU time leaves out is the disk's, in the atomic preference writes: the map write is timed on its
// own at tenths of the final map size, in wall and CPU time, and its mean wait is added.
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
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <numeric>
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

void benchFirstRun(int fileCount)
{
    QTemporaryDir dir, prefsDir;
    const int folders = fileCount / 100;
    out << "\nGenerating " << fileCount << " files ..." << Qt::endl;
    if (!generate(dir.path(), std::max(1, folders), 1, 100, 64)) {
        out << "could not generate the files" << Qt::endl;
        return;
    }

    tolvotest::LoopbackService server;
    const QString spaceId = server.addSpace(QStringLiteral("Bench"));
    CloudStorageService storage(server.baseUrl(), std::nullopt);
    const QString token = server.token();
    storage.tokenProvider = [token] { return std::optional<QString>(token); };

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
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const qint64 uploaded = sync.jobs().first().totalFilesSynced;

    // The parts of the run that belong to the sync service alone.
    QElapsedTimer timer;
    timer.start();
    const auto files = FolderScan::scanFolder(QUrl::fromLocalFile(dir.path()));
    FolderSyncService::filesToUpload(files, {});
    const double scanMs = double(timer.nsecsElapsed()) / 1e6;
    // One write of the whole map costs what the map holds at that moment; sample it at tenths of the
    // final size and average, which is what the run paid per upload.
    const QJsonObject finalPaths =
        QJsonDocument::fromJson(prefs.data(FolderSyncService::uploadedKey).value_or(QByteArray()))
            .object()
            .value(job.id)
            .toObject();
    const QStringList paths = finalPaths.keys();
    std::vector<double> writeCosts, writeCpuCosts;
    for (int step = 1; step <= 10; ++step) {
        QJsonObject part;
        for (qsizetype i = 0; i < paths.size() * step / 10; ++i)
            part.insert(paths.at(i), finalPaths.value(paths.at(i)));
        QTemporaryDir sampleDir;
        Preferences samplePrefs(sampleDir.path());
        samplePrefs.setData(FolderSyncService::uploadedKey,
                            QJsonDocument(QJsonObject{{job.id, part}}).toJson());
        FolderSyncService sample(&storage, samplePrefs);
        sample.saveUploaded(); // the first one reads the map in
        std::vector<double> writes, writeCpu;
        for (int i = 0; i < 5; ++i) {
            const double cpu = threadCpuMs();
            timer.restart();
            sample.saveUploaded();
            writes.push_back(double(timer.nsecsElapsed()) / 1e6);
            writeCpu.push_back(threadCpuMs() - cpu);
        }
        writeCosts.push_back(median(writes));
        writeCpuCosts.push_back(median(writeCpu));
    }
    const auto mean = [](const std::vector<double> &v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    };
    const double finalWriteMs = writeCosts.back();
    const double meanWriteMs = mean(writeCosts);
    const double meanWriteWaitMs = std::max(0.0, meanWriteMs - mean(writeCpuCosts));
    const qsizetype mapBytes = prefs.data(FolderSyncService::uploadedKey).value_or(QByteArray()).size();

    // The storage client's own share: the same kind of upload, called directly, without the sync run.
    const qsizetype direct = std::min<qsizetype>(files.size(), 1000);
    const double directStart = threadCpuMs();
    for (qsizetype i = 0; i < direct; ++i)
        QCoro::waitFor(storage.upload(files.at(i).url, spaceId, false, {}));
    const double clientMs = (threadCpuMs() - directStart) / double(std::max<qsizetype>(direct, 1));

    const double n = double(std::max<qint64>(uploaded, 1));
    const double perFile = cpuMs / n;
    const double syncMs = perFile - clientMs + meanWriteWaitMs;
    out << QStringLiteral("first run: %1 of %2 files uploaded, status %3\n")
               .arg(uploaded)
               .arg(files.size())
               .arg(sync.statusFor(job.id).kind() == SyncStatus::Kind::success
                        ? QStringLiteral("success")
                        : sync.statusFor(job.id).message());
    out << QStringLiteral(
               "  wall time                         %1 s, %2 ms per file (loopback service included)\n")
               .arg(wallMs / 1e3, 0, 'f', 1)
               .arg(wallMs / n, 0, 'f', 2);
    out << QStringLiteral("  main-thread CPU                   %1 s, %2 ms per file\n")
               .arg(cpuMs / 1e3, 0, 'f', 1)
               .arg(perFile, 0, 'f', 2);
    out << QStringLiteral("    storage client (%1 direct uploads)  %2 ms per file\n")
               .arg(direct)
               .arg(clientMs, 0, 'f', 2);
    out << QStringLiteral("    sync service                    %1 ms per file\n")
               .arg(perFile - clientMs, 0, 'f', 2);
    out << QStringLiteral("  + disk wait of the map writes     %1 ms per file\n")
               .arg(meanWriteWaitMs, 0, 'f', 2);
    out << QStringLiteral("  = sync service's own overhead     %1 ms per file (target: under 2 ms)\n")
               .arg(syncMs, 0, 'f', 2);
    out << QStringLiteral("    of which scan + change test     %1 ms per file\n").arg(scanMs / n, 0, 'f', 3);
    out << QStringLiteral(
               "    of which fingerprint map writes %1 ms per file on average (%2 ms at %3 entries, "
               "%4 bytes)\n")
               .arg(meanWriteMs, 0, 'f', 2)
               .arg(finalWriteMs, 0, 'f', 2)
               .arg(paths.size())
               .arg(mapBytes);
    out.flush();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Log lines are still formatted (the client pays for that) but not printed.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // Optional: bench_scan [files to scan [files to upload]]; 0 skips a part.
    const QStringList args = app.arguments();
    const int scanFiles = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int runFiles = args.size() > 2 ? args.at(2).toInt() : 10000;
    if (scanFiles > 0)
        benchScan(scanFiles, 5);
    if (runFiles > 0)
        benchFirstRun(runFiles);
    return 0;
}
