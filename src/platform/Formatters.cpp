#include "Formatters.h"

#include <iterator>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>

namespace Formatters {

namespace {

// Byte counts reach 2^63, and scaling them by 100 before dividing must not overflow.
__extension__ typedef unsigned __int128 Wide;

// `scaled` hundredths (decimals 2), tenths (1) or units (0), written with its trailing zeros dropped.
QString trimmedNumber(quint64 scaled, int decimals, const QLocale &locale)
{
    const quint64 scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
    int shownDecimals = decimals;
    quint64 trimmed = scaled;
    while (shownDecimals > 0 && trimmed % 10 == 0) {
        trimmed /= 10;
        --shownDecimals;
    }
    return locale.toString(double(scaled) / double(scale), 'f', shownDecimals);
}

QString byteCount(qint64 bytes, const QLocale &locale, quint64 base)
{
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    if (magnitude < base) {
        const QString number = locale.toString(magnitude);
        return sign + number + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimalsOfUnit[] = {0, 1, 2, 2, 2, 2};
    Wide divisor = base;
    for (int unit = 0;; ++unit, divisor *= base) {
        const int decimals = decimalsOfUnit[unit];
        const quint64 scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
        // Rounded to nearest, halves up, in integers so that "1.25 MB" never becomes "1.2" by way of 1.2499….
        const auto scaled = quint64((Wide(magnitude) * scale * 2 + divisor) / (divisor * 2));
        // A value that rounds up to a whole next unit is written in that unit ("1 MB", not "1000 KB").
        if (scaled >= base * scale && unit + 1 < int(std::size(units)))
            continue;
        return sign + trimmedNumber(scaled, decimals, locale) + u' ' + QLatin1String(units[unit]);
    }
}

icu::Locale icuLocale(const QLocale &locale)
{
    // The BCP 47 tag keeps a non-default script (sr-Latn) that QLocale::name() drops, and maps the C locale
    // to English rather than to ICU's root locale, whose plurals are wrong ("in 1 days").
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return icu::Locale(locale.name().toLatin1().constData());
    return result;
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString::fromUtf16(text.getBuffer(), text.length());
}

struct RelativeAmount {
    double value;
    URelativeDateTimeUnit unit;
};

// The largest non-zero unit between the two times, counted whole (47 hours is 1 day). Years, months and
// days are calendar ones in the local time zone, counted from the earlier time (a month after 31 January
// is 28 February; the day of a summer-time change is still one day); a week is 7 days.
RelativeAmount largestUnit(const QDateTime &time, const QDateTime &now)
{
    const bool future = time >= now;
    const QDateTime from = (future ? now : time).toLocalTime();
    const QDateTime to = (future ? time : now).toLocalTime();
    const double sign = future ? 1 : -1;

    int years = to.date().year() - from.date().year();
    if (years > 0 && from.addYears(years) > to)
        --years;
    if (years > 0)
        return {sign * years, UDAT_REL_UNIT_YEAR};

    int months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
    if (months > 0 && from.addMonths(months) > to)
        --months;
    if (months > 0)
        return {sign * months, UDAT_REL_UNIT_MONTH};

    qint64 days = from.date().daysTo(to.date());
    if (days > 0 && from.addDays(days) > to)
        --days;
    if (days >= 7)
        return {sign * double(days / 7), UDAT_REL_UNIT_WEEK};
    if (days > 0)
        return {sign * double(days), UDAT_REL_UNIT_DAY};

    const qint64 seconds = from.secsTo(to);
    if (seconds >= 3600)
        return {sign * double(seconds / 3600), UDAT_REL_UNIT_HOUR};
    if (seconds >= 60)
        return {sign * double(seconds / 60), UDAT_REL_UNIT_MINUTE};
    // Less than a whole second either way is "in 0 seconds", never "0 seconds ago".
    return {seconds == 0 ? 0.0 : sign * double(seconds), UDAT_REL_UNIT_SECOND};
}

} // namespace

QString fileByteCount(qint64 bytes, const QLocale &locale)
{
    return byteCount(bytes, locale, 1000);
}

QString binaryByteCount(qint64 bytes, const QLocale &locale)
{
    return byteCount(bytes, locale, 1024);
}

QString binaryGigabytes(qint64 bytes, const QLocale &locale)
{
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    const Wide divisor = Wide(1) << 30;
    const auto hundredths = quint64((Wide(magnitude) * 100 * 2 + divisor) / (divisor * 2));
    const QString sign = bytes < 0 && hundredths > 0 ? locale.negativeSign() : QString();
    return sign + trimmedNumber(hundredths, 2, locale);
}

QString relativeTime(const QDateTime &time, const QDateTime &now, UnitsStyle style, const QLocale &locale)
{
    if (!time.isValid() || !now.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(
        icuLocale(locale), nullptr, style == UnitsStyle::Full ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
        UDISPCTX_CAPITALIZATION_NONE, status);
    const RelativeAmount amount = largestUnit(time, now);
    icu::UnicodeString text;
    // Numeric always: "in 1 day", never "tomorrow".
    formatter.formatNumeric(amount.value, amount.unit, text, status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(text);
}

QString abbreviatedDateShortTime(const QDateTime &time, const QLocale &locale)
{
    if (!time.isValid())
        return {};
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    if (!format)
        return {};
    // The zone is the offset Qt's local time has at that instant, so ICU and Qt always agree on the local
    // time, whatever ICU would take for the default zone. The patterns show no zone name.
    const int offsetSeconds = time.toLocalTime().offsetFromUtc();
    format->adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(u"Local")));
    icu::UnicodeString text;
    format->format(UDate(time.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace Formatters
