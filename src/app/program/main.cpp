// tolvocloud: the desktop client.
#include "app/SingleInstance.h"
#include "app/TolvoCloudApp.h"
#include "cloud/Log.h"
#include "cloud/ServiceEndpoint.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop like "Quit" does, so a session logout or a terminal's Ctrl+C
// exits cleanly; the handler only writes to a socket the event loop watches.
void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// For the start-up benchmark: the monotonic clock at the main window's first frame, on stdout. The render
// thread may swap several frames before this thread hears of the first, so the connection is cut at the
// first swap itself. With "exit" the process ends right there, so that a counter run over the whole
// process (instructions, CPU) counts the start and nothing after it.
void reportFirstFrame(QQuickWindow *window, bool exitThere)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [exitThere] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-frame-ns %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            if (exitThere)
                std::_Exit(0);
        },
        Qt::SingleShotConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    Log::installMessagePattern();

    // Checked before any window system is touched, so a bad address is reported even without a display.
    const std::variant<QUrl, QString> endpoint = ServiceEndpoint::resolveBaseURL();
    if (const QString *problem = std::get_if<QString>(&endpoint)) {
        std::fprintf(stderr, "tolvocloud: %s\n", qPrintable(*problem));
        return 2;
    }

    QApplication app(argc, argv);
    TolvoCloudApp::setApplicationIdentity();
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVOAPP_VERSION));

    // Two programs would each write their whole job list over the other's: a second start hands over to
    // the running one before it makes anything of its own.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::handedOver:
        return 0;
    case SingleInstance::Role::unanswered:
        std::fprintf(stderr, "tolvocloud: it is running already but does not answer\n");
        return 1;
    }
    quitOnTerminationSignals(app);

    AppViewModel::Environment environment;
    environment.serviceURL = std::get<QUrl>(endpoint);
    TolvoCloudApp program(environment);
    if (!program.mainWindow())
        return 1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &program,
                     &TolvoCloudApp::showMainWindow);
    if (qEnvironmentVariableIsSet("TOLVOAPP_FIRST_FRAME_CLOCK"))
        reportFirstFrame(program.mainWindow(), qgetenv("TOLVOAPP_FIRST_FRAME_CLOCK") == "exit");
    return app.exec();
}
