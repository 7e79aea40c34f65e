#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Formatters {

// File sizes in decimal units (1 KB = 1000 bytes): "0 bytes", "1 byte", "999 bytes", "12 KB",
// "1.5 MB", "5.37 GB"; KB without decimals, MB with up to one, GB and above with up to two, rounded
// to nearest with trailing zeros dropped. Numbers are written by the locale.
QString fileByteCount(qint64 bytes, const QLocale &locale = QLocale());

// The same style in binary units (1 KB = 1024 bytes), used where sizes sit next to a quota in GB of 2^30.
QString binaryByteCount(qint64 bytes, const QLocale &locale = QLocale());

// A size as a number of GB of 2^30 bytes, with up to two decimals, rounded to nearest with trailing zeros
// dropped ("5", "4.66", "0.49"), for the quota's limit, which is always shown in GB.
QString binaryGigabytes(qint64 bytes, const QLocale &locale = QLocale());

enum class UnitsStyle { Full, Abbreviated };

// "in 3 days", "2 hours ago" (Full) or "3 hr. ago" (Abbreviated) for `time` seen from `now`, using the
// largest non-zero unit among years, months, weeks, days, hours, minutes and seconds.
QString relativeTime(const QDateTime &time, const QDateTime &now, UnitsStyle style,
                     const QLocale &locale = QLocale());

// A date with the date part abbreviated and the time part short ("Dec 16, 2026, 2:05 PM"), in the local
// time zone.
QString abbreviatedDateShortTime(const QDateTime &time, const QLocale &locale = QLocale());

} // namespace Formatters
