#pragma once

#include <QObject>
#include <functional>

// Runs `work` on a later pass of the main event loop, never inline, so that the caller finishes first.
// The work is dropped if `context` is destroyed before it runs. Work that starts a coroutine lets the
// coroutine run on by itself.
void startMainThreadTask(QObject *context, std::function<void()> work);
