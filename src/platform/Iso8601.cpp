#include "Iso8601.h"

#include <QRegularExpression>

namespace Iso8601 {

QString format(const QDateTime &time)
{
    // ISODate writes whole seconds and "Z" for UTC, and never asks a locale. Years past 9999 give nothing,
    // which the parser would refuse anyway.
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

std::optional<QDateTime> parse(const QString &text)
{
    // [0-9] rather than \d, which could also match other scripts' digits.
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})"
                                                           "T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                                                           "(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&match](int n) { return match.capturedView(n).toInt(); };

    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (match.capturedLength(7) == 0) {
        const int hours = field(9);
        const int minutes = field(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (match.capturedView(8) == u"-")
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

} // namespace Iso8601
