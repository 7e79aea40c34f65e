// The upload overlay: its three states drawn from a takeover state, and the overlay following real
// uploads on the loopback service, from the drop to its dismissal.
#include "app/ViewFixture.h"
#include "transfer/UploadQueueViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using tolvotest::Fault;

namespace {

// An in-progress state for a file of 2,500,000 bytes. The tests expect it shown as "2.5 MB", which
// is 2,500,000 divided by 1,000,000.
TakeoverUploadState uploading(double progress)
{
    TakeoverUploadState state;
    state.fileName = QStringLiteral("Quarterly Report.pdf");
    state.fileSize = 2'500'000;
    state.progress = progress;
    return state;
}

// Colour properties arrive as QVariant and are converted here for comparison.
QColor colour(const QVariant &value)
{
    return value.value<QColor>();
}

} // namespace

class TestUploadOverlay : public QObject {
    Q_OBJECT

    static bool showOverlay(ViewFixture &f, const TakeoverUploadState &state)
    {
        // Loads the overlay component at 860×580 with the state as its uploadState property, and
        // returns whether it was shown.
        return f.show(QStringLiteral("UploadTakeoverOverlay"), {860, 580},
                      {{QStringLiteral("uploadState"), QVariant::fromValue(state)}});
    }

private slots:
    void uploadingShowsProgress_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("arc");

        // The ring never draws less than 0.05, so an upload at 0 or 0.03 still shows a sliver. The
        // percentage is truncated, not rounded, so 0.999 shows "99%".
        QTest::newRow("start: a sliver of the ring") << 0.0 << "0%" << 0.05;
        QTest::newRow("under the sliver") << 0.03 << "3%" << 0.05;
        QTest::newRow("part") << 0.29 << "28%" << 0.29; // 0.29 * 100 is 28.999…, truncated
        QTest::newRow("nearly done") << 0.999 << "99%" << 0.999;
        QTest::newRow("done") << 1.0 << "100%" << 1.0;
    }

    void uploadingShowsProgress()
    {
        QFETCH(double, progress);
        QFETCH(QString, percent);
        QFETCH(double, arc);

        ViewFixture f;
        QVERIFY(showOverlay(f, uploading(progress)));
        QVERIFY(f.item("uploadingContent"));
        QCOMPARE(f.text("takeoverTitle"), "Uploading to Tolvo Cloud...");
        QCOMPARE(f.text("takeoverFileName"), "Quarterly Report.pdf");
        QCOMPARE(f.text("takeoverFileSize"), "2.5 MB");
        QCOMPARE(f.text("takeoverPercent"), percent);
        QCOMPARE(f.property("takeoverProgressBar", "value").toDouble(), progress);
        // QTRY is used because the ring animates toward its target fraction.
        QTRY_COMPARE(f.property("progressRing", "arcFraction").toDouble(), arc);
        // Neither button exists while the upload is running.
        QVERIFY(!f.item("takeoverDoneButton") && !f.item("takeoverDismissButton"));
    }

    // Once on screen the symbol breathes between 0.95 and 1.08; a long name stays on one line.
    void uploadingPulsesAndKeepsTheNameOnOneLine()
    {
        ViewFixture f;
        TakeoverUploadState state = uploading(0.4);
        // 120 characters plus the extension force the name to be elided.
        state.fileName = QString(120, QLatin1Char('n')) + QStringLiteral(".mov");
        QVERIFY(showOverlay(f, state));
        QVERIFY(f.property("takeoverFileName", "truncated").toBool());
        QCOMPARE(f.property("takeoverFileName", "lineCount").toInt(), 1);
        // The scale must first rise above 1 and later fall below it, which shows the animation
        // runs both ways.
        QTRY_VERIFY(f.property("ringSymbol", "scale").toDouble() > 1.0);
        QTRY_VERIFY(f.property("ringSymbol", "scale").toDouble() < 1.0);
    }

    // An error message decides the content even when the state is also complete with a link. A
    // complete state with no link still shows the completed content.
    void stateByPrecedence_data()
    {
        QTest::addColumn<bool>("isComplete");
        QTest::addColumn<QVariant>("shareURL");
        QTest::addColumn<QVariant>("errorMessage");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");

        const QVariant none;
        const QVariant link(QStringLiteral("https://tolvo.example/f/abc"));
        const QVariant error(QStringLiteral("Upload of a.txt failed. <b>Storage limit reached</b>"));
        QTest::newRow("completed with a link") << true << link << none << "completedContent"
                                               << "Uploaded to Tolvo Cloud!";
        QTest::newRow("completed without a link") << true << none << none << "completedContent"
                                                  << "Uploaded to Tolvo Cloud!";
        QTest::newRow("failed") << false << none << error << "failedContent"
                                << "Upload Failed";
        QTest::newRow("failed wins over completed") << true << link << error << "failedContent"
                                                    << "Upload Failed";
    }

    void stateByPrecedence()
    {
        QFETCH(bool, isComplete);
        QFETCH(QVariant, shareURL);
        QFETCH(QVariant, errorMessage);
        QFETCH(QString, content);
        QFETCH(QString, title);

        TakeoverUploadState state = uploading(isComplete ? 1.0 : 0.5);
        state.isComplete = isComplete;
        // An invalid QVariant in the row means the optional field stays unset.
        if (shareURL.isValid())
            state.shareURL = shareURL.toString();
        if (errorMessage.isValid())
            state.errorMessage = errorMessage.toString();
        ViewFixture f;
        QVERIFY(showOverlay(f, state));
        QVERIFY(f.item(content));
        QCOMPARE(f.text("takeoverTitle"), title);
        QVERIFY(!f.item("uploadingContent"));

        if (content == "failedContent") {
            // Verbatim: markup in a message is text.
            QCOMPARE(f.text("takeoverErrorMessage"), errorMessage.toString());
            // The plain-text format makes the markup in the message show as characters.
            QCOMPARE(f.property("takeoverErrorMessage", "textFormat").toInt(), int(Qt::PlainText));
            QCOMPARE(colour(f.property("takeoverErrorMessage", "color")), QColor("#FF3B30"));
            QCOMPARE(f.text("takeoverDismissButton"), "Dismiss");
            QVERIFY(!f.item("takeoverDoneButton"));
        } else {
            QCOMPARE(f.text("takeoverFileName"), "Quarterly Report.pdf");
            // The share-link row is shown only when the state carries a link.
            QCOMPARE(f.item("takeoverShareLink")->isVisible(), shareURL.isValid());
            if (shareURL.isValid())
                QCOMPARE(f.text("takeoverShareLinkText"), "Link copied to clipboard: " + shareURL.toString());
            QCOMPARE(f.text("takeoverDoneButton"), "Done");
            QCOMPARE(colour(f.property("takeoverDoneButton", "tint")), QColor("#0EA5E9"));
        }
    }

    // A dropped file followed from its start to completion; the backdrop swallows clicks meanwhile, the
    // completed overlay hides itself and the link it reports is the one on the clipboard.
    void followsAnUploadToCompletion()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/TakeoverHost.qml"), {860, 580}));
        // The host shows no card before any upload starts.
        QVERIFY(!f.item("takeoverCard"));
        f.app->setCompletedOverlayDelay(std::chrono::milliseconds(300));
        // Slows the uploads so the uploading content can be seen before completion.
        f.slowUploads(600);
        const QUrl file = f.file("report.pdf", QByteArray(1'500'000, 'x'));

        f.app->startTakeoverUpload({file}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("uploadingContent"));
        QCOMPARE(f.text("takeoverFileName"), "report.pdf");
        QCOMPARE(f.text("takeoverFileSize"), "1.5 MB");
        // A click on the backdrop must not reach the host behind it, and must not close the card
        // either.
        QVERIFY(f.click(f.item("takeoverBackdrop")));
        QCOMPARE(f.evaluate("behindClicks").toInt(), 0);
        QVERIFY(f.item("takeoverCard"));

        QTRY_VERIFY(f.item("completedContent"));
        const QString link = f.app->activeTakeoverUpload()->shareURL.value_or(QString());
        QVERIFY(!link.isEmpty());
        QCOMPARE(f.text("takeoverShareLinkText"), "Link copied to clipboard: " + link);
        // The link shown must be the one placed on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        // After the completed-overlay delay, the active upload is cleared, then the card and the
        // presenter go away.
        QTRY_VERIFY(!f.app->activeTakeoverUpload());
        QTRY_VERIFY(!f.item("takeoverCard"));
        QVERIFY(!f.item("presenter")->isVisible());
    }

    // Done hides the overlay while the queue goes on with the other files; a later takeover starts a
    // fresh overlay.
    void doneHidesTheOverlayOnly()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/TakeoverHost.qml"), {860, 580}));
        // A one-hour delay means only the Done button can close the overlay during the test.
        f.app->setCompletedOverlayDelay(std::chrono::hours(1));
        const QList<QUrl> files{f.file("a.txt"), f.file("b.txt"), f.file("c.txt")};

        f.app->startTakeoverUpload(files, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("completedContent"));
        // The overlay follows the first file of the batch.
        QCOMPARE(f.text("takeoverFileName"), "a.txt");
        QVERIFY(f.click(f.item("takeoverDoneButton")));
        // Done clears the active upload at once, without waiting for the event loop.
        QVERIFY(!f.app->activeTakeoverUpload());
        QTRY_VERIFY(!f.item("takeoverCard"));
        // The queue keeps going after Done, and all three files reach the service.
        QTRY_COMPARE(f.server.files(f.space).size(), 3);

        // Slow enough that the new overlay's uploading content can be seen.
        f.slowUploads(2000);
        f.app->startTakeoverUpload({f.file("d.txt")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("uploadingContent"));
        QCOMPARE(f.text("takeoverFileName"), "d.txt");
    }

    // A failed upload stays until dismissed, whatever broke: the service's answer or the connection.
    void failureStaysUntilDismissed_data()
    {
        // The fault hits either the request for an upload URL, answering 413 with an error body,
        // or the PUT transfer, which drops the connection.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("dropConnection");

        QTest::newRow("service refuses the upload") << "POST"
                                                    << "/api/desktop/upload-url" << false;
        QTest::newRow("service unreachable mid-transfer") << "PUT"
                                                          << "/upload" << true;
    }

    void failureStaysUntilDismissed()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, dropConnection);

        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/TakeoverHost.qml"), {860, 580}));
        // A 50 ms completed delay; the 200 ms wait below outlasts it, so a failure that hid itself
        // like a completed upload would be caught.
        f.app->setCompletedOverlayDelay(std::chrono::milliseconds(50));
        Fault fault;
        if (dropConnection) {
            fault.closeConnection = true;
        } else {
            fault.status = 413;
            fault.body = R"({"error":"Storage limit reached"})";
        }
        f.server.setFault(method, path, fault);

        f.app->startTakeoverUpload({f.file("big.iso")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("failedContent"));
        // The overlay shows exactly the error message stored on the active upload.
        const QString message = f.app->activeTakeoverUpload()->errorMessage.value_or(QString());
        QVERIFY(!message.isEmpty());
        QCOMPARE(f.text("takeoverErrorMessage"), message);
        QTest::qWait(200); // longer than a completed overlay would stay
        QVERIFY(f.item("failedContent"));

        // Only Dismiss clears a failed upload.
        QVERIFY(f.click(f.item("takeoverDismissButton")));
        QVERIFY(!f.app->activeTakeoverUpload());
        QTRY_VERIFY(!f.item("takeoverCard"));
    }
};

QTEST_MAIN(TestUploadOverlay)
#include "tst_uploadoverlay.moc"
