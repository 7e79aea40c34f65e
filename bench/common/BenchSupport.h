/*
 * statsOf copies any iterable series of numbers into a vector, sorts it and returns its smallest,
 * median and largest value; an empty series gives an all-zero Stats. DevService starts the given
 * program with port 0, the fixed token bench, a data directory and a byte limit, adding --https on
 * request. It takes the base URL from the first line the program prints on stdout, while the
 * program's stderr passes through to this process. Its destructor terminates the program and waits
 * up to 5 s for it. Callers check baseURL() for emptiness, which means no output came within 10 s.
 */
#pragma once

// What the benchmarks share: the spread of a series, and the development service as a process of its own,
// so that none of its threads count in the benchmark's process.
#include <QCommandLineOption>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <vector>

struct Stats {
    double min = 0, median = 0, max = 0;
};

template <typename Values> Stats statsOf(const Values &series)
{
    std::vector<double> values(series.begin(), series.end());
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // For an even count the median is the mean of the two middle values, so sorted {1, 3, 4, 9}
    // gives (3 + 4) / 2 = 3.5, while {1, 3, 4} gives values[1] = 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

class DevService {
public:
    DevService(const QString &program, const QString &dataDir, bool https) : m_dataDir(dataDir)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--port"),        QStringLiteral("0"),
                              QStringLiteral("--token"),       QStringLiteral("bench"),
                              QStringLiteral("--data"),        dataDir,
                              QStringLiteral("--limit-bytes"), QString::number(qint64(1) << 50)};
        if (https)
            arguments.append(QStringLiteral("--https"));
        m_process.start(program, arguments);
        // Blocks up to 10 s for the first output; with none, m_baseURL stays empty.
        if (m_process.waitForReadyRead(10000))
            m_baseURL = QUrl(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    ~DevService()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Not copyable, since each object owns the one child process its destructor terminates.
    DevService(const DevService &) = delete;
    DevService &operator=(const DevService &) = delete;

    QUrl baseURL() const { return m_baseURL; }
    // Built from the data directory alone; syncRound loads this file as the only trusted CA when
    // benchmarking HTTPS.
    QString caPath() const { return m_dataDir + QStringLiteral("/tls/ca.pem"); }

private:
    QProcess m_process;
    QString m_dataDir;
    QUrl m_baseURL;
};

// --devservice PATH, by default the one built beside the benchmark.
inline QCommandLineOption devServiceOption()
{
#ifdef TOLVO_DEVSERVICE
    const QString defaultService = QStringLiteral(TOLVO_DEVSERVICE);
#else
    const QString defaultService = QStringLiteral("tolvo-devservice");
#endif
    return QCommandLineOption(QStringLiteral("devservice"), QStringLiteral("Path of tolvo-devservice."),
                              QStringLiteral("PATH"), defaultService);
}
