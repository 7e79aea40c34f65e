#pragma once

// Finding a view's repeated items (list rows and their parts) in the order they are shown. Walks the
// visual tree, which holds the list delegates that QObject parenthood misses.
#include <QQuickItem>
#include <algorithm>

// The visible items named `objectName` under `root`, top to bottom.
inline QList<QQuickItem *> itemsInOrder(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending;
    if (root)
        pending.append(root->childItems());
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (item->objectName() == objectName)
            found.append(item);
        pending.append(item->childItems());
    }
    std::sort(found.begin(), found.end(), [root](QQuickItem *a, QQuickItem *b) {
        return a->mapToItem(root, QPointF()).y() < b->mapToItem(root, QPointF()).y();
    });
    return found;
}

// The first visible item named `objectName` inside `parent`; nullptr when there is none.
inline QQuickItem *partOf(QQuickItem *parent, const QString &objectName)
{
    const QList<QQuickItem *> found = itemsInOrder(parent, objectName);
    return found.isEmpty() ? nullptr : found.first();
}
