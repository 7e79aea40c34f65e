/*
 * A row kept within quietMilliseconds of the previous one is queued, and the single-shot m_quiet
 * timer, restarted by each queued row, hides the queue once pooling pauses; reused takes a row off
 * the queue and shows it.
 */
#include "app/PooledRows.h"

#include <QAccessible>

PooledRows::PooledRows(QObject *parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, &PooledRows::hideWaiting);
}

void PooledRows::pooled(QQuickItem *row)
{
    if (!row)
        return;
    const bool inBurst = m_lastPooled.isValid() && m_lastPooled.elapsed() < quietMilliseconds;
    m_lastPooled.start();
    if (!inBurst || QAccessible::isActive()) {
        row->setVisible(false);
        return;
    }
    m_waiting.append(row);
    m_quiet.start();
}

void PooledRows::reused(QQuickItem *row)
{
    if (!row)
        return;
    m_waiting.removeAll(row);
    row->setVisible(true);
}

void PooledRows::hideWaiting()
{
    // The queue is emptied before hiding, and QPointer skips rows destroyed while they waited.
    const QList<QPointer<QQuickItem>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QQuickItem> &row : waiting) {
        if (row)
            row->setVisible(false);
    }
}
