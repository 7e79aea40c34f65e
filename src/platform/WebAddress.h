#pragma once

#include <QString>
#include <QUrl>

// Plain http can be read and changed by anyone on the way, so it is trusted only where it never leaves
// this machine.
namespace WebAddress {
// "localhost" or a loopback IP address (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString &host);
// An absolute https URL with a host, or an http one on a loopback host.
bool isSecure(const QUrl &url);
} // namespace WebAddress
