#include "app/TolvoCloudApp.h"

#include "app/AppWindows.h"
#include "app/MenuBarExtra.h"
#include "app/SceneGraphChoice.h"
#include "app/SystemImages.h"
#include "app/TolvoQml.h"
#include "platform/DesktopTokenSource.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// Should the main window not draw (it may be on no screen), the rest of the start comes after this.
constexpr int firstFrameFallbackMilliseconds = 2000;

// The desktop's token source is the program's own, started once the main window is on screen.
AppViewModel::Environment withTokenSource(AppViewModel::Environment environment, TokenSource *desktop)
{
    if (!environment.tokenSource)
        environment.tokenSource = desktop;
    return environment;
}
} // namespace

TolvoCloudApp::TolvoCloudApp(const AppViewModel::Environment &environment, QObject *parent)
    : QObject(parent), m_desktopTokens(environment.tokenSource ? nullptr : new DesktopTokenSource(this)),
      m_appVM(new AppViewModel(withTokenSource(environment, m_desktopTokens), this)),
      m_engine(std::make_unique<QQmlEngine>())
{
    SystemImages::preferUncompressedFontFile();
    SceneGraphChoice::apply();
    // Text drawn from the font's own rasterised glyphs: a distance field is made from each glyph's outline
    // on the render thread before the first frame, and at the views' fixed sizes it buys nothing.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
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
    // The first frame is drawn on Qt Quick's render thread where there is one; its swap is heard here on
    // a later pass of the event loop, and the rest follows on the pass after that, behind anything else
    // that waited for the frame.
    connect(
        m_mainWindow, &QQuickWindow::frameSwapped, this,
        [this] { QMetaObject::invokeMethod(this, &TolvoCloudApp::finishStart, Qt::QueuedConnection); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(firstFrameFallbackMilliseconds, this, &TolvoCloudApp::finishStart);
}

void TolvoCloudApp::finishStart()
{
    if (m_started)
        return;
    m_started = true;
    // The keyring is read (or the token taken from the environment), and with the token the Spaces load.
    if (m_desktopTokens)
        m_desktopTokens->start();
    // The window icon, drawn from its SVG at each size the window system takes.
    QGuiApplication::setWindowIcon(programIcon());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_menuBarExtra = new MenuBarExtra(m_engine.get(), m_appVM, this);
        m_menuBarExtra->trayIcon()->show();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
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
}

QIcon TolvoCloudApp::programIcon()
{
    return QIcon(QStringLiteral(":/icons/tolvocloud.svg"));
}
