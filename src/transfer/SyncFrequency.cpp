/*
 * Maps each SyncFrequency to its text and back through one five-entry table, and lists the
 * frequencies in that table's order.
 */
#include "transfer/SyncFrequency.h"

#include "platform/RawValueTable.h"

namespace SyncFrequencies {
namespace {
constexpr RawValueTable<SyncFrequency, 5> table({{
    {SyncFrequency::realTime, "Continuous (Live)"},
    {SyncFrequency::every15Min, "Every 15 Minutes"},
    {SyncFrequency::hourly, "Hourly"},
    {SyncFrequency::daily, "Daily"},
    {SyncFrequency::manualOnly, "Manual Only"},
}});
} // namespace

QString rawValue(SyncFrequency frequency)
{
    return table.rawValue(frequency);
}
// An empty optional when the text matches none of the table's five entries.
std::optional<SyncFrequency> fromRawValue(const QString &text)
{
    return table.fromRawValue(text);
}
QList<SyncFrequency> allCases()
{
    return table.allCases();
}
} // namespace SyncFrequencies
