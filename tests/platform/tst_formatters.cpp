/*
 * Table-driven tests for the formatting helpers: ISO 8601 output and parsing, decimal and binary
 * byte counts, binary gigabytes, relative times and an abbreviated date with a short time. Each
 * _data slot fills rows of inputs, a locale and the expected string, and the slot of the same name
 * fetches each row and compares the result of one call. Fixed English and German locales keep the
 * output independent of the machine's locale. main sets a fixed time zone before the application
 * starts so that rows in local time are reproducible.
 */
#include "platform/Formatters.h"
#include "platform/Iso8601.h"

#include <QCoreApplication>
#include <QTest>

#include <limits>

using Formatters::UnitsStyle;

namespace {
// Fixed locales instead of the system default, so separators and unit words are the same on every
// machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Builds a UTC instant; seconds default to zero so most rows name only hours and minutes.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}
} // namespace

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void isoFormat_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << utc(2026, 12, 16, 14, 5, 9) << "2026-12-16T14:05:09Z";
        // 01:30 at +02:00 on New Year's Day is 23:30 UTC the day before, so the output must
        // convert back across the year.
        QTest::newRow("offset converted to utc")
            << QDateTime(QDate(2027, 1, 1), QTime(1, 30), Qt::OffsetFromUTC, 2 * 3600)
            << "2026-12-31T23:30:00Z";
        // The 999 ms must be cut off, not rounded up to 14:05:10.
        QTest::newRow("milliseconds dropped")
            << utc(2026, 12, 16, 14, 5, 9).addMSecs(999) << "2026-12-16T14:05:09Z";
        // An invalid time gives an empty string.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void isoFormat()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(Iso8601::format(time), expected);
    }

    void isoParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: rejected
        const QDateTime moment = utc(2026, 12, 16, 14, 5, 9);
        QTest::newRow("Z") << "2026-12-16T14:05:09Z" << moment;
        // 16:05:09 at +02:00 minus two hours is 14:05:09Z, the same moment as the Z row.
        QTest::newRow("positive offset") << "2026-12-16T16:05:09+02:00" << moment;
        // 09:35:09 plus 4:30 is 14:05:09, so the offset's minutes must be applied as well as its
        // hours.
        QTest::newRow("negative half-hour offset") << "2026-12-16T09:35:09-04:30" << moment;
        // 23:30 at -01:00 is 00:30 UTC on the next day, so the year changes during conversion.
        QTest::newRow("offset crosses the year") << "2026-12-31T23:30:00-01:00" << utc(2027, 1, 1, 0, 30);
        QTest::newRow("leap day") << "2028-02-29T00:00:00Z" << utc(2028, 2, 29, 0, 0);

        // Each string must be refused; together they pin the exact shape (upper-case T and Z, a
        // colon in the offset, a four-digit unsigned year, no surrounding whitespace), the range
        // of each field, calendar validity and ASCII digits.
        const std::pair<const char *, QString> rejected[] = {
            {"fractional seconds", "2026-12-16T14:05:09.5Z"},
            {"no zone", "2026-12-16T14:05:09"},
            {"date alone", "2026-12-16"},
            {"lower-case t", "2026-12-16t14:05:09Z"},
            {"lower-case z", "2026-12-16T14:05:09z"},
            {"space separator", "2026-12-16 14:05:09Z"},
            {"offset without colon", "2026-12-16T14:05:09+0200"},
            {"offset hours only", "2026-12-16T14:05:09+02"},
            {"offset hour 24", "2026-12-16T14:05:09+24:00"},
            {"offset minute 60", "2026-12-16T14:05:09+02:60"},
            {"no leap day", "2026-02-29T00:00:00Z"},
            {"month 13", "2026-13-01T00:00:00Z"},
            {"month 0", "2026-00-10T00:00:00Z"},
            {"hour 24", "2026-12-16T24:00:00Z"},
            {"minute 60", "2026-12-16T14:60:00Z"},
            {"leap second", "2026-12-16T14:05:60Z"},
            {"leading space", " 2026-12-16T14:05:09Z"},
            {"trailing newline", "2026-12-16T14:05:09Z\n"},
            {"two-digit year", "26-12-16T14:05:09Z"},
            {"signed year", "+2026-12-16T14:05:09Z"},
            {"other digits", QString::fromUtf8("\u0662\u0660\u0662\u0666-12-16T14:05:09Z")},
            {"empty", ""},
            {"garbage", "garbage"},
        };
        // Rejected rows expect an invalid QDateTime, which isoParse reads as no value.
        for (const auto &[name, text] : rejected)
            QTest::newRow(name) << text << QDateTime();
    }
    void isoParse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = Iso8601::parse(text);
        // Acceptance is checked first, so a rejected row never reaches the value comparison.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // QDateTime equality compares instants, so the spec is checked on its own to require a
            // UTC result rather than an equal time with an offset.
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
        }
    }

    void fileByteCount_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << english << "0 bytes";
        QTest::newRow("one") << qint64(1) << english << "1 byte";
        QTest::newRow("largest in bytes") << qint64(999) << english << "999 bytes";
        // Decimal units: 1000 bytes make one KB.
        QTest::newRow("one KB") << qint64(1000) << english << "1 KB";
        QTest::newRow("KB rounds down") << qint64(1499) << english << "1 KB";
        // KB shows no decimals and rounds half up: 1499 gives 1 KB, 1500 gives 2 KB.
        QTest::newRow("KB rounds half up") << qint64(1500) << english << "2 KB";
        QTest::newRow("KB") << qint64(12'345) << english << "12 KB";
        QTest::newRow("largest KB") << qint64(999'499) << english << "999 KB";
        // 999,500 bytes round to 1000 KB, which must be shown as the next unit, 1 MB.
        QTest::newRow("KB carries into MB") << qint64(999'500) << english << "1 MB";
        QTest::newRow("whole MB") << qint64(1'000'000) << english << "1 MB";
        QTest::newRow("MB one decimal") << qint64(1'500'000) << english << "1.5 MB";
        // MB keeps one decimal: 1.25 rounds half up to 1.3.
        QTest::newRow("MB half up") << qint64(1'250'000) << english << "1.3 MB";
        QTest::newRow("MB below carry") << qint64(999'949'999) << english << "999.9 MB";
        // 999.95 MB would round to 1000.0, so it carries into 1 GB.
        QTest::newRow("MB carries into GB") << qint64(999'950'000) << english << "1 GB";
        QTest::newRow("whole GB") << qint64(5'000'000'000) << english << "5 GB";
        QTest::newRow("GB trailing zero dropped") << qint64(1'500'000'000) << english << "1.5 GB";
        // GB and above keep two decimals: 5.365 gives 5.37.
        QTest::newRow("GB two decimals") << qint64(5'365'000'000) << english << "5.37 GB";
        QTest::newRow("TB") << qint64(2'000'000'000'000) << english << "2 TB";
        QTest::newRow("PB") << qint64(3'140'000'000'000'000) << english << "3.14 PB";
        // The largest qint64, about 9.22 × 10^18, lands in exabytes, so the units must reach EB.
        QTest::newRow("largest value") << std::numeric_limits<qint64>::max() << english << "9.22 EB";
        QTest::newRow("negative") << qint64(-1'500'000) << english << "-1.5 MB";
        // The smallest qint64 has no positive counterpart in 64 bits, yet its magnitude must still
        // come out as 9.22 EB with a minus sign.
        QTest::newRow("smallest value") << std::numeric_limits<qint64>::min() << english << "-9.22 EB";
        // The German locale writes the decimal point as a comma.
        QTest::newRow("german decimal comma") << qint64(1'500'000) << german << "1,5 MB";
        QTest::newRow("german GB") << qint64(5'365'000'000) << german << "5,37 GB";
    }
    void fileByteCount()
    {
        QFETCH(qint64, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::fileByteCount(bytes, locale), expected);
    }

    void binaryByteCount_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // Binary units: 1023 still prints in bytes, with the locale's group separator.
        QTest::newRow("largest in bytes") << qint64(1023) << english << "1,023 bytes";
        QTest::newRow("one KB") << qint64(1024) << english << "1 KB";
        // 1024*1024-512 bytes are 1023.5 KB, which round to 1024 KB and so carry into 1 MB.
        QTest::newRow("KB carries into MB") << qint64(1024 * 1024 - 512) << english << "1 MB";
        QTest::newRow("MB") << qint64(1024 * 1024 * 3 / 2) << english << "1.5 MB";
        QTest::newRow("GB") << qint64(5) * 1024 * 1024 * 1024 << english << "5 GB";
        // 10^12 / 2^30 = 931.32… GB, kept to two decimals as on the decimal scale.
        QTest::newRow("GB two decimals") << qint64(1'000'000'000'000) << english << "931.32 GB";
        // German groups thousands with a dot.
        QTest::newRow("german grouping") << qint64(1023) << german << "1.023 bytes";
    }
    void binaryByteCount()
    {
        QFETCH(qint64, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::binaryByteCount(bytes, locale), expected);
    }

    void binaryGigabytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // 2^30 bytes, one binary gigabyte.
        const qint64 gb = qint64(1) << 30;
        QTest::newRow("whole") << 5 * gb << english << "5";
        QTest::newRow("one decimal") << gb / 2 << english << "0.5";
        // 5 × 10^9 / 2^30 = 4.656…, rounded to two decimals, 4.66.
        QTest::newRow("two decimals") << qint64(5'000'000'000) << english << "4.66";
        // About 1.999 GB rounds to 2.00, and the trailing zeros are dropped, leaving 2.
        QTest::newRow("rounds up to whole") << 2 * gb - gb / 1000 << english << "2";
        // One byte is far below 0.005 GB and shows as 0.
        QTest::newRow("below a hundredth") << qint64(1) << english << "0";
        QTest::newRow("negative") << -gb / 4 << english << "-0.25";
        QTest::newRow("german") << qint64(5'000'000'000) << german << "4,66";
        // 2^63-1 bytes / 2^30 is just under 8,589,934,592 and rounds up to it, printed with
        // grouping and no decimals.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << english << "8,589,934,592";
    }
    void binaryGigabytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::binaryGigabytes(bytes, locale), expected);
    }

    void relativeTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<UnitsStyle>("style");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // Rows are placed around one fixed now, so the results never depend on the clock.
        const QDateTime now = utc(2026, 12, 16, 14, 5);
        const UnitsStyle full = UnitsStyle::Full;
        const UnitsStyle abbreviated = UnitsStyle::Abbreviated;

        QTest::newRow("days ahead") << now.addDays(3) << now << full << english << "in 3 days";
        QTest::newRow("hours ago") << now.addSecs(-2 * 3600) << now << full << english << "2 hours ago";
        // The abbreviated style shortens hours to "hr." in English…
        QTest::newRow("abbreviated hours ago")
            << now.addSecs(-3 * 3600) << now << abbreviated << english << "3 hr. ago";
        // …but days keep the full word.
        QTest::newRow("abbreviated days ahead")
            << now.addDays(3) << now << abbreviated << english << "in 3 days";
        // One day ahead is written with its number, not as a word such as tomorrow.
        QTest::newRow("one day is numeric") << now.addDays(1) << now << full << english << "in 1 day";
        QTest::newRow("minutes") << now.addSecs(-59 * 60 - 59) << now << full << english << "59 minutes ago";
        QTest::newRow("seconds") << now.addSecs(42) << now << full << english << "in 42 seconds";
        // A zero difference is phrased as the future.
        QTest::newRow("same instant") << now << now << full << english << "in 0 seconds";
        // -400 ms is under a second, truncates to zero and so also reads as the future.
        QTest::newRow("under a second ago") << now.addMSecs(-400) << now << full << english << "in 0 seconds";
        // 47 h 59 min is shown in its largest whole unit, one day, without rounding up to two.
        QTest::newRow("largest unit, not rounded")
            << now.addSecs(47 * 3600 + 59 * 60) << now << full << english << "in 1 day";
        // 13 days make one whole week.
        QTest::newRow("weeks") << now.addDays(13) << now << full << english << "in 1 week";
        // 11 Nov to 16 Dec is one calendar month and some days, so 1 month.
        QTest::newRow("calendar month")
            << utc(2026, 11, 11, 14, 5) << now << full << english << "1 month ago";
        // 15 Dec 2027 is one day short of a full year after now, so 11 months.
        QTest::newRow("months before a full year")
            << utc(2027, 12, 15, 14, 5) << now << full << english << "in 11 months";
        // 1 Jan 2029 is two years and about two weeks ahead, so 2 years.
        QTest::newRow("years") << utc(2029, 1, 1, 0, 0) << now << full << english << "in 2 years";
        // 23 hours across the spring change of the test's zone still make a calendar day.
        QTest::newRow("day across summer time")
            << utc(2026, 3, 29, 10, 0) << utc(2026, 3, 28, 11, 0) << full << english << "in 1 day";
        QTest::newRow("german ahead") << now.addDays(3) << now << full << german << "in 3 Tagen";
        // German puts "vor" before the amount for the past.
        QTest::newRow("german ago") << now.addSecs(-2 * 3600) << now << full << german << "vor 2 Stunden";
        QTest::newRow("german abbreviated")
            << now.addSecs(-3 * 3600) << now << abbreviated << german << "vor 3 Std.";
    }
    void relativeTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(UnitsStyle, style);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::relativeTime(time, now, style, locale), expected);
    }

    void abbreviatedDateShortTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        // Local time is CET/CEST (see main).
        QTest::newRow("winter") << utc(2026, 12, 16, 13, 5) << english
                                << QStringLiteral("Dec 16, 2026, 2:05\u202FPM");
        // July is CEST, UTC+2, so 06:30 UTC is 8:30 AM; English separates the time from AM or PM
        // with a narrow no-break space, U+202F.
        QTest::newRow("summer") << utc(2026, 7, 4, 6, 30) << english
                                << QStringLiteral("Jul 4, 2026, 8:30\u202FAM");
        // 23:30 UTC on 31 Dec is 00:30 CET on 1 Jan, so the date shown must be the local one.
        QTest::newRow("local date differs from utc")
            << utc(2026, 12, 31, 23, 30) << english << QStringLiteral("Jan 1, 2027, 12:30\u202FAM");
        // German uses a numeric date and a 24-hour clock: 13:05 UTC is 14:05 CET.
        QTest::newRow("german") << utc(2026, 12, 16, 13, 5) << german << "16.12.2026, 14:05";
    }
    void abbreviatedDateShortTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::abbreviatedDateShortTime(time, locale), expected);
    }
};

int main(int argc, char *argv[])
{
    // A zone with summer time and an offset from UTC, the same on every machine; a POSIX rule needs no
    // time zone database.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The application is created only after TZ is set, so every local-time conversion in the tests
    // uses that zone.
    QCoreApplication app(argc, argv);
    TestFormatters test;
    // qExec runs each private slot, feeding it the rows of its _data slot.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formatters.moc"
