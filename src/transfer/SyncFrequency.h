#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace SyncFrequencies {
Q_NAMESPACE

// How often a sync job runs by itself. The text is at once the display text and the stored JSON value.
enum class SyncFrequency { realTime, every15Min, hourly, daily, manualOnly };
Q_ENUM_NS(SyncFrequency)

QString rawValue(SyncFrequency frequency);
// Exact match on one of the five texts (letter case and blanks count); anything else gives nothing.
std::optional<SyncFrequency> fromRawValue(const QString &text);
// In the order pickers list them.
QList<SyncFrequency> allCases();
} // namespace SyncFrequencies

using SyncFrequency = SyncFrequencies::SyncFrequency;
