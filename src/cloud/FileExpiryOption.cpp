#include "cloud/FileExpiryOption.h"

#include <array>

namespace {
struct Entry {
    FileExpiryOption option;
    const char *text;
};
constexpr std::array<Entry, 6> entries{{
    {FileExpiryOption::never, "Never (Permanent)"},
    {FileExpiryOption::hours24, "24 Hours"},
    {FileExpiryOption::days7, "7 Days"},
    {FileExpiryOption::days30, "30 Days"},
    {FileExpiryOption::days90, "90 Days"},
    {FileExpiryOption::year1, "1 Year"},
}};
} // namespace

namespace FileExpiry {

QString rawValue(FileExpiryOption option)
{
    for (const auto &entry : entries) {
        if (entry.option == option)
            return QString::fromLatin1(entry.text);
    }
    return {};
}

std::optional<FileExpiryOption> fromRawValue(const QString &text)
{
    for (const auto &entry : entries) {
        if (text == QLatin1String(entry.text))
            return entry.option;
    }
    return std::nullopt;
}

QList<FileExpiryOption> allCases()
{
    QList<FileExpiryOption> all;
    for (const auto &entry : entries)
        all.append(entry.option);
    return all;
}

} // namespace FileExpiry
