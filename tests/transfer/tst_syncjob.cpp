// The sync-job model: frequency texts, the stored JSON of a job, the last-sync text and status equality.
#include "platform/Iso8601.h"
#include "transfer/SyncJob.h"
#include "transfer/SyncStatus.h"

#include <QJsonDocument>
#include <QtTest>

// Lets std::optional<QString> travel through the QTest data columns in lastSyncDisplay_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A complete stored job holding every key the decoder reads. withKey changes one key at a time to
// find which keys are required and which JSON types are accepted.
const QByteArray validJob = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Photos",
    "localFolderPath":"/home/me/Photos","targetSpaceId":"s1","targetSpaceName":"Trip",
    "frequency":"Hourly","isEnabled":false,"lastSyncTimestamp":"2024-05-01T10:00:00Z","totalFilesSynced":12})";

// Parses the bytes and hands the object to fromJson. Unparseable JSON gives an empty object, which
// must not decode.
std::optional<SyncJob> decode(const QByteArray &json)
{
    return SyncJob::fromJson(QJsonDocument::fromJson(json).object());
}

// The valid job with one key replaced (a null QJsonValue) or removed (an undefined one).
QByteArray withKey(const QString &key, const QJsonValue &value)
{
    QJsonObject object = QJsonDocument::fromJson(validJob).object();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    // Serialized again, so each data row carries plain bytes that the test decodes afresh.
    return QJsonDocument(object).toJson();
}
} // namespace

class TestSyncJob : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale to US English for the whole class, so the English texts expected
    // below are checked under one known locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The raw values are the display texts, matched exactly. A change of case, a blank before or
    // after, or the enum's case name all give no frequency (-1).
    void frequencyTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no frequency
        QTest::newRow("live") << "Continuous (Live)" << int(SyncFrequency::realTime);
        QTest::newRow("15 min") << "Every 15 Minutes" << int(SyncFrequency::every15Min);
        QTest::newRow("hourly") << "Hourly" << int(SyncFrequency::hourly);
        QTest::newRow("daily") << "Daily" << int(SyncFrequency::daily);
        QTest::newRow("manual") << "Manual Only" << int(SyncFrequency::manualOnly);
        QTest::newRow("lower case") << "hourly" << -1;
        QTest::newRow("upper case") << "MANUAL ONLY" << -1;
        QTest::newRow("trailing blank") << "Hourly " << -1;
        QTest::newRow("leading blank") << " Daily" << -1;
        QTest::newRow("case name") << "realTime" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void frequencyTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // Every accepted text must map back to itself through rawValue, so fromRawValue and
        // rawValue are inverses on the five values.
        const auto frequency = SyncFrequencies::fromRawValue(text);
        QCOMPARE(frequency ? int(*frequency) : -1, expected);
        if (frequency)
            QCOMPARE(SyncFrequencies::rawValue(*frequency), text);
        // The stored job refuses the same texts.
        QCOMPARE(decode(withKey("frequency", text)).has_value(), expected != -1);
    }

    // allCases lists the five values from most to least frequent.
    void frequenciesInPickerOrder()
    {
        const QList<SyncFrequency> expected{SyncFrequency::realTime, SyncFrequency::every15Min,
                                            SyncFrequency::hourly, SyncFrequency::daily,
                                            SyncFrequency::manualOnly};
        QCOMPARE(SyncFrequencies::allCases(), expected);
    }

    // Unknown keys are tolerated, and only the timestamp may be missing or null. Every other key
    // must be present with its JSON type: a bool for isEnabled (not "true" or 1), a whole number
    // for totalFilesSynced (not 1.5 or "12"), and strings for the ids, the names and the path.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << validJob << true;
        QTest::newRow("unknown key") << withKey("color", "red") << true;
        QTest::newRow("no timestamp") << withKey("lastSyncTimestamp", QJsonValue::Undefined) << true;
        QTest::newRow("null timestamp") << withKey("lastSyncTimestamp", QJsonValue::Null) << true;
        QTest::newRow("numeric timestamp") << withKey("lastSyncTimestamp", 1714557600) << false;
        QTest::newRow("no total") << withKey("totalFilesSynced", QJsonValue::Undefined) << false;
        QTest::newRow("fractional total") << withKey("totalFilesSynced", 1.5) << false;
        QTest::newRow("text total") << withKey("totalFilesSynced", "12") << false;
        QTest::newRow("no enabled flag") << withKey("isEnabled", QJsonValue::Undefined) << false;
        QTest::newRow("null enabled flag") << withKey("isEnabled", QJsonValue::Null) << false;
        QTest::newRow("enabled as text") << withKey("isEnabled", "true") << false;
        QTest::newRow("enabled as number") << withKey("isEnabled", 1) << false;
        QTest::newRow("no id") << withKey("id", QJsonValue::Undefined) << false;
        QTest::newRow("numeric Space id") << withKey("targetSpaceId", 7) << false;
        QTest::newRow("no Space name") << withKey("targetSpaceName", QJsonValue::Undefined) << false;
        QTest::newRow("null path") << withKey("localFolderPath", QJsonValue::Null) << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The array row passes the array itself as the value, so fromJson's own check on the
        // value's type refuses it, not an empty object.
        const QJsonDocument document = QJsonDocument::fromJson(json);
        const auto job = SyncJob::fromJson(document.isObject() ? QJsonValue(document.object())
                                                               : QJsonValue(document.array()));
        QCOMPARE(job.has_value(), decodes);
    }

    void decodesEveryField()
    {
        const auto job = decode(validJob);
        QVERIFY(job);
        // The fields in aggregate order: id, name, folder path, Space id, Space name, frequency,
        // enabled flag, last sync time, total.
        const SyncJob expected{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                               "Photos",
                               "/home/me/Photos",
                               "s1",
                               "Trip",
                               SyncFrequency::hourly,
                               false,
                               QString("2024-05-01T10:00:00Z"),
                               12};
        QCOMPARE(*job, expected);
        QCOMPARE(job->localFolderURL(), QUrl("file:///home/me/Photos"));
    }

    void encodingRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("with timestamp") << validJob;
        QTest::newRow("null timestamp") << withKey("lastSyncTimestamp", QJsonValue::Null);
        QTest::newRow("no timestamp") << withKey("lastSyncTimestamp", QJsonValue::Undefined);
    }

    void encodingRoundTrips()
    {
        QFETCH(QByteArray, json);
        const auto job = decode(json);
        QVERIFY(job);
        const QJsonObject encoded = job->toJson();
        // An absent timestamp leaves the key out rather than writing null.
        QCOMPARE(encoded.contains("lastSyncTimestamp"), job->lastSyncTimestamp.has_value());
        // These keys are always written. QJsonObject::keys returns keys sorted, which is why the
        // expected list is sorted before comparing.
        const QStringList keys{"frequency",
                               "id",
                               "isEnabled",
                               "localFolderPath",
                               "name",
                               "targetSpaceId",
                               "targetSpaceName",
                               "totalFilesSynced"};
        QStringList expectedKeys = keys;
        if (job->lastSyncTimestamp)
            expectedKeys << "lastSyncTimestamp";
        expectedKeys.sort();
        QCOMPARE(encoded.keys(), expectedKeys);
        QVERIFY(encoded.value("isEnabled").isBool());
        // The total goes out as a JSON number, 12 from the valid job, since decoding refuses it as
        // text.
        QCOMPARE(encoded.value("totalFilesSynced").toInteger(), 12);
        // Decoding the encoded object gives back an equal job in all three timestamp cases.
        QCOMPARE(SyncJob::fromJson(encoded), job);
    }

    void lastSyncDisplay_data()
    {
        // now is 13:00 UTC on 2024-05-01. Only whole-second timestamps that carry a zone are read.
        // Fractional seconds, no zone, plain words or an empty string all show "Never synced".
        const QDateTime now(QDate(2024, 5, 1), QTime(13, 0, 0), Qt::UTC);
        QTest::addColumn<std::optional<QString>>("timestamp");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("never") << std::optional<QString>() << now << "Never synced";
        QTest::newRow("fractional seconds")
            << std::optional<QString>("2024-05-01T10:00:00.250Z") << now << "Never synced";
        QTest::newRow("no zone") << std::optional<QString>("2024-05-01T10:00:00") << now << "Never synced";
        QTest::newRow("not a date") << std::optional<QString>("yesterday") << now << "Never synced";
        QTest::newRow("empty") << std::optional<QString>("") << now << "Never synced";
        // 10:00Z to 13:00Z is 3 hours, shown as "3 hr. ago".
        QTest::newRow("hours") << std::optional<QString>("2024-05-01T10:00:00Z") << now << "3 hr. ago";
        // 12:00+02:00 is 10:00 UTC, so it is also 3 hours before now.
        QTest::newRow("offset") << std::optional<QString>("2024-05-01T12:00:00+02:00") << now << "3 hr. ago";
        // The same job read later gives the larger distance.
        QTest::newRow("days later") << std::optional<QString>("2024-05-01T10:00:00Z") << now.addDays(2)
                                    << "2 days ago";
    }

    void lastSyncDisplay()
    {
        QFETCH(std::optional<QString>, timestamp);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        // A default job with only the timestamp set; no other field goes into the text.
        SyncJob job;
        job.lastSyncTimestamp = timestamp;
        // now is passed in, so the distance does not depend on the clock.
        QCOMPARE(job.lastSyncDisplay(now), text);
    }

    // This uses the overload that reads the clock itself. The clock moves on between formatting
    // the timestamp and displaying it, so either neighbouring minute is accepted.
    void freshTimestampReadsAsRelativeTime()
    {
        SyncJob job;
        job.lastSyncTimestamp = Iso8601::format(QDateTime::currentDateTimeUtc().addSecs(-120));
        const QString text = job.lastSyncDisplay();
        QVERIFY2(text == "2 min. ago" || text == "3 min. ago", qPrintable(text));
    }

    // Equality compares the kind and its payload: progress and file for syncing, the time for
    // success, the text for error. A default status equals idle, and an error with empty text
    // still differs from idle.
    void statusEquality()
    {
        const QDateTime t(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(SyncStatus::syncing(0.5, "a.txt"), SyncStatus::syncing(0.5, "a.txt"));
        QVERIFY(SyncStatus::syncing(0.5, "a.txt") != SyncStatus::syncing(0.5, "b.txt"));
        QVERIFY(SyncStatus::syncing(0.5, "a.txt") != SyncStatus::syncing(0.25, "a.txt"));
        QVERIFY(SyncStatus::syncing(0, "") != SyncStatus::success(t));
        QVERIFY(SyncStatus::success(t) != SyncStatus::success(t.addSecs(1)));
        QVERIFY(SyncStatus::error("") != SyncStatus::idle());
        QCOMPARE(SyncStatus(), SyncStatus::idle());
    }
};

QTEST_GUILESS_MAIN(TestSyncJob)
#include "tst_syncjob.moc"
