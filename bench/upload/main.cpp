// Uploads generated files through CloudStorageService::upload and, alternating with it in the same run,
// the same files with `curl -T` to upload URLs of the same service, over HTTP and HTTPS. Prints, with
// min/median/max over the rounds, the throughputs and CPU times of both sides, their ratios paired within
// each round, and the client's peak resident memory growth during an upload.
//
//   bench_upload [--sizes-mib 64,256,1024] [--rounds 5] [--scheme both|http|https] [--devservice PATH]
//
// The service runs as its own process (tolvo-devservice), so the CPU and memory figures are the client's
// alone; curl's CPU time is its own process's, read when it is reaped. Each scheme and size runs in a
// fresh copy of this program, so the memory growth of one size owes nothing to the sizes before it.
#include "cloud/CloudStorageService.h"
#include "common/BenchSupport.h"
#include "support/Await.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Drops the peak so that VmHWM measures from here on.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuSeconds(const rusage &usage)
{
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

bool writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 7));
    for (qint64 written = 0; written < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return file.flush();
}

struct Sample {
    double mibPerSecond = 0, cpuSeconds = 0;
};

double mibPerSecond(qint64 bytes, qint64 ns)
{
    return ns > 0 ? (double(bytes) / (1 << 20)) / (double(ns) / 1e9) : 0.0;
}

// Runs curl to its end; its CPU time comes from wait4. Returns false when it failed.
bool runCurl(const QStringList &arguments, double *cpu)
{
    std::vector<QByteArray> storage{"curl"};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    *cpu = cpuSeconds(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Alternates the client and curl over `rounds` rounds (each going first in every other round) and prints
// the figures, each ratio paired within its round. Returns false when a transfer failed.
bool measure(CloudStorageService &storage, const DevService &service, bool https, const QString &filePath,
             qint64 size, int rounds)
{
    std::vector<double> clientRates, curlRates, rateRatios, clientCpu, curlCpu, cpuRatios, growths;
    const qint64 rssAtStart = statusKiB("VmRSS:");
    for (int round = 0; round < rounds; ++round) {
        // A Space per round, deleted at its end, keeps the service's folder to two files at a time.
        const QJsonObject spaceBody{{QStringLiteral("name"), QStringLiteral("Bench %1").arg(round)}};
        const QString spaceId =
            await(storage.request<SpaceResponse>(QStringLiteral("POST"), QStringLiteral("/api/desktop/space"),
                                                 {}, spaceBody))
                .space.id;
        Sample client, curl;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            if ((turn == 0) == (round % 2 == 0)) {
                const qint64 rssBefore = statusKiB("VmRSS:");
                resetPeak();
                const double cpuBefore = ownCpuSeconds();
                clock.start();
                await(storage.upload(QUrl::fromLocalFile(filePath), spaceId, false, {}));
                client = {mibPerSecond(size, clock.nsecsElapsed()), ownCpuSeconds() - cpuBefore};
                growths.push_back(double(statusKiB("VmHWM:") - rssBefore) / 1024.0);
            } else {
                const QJsonObject targetBody{{QStringLiteral("space_id"), spaceId},
                                             {QStringLiteral("file_name"), QStringLiteral("payload.bin")},
                                             {QStringLiteral("file_size"), size}};
                const Target target = await(storage.request<Target>(
                    QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), {}, targetBody));
                QStringList arguments{QStringLiteral("-sS"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("/dev/null"),
                                      QStringLiteral("-H"),
                                      QStringLiteral("Content-Type: application/octet-stream"),
                                      QStringLiteral("-H"),
                                      QStringLiteral("x-upsert: false"),
                                      QStringLiteral("-H"),
                                      QStringLiteral("Expect:"),
                                      QStringLiteral("-T"),
                                      filePath,
                                      target.upload_url};
                if (https)
                    arguments << QStringLiteral("--cacert") << service.caPath();
                clock.start();
                if (!runCurl(arguments, &curl.cpuSeconds)) {
                    std::fprintf(stderr, "curl failed\n");
                    return false;
                }
                curl.mibPerSecond = mibPerSecond(size, clock.nsecsElapsed());
            }
        }
        clientRates.push_back(client.mibPerSecond);
        curlRates.push_back(curl.mibPerSecond);
        rateRatios.push_back(client.mibPerSecond / curl.mibPerSecond);
        clientCpu.push_back(client.cpuSeconds);
        curlCpu.push_back(curl.cpuSeconds);
        cpuRatios.push_back(client.cpuSeconds / curl.cpuSeconds);
        await(storage.send(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/space"),
                           {{QStringLiteral("id"), spaceId}}));
    }

    auto row = [](const char *name, const std::vector<double> &values, const char *format) {
        const Stats s = statsOf(values);
        std::printf("  %-30s", name);
        std::printf(format, s.min);
        std::printf(format, s.median);
        std::printf(format, s.max);
        std::printf("\n");
    };
    const double rateRatio = statsOf(rateRatios).median, cpuRatio = statsOf(cpuRatios).median;
    const double worstGrowth = *std::max_element(growths.begin(), growths.end());
    std::printf("\n%s, %lld MiB, %d rounds (client and curl alternate), fresh process\n",
                https ? "HTTPS" : "HTTP", static_cast<long long>(size >> 20), rounds);
    std::printf("  %-30s%9s%9s%9s\n", "", "min", "median", "max");
    row("client upload MiB/s", clientRates, "%9.0f");
    row("curl -T MiB/s", curlRates, "%9.0f");
    row("throughput client/curl", rateRatios, "%9.2f");
    row("client CPU s", clientCpu, "%9.3f");
    row("curl CPU s", curlCpu, "%9.3f");
    row("CPU client/curl", cpuRatios, "%9.2f");
    row("peak RSS growth MiB", growths, "%9.1f");
    std::printf("  target: throughput client/curl >= 0.95 (median of the rounds): %.2f, %s\n", rateRatio,
                rateRatio >= 0.95 ? "MET" : "NOT MET");
    std::printf("  target: CPU client/curl <= 1.2 (median of the rounds): %.2f, %s\n", cpuRatio,
                cpuRatio <= 1.2 ? "MET" : "NOT MET");
    std::printf("  target: peak RSS growth < 64 MiB (worst round): %.1f MiB, %s\n", worstGrowth,
                worstGrowth < 64 ? "MET" : "NOT MET");
    std::printf("  (resident before the first upload: %.1f MiB)\n", double(rssAtStart) / 1024.0);
    // For the parent's table across sizes.
    std::printf("memory-growth %lld %.3f %.3f\n", static_cast<long long>(size >> 20), growths.front(),
                worstGrowth);
    std::fflush(stdout);
    return true;
}

// One scheme and one size, in this process.
int measureOne(const QString &servicePath, bool https, qint64 sizeMiB, int rounds)
{
    QTemporaryDir work;
    const DevService service(servicePath, work.filePath(QStringLiteral("service")), https);
    if (service.baseURL().isEmpty()) {
        std::fprintf(stderr, "tolvo-devservice did not start\n");
        return 1;
    }
    CloudStorageService storage(service.baseURL(), std::nullopt);
    storage.tokenProvider = [] { return std::optional<QString>(QStringLiteral("bench")); };
    if (https) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(service.caPath()));
        storage.setSslConfiguration(tls);
    }
    const qint64 size = sizeMiB << 20;
    const QString filePath = work.filePath(QStringLiteral("payload.bin"));
    if (size <= 0 || !writeFile(filePath, size)) {
        std::fprintf(stderr, "could not write a file of %lld MiB\n", static_cast<long long>(sizeMiB));
        return 1;
    }
    return measure(storage, service, https, filePath, size, rounds) ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    // The clipboard wants a GUI application; run with QT_QPA_PLATFORM=offscreen.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOption(
        QStringLiteral("sizes-mib"),
        QStringLiteral("File sizes in MiB, comma-separated (default 64,256,1024)."), QStringLiteral("LIST"),
        QStringLiteral("64,256,1024"));
    QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                    QStringLiteral("Rounds per size and scheme (default 5)."),
                                    QStringLiteral("N"), QStringLiteral("5"));
    QCommandLineOption schemeOption(QStringLiteral("scheme"), QStringLiteral("both, http or https."),
                                    QStringLiteral("S"), QStringLiteral("both"));
    const QCommandLineOption serviceOption = devServiceOption();
    // Set on the copies this program starts of itself: one scheme and one size, measured in that process.
    QCommandLineOption oneOption(QStringLiteral("one"));
    oneOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({sizesOption, roundsOption, schemeOption, serviceOption, oneOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const QString scheme = parser.value(schemeOption);
    // The client's log lines are still formatted (it pays for that) but do not clutter the table.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    if (parser.isSet(oneOption))
        return measureOne(parser.value(serviceOption), scheme == QLatin1String("https"),
                          parser.value(sizesOption).toLongLong(), rounds);

    QList<bool> schemes;
    if (scheme != QLatin1String("https"))
        schemes.append(false);
    if (scheme != QLatin1String("http"))
        schemes.append(true);
    // Each size in a fresh process, so that its memory growth owes nothing to an earlier upload.
    for (const bool https : schemes) {
        QStringList table;
        for (const QString &sizeText : parser.value(sizesOption).split(QLatin1Char(','))) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--one"), QStringLiteral("--scheme"),
                         https ? QStringLiteral("https") : QStringLiteral("http"),
                         QStringLiteral("--sizes-mib"), sizeText.trimmed(), QStringLiteral("--rounds"),
                         QString::number(rounds), QStringLiteral("--devservice"),
                         parser.value(serviceOption)});
            child.waitForFinished(-1);
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                if (line.startsWith("memory-growth "))
                    table.append(QString::fromUtf8(line.mid(14)));
                else if (!line.isEmpty())
                    std::printf("%s\n", line.constData());
            }
            std::fflush(stdout);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                return 1;
        }
        std::printf("\n%s: client peak RSS growth by file size, each size in a fresh process\n",
                    https ? "HTTPS" : "HTTP");
        std::printf("  %8s %14s %14s\n", "MiB", "first upload", "worst round");
        double lowest = 1e9, highest = 0;
        for (const QString &entry : std::as_const(table)) {
            const QStringList fields = entry.split(QLatin1Char(' '));
            std::printf("  %8s %11.1f MiB %11.1f MiB\n", qPrintable(fields.at(0)), fields.at(1).toDouble(),
                        fields.at(2).toDouble());
            lowest = std::min(lowest, fields.at(2).toDouble());
            highest = std::max(highest, fields.at(2).toDouble());
        }
        // Independent of the size: the worst rounds of all sizes within 8 MiB of each other.
        std::printf(
            "  target: independent of the file size (worst rounds within 8 MiB): spread %.1f MiB, %s\n",
            highest - lowest, highest - lowest <= 8 ? "MET" : "NOT MET");
        std::fflush(stdout);
    }
    return 0;
}
