#pragma once

#include <QObject>

#include <functional>

// Runs an action at most once per frame however often it is asked for: the first request starts the
// frame, later ones join it. A burst of changes (a folder's sync registering files back to back) thus
// reaches the views as one update, and they lay out and draw once, not once per change. Every instance
// shares one frame clock, so the lists and texts that change together reach the views in the same frame
// instead of each in a frame of its own.
class OncePerFrame : public QObject {
    Q_OBJECT

public:
    // One frame at 60 Hz. Without a shown window nothing draws, and the delay costs nothing either.
    static constexpr int intervalMs = 16;

    OncePerFrame(std::function<void()> action, QObject *parent);
    ~OncePerFrame() override;

    void request();
    bool isPending() const { return m_pending; }
    // Runs a pending action now, for a reader that must see its effect at once.
    void runNow();

private:
    friend class FrameClock;

    std::function<void()> m_action;
    bool m_pending = false;
};
