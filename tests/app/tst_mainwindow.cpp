// The main window: its tabs bound both ways to the view model, its size limits, the upload overlay above
// the tabs and the share sheet bound to the Space being shared.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

    static bool showWindow(ViewFixture &f) { return f.show("MainWindow", {860, 580}); }

    static QQuickItem *page(ViewFixture &f, const QString &name)
    {
        return f.property(name, "item").value<QQuickItem *>();
    }

    // The module's views whose files an engine loaded while the window was shown, as its import log
    // names them ("importExtension: qrc:/qt/qml/TolvoCloud/views/spaces/DashboardView.qml loaded").
    static inline QStringList loadedViews;
    static inline QtMessageHandler beforeImportLog = nullptr;
    static void recordImportLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "qt.qml.import") != 0) {
            beforeImportLog(type, context, message);
            return;
        }
        static const QRegularExpression loaded(QStringLiteral(R"(TolvoCloud/views/\w+/(\w+)\.qml loaded)"));
        const QRegularExpressionMatch match = loaded.match(message);
        if (match.hasMatch() && !loadedViews.contains(match.captured(1)))
            loadedViews << match.captured(1);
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

    // The first screen (signed out, as the program's first frame is) loads the types it shows and no
    // more: the other tabs, a Space's detail, the sheets, the menus and the upload overlay load when first
    // made.
    void firstScreenLoadsOnlyTheViewsItShows()
    {
        loadedViews.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.import.debug=true"));
        beforeImportLog = qInstallMessageHandler(recordImportLog);
        {
            ViewFixture f(false);
            QVERIFY(showWindow(f));
            QVERIFY(f.item("detailPlaceholder"));
        }
        qInstallMessageHandler(beforeImportLog);
        QLoggingCategory::setFilterRules(QString());

        QVERIFY2(loadedViews.contains("DashboardView") && loadedViews.contains("SpaceRow"),
                 qPrintable(loadedViews.join(' ')));
        for (const char *later : {"SyncJobsView", "UploadQueueView", "SettingsView", "SpaceDetailView", "FileRow",
                                  "NewSpaceSheet", "ShareSpaceSheet", "UpdateDialog", "UploadTakeoverOverlay",
                                  "NewSyncJobSheet", "SpaceRowMenu", "TolvoMenu", "TolvoSheet"})
            QVERIFY2(!loadedViews.contains(later), later);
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

    // Ctrl+Q quits: from the main window, over a sheet with the focus in a text field, and from the
    // program's other windows (the tray panel is one).
    void ctrlQQuits()
    {
        ViewFixture f;
        QVERIFY(showWindow(f));
        QTRY_VERIFY(f.window()->isActive());
        QSignalSpy quit(&f.host.engine(), &QQmlEngine::quit);
        QTest::keyClick(f.window(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.size(), 1);

        QVERIFY(f.click(f.item("newSpaceButton")));
        QTRY_VERIFY(f.item("newSpaceName") && f.property("newSpaceSheet", "opened").toBool());
        QVERIFY(f.type(f.item("newSpaceNameInput"), "ab"));
        QTest::keyClick(f.window(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.size(), 2);
        QCOMPARE(f.text("newSpaceName"), "ab");

        QQuickWindow other;
        other.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.size(), 3);
    }

    // While the overlay is shown the keys are its own: Tab never reaches the window behind and Space
    // presses nothing there (not a file's Delete, not "Upload Files"); Return and Escape do nothing while
    // it uploads. The focus goes back where it was when the overlay goes.
    void overlayKeepsTheKeys()
    {
        ViewFixture f;
        f.server.addFile(f.space, "keep.txt", "k");
        QVERIFY(showWindow(f));
        QTRY_VERIFY(f.item("deleteFileButton"));
        int chooserRuns = 0;
        f.app->fileChooser().setScriptedAnswer([&chooserRuns](FileChooser::Mode) {
            ++chooserRuns;
            return QList<QUrl>();
        });
        QQuickItem *behind = f.item("uploadFilesButton");
        behind->forceActiveFocus(Qt::TabFocusReason);
        f.app->setCompletedOverlayDelay(std::chrono::hours(1));
        f.slowUploads(60000);
        f.app->startTakeoverUpload({f.file("report.pdf")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("uploadingContent"));
        QQuickItem *overlay = f.item("overlayPresenter")->property("overlay").value<QQuickItem *>();
        const auto focusInOverlay = [&] {
            QQuickItem *focused = f.window()->activeFocusItem();
            return focused && (focused == overlay || overlay->isAncestorOf(focused));
        };
        QTRY_VERIFY(focusInOverlay());

        for (int press = 0; press < 12; ++press) {
            QTest::keyClick(f.window(), press % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QVERIFY2(focusInOverlay(), qPrintable(QString("after key %1").arg(press)));
            QTest::keyClick(f.window(), Qt::Key_Space);
        }
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(f.window(), key);
        QCoreApplication::processEvents();
        QCOMPARE(chooserRuns, 0);
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 0);
        QVERIFY(f.app->activeTakeoverUpload());
        QCOMPARE(f.app->uploadQueue()->tasks().size(), 1);

        f.app->dismissTakeover();
        QTRY_VERIFY(!f.item("overlayPresenter")->isVisible());
        QTRY_VERIFY(behind->hasActiveFocus());
    }

    // Return and Escape act as the overlay's button, Done or Dismiss.
    void returnAndEscapeActAsTheOverlayButton_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Done by Return") << false << Qt::Key_Return;
        QTest::newRow("Done by Escape") << false << Qt::Key_Escape;
        QTest::newRow("Dismiss by Enter") << true << Qt::Key_Enter;
        QTest::newRow("Dismiss by Escape") << true << Qt::Key_Escape;
    }

    void returnAndEscapeActAsTheOverlayButton()
    {
        QFETCH(bool, fails);
        QFETCH(Qt::Key, key);
        ViewFixture f;
        QVERIFY(showWindow(f));
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        f.app->setCompletedOverlayDelay(std::chrono::hours(1));
        if (fails)
            f.server.setFault("POST", "/api/desktop/upload-url",
                              tolvotest::Fault{413, R"({"error":"Full"})"});
        f.app->startTakeoverUpload({f.file("report.pdf")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item(fails ? "failedContent" : "completedContent"));

        QTest::keyClick(f.window(), key);
        QVERIFY(!f.app->activeTakeoverUpload());
        QTRY_VERIFY(!f.item("overlayPresenter")->isVisible());
    }

    // A drop on the overlay goes nowhere: not into the Space view below it, not into the queue; once
    // the overlay is gone the same drop reaches the view.
    void overlayRefusesDrops()
    {
        ViewFixture f;
        QVERIFY(showWindow(f));
        QTRY_VERIFY(f.item("spaceDetailView"));
        f.slowUploads(60000);
        f.app->startTakeoverUpload({f.file("report.pdf")}, f.space, FileExpiryOption::never);
        QTRY_VERIFY(f.item("uploadingContent"));
        QTRY_COMPARE(
            f.item("overlayPresenter")->property("overlay").value<QQuickItem *>()->parentItem()->opacity(),
            1.0);
        const QList<QUrl> dropped{f.file("other.pdf")};

        QVERIFY(f.dragEnter(f.item("takeoverBackdrop"), dropped)); // taken, so nothing below sees it
        QVERIFY(!f.property("spaceDetailView", "isTargetedForDrop").toBool());
        QVERIFY(!f.drop(f.item("takeoverBackdrop"), dropped));
        QCoreApplication::processEvents();
        QCOMPARE(f.app->uploadQueue()->tasks().size(), 1);
        QCOMPARE(f.text("takeoverFileName"), "report.pdf");

        f.app->dismissTakeover();
        QTRY_VERIFY(!f.item("overlayPresenter")->isVisible());
        QVERIFY(f.drop(f.item("spaceDetailView"), dropped));
        QTRY_COMPARE(f.app->uploadQueue()->tasks().size(), 2);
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
