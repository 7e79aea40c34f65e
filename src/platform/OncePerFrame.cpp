#include "platform/OncePerFrame.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

// The frame every pending action of the process runs in.
class FrameClock : public QObject {
public:
    static FrameClock *instance()
    {
        // Made with the application and gone with it, so a test's next application gets a fresh one.
        if (!s_clock)
            s_clock = new FrameClock(QCoreApplication::instance());
        return s_clock;
    }

    static void forget(OncePerFrame *waiter)
    {
        if (s_clock)
            s_clock->m_waiting.removeOne(waiter);
    }

    void add(OncePerFrame *waiter)
    {
        m_waiting.append(waiter);
        // Never restarted: a steady stream of requests must still run the actions every frame.
        if (!m_timer.isActive())
            m_timer.start();
    }

private:
    explicit FrameClock(QObject *parent) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(OncePerFrame::intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
    }

    void tick()
    {
        // An action may request again (or end another waiter): that goes to the next frame.
        QList<QPointer<OncePerFrame>> due;
        for (OncePerFrame *waiter : std::exchange(m_waiting, {})) {
            waiter->m_pending = false;
            due.append(waiter);
        }
        for (const QPointer<OncePerFrame> &waiter : std::as_const(due)) {
            if (waiter)
                waiter->m_action();
        }
    }

    static inline QPointer<FrameClock> s_clock;

    QList<OncePerFrame *> m_waiting;
    QTimer m_timer;
};

OncePerFrame::OncePerFrame(std::function<void()> action, QObject *parent)
    : QObject(parent), m_action(std::move(action))
{
}

OncePerFrame::~OncePerFrame()
{
    if (m_pending)
        FrameClock::forget(this);
}

void OncePerFrame::request()
{
    if (m_pending)
        return;
    m_pending = true;
    FrameClock::instance()->add(this);
}

void OncePerFrame::runNow()
{
    if (!m_pending)
        return;
    m_pending = false;
    FrameClock::forget(this);
    m_action();
}
