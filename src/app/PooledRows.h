#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Hides the rows a list keeps for reuse (ListView.reuseItems) and shows them again when reused.
//
// A list stops drawing a row as soon as it keeps it, but the row stays visible to a screen reader, to
// the keyboard's focus chain and to any search of the rows, so it is hidden. Hiding and showing again
// costs the row's whole subtree, though, and during a burst of changes (a sync adding files at the top
// of the Space on screen) the list keeps rows at one end and takes them back at the other on every
// frame. So only the first row kept after a quiet spell is hidden at once; rows kept within a short
// spell of another are hidden together once the list has been quiet that long, unless reused first.
// While a screen reader is attached, every row is hidden at once.
//
//     ListView.onPooled: PooledRows.pooled(root)
//     ListView.onReused: PooledRows.reused(root)
class PooledRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // How long after the last row kept the others kept meanwhile are hidden.
    static constexpr int quietMilliseconds = 100;

    explicit PooledRows(QObject *parent = nullptr);

    Q_INVOKABLE void pooled(QQuickItem *row);
    Q_INVOKABLE void reused(QQuickItem *row);

private:
    void hideWaiting();

    QList<QPointer<QQuickItem>> m_waiting;
    QTimer m_quiet;
    QElapsedTimer m_lastPooled;
};
