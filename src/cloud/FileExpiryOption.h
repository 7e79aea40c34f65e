#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace FileExpiry {
Q_NAMESPACE

// How long an uploaded file is kept. The text is at once the display text and the stored JSON value.
enum class FileExpiryOption { never, hours24, days7, days30, days90, year1 };
Q_ENUM_NS(FileExpiryOption)

QString rawValue(FileExpiryOption option);
// Exact match on one of the six texts; anything else gives nothing.
std::optional<FileExpiryOption> fromRawValue(const QString &text);
// In the order pickers list them.
QList<FileExpiryOption> allCases();
} // namespace FileExpiry

using FileExpiryOption = FileExpiry::FileExpiryOption;
