/*
 * Checks that Clipboard::copyPlainText leaves the system clipboard holding only the given text
 * under the single text/plain format, dropping the HTML, plain and custom formats put there
 * before.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

class TestClipboard : public QObject {
    Q_OBJECT

private slots:
    // Whatever was on the clipboard, in any format, gives way to the one plain text.
    void replacesEverythingWithPlainText()
    {
        auto *previous = new QMimeData;
        previous->setHtml("<b>old</b>");
        previous->setText("old");
        previous->setData("application/x-custom", "old");
        // The clipboard takes ownership of previous, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(previous);

        Clipboard::copyPlainText("https://tolvocloud.example/f/abc");

        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        QVERIFY(now);
        // Comparing the whole format list catches leftover HTML or custom data that a check of
        // text() alone would miss.
        QCOMPARE(now->formats(), QStringList{"text/plain"});
        QCOMPARE(now->text(), "https://tolvocloud.example/f/abc");
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
