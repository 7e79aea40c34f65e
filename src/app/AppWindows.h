#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QWindow;

// The application's windows as the views reach them: bringing up the main window from the tray panel.
class AppWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The first top-level window named "main", or else the first ordinary window (not a popup, tool
    // window or dialog); null when there is none.
    static QWindow *mainWindow();

    // Shows, raises and activates the main window when there is one; never creates a window.
    Q_INVOKABLE static void openMainWindow();
    // The same for a given window (null: nothing).
    static void bringForward(QWindow *window);
};
