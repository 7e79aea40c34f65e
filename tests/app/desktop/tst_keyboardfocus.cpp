// The keyboard on a real desktop (x11-session): Tab, Shift+Tab, Space, Return and Escape pressed through
// the window system by xdotool in the main window, the result read from the window's focus, the service's
// file list and the pixels drawn. Skips where that desktop cannot be had.
#include "DesktopSession.h"
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "support/TestFiles.h"
#include "transfer/FolderSyncService.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString focusedName(QQuickWindow *window)
{
    QQuickItem *focused = window->activeFocusItem();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

// The sheet (a popup's item) the item is in; null outside every sheet.
QQuickItem *sheetOf(QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickPopupItem"))
            return item;
    return nullptr;
}

// The control's focus ring when it shows one; for a list, that of its current row.
QQuickItem *shownRing(QQuickItem *control)
{
    QList<QQuickItem *> pending{control};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QLatin1String("focusRing") && item->isVisible())
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

int distance(QColor a, QColor b)
{
    const int r = a.red() - b.red(), g = a.green() - b.green(), bl = a.blue() - b.blue();
    return int(std::sqrt(r * r + g * g + bl * bl));
}

// Down the middle of the ring's top edge: the row behind, then the accent line, then a light gap before
// the control's own fill, so that the ring reads also where the control is filled with the accent.
bool ringStandsOut(const QImage &image, QQuickItem *ring, QString *why)
{
    const QColor accent(0x0E, 0xA5, 0xE9);
    const QPointF top = ring->mapToScene(QPointF(ring->width() / 2, 0)) * image.devicePixelRatio();
    const int x = int(top.x());
    const int y = int(std::floor(top.y()));
    QList<int> column;
    for (int row = y - 1; row <= y + 4; ++row)
        column.append(distance(image.pixelColor(x, row), accent));
    *why = QStringLiteral("distances from the accent, from just above the ring down: ");
    for (int d : column)
        *why += QString::number(d) + u' ';
    // [0]: behind; [1..2]: the line; [3..4]: the gap, blended with what is beside it at a half pixel.
    const bool behind = column[0] > 90;
    const bool line = std::min(column[1], column[2]) < 40;
    const bool gap = std::max(column[3], column[4]) > 90;
    return behind && line && gap;
}
} // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!onTestDesktop())
            QSKIP("Needs an X display with a window manager and xdotool (x11-session)");
    }

    // While the failed-upload overlay is up, Tab and Shift+Tab stay on its one button, whatever lies
    // under the backdrop (tabs, the Spaces list, a file's Delete); the key pressed then acts on the
    // overlay alone, the file stays, and the focus goes back where it was.
    void overlayKeepsTheKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Space") << "space";
        QTest::newRow("Return") << "Return";
        QTest::newRow("Escape") << "Escape";
    }

    void overlayKeepsTheKeys()
    {
        QFETCH(QString, key);
        Program program;
        program.server.addFile(program.space, QStringLiteral("keep.txt"), "k");
        QVERIFY(program.mainWindowActive());
        QQuickWindow *window = program.mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(partOf(window->contentItem(), QStringLiteral("deleteFileButton")), 10000);
        QVERIFY(pressKey(window, QStringLiteral("Tab")));
        QVERIFY(pressKey(window, QStringLiteral("Tab")));
        QQuickItem *before = window->activeFocusItem();
        QVERIFY(before && before != window->contentItem());

        program.server.setFault(QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"),
                                tolvotest::Fault{413, R"({"error":"Full"})"});
        writeFile(program.dir.filePath(QStringLiteral("big.iso")), "x");
        program.appVM()->startTakeoverUpload({QUrl::fromLocalFile(program.dir.filePath(QStringLiteral("big.iso")))},
                                             program.space, FileExpiryOption::never);
        QTRY_VERIFY_WITH_TIMEOUT(partOf(window->contentItem(), QStringLiteral("failedContent")), 10000);

        for (int press = 0; press < 12; ++press) {
            QVERIFY(pressKey(window, press % 4 == 3 ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")));
            QCOMPARE(focusedName(window), QStringLiteral("takeoverDismissButton"));
        }
        QVERIFY(pressKey(window, key));
        QTRY_VERIFY(!program.appVM()->activeTakeoverUpload());
        QTRY_VERIFY(!partOf(window->contentItem(), QStringLiteral("overlayPresenter"))->isVisible());
        QTRY_COMPARE(window->activeFocusItem(), before);
        QCOMPARE(program.server.files(program.space).size(), 1);
        QCOMPARE(program.server.requests(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/files")).size(), 0);
    }

    // Tab and Shift+Tab walk the controls of an open sheet and never leave it; Escape closes it and the
    // focus goes back where it was. A screen reader hears the sheet by its title.
    void sheetsKeepTheKeys_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::newRow("New Space") << "NewSpaceSheet"
                                   << "Create New Space";
        QTest::newRow("Share Space") << "ShareSpaceSheet"
                                     << "Share \"Inbox\"";
        QTest::newRow("New Folder Sync Job") << "NewSyncJobSheet"
                                             << "New Folder Sync Job";
        QTest::newRow("update") << "UpdateDialog"
                                << "Software Update";
    }

    void sheetsKeepTheKeys()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        Program program;
        QVERIFY(program.mainWindowActive());
        QQuickWindow *window = program.mainWindow();
        AppViewModel *appVM = program.appVM();
        QTRY_VERIFY_WITH_TIMEOUT(appVM->storageService()->currentSpace(), 10000);
        if (sheet == QLatin1String("NewSyncJobSheet"))
            appVM->setSelectedTab(AppViewModel::TabItem::sync);
        QTRY_VERIFY_WITH_TIMEOUT(partOf(window->contentItem(), QStringLiteral("addSyncFolderButton")) ||
                                     sheet != QLatin1String("NewSyncJobSheet"),
                                 10000);
        QVERIFY(pressKey(window, QStringLiteral("Tab")));
        QQuickItem *before = window->activeFocusItem();
        QVERIFY(before && before != window->contentItem());

        if (sheet == QLatin1String("NewSpaceSheet")) {
            appVM->setPresentingNewSpaceSheet(true);
        } else if (sheet == QLatin1String("ShareSpaceSheet")) {
            appVM->presentShareSheet(*appVM->storageService()->currentSpace());
        } else if (sheet == QLatin1String("NewSyncJobSheet")) {
            QQuickItem *view = partOf(window->contentItem(), QStringLiteral("addSyncFolderButton"));
            while (view && !view->property("isPresentingNewJobSheet").isValid())
                view = view->parentItem();
            QVERIFY(view);
            view->setProperty("isPresentingNewJobSheet", true);
        } else {
            program.server.setStaticRoute(
                QStringLiteral("/feed.json"), 200,
                QJsonDocument(QJsonObject{{"version", "99.0"}, {"url", "https://downloads.example/get"}}).toJson());
            appVM->checkForUpdates();
        }
        QTRY_VERIFY_WITH_TIMEOUT(sheetOf(window->activeFocusItem()), 10000);
        // The presenter destroys a sheet once it has closed, at any turn of the event loop after that:
        // a plain pointer would be read after the sheet is freed.
        const QPointer<QQuickItem> open = sheetOf(window->activeFocusItem());
        QTRY_VERIFY(window->isActive());

        QSet<QQuickItem *> reached;
        for (int press = 0; press < 14; ++press) {
            QVERIFY(pressKey(window, press % 5 == 4 ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")));
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY2(open && sheetOf(focused) == open, qPrintable(QStringLiteral("Tab %1 reached %2").arg(press).arg(focusedName(window))));
            reached.insert(focused);
        }
        QVERIFY(reached.size() >= 2);
        const AccessibleNode dialog = accessibleOf(open);
        QCOMPARE(dialog.role, QAccessible::Dialog);
        QCOMPARE(dialog.name, title);
        QStringList focusableTexts;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (child && child->role() == QAccessible::StaticText && child->state().focusable)
                    focusableTexts.append(child->text(QAccessible::Name));
                if (child)
                    walk(child);
            }
        };
        walk(dialog.iface);
        QCOMPARE(focusableTexts, QStringList());

        QVERIFY(pressKey(window, QStringLiteral("Escape")));
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_COMPARE(window->activeFocusItem(), before);
    }

    // Every control Tab reaches on the Spaces and Folder Sync tabs shows a ring that stands out from its
    // own fill and from the row behind (the shown tab and the filled buttons are the accent); Space on a
    // focused tab shows that tab.
    void everyFocusedControlShowsItsRing()
    {
        Program program;
        program.server.addFile(program.space, QStringLiteral("ring.txt"), "r");
        QVERIFY(program.mainWindowActive());
        QQuickWindow *window = program.mainWindow();
        AppViewModel *appVM = program.appVM();
        QTRY_VERIFY_WITH_TIMEOUT(partOf(window->contentItem(), QStringLiteral("deleteFileButton")), 10000);
        QDir(program.dir.path()).mkdir(QStringLiteral("Work"));
        appVM->addSyncJob(QStringLiteral("Work"), QUrl::fromLocalFile(program.dir.filePath(QStringLiteral("Work"))),
                          *appVM->storageService()->currentSpace(), SyncFrequencies::SyncFrequency::manualOnly);

        QStringList seen;
        for (AppViewModel::TabItem tab : {AppViewModel::TabItem::spaces, AppViewModel::TabItem::sync}) {
            appVM->setSelectedTab(tab);
            QTRY_VERIFY_WITH_TIMEOUT(partOf(window->contentItem(), QStringLiteral("enableSwitch")) ||
                                         tab == AppViewModel::TabItem::spaces,
                                     10000);
            QQuickItem *first = nullptr;
            for (int press = 0; press < 40; ++press) {
                QVERIFY(pressKey(window, QStringLiteral("Tab")));
                QQuickItem *focused = window->activeFocusItem();
                QVERIFY(focused);
                if (focused == first)
                    break;
                if (!first)
                    first = focused;
                seen.append(focusedName(window));
                QQuickItem *ring = shownRing(focused);
                QVERIFY2(ring, qPrintable(QStringLiteral("no ring on ") + focusedName(window)));
                QString why;
                QVERIFY2(ringStandsOut(window->grabWindow(), ring, &why),
                         qPrintable(focusedName(window) + QStringLiteral(": ") + why));
            }
        }
        for (const char *control : {"spacesTab", "syncTab", "spaceRow", "deleteFileButton", "enableSwitch"})
            QVERIFY2(seen.contains(control), qPrintable(seen.join(u' ')));

        while (focusedName(window) != QLatin1String("uploadsTab"))
            QVERIFY(pressKey(window, QStringLiteral("Tab")));
        QVERIFY(pressKey(window, QStringLiteral("space")));
        QCOMPARE(appVM->selectedTab(), AppViewModel::TabItem::uploads);
    }

    // A click on a Space gives the list the keys: the arrow keys then move the current Space.
    void clickOnASpaceGivesTheListTheKeys()
    {
        Program program;
        program.server.addSpace(QStringLiteral("Archive"));
        QVERIFY(program.mainWindowActive());
        QQuickWindow *window = program.mainWindow();
        CloudStorageService *storage = program.appVM()->storageService();
        QTRY_VERIFY_WITH_TIMEOUT(itemsInOrder(window->contentItem(), QStringLiteral("spaceRow")).size() == 2, 10000);
        QTRY_VERIFY(storage->currentSpace());
        const QList<QQuickItem *> rows = itemsInOrder(window->contentItem(), QStringLiteral("spaceRow"));
        const QString current = storage->currentSpace()->name;
        const int other = rows.at(0)->property("name").toString() == current ? 1 : 0;

        QVERIFY(movePointer(centreOnScreen(rows.at(other))));
        QVERIFY(xdotool({"click", "1"}));
        QTRY_VERIFY(storage->currentSpace()->name != current);
        QVERIFY(partOf(window->contentItem(), QStringLiteral("spaceList"))->hasActiveFocus());
        QVERIFY(pressKey(window, other == 1 ? QStringLiteral("Up") : QStringLiteral("Down")));
        QTRY_COMPARE(storage->currentSpace()->name, current);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboardfocus.moc"
