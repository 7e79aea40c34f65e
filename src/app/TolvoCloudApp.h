#pragma once

#include "app/AppViewModel.h"

#include <QObject>
#include <QPointer>
#include <memory>

class DesktopTokenSource;
class QIcon;
class MenuBarExtra;
class QQmlEngine;
#include <QQuickWindow>

// The program: the one application view model, the main window and, where the desktop has a system
// tray, the tray icon with its panel. Needs a QApplication (the tray is a widget-side class).
//
// The main window comes first: what can wait (the desktop's token, and with it the Spaces; the window
// icon; the tray icon) comes once it has drawn its first frame. Closing the main window hides it while the
// tray icon is shown, so the panel can bring it back; without a tray (or before it is there), closing it
// quits, so the program never runs on with no way to reach it.
class TolvoCloudApp : public QObject {
    Q_OBJECT

public:
    // Without a token source in the environment, the desktop's is used, started after the first frame.
    explicit TolvoCloudApp(const AppViewModel::Environment &environment, QObject *parent = nullptr);
    ~TolvoCloudApp() override;

    AppViewModel *appViewModel() const { return m_appVM; }
    QQmlEngine *engine() const { return m_engine.get(); }
    // Null only when the main view could not be made (an error already reported).
    QQuickWindow *mainWindow() const { return m_mainWindow; }
    // Null without a system tray, and until the main window has drawn its first frame (or, should it not
    // draw, for two seconds).
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra; }

    // Shows, raises and activates the main window, also when it was closed to the tray.
    void showMainWindow();

    // The program's name and desktop entry, as window lists and docks match them with the installed
    // tolvocloud.desktop. Call once the application object exists.
    static void setApplicationIdentity();
    // The program's icon, which its windows get once the main window has drawn.
    static QIcon programIcon();

private:
    void finishStart();

    DesktopTokenSource *m_desktopTokens; // null when the environment brings a token source
    AppViewModel *m_appVM;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_mainWindow;
    MenuBarExtra *m_menuBarExtra = nullptr;
    bool m_started = false; // finishStart() has run
};
