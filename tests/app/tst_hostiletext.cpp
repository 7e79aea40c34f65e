// Every view state of the screenshot table with every Space name, file name, description, job name,
// folder path and service message made of markup: each shows as the text it is, and no view fetches the
// image the markup points at.
#include "ViewStates.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// States whose view shows nothing from the service, the disk or the user.
const QStringList withoutOutsideText{"dashboard-no-spaces", "sync-empty",       "sync-sheet-no-spaces",
                                     "settings-empty",      "settings-checked", "settings-never-checked",
                                     "update-up-to-date",   "update-failed",    "uploads-empty",
                                     "main-sync",           "main-settings",    "panel-empty",
                                     "panel-drag-over",     "new-space-sheet"};

// The texts shown on the window that hold the part both markups share.
QStringList textsWithMarkup(const QQuickWindow *window)
{
    QStringList found;
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        const QString text = item->property("text").toString();
        if (item->isVisible() && text.contains(QStringLiteral("a<br>b &lt; ")))
            found.append(text);
        pending.append(item->childItems());
    }
    return found;
}
} // namespace

class TestHostileText : public QObject {
    Q_OBJECT

    // The image of the markup lives here; a view reading a name as markup would ask for it.
    tolvotest::LoopbackService beacon;
    const SceneTexts texts =
        SceneTexts::hostile(QUrl(beacon.baseUrl().toString() + QStringLiteral("/beacon")));

private slots:
    void everyStateShowsMarkupAsText_data()
    {
        QTest::addColumn<int>("index");
        // The long-text states name everything at length instead; tst_longtext checks them.
        QStringList longStates;
        for (const ViewState &state : longTextStates())
            longStates.append(state.name);
        const QList<ViewState> states = viewStates();
        for (qsizetype i = 0; i < states.size(); ++i)
            if (!longStates.contains(states.at(i).name))
                QTest::newRow(qPrintable(states.at(i).name)) << int(i);
    }
    void everyStateShowsMarkupAsText()
    {
        QFETCH(int, index);
        const ViewState state = viewStates().at(index);
        AppFixture fixture(true, state.seeded ? seededSpaceNames(texts) : QStringList());
        ViewHost host(fixture.app.get());
        QVERIFY2(showState(state, fixture, host, texts), qPrintable(host.errorString()));
        // Drawing lays the texts out, which is when a text read as markup asks for its images.
        QVERIFY(!host.grab().isNull());

        QCOMPARE(host.nonPlainTexts(), QStringList());
        const QStringList shown = textsWithMarkup(host.window());
        if (withoutOutsideText.contains(state.name)) {
            QCOMPARE(shown, QStringList());
        } else {
            QVERIFY(!shown.isEmpty());
            // Verbatim: each holds one of the markups whole, not cut, escaped or trimmed.
            for (const QString &text : shown)
                QVERIFY2(text.contains(texts.markup) || text.contains(texts.localMarkup), qPrintable(text));
        }
        QCOMPARE(beacon.requests().size(), 0);
    }

    void cleanupTestCase()
    {
        // A fetch started by the last state may land after its row.
        settleNetwork();
        QCOMPARE(beacon.requests().size(), 0);
    }
};

QTEST_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
