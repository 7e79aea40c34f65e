#include "app/AppWindows.h"

#include <QGuiApplication>
#include <QWindow>

QWindow *AppWindows::mainWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->objectName() == QLatin1String("main") || window->type() == Qt::Window)
            return window;
    }
    return nullptr;
}

void AppWindows::openMainWindow()
{
    bringForward(mainWindow());
}

void AppWindows::bringForward(QWindow *window)
{
    if (!window)
        return;
    // A main window closed to the tray is only hidden; showing it again brings back the same window.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}
