#pragma once

#include "platform/TokenSource.h"

// The token of this desktop user: TOLVOAPP_TOKEN when set, otherwise the desktop keyring (service
// "tolvoapp", key "token"), read asynchronously. When the keyring has no entry or cannot be reached,
// the first value is "no token".
class DesktopTokenSource : public TokenSource {
    Q_OBJECT

public:
    explicit DesktopTokenSource(QObject *parent = nullptr);
    // Starts the read; the first value arrives when it completes.
    void start();
};
