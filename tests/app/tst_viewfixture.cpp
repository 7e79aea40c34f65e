// The view test harness itself: a view on a real view model, clicks, typing, drops, and QML warnings.
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QtTest>

class TestViewFixture : public QObject {
    Q_OBJECT

private slots:
    void drivesAViewOnTheRealViewModel()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/HarnessView.qml"), {600, 400}));
        QCOMPARE(f.window()->size(), QSize(600, 400));
        QCOMPARE(f.root()->size(), QSizeF(600, 400));
        QTRY_COMPARE(f.text("spaceCount"), "1");

        QVERIFY(f.type(f.item("nameField"), "Made here"));
        QCOMPARE(f.text("nameField"), "Made here");
        QVERIFY(f.click(f.item("createButton")));
        QTRY_COMPARE(f.text("spaceCount"), "2");
        QCOMPARE(f.server.spaces().last().name, "Made here");

        QVERIFY(f.rightClick(f.item("menuTarget")));
        QCOMPARE(f.evaluate("rightClicks").toInt(), 1);
        QTest::ignoreMessage(QtWarningMsg, "No such item on the window");
        QVERIFY(!f.click(f.item("noSuchItem")));

        QVERIFY(!f.item("popupLabel")->isVisible());
        f.evaluate("popup.open()");
        QTRY_VERIFY(f.property("popup", "opened").toBool());
        QVERIFY(f.item("popupLabel")->isVisible());
    }

    void windowRootIsShownAsItIs()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/WindowView.qml"), {300, 200}));
        QCOMPARE(f.window(), f.host.rootObject());
        QCOMPARE(f.window()->size(), QSize(300, 200));
        f.app->setSelectedTab(AppViewModel::TabItem::uploads);
        QCOMPARE(f.text("tab"), "2");
    }

    // A drag with file URLs lights the drop zone up; the drop hands on the local files only, in order.
    void dropsFileURLs()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/HarnessView.qml"), {600, 400}));
        QTRY_VERIFY(f.app->storageService()->currentSpace());
        QQuickItem *zone = f.item("dropZone");
        const QUrl first = f.file("first.txt", "12345");
        const QUrl second = f.file("second.txt");

        QVERIFY(f.dragEnter(zone, {first}));
        QCOMPARE(f.property("dropZone", "color").value<QColor>(), QColor("#0EA5E9"));
        f.dragLeave();
        QCOMPARE(f.property("dropZone", "color").value<QColor>(), QColor("#F1F5F9"));

        QVERIFY(f.drop(zone, {QUrl("https://example.com/x.txt"), first, second}));
        QCOMPARE(f.evaluate("droppedURLs").value<QList<QUrl>>(), QList<QUrl>({first, second}));
        QCOMPARE(f.text("overlayName"), "first.txt");
        QTRY_COMPARE(f.server.files(f.space).size(), 2);

        const QImage image = f.grab();
        QCOMPARE(image.size(), QSize(600, 400));
        QCOMPARE(image.pixelColor(500, 300), QColor("#F1F5F9"));
    }

    // What QML reports is recorded; a test that takes nothing fails when its fixture goes.
    void qmlWarningsAreRecorded()
    {
        ViewFixture f;
        QVERIFY(f.show(QUrl("qrc:/test/NoisyView.qml"), {200, 100}));
        const QStringList warnings = f.takeQmlWarnings();
        QCOMPARE(warnings.size(), 2);
        QVERIFY(warnings.filter("noSuchThing is not defined").size() == 1);
        QVERIFY(warnings.filter("deliberate warning").size() == 1);
        QVERIFY(f.takeQmlWarnings().isEmpty());

        f.evaluate("appVM.noSuchAction()");
        QCOMPARE(f.takeQmlWarnings().size(), 1);
    }

    // Any text not in plain text is found, in the window and in its popups; the fixture fails on them.
    void markupTextsAreFound()
    {
        AppFixture a;
        ViewHost host(a.app.get());
        QVERIFY2(host.show(QUrl("qrc:/test/MarkupView.qml"), {300, 200}), qPrintable(host.errorString()));
        QTRY_VERIFY(host.find("inPopup") && qobject_cast<QQuickItem *>(host.find("inPopup"))->isVisible());
        const QStringList found = host.nonPlainTexts();
        QCOMPARE(found.size(), 3);
        for (const char *name : {"'auto'", "'rich'", "'inPopup'"})
            QCOMPARE(found.filter(name).size(), 1);
    }
};

QTEST_MAIN(TestViewFixture)
#include "tst_viewfixture.moc"
