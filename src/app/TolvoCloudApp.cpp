#include "app/TolvoCloudApp.h"

#include "app/AppWindows.h"
#include "app/MenuBarExtra.h"
#include "app/TolvoQml.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
constexpr int trayFallbackMilliseconds = 2000;
}

TolvoCloudApp::TolvoCloudApp(const AppViewModel::Environment &environment, QObject *parent)
    : QObject(parent), m_appVM(new AppViewModel(environment, this)), m_engine(std::make_unique<QQmlEngine>())
{
    TolvoQml::prepareEngine(*m_engine);
    // Qt.quit() from a view (the panel's "Quit") ends the event loop once the view's handler has returned.
    connect(m_engine.get(), &QQmlEngine::quit, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);

    QQmlComponent component(m_engine.get());
    TolvoQml::loadView(component, QStringLiteral("MainWindow"));
    QObject *object =
        component.createWithInitialProperties({{QStringLiteral("appVM"), QVariant::fromValue(m_appVM)}});
    m_mainWindow = qobject_cast<QQuickWindow *>(object);
    if (!m_mainWindow) {
        qCritical().noquote() << "The main window could not be made:" << component.errorString();
        delete object;
        return;
    }

    m_mainWindow->show();
    // The tray icon comes once the main window is on screen, so the window does not wait for it (the
    // icon's drawing, its window, the tray's answers); should the window not draw soon, it comes anyway.
    connect(m_mainWindow, &QQuickWindow::frameSwapped, this, &TolvoCloudApp::setUpTray,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(trayFallbackMilliseconds, this, &TolvoCloudApp::setUpTray);
}

void TolvoCloudApp::setUpTray()
{
    if (m_traySetUp)
        return;
    m_traySetUp = true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menuBarExtra = new MenuBarExtra(m_engine.get(), m_appVM, this);
    m_menuBarExtra->trayIcon()->show();
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

TolvoCloudApp::~TolvoCloudApp()
{
    delete m_menuBarExtra;
    m_menuBarExtra = nullptr;
    delete m_mainWindow;
}

void TolvoCloudApp::showMainWindow()
{
    AppWindows::bringForward(m_mainWindow);
}

void TolvoCloudApp::setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("tolvocloud"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tolvo Cloud"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvocloud"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tolvocloud.svg")));
}
