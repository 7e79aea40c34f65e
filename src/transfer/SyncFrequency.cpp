#include "transfer/SyncFrequency.h"

#include <array>

namespace {
struct Entry {
    SyncFrequency frequency;
    const char *text;
};
constexpr std::array<Entry, 5> entries{{
    {SyncFrequency::realTime, "Continuous (Live)"},
    {SyncFrequency::every15Min, "Every 15 Minutes"},
    {SyncFrequency::hourly, "Hourly"},
    {SyncFrequency::daily, "Daily"},
    {SyncFrequency::manualOnly, "Manual Only"},
}};
} // namespace

namespace SyncFrequencies {

QString rawValue(SyncFrequency frequency)
{
    for (const auto &entry : entries) {
        if (entry.frequency == frequency)
            return QString::fromLatin1(entry.text);
    }
    return {};
}

std::optional<SyncFrequency> fromRawValue(const QString &text)
{
    for (const auto &entry : entries) {
        if (text == QLatin1String(entry.text))
            return entry.frequency;
    }
    return std::nullopt;
}

QList<SyncFrequency> allCases()
{
    QList<SyncFrequency> all;
    for (const auto &entry : entries)
        all.append(entry.frequency);
    return all;
}

} // namespace SyncFrequencies
