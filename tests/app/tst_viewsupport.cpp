// What views reach through ViewSupport: which dropped URLs count, which links may open.
#include "app/ViewSupport.h"
#include "platform/Formatters.h"

#include <QDesktopServices>
#include <QtTest>

namespace {
// Stands in for the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Every URL that reached open(), in the order it came; webURLs counts this list to tell
    // whether openURL passed a link on.
    QList<QUrl> opened;

public slots:
    // QDesktopServices::setUrlHandler calls this by its name as a string, so it has to stay a slot
    // taking a single const QUrl&.
    void open(const QUrl &url) { opened.append(url); }
};
} // namespace

// Calls ViewSupport's static helpers directly, with no window, fixture or view model behind them.
class TestViewSupport : public QObject {
    Q_OBJECT

private slots:
    // The views show these lists in this fixed order, so the order itself is checked. The expiry
    // texts are the same six that FileExpiry maps to its cases in the cloud model tests.
    void choiceTextsInDeclarationOrder()
    {
        QCOMPARE(ViewSupport::fileExpiryOptions(),
                 QStringList({"Never (Permanent)", "24 Hours", "7 Days", "30 Days", "90 Days", "1 Year"}));
        QCOMPARE(ViewSupport::syncFrequencies(),
                 QStringList({"Continuous (Live)", "Every 15 Minutes", "Hourly", "Daily", "Manual Only"}));
    }

    // fileURLs keeps only file-scheme URLs, in their original order and with duplicates. Of these
    // seven, the https, ftp, empty and scheme-less relative ones drop out, which leaves b.txt, "a
    // b.pdf" and b.txt again.
    void droppedFileURLs()
    {
        const QList<QUrl> dropped{QUrl("file:///home/u/b.txt"),
                                  QUrl("https://example.com/a.txt"),
                                  QUrl("file:///home/u/a b.pdf"),
                                  QUrl("ftp://example.com/x"),
                                  QUrl(),
                                  QUrl("/relative/path"),
                                  QUrl("file:///home/u/b.txt")};
        QCOMPARE(ViewSupport::fileURLs(dropped),
                 QList<QUrl>({QUrl("file:///home/u/b.txt"), QUrl("file:///home/u/a b.pdf"),
                              QUrl("file:///home/u/b.txt")}));
        // A drop that holds no local file gives an empty list, not an error.
        QVERIFY(ViewSupport::fileURLs({QUrl("https://example.com")}).isEmpty());
    }

    // Each row gives a URL, the path the sheet shows and the name a job takes.
    void folderPathAndName_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // A plain folder: its path as given, and its last component as the name.
        QTest::newRow("folder") << QUrl("file:///home/u/Work") << "/home/u/Work"
                                << "Work";
        // localPath keeps trailing slashes exactly as they came, but lastPathComponent looks past
        // them, so "Work/" and "Work//" both still name "Work".
        QTest::newRow("trailing slash") << QUrl("file:///home/u/Work/") << "/home/u/Work/"
                                        << "Work";
        QTest::newRow("trailing slashes") << QUrl("file:///home/u/Work//") << "/home/u/Work//"
                                          << "Work";
        // The escapes are decoded in both results: %20 becomes a space and %C3%BC becomes ü.
        QTest::newRow("escaped") << QUrl("file:///home/u/Project%20N%C3%BC")
                                 << QString("/home/u/Project N\u00fc") << QString("Project N\u00fc");
        // The root has a path but no last component, so its name is empty.
        QTest::newRow("root") << QUrl("file:///") << "/"
                              << "";
        // A web URL has no local path but still has a last component.
        QTest::newRow("web") << QUrl("https://example.com/a/b") << ""
                             << "b";
    }
    // The sheet shows the chosen folder's path and names a job after the folder.
    void folderPathAndName()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ViewSupport::localPath(url), path);
        QCOMPARE(ViewSupport::lastPathComponent(url), name);
    }

    // A link comes as the service's text (absent: undefined) or as a URL.
    void webURLs_data()
    {
        // The link column is a QVariant because rows mix QString, QUrl, null and int values. Only
        // the four http or https rows that have a host count as web links.
        QTest::addColumn<QVariant>("link");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << QVariant("https://tolvocloud.example/d/1") << true;
        QTest::newRow("http") << QVariant("http://127.0.0.1:8080/d/1") << true;
        QTest::newRow("as URL") << QVariant(QUrl("https://tolvocloud.example/d/1")) << true;
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << QVariant("HTTPS://tolvocloud.example/d/1") << true;
        QTest::newRow("file") << QVariant("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QVariant("javascript:alert(1)") << false;
        QTest::newRow("ftp") << QVariant(QUrl("ftp://tolvocloud.example/d/1")) << false;
        QTest::newRow("custom scheme") << QVariant("tolvo://open") << false;
        // The scheme is right, but the host is empty, so the link is refused.
        QTest::newRow("no host") << QVariant("https:///d/1") << false;
        // A space inside the host; the row expects this link to be refused.
        QTest::newRow("does not parse") << QVariant("https://tolvo cloud.example/d") << false;
        QTest::newRow("relative") << QVariant("/d/1") << false;
        QTest::newRow("empty") << QVariant("") << false;
        // A null QVariant stands for a link the service left out.
        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("not a text") << QVariant(42) << false;
    }
    // Only web links are offered, and only they reach the desktop's URL handler.
    void webURLs()
    {
        QFETCH(QVariant, link);
        QFETCH(bool, web);
        QCOMPARE(ViewSupport::isWebURL(link), web);

        // The recorder stands in for the browser on every scheme the rows use, so whatever openURL
        // hands to the desktop is recorded instead of opened.
        UrlRecorder browser;
        const QList<const char *> schemes{"http", "https", "file", "javascript", "ftp", "tolvo"};
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &browser, "open");
        // openURL runs on every row, web link or not. A web-only check inside openURL is therefore
        // tested apart from isWebURL.
        ViewSupport::openURL(link);
        // The handlers are removed before any check can return, so a failing row leaves none
        // registered for the rows after it.
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        // A web link is opened exactly once, and any other link never.
        QCOMPARE(browser.opened.size(), web ? 1 : 0);
        if (web)
            QCOMPARE(browser.opened.first(), QUrl(link.toString()));
    }

    // A null QVariant gives an empty text, and a date gives exactly what Formatters produces, so
    // the view helper adds no format of its own.
    void dateTexts()
    {
        QCOMPARE(ViewSupport::abbreviatedDateShortTime(QVariant()), QString()); // never checked
        const QDateTime date = QDateTime::currentDateTime();
        QCOMPARE(ViewSupport::abbreviatedDateShortTime(date), Formatters::abbreviatedDateShortTime(date));
    }
};

// Supplies main() and runs each private slot, with every data function feeding its test row by
// row.
QTEST_MAIN(TestViewSupport)
#include "tst_viewsupport.moc"
