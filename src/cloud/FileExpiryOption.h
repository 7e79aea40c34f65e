#pragma once

#include "platform/RawValueTable.h"

#include <QObject>

namespace FileExpiry {
Q_NAMESPACE

// How long an uploaded file is kept.
enum class FileExpiryOption { never, hours24, days7, days30, days90, year1 };
Q_ENUM_NS(FileExpiryOption)

// Each option's text, at once the display text and the stored JSON value, in the order pickers list them.
inline constexpr RawValueTable<FileExpiryOption, 6> texts({{
    {FileExpiryOption::never, "Never (Permanent)"},
    {FileExpiryOption::hours24, "24 Hours"},
    {FileExpiryOption::days7, "7 Days"},
    {FileExpiryOption::days30, "30 Days"},
    {FileExpiryOption::days90, "90 Days"},
    {FileExpiryOption::year1, "1 Year"},
}});

inline constexpr auto &rawValue = RawValues<texts>::rawValue;
// Exact match on one of the six texts; anything else gives nothing.
inline constexpr auto &fromRawValue = RawValues<texts>::fromRawValue;
inline constexpr auto &allCases = RawValues<texts>::allCases;
} // namespace FileExpiry

using FileExpiryOption = FileExpiry::FileExpiryOption;
