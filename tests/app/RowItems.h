#pragma once

// The rows of a list view as a test sees them: every visible item of one objectName below an item, top
// to bottom, and the parts of one row.
#include <QList>
#include <QQuickItem>
#include <QString>
#include <algorithm>

inline QList<QQuickItem *> visibleItemsNamed(QQuickItem *under, const QString &objectName)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{under};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (item != under && item->objectName() == objectName)
            found.append(item);
        pending.append(item->childItems());
    }
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return found;
}

// The first item of that objectName inside the row, visible or not; nullptr when there is none.
inline QQuickItem *partOf(QQuickItem *row, const QString &objectName)
{
    QList<QQuickItem *> pending{row};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item != row && item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}
