#pragma once

#include <QString>
#include <QUrl>
#include <variant>

// Where the service lives: the built-in origin, or TOLVOAPP_SERVICE_URL for local runs.
namespace ServiceEndpoint {
QUrl builtInBaseURL();

// TOLVOAPP_SERVICE_URL when set, else the built-in origin. The variable must be an https:// origin, or
// http:// on a loopback host; anything else gives the reason as text, and the client must not start.
std::variant<QUrl, QString> resolveBaseURL();
// The same check for a given text.
std::variant<QUrl, QString> validateBaseURL(const QString &text);
} // namespace ServiceEndpoint
