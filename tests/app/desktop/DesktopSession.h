#pragma once

// The user's hands on a real desktop (x11-session): the pointer and the keys driven by xdotool through
// the window system, and tolvocloud's own objects running in the test on the loopback service.
#include "app/AppFixture.h"
#include "app/MenuBarExtra.h"
#include "app/TolvoCloudApp.h"
#include "cloud/CloudFixture.h"
#include "platform/TokenSource.h"
#include "support/LoopbackService.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Whether this run has the desktop these tests need.
inline bool onTestDesktop()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// xdotool with these arguments; whether it did them.
inline bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning().noquote() << "xdotool" << arguments.join(u' ') << "failed:" << tool.readAllStandardError();
        return false;
    }
    return true;
}

// Waits until the pointer is there (xdotool waits for a motion, so never when it is there already).
inline bool movePointer(QPoint to)
{
    return QCursor::pos() == to ||
           xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
}

inline QPoint centreOnScreen(QQuickItem *item)
{
    return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Counts the key releases a window was given, so that a test knows when the window system has handed
// over a key xdotool pressed, also one that changes nothing.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(QWindow *window) { window->installEventFilter(this); }
    int released = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            ++released;
        return false;
    }
};

// Presses and releases the key (xdotool's name: "Tab", "shift+Tab", "space", "Return", "Escape") in the
// active window, and waits until that window has had it.
inline bool pressKey(QWindow *window, const QString &key)
{
    KeyCounter counter(window);
    if (!xdotool({"key", key}))
        return false;
    // A chord releases one key each.
    const int keys = int(key.count(u'+')) + 1;
    return QTest::qWaitFor([&] { return counter.released >= keys; }, 10000);
}

// The program as it runs for a user, on the loopback service, with the account's one Space current.
struct Program {
    Program()
    {
        tokens.setToken(server.token());
        space = server.addSpace(QStringLiteral("Inbox"));
        const AppViewModel::Environment environment = loopbackEnvironment(server, dir.path(), &tokens);
        app = std::make_unique<TolvoCloudApp>(environment);
    }
    ~Program() { settleUpdateChecks(); }

    MenuBarExtra *tray() const { return app->menuBarExtra(); }
    AppViewModel *appVM() const { return app->appViewModel(); }
    QQuickWindow *mainWindow() const { return app->mainWindow(); }

    // The main window shown, drawn and with the keyboard.
    bool mainWindowActive() const
    {
        return QTest::qWaitFor([this] { return mainWindow() && mainWindow()->isExposed(); }, 20000) &&
               QTest::qWaitFor([this] { return mainWindow()->isActive(); }, 10000);
    }

    // trayer holds the icon at the top right of the screen; until it has taken the icon in, the icon's
    // geometry is that of a window not yet placed, at the origin.
    bool iconInTheTray() const
    {
        const QRect icon = tray()->trayIcon()->geometry();
        return icon.isValid() && icon.left() > QGuiApplication::primaryScreen()->geometry().center().x();
    }

    // Clicks the tray icon where the tray shows it; the panel comes up with the focus.
    bool openPanelFromTheTray()
    {
        const QRect icon = tray()->trayIcon()->geometry();
        if (!icon.isValid() || !movePointer(icon.center()) || !xdotool({"click", "1"}))
            return false;
        QQuickWindow *panel = tray()->panel();
        return QTest::qWaitFor([panel] { return panel->isVisible() && panel->isActive(); }, 10000);
    }

    tolvotest::LoopbackService server;
    QTemporaryDir dir;
    TokenSource tokens;
    QString space;
    std::unique_ptr<TolvoCloudApp> app;
};
