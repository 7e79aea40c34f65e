// The keyboard on a real desktop (x11-session): Tab, Shift+Tab, Space, Return and Escape pressed through
// the window system by xdotool in the main window, the result read from the window's focus and the
// service's file list. Skips where that desktop cannot be had.
#include "DesktopSession.h"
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
    // focus goes back where it was.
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
        QQuickItem *open = sheetOf(window->activeFocusItem());
        QTRY_VERIFY(window->isActive());

        QSet<QQuickItem *> reached;
        for (int press = 0; press < 14; ++press) {
            QVERIFY(pressKey(window, press % 5 == 4 ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")));
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY2(sheetOf(focused) == open, qPrintable(QStringLiteral("Tab %1 reached %2").arg(press).arg(focusedName(window))));
            reached.insert(focused);
        }
        QVERIFY(reached.size() >= 2);

        QVERIFY(pressKey(window, QStringLiteral("Escape")));
        QTRY_VERIFY(!open->isVisible());
        QTRY_COMPARE(window->activeFocusItem(), before);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboardfocus.moc"
