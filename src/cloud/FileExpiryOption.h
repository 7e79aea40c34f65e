#pragma once

#include <QList>
#include <QString>
#include <optional>

// How long an uploaded file is kept. The text is at once the display text and the stored JSON value.
enum class FileExpiryOption { never, hours24, days7, days30, days90, year1 };

namespace FileExpiry {
QString rawValue(FileExpiryOption option);
// Exact match on one of the six texts; anything else gives nothing.
std::optional<FileExpiryOption> fromRawValue(const QString &text);
// In the order pickers list them.
QList<FileExpiryOption> allCases();
} // namespace FileExpiry
