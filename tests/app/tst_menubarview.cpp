// The tray panel, shown as the window of its own it is on the desktop (no tray exists offscreen).
#include "app/AccessibleTree.h"
#include "app/QueueStates.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QColor accent("#0EA5E9");

QColor faded(const QColor &colour, double opacity)
{
    QColor c = colour;
    c.setAlphaF(float(opacity));
    return c;
}

QStringList recentNames(ViewFixture &f)
{
    QStringList names;
    for (QQuickItem *row : itemsInOrder(f.root(), "recentRow"))
        names.append(partOf(row, "recentFileName")->property("text").toString());
    return names;
}

// The main window as the panel finds it: a hidden top-level window named "main".
std::unique_ptr<QQuickWindow> hiddenMainWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->setObjectName("main");
    window->resize(400, 300);
    return window;
}
} // namespace

class TestMenuBarView : public QObject {
    Q_OBJECT

    static bool showPanel(ViewFixture &f) { return f.show("MenuBarPanel", {290, 320}); }

private slots:
    void panelWindow()
    {
        ViewFixture f;
        QVERIFY(showPanel(f));
        QCOMPARE(f.window()->objectName(), "menuBarPanel");
        QCOMPARE(f.window()->width(), 290);
        QVERIFY(f.window()->flags() & Qt::FramelessWindowHint);
        QTRY_COMPARE(f.text("quotaText"), f.app->quotaText());
        QCOMPARE(f.text("quotaPercent"), "0% used");
        // With an empty queue the divider follows the drop zone directly.
        QVERIFY(!f.item("recentUploads")->isVisible());

        // The window takes the height of its content as that grows.
        QQuickItem *view = f.item("menuBarView");
        const qreal before = view->implicitHeight();
        f.app->uploadQueue()->enqueue({f.file("a.txt")}, f.space);
        QTRY_VERIFY(f.item("recentUploads")->isVisible());
        QTRY_VERIFY(view->implicitHeight() > before);
        QTRY_COMPARE(f.window()->height(), int(view->implicitHeight()));
    }

    // The oldest three tasks still in the queue, in list order, each showing its state.
    void firstThreeTasksInListOrder()
    {
        ViewFixture f;
        QVERIFY(showPanel(f));
        QVERIFY(queueEveryStatus(f, 6000));
        f.app->uploadQueue()->enqueue({f.file("Budget 2025.xlsx")}, f.space);
        QTRY_VERIFY(f.item("recentUploads")->isVisible());
        QTRY_COMPARE(recentNames(f),
                     QStringList({"Brand Guidelines.pdf", "Contract.docx", "Launch Video.mp4"}));
        const QList<QQuickItem *> rows = itemsInOrder(f.root(), "recentRow");
        QVERIFY(partOf(rows.at(0), "copyLinkButton"));
        QCOMPARE(partOf(rows.at(1), "statusFailure")->property("text").toString(), "Failed");
        QVERIFY(partOf(rows.at(2), "statusProgress"));
        // The same for a screen reader, every control named (the symbol-only open button by its tooltip).
        const QList<AccessibleNode> tree = accessibleTree(f.window());
        QCOMPARE(unnamedControls(tree), QStringList());
        QCOMPARE(accessibleNamed(tree, "openWindowButton").name, "Open Tolvo Cloud");
        const QStringList texts = namesWithRole(tree, QAccessible::StaticText);
        for (const QString &text : QStringList{"Tolvo Cloud", "Brand Guidelines.pdf", "Contract.docx",
                                               "Failed", f.app->quotaText()})
            QVERIFY2(texts.contains(text), qPrintable(text + " missing from " + texts.join(" | ")));

        // Taking the completed one away lets the next task in.
        f.app->uploadQueue()->clearCompleted();
        QTRY_COMPARE(recentNames(f), QStringList({"Contract.docx", "Launch Video.mp4", "notes.txt"}));
        QCOMPARE(
            partOf(itemsInOrder(f.root(), "recentRow").at(2), "statusQueued")->property("text").toString(),
            "Queued");
    }

    void copyLinkPutsTheLinkOnTheClipboard()
    {
        ViewFixture f;
        QVERIFY(showPanel(f));
        f.app->uploadQueue()->enqueue({f.file("done.txt")}, f.space);
        QTRY_VERIFY(f.item("copyLinkButton"));
        QGuiApplication::clipboard()->setText("something else");
        QVERIFY(f.click(f.item("copyLinkButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 f.app->uploadQueue()->tasks().first().status.shareURL());
    }

    // The used share in whole percent, cut toward zero. The service registers an upload at the size it
    // is told to, which sets the bytes in use against a 1 GB limit.
    void quotaPercent_data()
    {
        QTest::addColumn<qint64>("usedBytes");
        QTest::addColumn<QString>("percent");
        QTest::newRow("0.999") << qint64(1072668083) << "99% used";
        QTest::newRow("1.0") << (qint64(1) << 30) << "100% used";
        QTest::newRow("over the limit") << (qint64(3) << 30) << "100% used";
    }
    void quotaPercent()
    {
        QFETCH(qint64, usedBytes);
        QFETCH(QString, percent);
        ViewFixture f;
        f.server.setLimitBytes(qint64(1) << 30);
        QVERIFY(showPanel(f));
        QTRY_COMPARE(f.text("quotaPercent"), "0% used");
        f.server.setRegisteredSizeOverride(usedBytes);
        f.app->uploadQueue()->enqueue({f.file("big.bin")}, f.space);
        QTRY_COMPARE(f.text("quotaPercent"), percent);
        QCOMPARE(f.text("quotaText"), f.app->quotaText());
        QCOMPARE(f.property("quotaBar", "value").toDouble(), f.app->quotaFraction());
    }

    // Files over the zone turn its outline and fill to the accent; anything else, or leaving, keeps or
    // brings back the idle look.
    void dragHoverColours_data()
    {
        QTest::addColumn<bool>("localFile");
        QTest::newRow("local file") << true;
        QTest::newRow("web link only") << false;
    }
    void dragHoverColours()
    {
        QFETCH(bool, localFile);
        ViewFixture f;
        QVERIFY(showPanel(f));
        const QColor idleStroke("#E2E8F0");
        const QColor idleFill = faded(QColor("#F1F5F9"), 0.5);
        QCOMPARE(f.property("dropZoneOutline", "strokeColor").value<QColor>(), idleStroke);
        QCOMPARE(f.property("dropZoneFill", "color").value<QColor>(), idleFill);

        const QUrl url = localFile ? f.file("a.txt") : QUrl("https://example.com/a.txt");
        QCOMPARE(f.dragEnter(f.item("dropZone"), {url}), localFile);
        QCOMPARE(f.property("dropZoneOutline", "strokeColor").value<QColor>(),
                 localFile ? accent : idleStroke);
        QCOMPARE(f.property("dropZoneFill", "color").value<QColor>(),
                 localFile ? faded(accent, 0.08) : idleFill);
        f.dragLeave();
        QCOMPARE(f.property("dropZoneOutline", "strokeColor").value<QColor>(), idleStroke);
        QCOMPARE(f.property("dropZoneFill", "color").value<QColor>(), idleFill);
    }

    // A drop queues its local files, in the order dropped, into the current Space (none while the
    // account has none), follows the first in the overlay and brings up the main window. A drag without
    // local files is not taken, so its drop changes nothing.
    void drop_data()
    {
        QTest::addColumn<QStringList>("spaces");
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("two files, a Space current") << QStringList({"Inbox", "Photos"}) << true;
        QTest::newRow("two files, no Space") << QStringList() << true;
        QTest::newRow("web links only") << QStringList({"Inbox"}) << false;
    }
    void drop()
    {
        QFETCH(QStringList, spaces);
        QFETCH(bool, withFiles);
        ViewFixture f(true, spaces);
        const auto mainWindow = hiddenMainWindow();
        QVERIFY(showPanel(f));
        CloudStorageService *storage = f.app->storageService();
        QTRY_COMPARE(f.spaceLoads(), 1);
        QTRY_COMPARE(storage->spaces().size(), spaces.size());
        std::optional<QString> current;
        if (!spaces.isEmpty()) {
            storage->selectSpace(storage->spaces().last());
            current = storage->spaces().last().id;
            QTRY_COMPARE(storage->currentSpace()->id, *current);
        }
        f.slowUploads(1000);

        QList<QUrl> urls{QUrl("https://example.com/skipped.txt")};
        if (withFiles)
            urls += {f.file("first.txt", "12345"), f.file("second.txt")};
        QCOMPARE(f.drop(f.item("dropZone"), urls), withFiles);
        QVERIFY(!f.property("dropZone", "isTargetedForDrop").toBool());

        const QList<UploadTask> tasks = f.app->uploadQueue()->tasks();
        if (!withFiles) {
            QVERIFY(tasks.isEmpty());
            QVERIFY(!f.app->activeTakeoverUpload());
            QVERIFY(!mainWindow->isVisible());
            return;
        }
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0).fileName, "first.txt");
        QCOMPARE(tasks.at(1).fileName, "second.txt");
        QCOMPARE(tasks.at(0).targetSpaceId, current);
        QCOMPARE(tasks.at(1).targetSpaceId, current);
        QVERIFY(f.app->activeTakeoverUpload());
        QCOMPARE(f.app->activeTakeoverUpload()->fileName, "first.txt");
        QCOMPARE(f.app->activeTakeoverUpload()->fileSize, 5);
        QVERIFY(mainWindow->isVisible());
    }

    // Open brings up the main window as it is; Settings switches it to the Settings tab first.
    void openAndSettingsBringUpTheMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<AppViewModel::TabItem>("tab");
        QTest::newRow("open") << "openWindowButton" << AppViewModel::TabItem::uploads;
        QTest::newRow("settings") << "settingsButton" << AppViewModel::TabItem::settings;
    }
    void openAndSettingsBringUpTheMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(AppViewModel::TabItem, tab);
        ViewFixture f;
        const auto mainWindow = hiddenMainWindow();
        QVERIFY(showPanel(f));
        f.app->setSelectedTab(AppViewModel::TabItem::uploads);
        QVERIFY(f.click(f.item(button)));
        QCOMPARE(f.app->selectedTab(), tab);
        QVERIFY(mainWindow->isVisible());
        QCOMPARE(QGuiApplication::topLevelWindows().count(mainWindow.get()), 1);
    }

    // Quit asks the program to end; with no main window, Settings still switches the tab.
    void quitAndSettingsWithoutAMainWindow()
    {
        ViewFixture f;
        QVERIFY(showPanel(f));
        const qsizetype windows = QGuiApplication::topLevelWindows().size();
        QVERIFY(f.click(f.item("settingsButton")));
        QCOMPARE(f.app->selectedTab(), AppViewModel::TabItem::settings);
        QCOMPARE(QGuiApplication::topLevelWindows().size(), windows);

        QSignalSpy quit(&f.host.engine(), &QQmlEngine::quit);
        QVERIFY(f.click(f.item("quitButton")));
        QCOMPARE(quit.size(), 1);
    }

    void escapePutsThePanelAway()
    {
        ViewFixture f;
        QVERIFY(showPanel(f));
        QTRY_VERIFY(f.window()->isActive());
        QSignalSpy quit(&f.host.engine(), &QQmlEngine::quit);
        QTest::keyClick(f.window(), Qt::Key_Escape);
        QVERIFY(!f.window()->isVisible());
        QCOMPARE(quit.size(), 0);
    }
};

QTEST_MAIN(TestMenuBarView)
#include "tst_menubarview.moc"
