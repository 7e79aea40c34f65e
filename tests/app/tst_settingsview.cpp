// The Settings tab: the storage card's texts and bar, and the software-update switch and check.
#include "app/UpdaterService.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "platform/AppVersion.h"
#include "platform/Formatters.h"
#include "platform/Preferences.h"
#include "platform/SoftwareUpdater.h"

#include <QtTest>

namespace {
// The update feed's path on the fixture's server. Tests count GET requests to it to tell whether
// an update check actually went out.
const QString feedPath = QStringLiteral("/feed.json");
} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

private slots:
    // In the "nothing loaded" row the fixture knows no token, so the card expects "0 Spaces" even
    // though a Space name is listed. The second row pins down that the count has no singular form:
    // one Space reads "1 Spaces". The third row's 1,500,000 bytes must read "1.5 MB", so the used
    // text counts in decimal units (1,500,000 / 1,000,000 = 1.5).
    void storageCard_data()
    {
        QTest::addColumn<bool>("tokenKnown");
        QTest::addColumn<QStringList>("spaces");
        QTest::addColumn<qint64>("fileBytes"); // in the first Space; 0: none
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("count");

        QTest::newRow("nothing loaded") << false << QStringList{"Inbox"} << qint64(0) << "0 bytes used"
                                        << "0 Spaces";
        QTest::newRow("one Space, no singular") << true << QStringList{"Inbox"} << qint64(0) << "0 bytes used"
                                                << "1 Spaces";
        QTest::newRow("files") << true << QStringList{"Inbox", "Photos"} << qint64(1500000) << "1.5 MB used"
                               << "2 Spaces";
    }
    void storageCard()
    {
        QFETCH(bool, tokenKnown);
        QFETCH(QStringList, spaces);
        QFETCH(qint64, fileBytes);
        QFETCH(QString, used);
        QFETCH(QString, count);

        // A positive fileBytes adds one file of exactly that many 'v' bytes, so the used total
        // equals fileBytes.
        ViewFixture f(tokenKnown, spaces);
        if (fileBytes > 0)
            f.server.addFile(f.space, "video.mp4", QByteArray(fileBytes, 'v'));
        QVERIFY(f.show("SettingsView", {860, 580}));
        // The count and the used text arrive only after the fixture's server answers, hence the
        // retrying compares.
        QTRY_COMPARE(f.text("spaceCountText"), count);
        QTRY_COMPARE(f.text("usedText"), used);
        // The quota text and the bar are checked against the view model itself rather than fixed
        // strings. The bounds below then pin the model down: an empty bar with no token, and the
        // default limit shown as 5 GB otherwise.
        QCOMPARE(f.text("quotaText"), f.app->quotaText());
        QCOMPARE(f.property("quotaBar", "value").toDouble(), f.app->quotaFraction());
        if (!tokenKnown)
            QCOMPARE(f.property("quotaBar", "value").toDouble(), 0.0);
        else
            QVERIFY(f.text("quotaText").endsWith(" free of 5 GB"));
    }

    // More in use than the quota allows fills the bar, no further.
    void usageAboveTheQuotaFillsTheBar()
    {
        ViewFixture f;
        // The limit is 1 << 30 = 1,073,741,824 bytes, which the card shows as "1 GB". The quota
        // line therefore uses binary units, unlike the decimal "used" text.
        f.server.setLimitBytes(1LL << 30);
        QVERIFY(f.show("SettingsView", {860, 580}));
        QTRY_VERIFY(f.text("quotaText").endsWith(" free of 1 GB"));
        // Every upload is now registered at 3 << 30 bytes, three times the limit, so the usage
        // overshoots once the upload lands.
        f.server.setRegisteredSizeOverride(3LL << 30);
        f.app->startTakeoverUpload({f.file("big.bin")}, f.space, FileExpiryOption::never);
        // The upload finishes asynchronously. The bar must then stop at 1.0 rather than 3.0, and
        // the free amount must read as zero bytes rather than a negative figure.
        QTRY_COMPARE(f.property("quotaBar", "value").toDouble(), 1.0);
        QCOMPARE(f.app->quotaFraction(), 1.0);
        QVERIFY(f.text("quotaText").startsWith(Formatters::binaryByteCount(0) + " free"));
    }

    // The switch writes the updater's own flag and nothing else; the tab shows what the updater holds.
    void automaticChecksToggle()
    {
        ViewFixture f;
        QVERIFY(f.show("SettingsView", {860, 580}));
        UpdaterService *updater = f.app->updaterService();
        QCOMPARE(f.property("automaticChecksToggle", "text").toString(),
                 "Automatically check for updates daily");
        // Fresh preferences start with automatic checks off.
        QVERIFY(!f.property("automaticChecksToggle", "checked").toBool());

        QVERIFY(f.click(f.item("automaticChecksToggle")));
        QVERIFY(updater->automaticChecksEnabled());
        // A second updater built on the same preferences file reads the flag back, which shows the
        // switch persisted it rather than only holding it in memory.
        QVERIFY(
            SoftwareUpdater(Preferences(f.dir.filePath("prefs")), QUrl()).automaticallyChecksForUpdates());
        // Turning automatic checks on issues no check by itself: no feed request goes out and the
        // last-check text is unchanged.
        QVERIFY(f.server.requests("GET", feedPath).isEmpty());
        QCOMPARE(f.text("lastCheckText"), "Never checked");

        QVERIFY(f.click(f.item("automaticChecksToggle")));
        QVERIFY(!updater->automaticChecksEnabled());
        QVERIFY(!f.property("automaticChecksToggle", "checked").toBool());

        // The flag is set through the service and the view is shown again, so the switch must read
        // the updater's state when the view loads.
        updater->setAutomaticChecksEnabled(true);
        QVERIFY(f.show("SettingsView", {860, 580}));
        QVERIFY(f.property("automaticChecksToggle", "checked").toBool());
    }

    // "Check for Updates" is off while the check runs; afterwards the tab tells when it ran.
    void checkForUpdates()
    {
        ViewFixture f;
        // The feed offers the running version, so the check finds nothing newer to install.
        f.server.setStaticRoute(
            feedPath, 200,
            QJsonDocument(QJsonObject{{"version", appVersion()}, {"url", "https://downloads.example/tolvo"}})
                .toJson());
        tolvotest::Fault slow;
        // A 300 ms delay keeps the request open long enough for the retrying check to see the
        // button disabled before it comes back on.
        slow.delayMs = 300;
        f.server.setFault("GET", feedPath, slow);
        QVERIFY(f.show("SettingsView", {860, 580}));
        QCOMPARE(f.text("lastCheckText"), "Never checked");
        QVERIFY(f.item("checkForUpdatesButton")->isEnabled());

        QVERIFY(f.click(f.item("checkForUpdatesButton")));
        QTRY_VERIFY(!f.item("checkForUpdatesButton")->isEnabled());
        QTRY_VERIFY(f.item("checkForUpdatesButton")->isEnabled());
        // The date is read from the service and formatted with the same formatter, so the expected
        // text does not depend on the clock or the locale.
        const std::optional<QDateTime> checked = f.app->updaterService()->lastCheckDate();
        QVERIFY(checked);
        QCOMPARE(f.text("lastCheckText"), "Last check: " + Formatters::abbreviatedDateShortTime(*checked));
        // A single click sent exactly one feed request.
        QCOMPARE(f.server.requests("GET", feedPath).size(), 1);
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
