#pragma once

#include "platform/RawValueTable.h"

#include <QObject>

namespace SyncFrequencies {
Q_NAMESPACE

// How often a sync job runs by itself.
enum class SyncFrequency { realTime, every15Min, hourly, daily, manualOnly };
Q_ENUM_NS(SyncFrequency)

// Each frequency's text, at once the display text and the stored JSON value, in the order pickers list them.
inline constexpr RawValueTable<SyncFrequency, 5> texts({{
    {SyncFrequency::realTime, "Continuous (Live)"},
    {SyncFrequency::every15Min, "Every 15 Minutes"},
    {SyncFrequency::hourly, "Hourly"},
    {SyncFrequency::daily, "Daily"},
    {SyncFrequency::manualOnly, "Manual Only"},
}});

inline constexpr auto &rawValue = RawValues<texts>::rawValue;
// Exact match on one of the five texts (letter case and blanks count); anything else gives nothing.
inline constexpr auto &fromRawValue = RawValues<texts>::fromRawValue;
inline constexpr auto &allCases = RawValues<texts>::allCases;
} // namespace SyncFrequencies

using SyncFrequency = SyncFrequencies::SyncFrequency;
