// Uploads generated files through CloudStorageService::upload and, alternating with it in the same run,
// the same files with `curl -T` to upload URLs of the same service, over HTTP and HTTPS. Prints the
// throughputs (min/median/max), the CPU time of each side and the client's peak resident memory growth.
//
//   bench_upload [--sizes-mib 256,512] [--rounds 5] [--scheme both|http|https] [--devservice PATH]
//
// The service runs as its own process (tolvo-devservice), so the CPU and memory figures are the client's
// alone; curl's CPU time is its own process's, read when it is reaped.
#include "cloud/CloudStorageService.h"
#include "support/Await.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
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

struct Stats {
    double min = 0, median = 0, max = 0;
};

Stats statsOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

class Service {
public:
    Service(const QString &program, const QString &dataDir, bool https) : m_dataDir(dataDir)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--port"),        QStringLiteral("0"),
                              QStringLiteral("--token"),       QStringLiteral("bench"),
                              QStringLiteral("--data"),        dataDir,
                              QStringLiteral("--limit-bytes"), QString::number(qint64(1) << 50)};
        if (https)
            arguments.append(QStringLiteral("--https"));
        m_process.start(program, arguments);
        if (m_process.waitForReadyRead(10000))
            m_baseURL = QUrl(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    ~Service()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QUrl baseURL() const { return m_baseURL; }
    QString caPath() const { return m_dataDir + QStringLiteral("/tls/ca.pem"); }

private:
    QProcess m_process;
    QString m_dataDir;
    QUrl m_baseURL;
};

// Alternates the client and curl over `rounds` rounds (each going first in every other round) and prints
// the figures. Returns false when a transfer failed.
bool measure(CloudStorageService &storage, const Service &service, bool https, const QString &filePath,
             qint64 size, int rounds)
{
    std::vector<double> clientRates, curlRates, clientCpu, curlCpu;
    qint64 peakGrowthKiB = 0;
    for (int round = 0; round < rounds; ++round) {
        // A Space per round, deleted at its end, keeps the service's folder to two files at a time.
        const QJsonObject spaceBody{{QStringLiteral("name"), QStringLiteral("Bench %1").arg(round)}};
        const QString spaceId =
            await(storage.request<SpaceResponse>(QStringLiteral("POST"), QStringLiteral("/api/desktop/space"),
                                                 {}, spaceBody))
                .space.id;
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer clock;
            if ((turn == 0) == (round % 2 == 0)) {
                const qint64 rssBefore = statusKiB("VmRSS:");
                resetPeak();
                const double cpuBefore = ownCpuSeconds();
                clock.start();
                await(storage.upload(QUrl::fromLocalFile(filePath), spaceId, false, {}));
                clientRates.push_back(mibPerSecond(size, clock.nsecsElapsed()));
                clientCpu.push_back(ownCpuSeconds() - cpuBefore);
                peakGrowthKiB = std::max(peakGrowthKiB, statusKiB("VmHWM:") - rssBefore);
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
                double cpu = 0;
                clock.start();
                if (!runCurl(arguments, &cpu)) {
                    std::fprintf(stderr, "curl failed\n");
                    return false;
                }
                curlRates.push_back(mibPerSecond(size, clock.nsecsElapsed()));
                curlCpu.push_back(cpu);
            }
        }
        await(storage.send(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/space"),
                           {{QStringLiteral("id"), spaceId}}));
    }

    const Stats client = statsOf(clientRates), curl = statsOf(curlRates);
    const Stats cpuClient = statsOf(clientCpu), cpuCurl = statsOf(curlCpu);
    std::printf("\n%s, %lld MiB, %d rounds (client and curl alternate)\n", https ? "HTTPS" : "HTTP",
                static_cast<long long>(size >> 20), rounds);
    std::printf("  throughput MiB/s     min      median   max\n");
    std::printf("  client upload    %8.0f %8.0f %8.0f\n", client.min, client.median, client.max);
    std::printf("  curl -T          %8.0f %8.0f %8.0f\n", curl.min, curl.median, curl.max);
    std::printf("  median ratio client/curl: %.2f (target >= 0.95)\n", client.median / curl.median);
    std::printf("  CPU s per upload, median: client %.3f, curl %.3f, ratio %.2f (target <= 1.2)\n",
                cpuClient.median, cpuCurl.median, cpuClient.median / cpuCurl.median);
    std::printf("  client peak RSS growth, worst round: %.1f MiB (target < 64 MiB)\n",
                double(peakGrowthKiB) / 1024.0);
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The clipboard wants a GUI application; run with QT_QPA_PLATFORM=offscreen.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizesOption(QStringLiteral("sizes-mib"),
                                   QStringLiteral("File sizes in MiB, comma-separated (default 256,512)."),
                                   QStringLiteral("LIST"), QStringLiteral("256,512"));
    QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                    QStringLiteral("Rounds per size and scheme (default 5)."),
                                    QStringLiteral("N"), QStringLiteral("5"));
    QCommandLineOption schemeOption(QStringLiteral("scheme"), QStringLiteral("both, http or https."),
                                    QStringLiteral("S"), QStringLiteral("both"));
#ifdef TOLVO_DEVSERVICE
    const QString defaultService = QStringLiteral(TOLVO_DEVSERVICE);
#else
    const QString defaultService = QStringLiteral("tolvo-devservice");
#endif
    QCommandLineOption serviceOption(QStringLiteral("devservice"),
                                     QStringLiteral("Path of tolvo-devservice."), QStringLiteral("PATH"),
                                     defaultService);
    parser.addOptions({sizesOption, roundsOption, schemeOption, serviceOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const QString scheme = parser.value(schemeOption);
    QList<bool> schemes;
    if (scheme != QLatin1String("https"))
        schemes.append(false);
    if (scheme != QLatin1String("http"))
        schemes.append(true);

    QTemporaryDir work;
    for (const bool https : schemes) {
        const QString dataDir = work.filePath(https ? QStringLiteral("https") : QStringLiteral("http"));
        const Service service(parser.value(serviceOption), dataDir, https);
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
        for (const QString &sizeText : parser.value(sizesOption).split(QLatin1Char(','))) {
            const qint64 size = sizeText.toLongLong() * (qint64(1) << 20);
            const QString filePath = work.filePath(QStringLiteral("payload.bin"));
            if (size <= 0 || !writeFile(filePath, size)) {
                std::fprintf(stderr, "could not write a file of %s MiB\n", qPrintable(sizeText));
                return 1;
            }
            if (!measure(storage, service, https, filePath, size, rounds))
                return 1;
        }
    }
    return 0;
}
