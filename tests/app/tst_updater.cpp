/*
 * Exercises the update checker at two levels: SoftwareUpdater, which fetches a JSON feed over
 * HTTP, classifies it and records when it last checked, and UpdaterService, which wraps a
 * SoftwareUpdater reached through controller() and republishes its state. For each test, init()
 * makes a new LoopbackService and a new temporary preferences directory, and cleanup() drops both,
 * so routes, faults and stored settings never carry over between tests. Feed bodies come from
 * feed(), and results are read from checkFinished and resultReady spies through resultAt(). The
 * tests cover result text, version and URL validation, timeouts, rejected feed addresses, the
 * one-running-check rule, the automatic flag stored in preferences, and the scheduling of
 * automatic checks from the stored last-check date.
 */
#include "app/UpdaterService.h"
#include "platform/AppVersion.h"
#include "platform/Iso8601.h"
#include "platform/Preferences.h"
#include "platform/SoftwareUpdater.h"
#include "support/LoopbackService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using tolvotest::Fault;
using tolvotest::LoopbackService;
using Outcome = SoftwareUpdater::Outcome;

namespace {
// Path of the feed on the loopback server. feedUrl() resolves it against the server's base URL,
// and the route, fault and request lookups use the same string.
const QString feedPath = QStringLiteral("/desktop/linux/latest.json");

QByteArray feed(const QString &version,
                const QString &url = QStringLiteral("https://downloads.example/tolvo"),
                const QString &notes = {})
{
    QJsonObject object{{"version", version}, {"url", url}};
    if (!notes.isEmpty())
        object.insert(QStringLiteral("notes"), notes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Each spy entry is the argument list of one emission, so at(0) is the UpdateCheckResult carried
// by the index-th signal.
UpdateCheckResult resultAt(const QSignalSpy &spy, qsizetype index)
{
    return spy.at(index).at(0).value<UpdateCheckResult>();
}

// Stored check dates are compared against this value. Dropping the milliseconds stops a "before"
// timestamp from being later than a check date stored with only whole-second precision.
QDateTime wholeSecondsNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Rebuilding the time from hour, minute and second clears the milliseconds, while the date and
    // the UTC spec stay the same.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}
} // namespace

// QtTest calls init() before each slot and cleanup() after it, so every test gets its own server
// and its own preferences directory.
class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lastCheckDateIsReadAtConstruction();
    void checkShowsItsOutcome_data();
    void checkShowsItsOutcome();
    void newerVersionCarriesItsRelease();
    void silentServerTimesOut();
    void feedAddressMustBeSecure_data();
    void feedAddressMustBeSecure();
    void canCheckFollowsTheRunningCheck();
    void automaticFlagLivesInTheUpdater();
    void automaticScheduleFollowsLastCheck_data();
    void automaticScheduleFollowsLastCheck();
    void automaticCheckSpeaksOnlyOfNewerVersions_data();
    void automaticCheckSpeaksOnlyOfNewerVersions();

private:
    // Works only after init() has created the server.
    QUrl feedUrl() const { return server->baseUrl().resolved(QUrl(feedPath)); }
    // Every updater under test gets this path. Two updaters built on the same path see each
    // other's stored values, and several tests rely on that to check persistence.
    QString prefsDir() const { return dir->path(); }

    std::unique_ptr<LoopbackService> server;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestUpdater::init()
{
    server = std::make_unique<LoopbackService>();
    dir = std::make_unique<QTemporaryDir>();
    // Stop here if the temporary directory could not be created, because every test stores its
    // preferences in it.
    QVERIFY(dir->isValid());
}

void TestUpdater::cleanup()
{
    server.reset();
    dir.reset();
}

// The first service runs a real check inside its own scope, so it is destroyed before the second
// is built. The second must report the same date straight away, before any event-loop pass, so the
// date has to come from preferences read in the constructor.
void TestUpdater::lastCheckDateIsReadAtConstruction()
{
    server->setStaticRoute(feedPath, 200, feed(appVersion()));
    std::optional<QDateTime> checked;
    {
        UpdaterService first(prefsDir(), feedUrl());
        QVERIFY(first.canCheckForUpdates());
        // A new preferences directory holds no date, so both the optional form and the QVariant
        // form are empty.
        QVERIFY(!first.lastCheckDate());
        QVERIFY(!first.lastCheckDateValue().isValid());

        QSignalSpy finished(first.controller(), &SoftwareUpdater::checkFinished);
        first.checkForUpdates();
        QVERIFY(finished.wait());
        // Read from the controller, which the service copies from.
        checked = first.controller()->lastUpdateCheckDate();
        QVERIFY(checked);
    }

    // Before any event-loop pass: the stored date is there from the start.
    UpdaterService second(prefsDir(), feedUrl());
    QCOMPARE(second.lastCheckDate(), checked);
    QCOMPARE(second.lastCheckDateValue().toDateTime(), *checked);
    QVERIFY(second.canCheckForUpdates());
}

// Each row gives an HTTP status, a body, whether the connection should be cut, the expected
// outcome and substrings the result text must contain. The body "endless" is a marker, not a feed;
// checkShowsItsOutcome turns it into a fault.
void TestUpdater::checkShowsItsOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closeConnection");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("fragments");

    // Rows are built around the running version, so they hold for any value appVersion() returns.
    const QString current = appVersion();
    const QString invalid = QStringLiteral("The update information is not valid.");
    using QTest::newRow;

    newRow("newer") << 200
                    << feed(QStringLiteral("99.1.0"), QStringLiteral("https://downloads.example/tolvo"),
                            QStringLiteral("Faster uploads."))
                    << false << Outcome::updateAvailable
                    << QStringList{
                           QStringLiteral("TolvoCloud 99.1.0 is available. You have %1.").arg(current),
                           QStringLiteral("Faster uploads."),
                           QStringLiteral("Get it from https://downloads.example/tolvo or your "
                                          "distribution's package manager.")};
    // HTML in the notes must come back in the result text as the same characters, not stripped or
    // interpreted.
    newRow("markup in notes stays text")
        << 200
        << feed(QStringLiteral("99.0"), QStringLiteral("https://downloads.example/"),
                QStringLiteral("<img src=\"http://tracker.example/x.png\"><b>bold</b>"))
        << false << Outcome::updateAvailable
        << QStringList{QStringLiteral("<img src=\"http://tracker.example/x.png\"><b>bold</b>")};
    newRow("same") << 200 << feed(current) << false << Outcome::upToDate
                   << QStringList{QStringLiteral("You're up to date. TolvoCloud %1 is the newest version "
                                                 "available.")
                                      .arg(current)};
    newRow("same, trailing zero") << 200 << feed(current + QStringLiteral(".0")) << false << Outcome::upToDate
                                  << QStringList{QStringLiteral("You're up to date.")};
    newRow("older") << 200 << feed(QStringLiteral("0.0.1")) << false << Outcome::upToDate
                    << QStringList{QStringLiteral("You're up to date.")};
    // A non-success status fails with the code in the text, whatever the body says.
    newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << false << Outcome::failed
                           << QStringList{QStringLiteral("Could not check for updates. The update server "
                                                         "answered HTTP 500.")};
    newRow("not found") << 404 << QByteArray() << false << Outcome::failed
                        << QStringList{QStringLiteral("HTTP 404")};
    // The status in this row is ignored, because the fault cuts the connection before an answer is
    // complete.
    newRow("connection closed mid-answer") << 200 << QByteArray() << true << Outcome::failed
                                           << QStringList{QStringLiteral("Could not check for updates.")};
    newRow("endless") << 200 << QByteArray("endless") << false << Outcome::failed
                      << QStringList{QStringLiteral("Could not check for updates. The update information is "
                                                    "larger than 4 MB.")};
    // This row and the ones below until the URL rows expect the same generic invalid message,
    // whether the body is not JSON, is an array, lacks a version, has a numeric version, or has a
    // version string that is not a plain dotted number.
    newRow("not JSON") << 200 << QByteArray("<html>latest</html>") << false << Outcome::failed
                       << QStringList{invalid};
    newRow("array") << 200 << QByteArray(R"(["99.0.0"])") << false << Outcome::failed << QStringList{invalid};
    newRow("no version") << 200 << QByteArray(R"({"url":"https://downloads.example/"})") << false
                         << Outcome::failed << QStringList{invalid};
    newRow("numeric version") << 200 << QByteArray(R"({"version":99,"url":"https://downloads.example/"})")
                              << false << Outcome::failed << QStringList{invalid};
    newRow("version not a number") << 200 << feed(QStringLiteral("latest")) << false << Outcome::failed
                                   << QStringList{invalid};
    newRow("version with trailing text")
        << 200 << feed(QStringLiteral("99.0.0; rm -rf")) << false << Outcome::failed << QStringList{invalid};
    // A feed without a url is rejected even when its version is newer.
    newRow("no url") << 200 << QByteArray(R"({"version":"99.0.0"})") << false << Outcome::failed
                     << QStringList{invalid};
    // Download URLs must be https. File URLs and plain http to an ordinary host make the whole
    // feed invalid.
    newRow("file url") << 200 << feed(QStringLiteral("99.0.0"), QStringLiteral("file:///usr/bin/tolvo"))
                       << false << Outcome::failed << QStringList{invalid};
    newRow("plain http url") << 200
                             << feed(QStringLiteral("99.0.0"), QStringLiteral("http://downloads.example/"))
                             << false << Outcome::failed << QStringList{invalid};
    // Plain http to a loopback address is accepted, and the address appears unchanged in the text.
    newRow("loopback http url") << 200
                                << feed(QStringLiteral("99.0.0"), QStringLiteral("http://127.0.0.1:8080/get"))
                                << false << Outcome::updateAvailable
                                << QStringList{QStringLiteral("Get it from http://127.0.0.1:8080/get")};
    newRow("script url") << 200 << feed(QStringLiteral("99.0.0"), QStringLiteral("javascript:alert(1)"))
                         << false << Outcome::failed << QStringList{invalid};
    // Notes that are present but not a string fail the whole feed instead of being dropped.
    newRow("notes not text") << 200
                             << QByteArray(
                                    R"({"version":"99.0.0","url":"https://downloads.example/","notes":[1]})")
                             << false << Outcome::failed << QStringList{invalid};
}

void TestUpdater::checkShowsItsOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closeConnection);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, fragments);

    // Picks one of three ways to serve the feed: a fault that closes the connection, a fault with
    // unbounded bulk bytes for the endless row, or a static route. Only the static route uses the
    // row's status.
    if (closeConnection) {
        Fault fault;
        fault.closeConnection = true;
        server->setFault(QStringLiteral("GET"), feedPath, fault);
    } else if (body == "endless") {
        Fault fault;
        // The endless row expects the check to stop with the size-limit message instead of reading
        // forever.
        fault.bulkBytes = -1;
        server->setFault(QStringLiteral("GET"), feedPath, fault);
    } else {
        server->setStaticRoute(feedPath, status, body);
    }

    UpdaterService service(prefsDir(), feedUrl());
    QSignalSpy finished(service.controller(), &SoftwareUpdater::checkFinished);
    QSignalSpy reported(&service, &UpdaterService::resultReady);
    // Taken before the check starts, so the stored check date can be bounded between this and the
    // current time.
    const QDateTime before = wholeSecondsNow();
    service.checkForUpdates();
    // checkForUpdates only starts the work. Neither signal may fire inside the call.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(reported.count(), 0);

    // Runs the event loop until the check finishes, up to QSignalSpy's default five-second wait.
    QVERIFY(finished.wait());
    QCOMPARE(finished.count(), 1);
    const UpdateCheckResult result = resultAt(finished, 0);
    QCOMPARE(result.outcome, outcome);
    // On failure, the whole text is printed so the missing fragment can be seen.
    for (const QString &fragment : fragments)
        QVERIFY2(result.text.contains(fragment), qPrintable(result.text));
    // Only a newer version comes with a place to get it.
    QCOMPARE(result.downloadURL.isEmpty(), outcome != Outcome::updateAvailable);
    // Likewise, only a newer version carries its version string.
    QCOMPARE(result.version.isEmpty(), outcome != Outcome::updateAvailable);

    // A user-started check always reaches the user, whatever the outcome.
    QCOMPARE(reported.count(), 1);
    // The service forwards the same result it received.
    QCOMPARE(resultAt(reported, 0), result);

    // A failed attempt counts as a check too.
    const std::optional<QDateTime> checked = service.controller()->lastUpdateCheckDate();
    QVERIFY(checked);
    QVERIFY(*checked >= before && *checked <= QDateTime::currentDateTimeUtc());
    // QTRY is used because the service updates its copy of the date on a later event-loop pass.
    QTRY_COMPARE(service.lastCheckDate(), checked);
    // Exactly one request is made, with no retry after a failure.
    QCOMPARE(server->requests(QStringLiteral("GET"), feedPath).size(), 1);
}

// Uses SoftwareUpdater without the service. Notes arrive with surrounding whitespace and must come
// back trimmed, and the URL keeps its query string.
void TestUpdater::newerVersionCarriesItsRelease()
{
    server->setStaticRoute(feedPath, 200,
                           feed(QStringLiteral("99.0.0"),
                                QStringLiteral("https://downloads.example/get?v=99"),
                                QStringLiteral("  Faster uploads.\n")));
    SoftwareUpdater updater(Preferences(prefsDir()), feedUrl());
    QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
    updater.checkForUpdates();
    QVERIFY(finished.wait());

    const UpdateCheckResult result = resultAt(finished, 0);
    QCOMPARE(result.outcome, UpdateCheckResult::Outcome::updateAvailable);
    QCOMPARE(result.version, QStringLiteral("99.0.0"));
    QCOMPARE(result.notes, QStringLiteral("Faster uploads."));
    QCOMPARE(result.downloadURL, QUrl(QStringLiteral("https://downloads.example/get?v=99")));
}

// A server delay of 3000 ms against a 200 ms transfer timeout means the check must fail with the
// timeout text long before the reply, and inside the spy's default wait.
void TestUpdater::silentServerTimesOut()
{
    server->setStaticRoute(feedPath, 200, feed(QStringLiteral("99.0.0")));
    Fault silent;
    silent.delayMs = 3000;
    server->setFault(QStringLiteral("GET"), feedPath, silent);
    SoftwareUpdater updater(Preferences(prefsDir()), feedUrl());
    updater.setTransferTimeout(std::chrono::milliseconds(200));
    QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
    updater.checkForUpdates();
    QVERIFY(finished.wait());
    QCOMPARE(resultAt(finished, 0).outcome, Outcome::failed);
    QCOMPARE(resultAt(finished, 0).text,
             QStringLiteral("Could not check for updates. The update server did not answer in time."));
    // After a timeout, the updater is no longer busy and a new check can start.
    QVERIFY(updater.canCheckForUpdates());
}

// Feed addresses that must be refused: plain http to a non-loopback host, a file URL, and https
// with no host.
void TestUpdater::feedAddressMustBeSecure_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("plain http elsewhere") << QUrl(QStringLiteral("http://updates.example/latest.json"));
    QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/latest.json"));
    QTest::newRow("no host") << QUrl(QStringLiteral("https:///latest.json"));
}

void TestUpdater::feedAddressMustBeSecure()
{
    QFETCH(QUrl, url);
    SoftwareUpdater updater(Preferences(prefsDir()), url);
    QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
    updater.checkForUpdates();
    // QTRY is used because even this early refusal is reported through the event loop.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(resultAt(finished, 0).outcome, Outcome::failed);
    QCOMPARE(resultAt(finished, 0).text,
             QStringLiteral("Could not check for updates. The update feed address is not valid."));
}

// A 300 ms server delay keeps the check running long enough to see the state in between. The
// lambda runs while checkFinished is being delivered. It sees the controller free again while the
// service's copy still says busy, which shows the copy follows on a later pass.
void TestUpdater::canCheckFollowsTheRunningCheck()
{
    server->setStaticRoute(feedPath, 200, feed(appVersion()));
    Fault slow;
    slow.delayMs = 300;
    server->setFault(QStringLiteral("GET"), feedPath, slow);

    UpdaterService service(prefsDir(), feedUrl());
    SoftwareUpdater *controller = service.controller();
    QSignalSpy changes(&service, &UpdaterService::canCheckForUpdatesChanged);
    QSignalSpy finished(controller, &SoftwareUpdater::checkFinished);

    std::optional<bool> copyAtFinish;
    connect(controller, &SoftwareUpdater::checkFinished, this, [&] {
        QVERIFY(controller->canCheckForUpdates());
        copyAtFinish = service.canCheckForUpdates();
    });

    service.checkForUpdates();
    // The controller becomes busy inside the call itself.
    QVERIFY(!controller->canCheckForUpdates());
    // The copy changes on a later pass, never inside the updater's notice.
    QVERIFY(service.canCheckForUpdates());
    QTRY_VERIFY(!service.canCheckForUpdates());
    // No date is recorded while the check is still running.
    QVERIFY(!service.lastCheckDate());

    // A second request while one runs starts nothing.
    service.checkForUpdates();
    controller->checkForUpdates();

    QVERIFY(finished.wait());
    QCOMPARE(copyAtFinish, std::optional<bool>(false));
    QTRY_VERIFY(service.canCheckForUpdates());
    QVERIFY(service.lastCheckDate());
    QCOMPARE(service.lastCheckDate(), controller->lastUpdateCheckDate());
    // Exactly two changes: to false when the check began and to true when it ended.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(server->requests(QStringLiteral("GET"), feedPath).size(), 1);
}

void TestUpdater::automaticFlagLivesInTheUpdater()
{
    UpdaterService service(prefsDir(), feedUrl());
    QVERIFY(!service.automaticChecksEnabled());
    QSignalSpy flagChanges(&service, &UpdaterService::automaticChecksEnabledChanged);
    QSignalSpy canCheckChanges(&service, &UpdaterService::canCheckForUpdatesChanged);
    QSignalSpy dateChanges(&service, &UpdaterService::lastCheckDateChanged);

    service.setAutomaticChecksEnabled(true);
    QVERIFY(service.controller()->automaticallyChecksForUpdates());
    QVERIFY(service.automaticChecksEnabled());
    QCOMPARE(flagChanges.count(), 1);
    // A separate updater on the same directory reads the flag as true, so setting it writes it to
    // preferences immediately.
    QVERIFY(SoftwareUpdater(Preferences(prefsDir()), feedUrl()).automaticallyChecksForUpdates());

    // Nothing else moved: no check started, no copy changed.
    QCoreApplication::processEvents();
    QVERIFY(service.controller()->canCheckForUpdates());
    QVERIFY(!service.controller()->lastUpdateCheckDate());
    QCOMPARE(canCheckChanges.count(), 0);
    QCOMPARE(dateChanges.count(), 0);
    QVERIFY(server->requests().isEmpty());

    // The service keeps no copy: a change made in the updater is what it reads.
    service.controller()->setAutomaticallyChecksForUpdates(false);
    QVERIFY(!service.automaticChecksEnabled());
    QVERIFY(!SoftwareUpdater(Preferences(prefsDir()), feedUrl()).automaticallyChecksForUpdates());
}

// lastCheckSecondsAgo absent means the app never checked, and a negative value means the stamp
// lies in the future. dueSecondsFromNow absent means nothing is scheduled.
void TestUpdater::automaticScheduleFollowsLastCheck_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<std::optional<qint64>>("lastCheckSecondsAgo");
    QTest::addColumn<std::optional<qint64>>("dueSecondsFromNow");

    // 86400 seconds.
    constexpr qint64 day = 24 * 60 * 60;
    const std::optional<qint64> none;
    QTest::newRow("off") << false << std::optional<qint64>(3 * day) << none;
    // Never checked, or checked more than a day ago: the first automatic check comes about 60
    // seconds after start().
    QTest::newRow("never checked: soon") << true << none << std::optional<qint64>(60);
    QTest::newRow("checked days ago: soon")
        << true << std::optional<qint64>(3 * day) << std::optional<qint64>(60);
    // Checked two hours ago: due one day after that check, which is 86400 − 7200 = 79200 seconds
    // from now.
    QTest::newRow("checked 2 h ago: a day after it")
        << true << std::optional<qint64>(2 * 60 * 60) << std::optional<qint64>(day - 2 * 60 * 60);
    // A stamp five days ahead is not used as is; the next check still comes within a day of now.
    QTest::newRow("checked in the future: within a day")
        << true << std::optional<qint64>(-5 * day) << std::optional<qint64>(day);
}

void TestUpdater::automaticScheduleFollowsLastCheck()
{
    QFETCH(bool, automatic);
    QFETCH(std::optional<qint64>, lastCheckSecondsAgo);
    QFETCH(std::optional<qint64>, dueSecondsFromNow);

    Preferences preferences(prefsDir());
    // Values are written as raw JSON text: the flag as a bare literal and the date as a quoted ISO
    // 8601 string.
    QVERIFY(preferences.setData(SoftwareUpdater::automaticChecksKey, automatic ? "true" : "false"));
    if (lastCheckSecondsAgo) {
        const QString stamp = Iso8601::format(wholeSecondsNow().addSecs(-*lastCheckSecondsAgo));
        QVERIFY(preferences.setData(SoftwareUpdater::lastCheckDateKey, '"' + stamp.toUtf8() + '"'));
    }

    SoftwareUpdater updater(preferences, feedUrl());
    QCOMPARE(updater.automaticallyChecksForUpdates(), automatic);
    // Nothing is scheduled until start() is called.
    QVERIFY(!updater.nextAutomaticCheckDate());
    // Taken just before start(); the five-second tolerance below covers this gap and the
    // whole-second stamp.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    updater.start();

    QCOMPARE(updater.nextAutomaticCheckDate().has_value(), dueSecondsFromNow.has_value());
    if (dueSecondsFromNow) {
        const qint64 due = now.secsTo(*updater.nextAutomaticCheckDate());
        QVERIFY2(qAbs(due - *dueSecondsFromNow) <= 5, qPrintable(QString::number(due)));
    }
    // Scheduling a check does not start one.
    QVERIFY(updater.canCheckForUpdates());
}

void TestUpdater::automaticCheckSpeaksOnlyOfNewerVersions_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("up to date") << 200 << feed(appVersion()) << Outcome::upToDate;
    QTest::newRow("failed") << 503 << QByteArray() << Outcome::failed;
    QTest::newRow("newer") << 200 << feed(QStringLiteral("99.0.0")) << Outcome::updateAvailable;
}

// The automatic check reports through resultReady only when a newer version exists. Up-to-date and
// failed checks finish quietly but still record their date.
void TestUpdater::automaticCheckSpeaksOnlyOfNewerVersions()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    server->setStaticRoute(feedPath, status, body);

    SoftwareUpdater updater(Preferences(prefsDir()), feedUrl());
    // A 10 ms first delay lets the automatic check finish inside finished.wait().
    updater.setFirstCheckDelay(std::chrono::milliseconds(10));
    updater.setAutomaticallyChecksForUpdates(true);
    QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
    QSignalSpy reported(&updater, &SoftwareUpdater::resultReady);
    updater.start();
    QVERIFY(finished.wait());
    QCOMPARE(resultAt(finished, 0).outcome, outcome);

    QCOMPARE(reported.count(), outcome == Outcome::updateAvailable ? 1 : 0);
    QVERIFY(updater.lastUpdateCheckDate());
    // The next one waits a day.
    QVERIFY(updater.nextAutomaticCheckDate());
    // 23 hours leaves slack below the full day for timing.
    QVERIFY(QDateTime::currentDateTimeUtc().secsTo(*updater.nextAutomaticCheckDate()) > 23 * 60 * 60);
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
