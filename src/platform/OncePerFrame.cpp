#include "platform/OncePerFrame.h"

OncePerFrame::OncePerFrame(std::function<void()> action, QObject *parent)
    : QObject(parent), m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_action(); });
}

void OncePerFrame::request()
{
    // Never restarted: a steady stream of requests must still run the action every frame.
    if (!m_timer.isActive())
        m_timer.start();
}

void OncePerFrame::runNow()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_action();
}
