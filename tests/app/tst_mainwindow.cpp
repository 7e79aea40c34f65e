// The main window: its tabs bound both ways to the view model, its size limits, the upload overlay above
// the tabs and the share sheet bound to the Space being shared.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

    static bool showWindow(ViewFixture &f) { return f.show("MainWindow", {860, 580}); }

    static QQuickItem *page(ViewFixture &f, const QString &name)
    {
        return f.property(name, "item").value<QQuickItem *>();
    }

private slots:
    void windowAndTabs()
    {
        ViewFixture f;
        QVERIFY(showWindow(f));
        QCOMPARE(f.window()->objectName(), "main");
        QCOMPARE(f.window()->minimumSize(), QSize(780, 540));
        // Named for window lists and screen readers.
        QCOMPARE(f.window()->title(), "Tolvo Cloud");
        enableAccessibility();
        QCOMPARE(QAccessible::queryAccessibleInterface(f.window())->text(QAccessible::Name), "Tolvo Cloud");

        const QStringList tabs{"spacesTab", "syncTab", "uploadsTab", "settingsTab"};
        QStringList labels, images;
        for (const QString &tab : tabs) {
            labels << f.text(tab);
            images << f.property(tab, "systemImage").toString();
        }
        QCOMPARE(labels, QStringList({"Spaces & Tolvos", "Folder Sync", "Uploads", "Settings"}));
        QCOMPARE(images, QStringList({"folder.fill", "arrow.triangle.2.circlepath", "arrow.up.circle.fill",
                                      "gearshape.fill"}));
        const QList<AccessibleNode> tree = accessibleTree(f.window());
        QCOMPARE(unnamedControls(tree), QStringList());
        QCOMPARE(namesWithRole(tree, QAccessible::PageTab), labels);
        QCOMPARE(f.property("tabBar", "currentIndex").toInt(), 0);
        QVERIFY(page(f, "spacesPage") && page(f, "spacesPage")->isVisible());
        // The other tabs' views are made when first shown.
        QVERIFY(!page(f, "syncPage") && !page(f, "uploadsPage") && !page(f, "settingsPage"));
    }

    // A click sets the view model's tab; a tab set elsewhere (the tray panel's Settings) shows.
    void tabsFollowTheViewModelBothWays_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<AppViewModel::TabItem>("item");
        QTest::newRow("sync") << "syncTab"
                              << "syncPage" << AppViewModel::TabItem::sync;
        QTest::newRow("uploads") << "uploadsTab"
                                 << "uploadsPage" << AppViewModel::TabItem::uploads;
        QTest::newRow("settings") << "settingsTab"
                                  << "settingsPage" << AppViewModel::TabItem::settings;
    }
    void tabsFollowTheViewModelBothWays()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        QFETCH(AppViewModel::TabItem, item);
        ViewFixture f;
        QVERIFY(showWindow(f));
        QVERIFY(f.click(f.item(tab)));
        QCOMPARE(f.app->selectedTab(), item);
        QTRY_VERIFY(TestMainWindow::page(f, page) && TestMainWindow::page(f, page)->isVisible());
        QVERIFY(!TestMainWindow::page(f, "spacesPage")->isVisible());

        f.app->setSelectedTab(AppViewModel::TabItem::spaces);
        QCOMPARE(f.property("tabBar", "currentIndex").toInt(), 0);
        QVERIFY(TestMainWindow::page(f, "spacesPage")->isVisible());
        QVERIFY(!TestMainWindow::page(f, page)->isVisible());

        f.app->setSelectedTab(item);
        QCOMPARE(f.property("tabBar", "currentIndex").toInt(), int(item));
        QVERIFY(TestMainWindow::page(f, page)->isVisible());
    }

    // The overlay comes above the tabs with a followed upload, fades away when dismissed, and comes
    // back with the next one; the tabs underneath stay as they were.
    void overlayAboveTheTabs()
    {
        ViewFixture f;
        QVERIFY(showWindow(f));
        f.app->setSelectedTab(AppViewModel::TabItem::uploads);
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        QQuickItem *presenter = f.item("overlayPresenter");
        QVERIFY(presenter->z() > f.item("tabView")->z());
        QVERIFY(!presenter->isVisible());

        f.slowUploads(1500);
        f.app->startTakeoverUpload({f.file("report.pdf")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(presenter->isVisible());
        QQuickItem *overlay = presenter->property("overlay").value<QQuickItem *>();
        QVERIFY(overlay);
        QCOMPARE(f.text("takeoverFileName"), "report.pdf");
        QTRY_COMPARE(overlay->parentItem()->opacity(), 1.0);
        QCOMPARE(overlay->parentItem()->scale(), 1.0);
        QVERIFY(f.property("uploadsPage", "item").value<QQuickItem *>()->isVisible());

        f.app->dismissTakeover();
        QTRY_VERIFY(!presenter->isVisible());
        QVERIFY(!presenter->property("overlay").value<QQuickItem *>());

        f.app->startTakeoverUpload({f.file("second.pdf")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(presenter->isVisible());
        QTRY_COMPARE(f.text("takeoverFileName"), "second.pdf");
        QCOMPARE(f.app->selectedTab(), AppViewModel::TabItem::uploads);
    }

    // Closing the sheet clears the Space being shared, so the same Space can be shared again at once.
    void shareSheetFollowsTheSpaceBeingShared()
    {
        ViewFixture f;
        QVERIFY(showWindow(f));
        QTRY_VERIFY(!f.app->storageService()->spaces().isEmpty());
        const CloudSpace space = f.app->storageService()->spaces().first();
        QVERIFY(!f.object("shareSheet"));

        for (int round = 0; round < 2; ++round) {
            f.app->presentShareSheet(space);
            QTRY_VERIFY(f.object("shareSheet") && f.property("shareSheet", "opened").toBool());
            QCOMPARE(f.property("shareSheet", "space").value<CloudSpace>().id, space.id);
            QVERIFY(QMetaObject::invokeMethod(f.object("shareSheet"), "close"));
            QTRY_VERIFY(!f.app->sharingSpace());
            QTRY_VERIFY(!f.object("shareSheet"));
        }

        // Cleared elsewhere, the sheet goes too.
        f.app->presentShareSheet(space);
        QTRY_VERIFY(f.object("shareSheet"));
        f.app->dismissShareSheet();
        QTRY_VERIFY(!f.object("shareSheet") || !f.property("shareSheet", "visible").toBool());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
