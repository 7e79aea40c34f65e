/*
 * Maps each expiry option to its text through one six-entry table, so both lookup directions and
 * the list order all come from the same entries and cannot drift apart.
 */
#include "cloud/FileExpiryOption.h"

#include "platform/RawValueTable.h"

namespace FileExpiry {
namespace {
constexpr RawValueTable<FileExpiryOption, 6> table({{
    {FileExpiryOption::never, "Never (Permanent)"},
    {FileExpiryOption::hours24, "24 Hours"},
    {FileExpiryOption::days7, "7 Days"},
    {FileExpiryOption::days30, "30 Days"},
    {FileExpiryOption::days90, "90 Days"},
    {FileExpiryOption::year1, "1 Year"},
}});
} // namespace

QString rawValue(FileExpiryOption option)
{
    return table.rawValue(option);
}
// Matches the exact text only, so a trimmed or differently cased string gives nothing.
std::optional<FileExpiryOption> fromRawValue(const QString &text)
{
    return table.fromRawValue(text);
}
QList<FileExpiryOption> allCases()
{
    return table.allCases();
}
} // namespace FileExpiry
