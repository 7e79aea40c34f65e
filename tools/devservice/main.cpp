/*
 * Runs the loopback desktop API service for local client runs until a stop signal arrives. The
 * options are parsed and checked, with --token taking precedence over the TOLVOAPP_TOKEN variable
 * and the built-in default used last; a LoopbackService is then built from them inside a try
 * block. The base URL goes to stdout as the first line and other details go to stderr. The main
 * thread then blocks in sigwait() without running a Qt event loop, and leaving the try block
 * destroys the service. The exit status is 2 for bad arguments, 1 when an exception escapes while
 * starting or printing, and 0 after SIGINT or SIGTERM.
 */
#include "support/LoopbackService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

int main(int argc, char *argv[])
{
    // Blocked before any thread exists, so every server thread inherits the mask and only sigwait() sees
    // them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvo-devservice"));

    // Default-constructed only to supply the service's default token and storage limit as option
    // defaults shown in --help.
    const tolvotest::LoopbackService::Options defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the TolvoCloud desktop API on 127.0.0.1 for local runs of the client.\n"
                       "Prints the base URL on the first line of its output; stops on SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
                                         QStringLiteral("Bearer token the API accepts."), QStringLiteral("T"),
                                         defaults.token);
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder for uploaded bytes and TLS files "
                                                       "(default: a temporary folder, removed at exit)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption limitOption(QStringLiteral("limit-bytes"),
                                         QStringLiteral("Storage limit in bytes."), QStringLiteral("N"),
                                         QString::number(defaults.limitBytes));
    const QCommandLineOption httpsOption(QStringLiteral("https"),
                                         QStringLiteral("Serve HTTPS with a freshly generated test CA."));
    parser.addOptions({portOption, tokenOption, dataOption, limitOption, httpsOption});
    parser.process(app);

    tolvotest::LoopbackService::Options options;
    bool portOk = false;
    // The port is parsed wide and range-checked before narrowing: "70000" parses but fails the
    // check, and "-1" fails toUInt; both exit with status 2.
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool limitOk = false;
    options.limitBytes = parser.value(limitOption).toLongLong(&limitOk);
    if (!portOk || port > 65535 || !limitOk || options.limitBytes < 0) {
        std::fputs("tolvo-devservice: --port takes 0 to 65535, --limit-bytes a non-negative integer\n",
                   stderr);
        return 2;
    }
    options.port = static_cast<quint16>(port);
    // A token on the command line shows in every user's process list; scripts hand it over in the
    // environment instead.
    options.token = parser.isSet(tokenOption)                     ? parser.value(tokenOption)
                    : qEnvironmentVariableIsSet("TOLVOAPP_TOKEN") ? qEnvironmentVariable("TOLVOAPP_TOKEN")
                                                                  : parser.value(tokenOption);
    options.dataDir = parser.value(dataOption);
    options.https = parser.isSet(httpsOption);

    try {
        const tolvotest::LoopbackService service(options);
        // Flushed at once because a script reads this first line through a pipe, where stdout is
        // block-buffered.
        std::printf("%s\n", qPrintable(service.baseUrl().toString()));
        std::fflush(stdout);
        std::fprintf(stderr, "data folder: %s\n", qPrintable(service.dataDir()));
        if (options.https)
            std::fprintf(stderr, "CA certificate: %s\n", qPrintable(service.caCertificatePath()));
        int signal = 0;
        // Returns when either stop signal is pending; the signal number is not used.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tolvo-devservice: %s\n", error.what());
        return 1;
    }
    return 0;
}
