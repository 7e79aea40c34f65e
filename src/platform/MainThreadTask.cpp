/*
 * Queues work on the context's thread, or on the application object's when context is null.
 */
#include "platform/MainThreadTask.h"

#include <QCoreApplication>
#include <QMetaObject>

void startMainThreadTask(QObject *context, std::function<void()> work)
{
    QObject *target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}
