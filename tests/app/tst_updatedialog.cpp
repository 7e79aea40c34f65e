// The update dialog, opened by its host for what the updater reports, with the loopback service as feed.
#include "app/UpdaterService.h"
#include "app/ViewFixture.h"
#include "platform/AppVersion.h"
#include "platform/SoftwareUpdater.h"

#include <QDesktopServices>
#include <QtTest>

namespace {
const QString feedPath = QStringLiteral("/feed.json");

// Builds the feed's JSON with a version and a download URL carrying that version; notes are added
// only when non-empty, so the default omits the key.
QByteArray feed(const QString &version, const QString &notes = {})
{
    QJsonObject object{{"version", version}, {"url", "https://downloads.example/get?v=" + version}};
    if (!notes.isEmpty())
        object.insert("notes", notes);
    return QJsonDocument(object).toJson();
}
} // namespace

// opened collects the URLs handed to the https handler; init() clears it and cleanup() removes the
// handler after each test.
class TestUpdateDialog : public QObject {
    Q_OBJECT

public slots:
    void openUrl(const QUrl &url) { opened.append(url); }

private:
    QList<QUrl> opened;

    // The dialogs the host made that are on screen.
    static QList<QObject *> openDialogs(ViewFixture &f)
    {
        QList<QObject *> open;
        // A dialog that is closing may still exist, so only those reporting opened are counted.
        for (QObject *dialog : f.root()->findChildren<QObject *>("updateDialog")) {
            if (dialog->property("opened").toBool())
                open.append(dialog);
        }
        return open;
    }

    static bool showHost(ViewFixture &f) { return f.show("UpdateDialogHost", {640, 480}); }

private slots:
    void init() { opened.clear(); }
    void cleanup() { QDesktopServices::unsetUrlHandler("https"); }

    // A check the user started always answers: up to date, a newer version with its notes (as plain
    // text) and a way to it, or why it failed.
    void userCheckShowsItsOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<bool>("download");

        // The up-to-date row feeds back the running version; the newer rows use 99.x, which the
        // expectations treat as newer.
        const QString current = appVersion();
        // The notes hold markup, and the expected text keeps the tags literal, matched by the
        // PlainText format checked below.
        QTest::newRow("newer") << 200 << feed("99.1", "Faster <b>uploads</b>.")
                               << QStringLiteral("TolvoCloud 99.1 is available. You have %1.\n\n"
                                                 "Faster <b>uploads</b>.\n\n"
                                                 "Get it from https://downloads.example/get?v=99.1 or your "
                                                 "distribution's package manager.")
                                      .arg(current)
                               << "arrow.down.circle" << QColor("#0EA5E9") << true;
        QTest::newRow("up to date")
            << 200 << feed(current)
            << QStringLiteral("You're up to date. TolvoCloud %1 is the newest version available.")
                   .arg(current)
            << "checkmark.circle.fill" << QColor("#10B981") << false;
        // A 503 with an empty body; the message names the status code.
        QTest::newRow("failed") << 503 << QByteArray()
                                << "Could not check for updates. The update server answered HTTP 503."
                                << "exclamationmark.triangle.fill" << QColor("#F97316") << false;
    }
    void userCheckShowsItsOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QColor, tint);
        QFETCH(bool, download);

        ViewFixture f;
        f.server.setStaticRoute(feedPath, status, body);
        QVERIFY(showHost(f));
        // The host makes a dialog only when a result arrives.
        QVERIFY(!f.object("updateDialog"));

        f.app->checkForUpdates();
        QTRY_COMPARE(openDialogs(f).size(), 1);
        QCOMPARE(f.text("updateText"), text);
        QCOMPARE(f.property("updateText", "textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(f.property("sheetTile", "systemImage").toString(), symbol);
        QCOMPARE(f.property("sheetTile", "symbolColor").value<QColor>(), tint);
        QVERIFY(f.item("closeButton")->isVisible());
        QCOMPARE(f.item("openDownloadButton")->isVisible(), download);

        QVERIFY(f.click(f.item("closeButton")));
        QTRY_VERIFY(!f.object("updateDialog"));
        // Closing destroys the dialog and clears the host's current reference.
        QVERIFY(!f.evaluate("current").value<QObject *>());
    }

    // "Open Download Page" (also the default, Return) hands the feed's page to the browser and closes.
    void downloadPageOpensInTheBrowser_data()
    {
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("button") << false;
        QTest::newRow("Return") << true;
    }
    void downloadPageOpensInTheBrowser()
    {
        QFETCH(bool, byReturn);
        // https URLs go to openUrl() here instead of a browser.
        QDesktopServices::setUrlHandler("https", this, "openUrl");
        ViewFixture f;
        f.server.setStaticRoute(feedPath, 200, feed("99.0"));
        QVERIFY(showHost(f));
        f.app->checkForUpdates();
        QTRY_COMPARE(openDialogs(f).size(), 1);

        if (byReturn)
            QTest::keyClick(f.window(), Qt::Key_Return);
        else
            QVERIFY(f.click(f.item("openDownloadButton")));
        // Read without waiting: the handler is called from within the open request.
        QCOMPARE(opened, QList<QUrl>{QUrl("https://downloads.example/get?v=99.0")});
        QTRY_VERIFY(!f.object("updateDialog"));
    }

    // An automatic check speaks only of a newer version, and brings its hidden window back for it.
    void automaticCheckSpeaksOnlyOfNewerVersions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("up to date") << feed(appVersion()) << false;
        QTest::newRow("newer") << feed("99.0") << true;
    }
    void automaticCheckSpeaksOnlyOfNewerVersions()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);

        ViewFixture f;
        f.server.setStaticRoute(feedPath, 200, body);
        QVERIFY(showHost(f));
        // The window is hidden first so the test can see whether a newer version brings it back.
        f.window()->hide();
        SoftwareUpdater *controller = f.app->updaterService()->controller();
        QSignalSpy finished(controller, &SoftwareUpdater::checkFinished);
        // The first automatic check is shortened so it lands within the spy's wait.
        controller->setFirstCheckDelay(std::chrono::milliseconds(10));
        f.app->updaterService()->setAutomaticChecksEnabled(true);
        QVERIFY(finished.wait());
        // Lets the host act on the result before the dialogs are counted.
        QCoreApplication::processEvents();

        QCOMPARE(openDialogs(f).size(), shown ? 1 : 0);
        QCOMPARE(f.window()->isVisible(), shown);
    }

    // A second result replaces the dialog on screen; Escape closes it.
    void newResultReplacesTheDialog()
    {
        ViewFixture f;
        // The first check fails, the second finds a newer version; afterwards only one dialog
        // object exists, showing the newer text.
        f.server.setStaticRoute(feedPath, 503, {});
        QVERIFY(showHost(f));
        QSignalSpy finished(f.app->updaterService()->controller(), &SoftwareUpdater::checkFinished);
        f.app->checkForUpdates();
        QVERIFY(finished.wait());
        QTRY_COMPARE(openDialogs(f).size(), 1);

        f.server.setStaticRoute(feedPath, 200, feed("99.0"));
        f.app->checkForUpdates();
        QVERIFY(finished.wait());
        QTRY_VERIFY(f.text("updateText").startsWith("TolvoCloud 99.0 is available."));
        QTRY_COMPARE(f.root()->findChildren<QObject *>("updateDialog").size(), 1);
        QCOMPARE(openDialogs(f).size(), 1);

        QTest::keyClick(f.window(), Qt::Key_Escape);
        QTRY_VERIFY(!f.object("updateDialog"));
    }
};

QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
