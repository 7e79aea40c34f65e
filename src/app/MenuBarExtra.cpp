/*
 * Puts the icon in the system tray and drives the panel window from it: a trigger or double click
 * toggles the panel, which is made from QML on first use and placed at the icon. When the panel
 * loses activation it is hidden, unless a pointer button is down; then a timer polls for the
 * release and hides it only if it is still inactive. m_sinceHidden marks each hide caused by focus
 * loss, and togglePanel ignores a click that comes within the reopen guard after one.
 */
#include "app/MenuBarExtra.h"

#include "app/AppViewModel.h"
#include "app/SystemImages.h"
#include "app/TolvoQml.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {
// A click on the tray icon while the panel is up first takes the focus from the panel, which hides it;
// the click that follows must not bring it straight back.
constexpr qint64 reopenGuardMilliseconds = 300;
// The release is polled this often, since no event reports it.
constexpr int releaseWatchMilliseconds = 50;
} // namespace

MenuBarExtra::MenuBarExtra(QQmlEngine *engine, AppViewModel *appVM, QObject *parent)
    : QObject(parent), m_engine(engine), m_appVM(appVM), m_trayIcon(new QSystemTrayIcon(this))
{
    m_trayIcon->setIcon(cloudIcon());
    m_trayIcon->setToolTip(QStringLiteral("Tolvo Cloud"));
    // Other reasons, such as a context-menu request, leave the panel alone.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            togglePanel();
    });
    m_releaseWatch.setInterval(releaseWatchMilliseconds);
    connect(&m_releaseWatch, &QTimer::timeout, this, [this] {
        // Still held: keep polling.
        if (pointerButtonHeld())
            return;
        m_releaseWatch.stop();
        hideInactivePanel();
    });
}

MenuBarExtra::~MenuBarExtra()
{
    // m_panel is null once the window is already gone, and deleting null does nothing.
    delete m_panel;
}

QIcon MenuBarExtra::cloudIcon()
{
    QIcon icon;
    const QString glyph = SystemImages::glyph(QStringLiteral("cloud.fill"));
    QFont font(SystemImages::fontFamily());
    // One pixmap per size, with the font's pixel size equal to the side, so the glyph fills each
    // one.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        font.setPixelSize(size);
        painter.setFont(font);
        // The accent reads on light and dark panels alike.
        painter.setPen(QColor(0x0E, 0xA5, 0xE9));
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
        // Painting is ended before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QQuickWindow *MenuBarExtra::panel()
{
    if (m_panel)
        return m_panel;
    QQmlComponent component(m_engine);
    TolvoQml::loadView(component, QStringLiteral("MenuBarPanel"));
    QObject *object =
        component.createWithInitialProperties({{QStringLiteral("appVM"), QVariant::fromValue(m_appVM)}});
    m_panel = qobject_cast<QQuickWindow *>(object);
    // A failed or non-window result is deleted and m_panel stays null, so the next call tries
    // again.
    if (!m_panel) {
        qWarning().noquote() << "The tray panel could not be made:" << component.errorString();
        delete object;
        return nullptr;
    }
    connect(m_panel, &QWindow::activeChanged, this, &MenuBarExtra::panelActiveChanged);
    return m_panel;
}

void MenuBarExtra::panelActiveChanged()
{
    // A press in another window may be starting a file drag onto the panel, so hiding waits for
    // the release.
    if (m_panel && !m_panel->isActive() && pointerButtonHeld()) {
        m_releaseWatch.start();
        return;
    }
    hideInactivePanel();
}

void MenuBarExtra::hideInactivePanel()
{
    // Only a hide that actually happens restarts the reopen guard.
    if (m_panel && !m_panel->isActive() && m_panel->isVisible()) {
        m_panel->hide();
        m_sinceHidden.start();
    }
}

bool MenuBarExtra::pointerButtonHeld()
{
#if QT_CONFIG(xcb)
    // Other platforms may offer an X connection too (offscreen does, for its GL), but not the pointer.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (connection && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen)
            return false;
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
        // A null reply counts as no button held; the reply is freed with std::free, as xcb
        // allocates it with malloc.
        const bool held =
            reply && (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
        std::free(reply);
        return held;
    }
#endif
    // This sees only buttons pressed in the program's own windows.
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

QPoint MenuBarExtra::panelPosition(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize,
                                   const QRect &screenArea)
{
    const QRect anchor = iconGeometry.isValid() ? iconGeometry : QRect(pointer, QSize(1, 1));
    int x = anchor.center().x() - panelSize.width() / 2;
    // Example: area 1920x1080 at the origin, icon 24x24 at (1800, 1060), panel 360x400: the centre
    // is (1811, 1071), below 539, so y = 1060 - 400 = 660, and x = 1811 - 180 = 1631 is clamped to
    // 1920 - 360 = 1560.
    const bool iconInLowerHalf = anchor.center().y() > screenArea.center().y();
    int y = iconInLowerHalf ? anchor.top() - panelSize.height() : anchor.bottom() + 1;
    // std::max keeps the upper bound at or above the lower one, so a panel larger than the area is
    // pinned to its left or top edge.
    if (screenArea.isValid()) {
        x = std::clamp(x, screenArea.left(),
                       std::max(screenArea.left(), screenArea.right() + 1 - panelSize.width()));
        y = std::clamp(y, screenArea.top(),
                       std::max(screenArea.top(), screenArea.bottom() + 1 - panelSize.height()));
    }
    return QPoint(x, y);
}

void MenuBarExtra::showPanel()
{
    QQuickWindow *window = panel();
    if (!window)
        return;
    const QRect iconGeometry = m_trayIcon->geometry();
    const QPoint pointer = QCursor::pos();
    const QPoint reference = iconGeometry.isValid() ? iconGeometry.center() : pointer;
    QScreen *screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is invalid and panelPosition skips clamping.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (screen)
        window->setScreen(screen);
    window->setPosition(panelPosition(iconGeometry, pointer, window->size(), area));
    window->show();
    window->raise();
    // Activation matters: only a panel that has had the focus hides when it loses it.
    window->requestActivate();
}

void MenuBarExtra::togglePanel()
{
    if (m_panel && m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    // A tray click while the panel is up first hides it through focus loss, then arrives here with
    // the panel hidden; 40 ms elapsed is under 300, so it is ignored.
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < reopenGuardMilliseconds)
        return;
    showPanel();
}
