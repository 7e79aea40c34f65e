// Uploads one generated file through CloudStorageService::upload and, in the same run, the same file
// with `curl -T` to an upload URL of the same service, then prints both throughputs, their ratio and
// the client's peak resident memory growth.
//
//   bench_upload [--size-mib N] [--devservice PATH]
//
// The service runs as its own process (tolvo-devservice), so the memory figures are the client's alone.
#include "cloud/CloudStorageService.h"
#include "support/Await.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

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

double mibPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? (double(bytes) / (1 << 20)) / (double(ms) / 1000.0) : 0.0;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc,
                        argv); // the clipboard wants a GUI application; run with QT_QPA_PLATFORM=offscreen
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizeOption(QStringLiteral("size-mib"),
                                  QStringLiteral("File size in MiB (default 1024)."), QStringLiteral("N"),
                                  QStringLiteral("1024"));
#ifdef TOLVO_DEVSERVICE
    const QString defaultService = QStringLiteral(TOLVO_DEVSERVICE);
#else
    const QString defaultService = QStringLiteral("tolvo-devservice");
#endif
    QCommandLineOption serviceOption(QStringLiteral("devservice"),
                                     QStringLiteral("Path of tolvo-devservice."), QStringLiteral("PATH"),
                                     defaultService);
    parser.addOptions({sizeOption, serviceOption});
    parser.process(app);
    const qint64 size = parser.value(sizeOption).toLongLong() * (qint64(1) << 20);

    QTemporaryDir work;
    const QString filePath = work.filePath(QStringLiteral("payload.bin"));
    if (!writeFile(filePath, size)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(filePath));
        return 1;
    }

    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(parser.value(serviceOption),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--token"),
                   QStringLiteral("bench"), QStringLiteral("--data"),
                   work.filePath(QStringLiteral("service")), QStringLiteral("--limit-bytes"),
                   QString::number(qint64(1) << 50)});
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "tolvo-devservice did not start\n");
        return 1;
    }
    const QUrl baseURL(QString::fromUtf8(service.readLine()).trimmed());

    CloudStorageService storage(baseURL, std::nullopt);
    storage.tokenProvider = [] { return std::optional<QString>(QStringLiteral("bench")); };
    const QJsonObject spaceBody{{QStringLiteral("name"), QStringLiteral("Bench")}};
    const QString spaceId =
        await(storage.request<SpaceResponse>(QStringLiteral("POST"), QStringLiteral("/api/desktop/space"), {},
                                             spaceBody))
            .space.id;

    const qint64 rssBefore = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    await(storage.upload(QUrl::fromLocalFile(filePath), spaceId, false, {}));
    const qint64 clientMs = clock.elapsed();
    const qint64 peakGrowthKiB = statusKiB("VmHWM:") - rssBefore;

    const QJsonObject targetBody{{QStringLiteral("space_id"), spaceId},
                                 {QStringLiteral("file_name"), QStringLiteral("payload.bin")},
                                 {QStringLiteral("file_size"), size}};
    const Target target = await(storage.request<Target>(
        QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), {}, targetBody));
    QProcess curl;
    clock.restart();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"),
                QStringLiteral("-H"), QStringLiteral("x-upsert: false"), QStringLiteral("-T"), filePath,
                target.upload_url});
    curl.waitForFinished(-1);
    const qint64 curlMs = clock.elapsed();

    service.terminate();
    service.waitForFinished(5000);
    if (curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return 1;
    }

    const double client = mibPerSecond(size, clientMs), reference = mibPerSecond(size, curlMs);
    std::printf("file:              %lld MiB\n", static_cast<long long>(size >> 20));
    std::printf("client upload:     %lld ms, %.1f MiB/s\n", static_cast<long long>(clientMs), client);
    std::printf("curl -T:           %lld ms, %.1f MiB/s\n", static_cast<long long>(curlMs), reference);
    std::printf("ratio client/curl: %.2f (target >= 0.80)\n", reference > 0 ? client / reference : 0.0);
    std::printf("peak RSS growth:   %.1f MiB (target < 64 MiB)\n", double(peakGrowthKiB) / 1024.0);
    return 0;
}
