#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

class AppViewModel;
class QIcon;
class QQmlEngine;
#include <QQuickWindow>
class QSystemTrayIcon;

// The program's icon in the system tray: a click drops down the panel window with the menu-bar view,
// placed at the icon, and the panel goes away again when it loses focus. A press in another window that
// takes the focus may start a drag of files onto the panel's drop zone, so while a pointer button is held
// the panel stays, and it goes once the button is up unless it has the focus again.
class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    MenuBarExtra(QQmlEngine *engine, AppViewModel *appVM, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    // The panel window, made on first use.
    QQuickWindow *panel();
    void showPanel();
    void togglePanel();

    // The cloud symbol drawn from the icon font, at the sizes trays ask for.
    static QIcon cloudIcon();
    // Where the panel's top-left corner goes: below the tray icon, or above it when the icon sits in
    // the lower half of the screen; at the pointer when the tray gives no geometry; kept on the screen.
    static QPoint panelPosition(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize,
                                const QRect &screenArea);

private:
    void panelActiveChanged();
    void hideInactivePanel();
    // Whether a pointer button is down anywhere on the desktop (only in our own windows where the
    // platform cannot tell).
    static bool pointerButtonHeld();

    QQmlEngine *m_engine;
    AppViewModel *m_appVM;
    QSystemTrayIcon *m_trayIcon;
    QPointer<QQuickWindow> m_panel;
    QElapsedTimer m_sinceHidden;
    // Watches for the release of a button held when the panel lost the focus: that release happens in
    // another program's window, so no event tells us of it.
    QTimer m_releaseWatch;
};
