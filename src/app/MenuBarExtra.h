#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class AppViewModel;
class QIcon;
class QQmlEngine;
#include <QQuickWindow>
class QSystemTrayIcon;

// The program's icon in the system tray: a click drops down the panel window with the menu-bar view,
// placed at the icon, and the panel goes away again when it loses focus.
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

    QQmlEngine *m_engine;
    AppViewModel *m_appVM;
    QSystemTrayIcon *m_trayIcon;
    QPointer<QQuickWindow> m_panel;
    QElapsedTimer m_sinceHidden;
};
