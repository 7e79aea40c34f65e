// The Spaces tab on a real view model: the sidebar's Spaces, empty sidebar and footer, selection by id,
// deleting a Space, the New Space sheet and the detail column; the tab as a screen reader and the
// keyboard reach it.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using tolvotest::Fault;

namespace {
const QColor accent("#0EA5E9");

QList<QQuickItem *> spaceRows(ViewFixture &f)
{
    return itemsInOrder(f.root(), "spaceRow");
}

QStringList rowTexts(ViewFixture &f, const QString &part)
{
    QStringList texts;
    for (QQuickItem *row : spaceRows(f)) {
        QQuickItem *item = partOf(row, part);
        texts << (item->isVisible() ? item->property("text").toString() : QString("-"));
    }
    return texts;
}

QList<bool> selectedRows(ViewFixture &f)
{
    QList<bool> selected;
    for (QQuickItem *row : spaceRows(f))
        selected << row->property("selected").toBool();
    return selected;
}

bool showLoaded(ViewFixture &f)
{
    if (!QTest::qWaitFor([&] { return f.spaceLoads() > 0; }))
        return false;
    settleNetwork();
    return f.show("DashboardView", {860, 540});
}
} // namespace

class TestDashboardView : public QObject {
    Q_OBJECT

private slots:
    // No Spaces: the empty sidebar and the placeholder; both create buttons ask for the sheet, which
    // ends the request however it closes. The first Space replaces the empty sidebar with the list.
    void emptyAccountOffersToCreateASpace()
    {
        ViewFixture f(true, {});
        QVERIFY(showLoaded(f));
        QVERIFY(f.item("emptySidebar")->isVisible());
        QVERIFY(!f.item("spaceList")->isVisible());
        QVERIFY(f.item("detailPlaceholder")->isVisible());
        QVERIFY(f.item("quotaText")->isVisible());
        QVERIFY(f.item("quotaBar")->isVisible());

        for (const QString button : {"createSpaceButton", "newSpaceButton"}) {
            QVERIFY2(f.click(f.item(button)), qPrintable(button));
            QVERIFY(f.app->isPresentingNewSpaceSheet());
            QTRY_VERIFY(f.property("newSpaceCancel", "visible").toBool());
            QVERIFY(f.click(f.item("newSpaceCancel")));
            QTRY_VERIFY(!f.app->isPresentingNewSpaceSheet());
        }
        QCOMPARE(f.server.requests("POST", "/api/desktop/space").size(), 0);

        f.server.addSpace("First");
        f.app->storageService()->loadSpaces();
        QTRY_COMPARE(rowTexts(f, "spaceName"), QStringList({"First"}));
        QVERIFY(!f.item("emptySidebar")->isVisible());
        QTRY_COMPARE(f.text("spaceName"), "First"); // the detail column's header
        QTRY_VERIFY(!f.item("detailPlaceholder"));
    }

    // Rows in the service's order, each with its file count only when it holds files; the section
    // header as written (shown in capitals); the footer's quota text and bar.
    void listsSpacesWithTheirFileCounts()
    {
        ViewFixture f(true,
                      {"Design Assets", "Empty", "A very long Space name that cannot fit in the sidebar"});
        f.server.addFile(f.space, "a.txt", "a");
        f.server.addFile(f.space, "b.txt", "b");
        QVERIFY(showLoaded(f));

        QCOMPARE(
            rowTexts(f, "spaceName"),
            QStringList({"Design Assets", "Empty", "A very long Space name that cannot fit in the sidebar"}));
        QCOMPARE(rowTexts(f, "fileCount"), QStringList({"2", "-", "-"}));
        QQuickItem *longName = partOf(spaceRows(f).at(2), "spaceName");
        QCOMPARE(longName->property("maximumLineCount").toInt(), 1);
        QVERIFY(longName->property("truncated").toBool());

        QCOMPARE(f.text("spaceSectionHeader"), "Spaces & Tolvos");
        QCOMPARE(f.property("spaceSectionHeader", "font").value<QFont>().capitalization(),
                 QFont::AllUppercase);

        QCOMPARE(f.text("quotaText"), f.app->quotaText());
        QCOMPARE(f.property("quotaBar", "value").toDouble(), f.app->quotaFraction());
    }

    // A Space's symbol and colour by value: only the four colour names, exactly as written, have a
    // colour of their own; a symbol the table lacks shows as a folder.
    void spaceRowSymbolAndColour_data()
    {
        QTest::addColumn<QVariant>("color");
        QTest::addColumn<QVariant>("icon");
        QTest::addColumn<QColor>("expectedColor");
        QTest::addColumn<QString>("expectedSymbol");

        QTest::newRow("purple") << QVariant("purple") << QVariant("globe") << QColor("#7C3AED") << "globe";
        QTest::newRow("green") << QVariant("green") << QVariant() << QColor("#10B981") << "folder.fill";
        QTest::newRow("orange") << QVariant("orange") << QVariant("folder.fill") << QColor("#F97316")
                                << "folder.fill";
        QTest::newRow("yellow") << QVariant("yellow") << QVariant("no.such.symbol") << QColor("#F59E0B")
                                << "folder.fill";
        QTest::newRow("blue") << QVariant("blue") << QVariant("") << accent << "folder.fill";
        QTest::newRow("Purple") << QVariant("Purple") << QVariant("photo.fill") << accent << "photo.fill";
        QTest::newRow("empty") << QVariant("") << QVariant() << accent << "folder.fill";
        QTest::newRow("absent") << QVariant() << QVariant() << accent << "folder.fill";
    }

    void spaceRowSymbolAndColour()
    {
        QFETCH(QVariant, color);
        QFETCH(QVariant, icon);
        QFETCH(QColor, expectedColor);
        QFETCH(QString, expectedSymbol);

        ViewFixture f;
        CloudSpace space = CloudSpace::make("s1", std::nullopt, "Photos", std::nullopt,
                                            icon.isValid() ? std::optional(icon.toString()) : std::nullopt,
                                            color.isValid() ? std::optional(color.toString()) : std::nullopt,
                                            false, FileExpiryOption::never, 0, 0, std::nullopt, "");
        QVERIFY(f.show("SpaceRow", {260, 30},
                       {{"modelData", QVariant::fromValue(space)}, {"name", space.name}, {"file_count", 0}}));
        QCOMPARE(f.property("spaceIcon", "color").value<QColor>(), expectedColor);
        QCOMPARE(f.property("spaceIcon", "name").toString(), expectedSymbol);
        QCOMPARE(f.text("spaceName"), "Photos");
        QVERIFY(!f.item("fileCountPill")->isVisible());
    }

    // Choosing a row makes its Space current; the highlight follows the Space's id, so it stays on the
    // current Space after an upload has raised that Space's counts in the list.
    void selectionFollowsTheCurrentSpaceById()
    {
        ViewFixture f(true, {"Inbox", "Projects"});
        QVERIFY(showLoaded(f));
        QCOMPARE(selectedRows(f), QList<bool>({true, false}));
        QCOMPARE(f.text("spaceName"), "Inbox");

        QVERIFY(f.click(spaceRows(f).at(1)));
        QTRY_COMPARE(f.app->storageService()->currentSpace()->name, "Projects");
        QCOMPARE(selectedRows(f), QList<bool>({false, true}));
        QTRY_VERIFY(f.item("spaceDetailView"));
        QCOMPARE(f.property("spaceDetailView", "space").value<CloudSpace>().name, "Projects");
        settleNetwork();

        QVERIFY(f.drop(f.item("spaceDetailView"), {f.file("new.txt")}));
        QTRY_COMPARE(rowTexts(f, "fileCount"), QStringList({"-", "1"}));
        // The case at hand: the listed Space changed while the current one did not.
        QCOMPARE(f.app->storageService()->spaces().at(1).file_count, 1);
        QCOMPARE(f.app->storageService()->currentSpace()->file_count, 0);
        QCOMPARE(selectedRows(f), QList<bool>({false, true}));
    }

    // "Delete Space" deletes at once, also the current Space, with one request.
    void deletesASpaceFromItsContextMenu()
    {
        ViewFixture f(true, {"Inbox", "Old"});
        QVERIFY(showLoaded(f));
        const QString old = f.server.spaces().at(1).id;

        QQuickItem *row = spaceRows(f).at(1);
        QVERIFY(f.rightClick(row));
        QObject *menu = objectOf(row, "spaceContextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(f.click(partOf(row, "deleteSpaceItem")));
        QTRY_COMPARE(rowTexts(f, "spaceName"), QStringList({"Inbox"}));
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/space").size(), 1);
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/space").at(0).queryValue("id"), old);

        row = spaceRows(f).at(0);
        QVERIFY(f.rightClick(row));
        menu = objectOf(row, "spaceContextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(f.click(partOf(row, "deleteSpaceItem")));
        QTRY_VERIFY(f.item("emptySidebar")->isVisible());
        QTRY_VERIFY(f.item("detailPlaceholder"));
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/space").size(), 2);
    }

    // The divider is grabbed a few pixels beside its line; dragged far right it stops where the detail
    // column keeps its minimum width, and the column draws nothing past its edge.
    void dividerGrabbedBesideItsLine()
    {
        ViewFixture f(true, {"Inbox"});
        QVERIFY(showLoaded(f));
        QTRY_VERIFY(f.item("spaceDetailView"));
        QQuickItem *handle = f.item("splitHandle");
        QQuickItem *sidebar = f.item("sidebar");
        QQuickItem *detail = f.item("detailColumn");
        QCOMPARE(handle->width(), 1.0);
        const qreal before = sidebar->width();
        const QPointF line = handle->mapToScene(QPointF(0, handle->height() / 2));

        const QPoint grab = (line + QPointF(3, 0)).toPoint();
        QTest::mousePress(f.window(), Qt::LeftButton, Qt::NoModifier, grab);
        for (int x = grab.x(); x <= 840; x += 40)
            QTest::mouseMove(f.window(), QPoint(x, grab.y()));
        QTest::mouseRelease(f.window(), Qt::LeftButton, Qt::NoModifier, QPoint(840, grab.y()));
        QTRY_VERIFY(sidebar->width() > before);
        QCOMPARE(detail->width(), 420.0);
        QVERIFY(detail->clip());
        QCOMPARE(detail->mapToScene(QPointF()).x(), sidebar->width() + handle->width());
    }

    // A Space list that cannot be fetched is not an empty account: the sidebar says why, as plain text,
    // and offers no "No Spaces Yet"; the next answered list brings the Spaces and clears the reason.
    void failedSpaceListShowsTheReason_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<bool>("wrongToken");
        QTest::addColumn<QString>("reason");

        QTest::newRow("service fails") << 500 << false << "<b>down</b> for maintenance";
        QTest::newRow("service unreachable") << 0 << false << "";
        QTest::newRow("wrong token") << 0 << true << "Unauthorized";
    }

    void failedSpaceListShowsTheReason()
    {
        QFETCH(int, status);
        QFETCH(bool, wrongToken);
        QFETCH(QString, reason);

        ViewFixture f(!wrongToken, {"Inbox"});
        if (wrongToken) {
            f.tokens.setToken(f.server.token() + "-not");
        } else {
            Fault fault;
            fault.status = status;
            fault.closeConnection = status == 0;
            fault.body = QJsonDocument(QJsonObject{{"error", reason}}).toJson();
            f.server.setFault("GET", "/api/desktop/space", fault);
        }
        QVERIFY(showLoaded(f));
        QTRY_VERIFY(f.app->storageService()->lastError().has_value());
        const QString error = *f.app->storageService()->lastError();
        if (!reason.isEmpty())
            QCOMPARE(error, reason);
        QTRY_VERIFY(f.item("storageError")->isVisible());
        QCOMPARE(f.text("storageError"), error);
        QCOMPARE(f.property("storageError", "textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!f.item("emptySidebar")->isVisible());
        QVERIFY(!f.item("spaceList")->isVisible());
        QVERIFY(f.item("detailPlaceholder")->isVisible());
        QVERIFY(f.item("quotaText")->isVisible());

        f.server.clearFaults();
        f.tokens.setToken(f.server.token());
        f.app->storageService()->loadSpaces();
        QTRY_COMPARE(rowTexts(f, "spaceName"), QStringList({"Inbox"}));
        QTRY_VERIFY(!f.item("storageError")->isVisible());
    }

    // Try Again asks for the Space list once per press and nothing asks again by itself: the line stays
    // while the service still fails and goes with the first list it answers.
    void tryAgainAsksForTheSpaceListOncePerPress()
    {
        ViewFixture f(true, {"Inbox"});
        f.server.setFault("GET", "/api/desktop/space", Fault{503, R"({"error":"Down for maintenance"})"});
        QVERIFY(showLoaded(f));
        QTRY_COMPARE(f.text("storageError"), "Down for maintenance");
        const int loads = f.spaceLoads();

        QVERIFY(f.click(f.item("tryAgainButton")));
        QTRY_COMPARE(f.spaceLoads(), loads + 1);
        settleNetwork();
        QCOMPARE(f.spaceLoads(), loads + 1);
        QVERIFY(f.item("storageError")->isVisible());

        f.server.clearFaults();
        QVERIFY(f.click(f.item("tryAgainButton")));
        QTRY_COMPARE(rowTexts(f, "spaceName"), QStringList({"Inbox"}));
        QTRY_VERIFY(!f.item("storageError")->isVisible());
        QVERIFY(!f.item("tryAgainButton")->isVisible());
        QCOMPARE(f.spaceLoads(), loads + 2);
    }

    // A refused create or delete says why under the list, which stays as it was.
    void failedCreateAndDeleteShowTheReason()
    {
        ViewFixture f(true, {"Inbox"});
        QVERIFY(showLoaded(f));
        QVERIFY(!f.item("storageError")->isVisible());

        f.server.setFault("POST", "/api/desktop/space", Fault{500, R"({"error":"Name taken"})"});
        f.app->createSpace("Inbox");
        QTRY_COMPARE(f.text("storageError"), "Name taken");
        QVERIFY(f.item("storageError")->isVisible());

        f.server.setFault("DELETE", "/api/desktop/space", Fault{403, R"({"error":"Space is locked"})"});
        f.app->deleteSpace(f.app->storageService()->spaces().first());
        QTRY_COMPARE(f.text("storageError"), "Space is locked");
        QCOMPARE(rowTexts(f, "spaceName"), QStringList({"Inbox"}));
        QVERIFY(!f.item("emptySidebar")->isVisible());
    }

    // Through the accessibility tree: every control named (the "+" by its tooltip), the texts a user
    // reads as static texts, the Spaces and files as list items (the Spaces selectable and focusable),
    // and Press doing what a click does, on a button and on a row.
    void screenReaderReadsAndDrivesTheTab_data()
    {
        QTest::addColumn<QStringList>("spaces");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("listItems");

        QTest::newRow("Spaces") << QStringList({"Design Assets", "Empty"})
                                << QStringList({"Tolvo Cloud", "Spaces & Tolvos", "Design Assets", "2",
                                                "Empty", "a.txt", "b.txt"})
                                << QStringList({"Design Assets, 2 files", "Empty", "b.txt", "a.txt"});
        QTest::newRow("no Spaces") << QStringList()
                                   << QStringList({"Tolvo Cloud", "No Spaces Yet",
                                                   "Create a Space to organize your cloud files.",
                                                   "Select or create a Space to start uploading"})
                                   << QStringList();
    }

    void screenReaderReadsAndDrivesTheTab()
    {
        QFETCH(QStringList, spaces);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, listItems);

        ViewFixture f(true, spaces);
        if (!spaces.isEmpty()) {
            f.server.addFile(f.space, "a.txt", "a");
            f.server.addFile(f.space, "b.txt", "b");
        }
        QVERIFY(showLoaded(f));
        QList<AccessibleNode> tree = accessibleTree(f.window());

        QCOMPARE(unnamedControls(tree), QStringList());
        QCOMPARE(accessibleNamed(tree, "newSpaceButton").name, "Create New Space");
        const QStringList shown = namesWithRole(tree, QAccessible::StaticText);
        for (const QString &text : texts + QStringList{f.app->quotaText()})
            QVERIFY2(shown.contains(text), qPrintable(text + " missing from " + shown.join(" | ")));

        QList<AccessibleNode> rows;
        for (QQuickItem *row : spaceRows(f))
            rows.append(accessibleOf(row));
        QCOMPARE(namesWithRole(tree, QAccessible::ListItem), listItems);
        QCOMPARE(rows.size(), spaces.size());
        for (const AccessibleNode &row : rows) {
            QCOMPARE(row.role, QAccessible::ListItem);
            QVERIFY(row.state.focusable);
            QVERIFY(row.state.selectable);
        }
        if (!rows.isEmpty()) {
            QVERIFY(rows.at(0).state.selected);
            QVERIFY(!rows.at(1).state.selected);
            QVERIFY(rows.at(1).press());
            QTRY_COMPARE(f.app->storageService()->currentSpace()->name, "Empty");
            QTRY_VERIFY(accessibleOf(spaceRows(f).at(1)).state.selected);
        }

        QVERIFY(accessibleNamed(tree, "newSpaceButton").press());
        QVERIFY(f.app->isPresentingNewSpaceSheet());
    }

    // With the list focused, Up and Down make the neighbouring Space current (stopping at the ends) and
    // the Menu key opens the current Space's menu, from which the keyboard deletes it.
    void keyboardMovesThroughTheSpacesAndOpensTheirMenu()
    {
        ViewFixture f(true, {"Inbox", "Projects", "Old"});
        QVERIFY(showLoaded(f));
        auto current = [&] { return f.app->storageService()->currentSpace()->name; };
        QQuickItem *list = f.item("spaceList");
        list->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(list->hasActiveFocus());
        QVERIFY(accessibleOf(spaceRows(f).at(0)).state.focused);

        const QList<std::pair<Qt::Key, QString>> moves{{Qt::Key_Up, "Inbox"},    {Qt::Key_Down, "Projects"},
                                                       {Qt::Key_Down, "Old"},    {Qt::Key_Down, "Old"},
                                                       {Qt::Key_Up, "Projects"}, {Qt::Key_Down, "Old"}};
        for (const auto &[key, expected] : moves) {
            QTest::keyClick(f.window(), key);
            QTRY_COMPARE(current(), expected);
            QCOMPARE(selectedRows(f).indexOf(true),
                     QStringList({"Inbox", "Projects", "Old"}).indexOf(expected));
        }
        QTRY_COMPARE(f.property("spaceDetailView", "space").value<CloudSpace>().name, "Old");

        QQuickItem *row = spaceRows(f).at(2);
        QTest::keyClick(f.window(), Qt::Key_Menu);
        QObject *menu = objectOf(row, "spaceContextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::keyClick(f.window(), Qt::Key_Down);
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_COMPARE(rowTexts(f, "spaceName"), QStringList({"Inbox", "Projects"}));
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/space").size(), 1);
    }

    // A button focused from the keyboard shows its ring in every style; focus from a click shows none.
    void keyboardFocusShowsARing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("ring");

        QTest::newRow("plain, Tab") << "newSpaceButton" << int(Qt::TabFocusReason) << true;
        QTest::newRow("plain, Backtab") << "newSpaceButton" << int(Qt::BacktabFocusReason) << true;
        QTest::newRow("plain, mouse") << "newSpaceButton" << int(Qt::MouseFocusReason) << false;
        QTest::newRow("prominent, Tab") << "createSpaceButton" << int(Qt::TabFocusReason) << true;
        QTest::newRow("prominent, mouse") << "createSpaceButton" << int(Qt::MouseFocusReason) << false;
    }

    void keyboardFocusShowsARing()
    {
        QFETCH(QString, button);
        QFETCH(int, reason);
        QFETCH(bool, ring);

        ViewFixture f(true, {});
        QVERIFY(showLoaded(f));
        QQuickItem *item = f.item(button);
        QQuickItem *focusRing = partOf(item, "focusRing");
        QVERIFY(focusRing);
        QVERIFY(!focusRing->isVisible());
        item->forceActiveFocus(Qt::FocusReason(reason));
        QVERIFY(item->hasActiveFocus());
        QCOMPARE(focusRing->isVisible(), ring);
        item->setFocus(false);
        QVERIFY(!focusRing->isVisible());
    }
};

QTEST_MAIN(TestDashboardView)
#include "tst_dashboardview.moc"
