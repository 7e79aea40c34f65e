#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Internet date-times in their plain form: whole seconds, UTC written as "Z".
namespace Iso8601 {
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
QString format(const QDateTime &time);
// Accepts "yyyy-MM-ddTHH:mm:ss" followed by "Z" or a "+hh:mm"/"-hh:mm" offset; nothing else.
std::optional<QDateTime> parse(const QString &text);
} // namespace Iso8601
