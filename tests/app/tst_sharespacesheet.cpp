// The share sheet as the window presents it for appVM.sharingSpace: the link shown, copied and opened,
// and the sheet's closing, which clears sharingSpace so the same Space can be shared again.
#include "app/ViewFixture.h"
#include "cloud/CloudSpace.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

namespace {

// The id, token and name are fixed for the title and link checks. A nullopt shareURL leaves
// share_url unset, and the sheet then builds the link from the "tok123" access token.
CloudSpace spaceWithLink(std::optional<QString> shareURL)
{
    CloudSpace space;
    space.id = QStringLiteral("space-1");
    space.accessToken = QStringLiteral("tok123");
    space.name = QStringLiteral("Client Deliverables");
    space.share_url = std::move(shareURL);
    return space;
}

// Stands in for the desktop's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Registering for both http and https sends QDesktopServices::openUrl for those schemes to
    // open(), so tests record the URL instead of launching a browser.
    Browser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~Browser() override
    {
        // Unregistering on destruction stops later openUrl calls from reaching this deleted
        // object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // URLs in the order they were opened.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestShareSpaceSheet : public QObject {
    Q_OBJECT

    static bool present(ViewFixture &f, const CloudSpace &space)
    {
        // The presenter is shown only while the host has no root object, so later calls reuse the
        // same window. This is what lets closingClearsTheSharedSpace present a second time.
        if (!f.host.rootObject() && !f.show(QStringLiteral("ShareSpaceSheetPresenter"), {860, 580}))
            return false;
        f.app->presentShareSheet(space);
        // Returns false if the sheet does not open within qWaitFor's default timeout.
        return QTest::qWaitFor([&] { return f.property("shareSheet", "opened").toBool(); });
    }

private slots:
    void showsCopiesAndOpensTheLink_data()
    {
        // An invalid QVariant stands for a Space with no share_url.
        QTest::addColumn<QVariant>("shareURL");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");

        const QString longLink = "https://tolvo.example/s/" + QString(300, QLatin1Char('x'));
        QTest::newRow("the service's link")
            << QVariant("https://tolvo.example/s/abc") << "https://tolvo.example/s/abc" << true;
        QTest::newRow("built from the access token")
            << QVariant() << CloudSpace::shareLinkPrefix() + "tok123" << true;
        QTest::newRow("long link") << QVariant(longLink) << longLink << true;
        // A non-web scheme is still shown and copied, but it gets no Open button.
        QTest::newRow("no web link") << QVariant("tolvo:space/abc") << "tolvo:space/abc" << false;
    }

    void showsCopiesAndOpensTheLink()
    {
        QFETCH(QVariant, shareURL);
        QFETCH(QString, link);
        QFETCH(bool, openable);

        Browser browser;
        ViewFixture f;
        // The clipboard is seeded with "earlier" so the later compare proves the copy actually
        // wrote the link.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        QVERIFY(present(
            f, spaceWithLink(shareURL.isValid() ? std::optional(shareURL.toString()) : std::nullopt)));
        QCOMPARE(f.text("sheetTitle"), "Share \"Client Deliverables\"");
        QCOMPARE(f.text("shareLinkText"), link);
        QCOMPARE(f.property("shareLinkText", "lineCount").toInt(), 1);
        // The link stays on one line and is expected to be elided exactly when it runs past 100
        // characters.
        QCOMPARE(f.property("shareLinkText", "truncated").toBool(), link.size() > 100);
        QCOMPARE(f.item("shareOpenButton")->isVisible(), openable);
        QCOMPARE(f.text("shareCopyButton"), "Copy");
        // Before the copy, the button shows the accent tint. After it, the label, icon and tint
        // switch to the success look. The tint is retried because it may change over time.
        QCOMPARE(f.property("shareCopyButton", "tint").value<QColor>(), QColor("#0EA5E9"));
        const qreal copyWidth = f.item("shareCopyButton")->width();

        QVERIFY(f.click(f.item("shareCopyButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QCOMPARE(f.text("shareCopyButton"), "Copied!");
        // The link beside it stays put.
        QCOMPARE(f.item("shareCopyButton")->width(), copyWidth);
        QCOMPARE(f.property("shareCopyButton", "systemImage").toString(), "checkmark");
        QTRY_COMPARE(f.property("shareCopyButton", "tint").value<QColor>(), QColor("#10B981"));

        // Opening is checked only where the button is visible. The sheet must stay open after the
        // browser is asked to open the link.
        if (openable) {
            QVERIFY(f.click(f.item("shareOpenButton")));
            QCOMPARE(browser.opened, QList<QUrl>{QUrl(link)});
            QVERIFY(f.property("shareSheet", "opened").toBool());
        }
    }

    // Each copy ends its own copied look: a second press does not extend the first one's.
    void copiedLookEndsAfterTheFirstCopy()
    {
        ViewFixture f;
        QVERIFY(present(f, spaceWithLink(QStringLiteral("https://tolvo.example/s/abc"))));
        // The copied look is shortened to 1000 ms. The second copy comes at about 500 ms, so a
        // timer restarted by it would reset near 1500 ms. Requiring the reset before 1500 ms from
        // the first copy therefore catches any extension.
        f.object("shareSheet")->setProperty("copiedInterval", 1000);
        QElapsedTimer sinceFirstCopy;
        sinceFirstCopy.start();
        QVERIFY(f.click(f.item("shareCopyButton")));
        QTest::qWait(500);
        QVERIFY(f.click(f.item("shareCopyButton")));
        QCOMPARE(f.text("shareCopyButton"), "Copied!");
        QTRY_COMPARE(f.text("shareCopyButton"), "Copy");
        QVERIFY2(sinceFirstCopy.elapsed() < 1500, qPrintable(QString::number(sinceFirstCopy.elapsed())));
        // After the reset, the icon and tint return to their Copy look.
        QCOMPARE(f.property("shareCopyButton", "systemImage").toString(), "doc.on.doc");
        QTRY_COMPARE(f.property("shareCopyButton", "tint").value<QColor>(), QColor("#0EA5E9"));
    }

    void closingClearsTheSharedSpace_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Done") << false;
        QTest::newRow("Escape") << true;
    }

    void closingClearsTheSharedSpace()
    {
        QFETCH(bool, byEscape);

        // Copying before closing means that a reopened sheet reading "Copy" proves it is a fresh
        // sheet, not the old one still in its copied state.
        ViewFixture f;
        const CloudSpace space = spaceWithLink(QStringLiteral("https://tolvo.example/s/abc"));
        QVERIFY(present(f, space));
        QVERIFY(f.click(f.item("shareCopyButton")));
        if (byEscape)
            QTest::keyClick(f.window(), Qt::Key_Escape);
        else
            QVERIFY(f.click(f.item("shareDoneButton")));
        // Closing must both clear sharingSpace and destroy the sheet, not merely hide it.
        QTRY_VERIFY(!f.app->sharingSpace());
        QTRY_VERIFY(!f.object("shareSheet"));

        // The same Space again: a fresh sheet, not copied.
        QVERIFY(present(f, space));
        QCOMPARE(f.text("shareCopyButton"), "Copy");
        QCOMPARE(f.app->sharingSpace(), space);
    }

    // A presenter made while a Space is already shared shows its sheet once it is on screen.
    void presentedBeforeTheWindowExists()
    {
        ViewFixture f;
        // The Space is shared before the presenter exists, so the presenter must pick up the
        // current sharingSpace when it is created.
        f.app->presentShareSheet(spaceWithLink(QStringLiteral("https://tolvo.example/s/abc")));
        QVERIFY(f.show(QStringLiteral("ShareSpaceSheetPresenter"), {860, 580}));
        QTRY_VERIFY(f.property("shareSheet", "opened").toBool());
        QCOMPARE(f.text("shareLinkText"), "https://tolvo.example/s/abc");
    }

    // Clearing sharingSpace from elsewhere closes the sheet; another Space replaces it.
    void followsTheSharedSpace()
    {
        ViewFixture f;
        QVERIFY(present(f, spaceWithLink(QStringLiteral("https://tolvo.example/s/abc"))));
        CloudSpace other = spaceWithLink(QStringLiteral("https://tolvo.example/s/other"));
        other.id = QStringLiteral("space-2");
        other.name = QStringLiteral("Legal Briefs");
        // Presenting another Space while the sheet is open retitles the sheet and replaces
        // sharingSpace.
        f.app->presentShareSheet(other);
        QTRY_COMPARE(f.text("sheetTitle"), "Share \"Legal Briefs\"");
        QCOMPARE(f.app->sharingSpace(), other);

        // Dismissing through the view model destroys the sheet just as the sheet's own buttons do.
        f.app->dismissShareSheet();
        QTRY_VERIFY(!f.object("shareSheet"));
        QVERIFY(!f.app->sharingSpace());
    }
};

QTEST_MAIN(TestShareSpaceSheet)
#include "tst_sharespacesheet.moc"
