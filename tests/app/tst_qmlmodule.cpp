// The TolvoCloud QML module: found by an engine, its views made by their type names.
#include "app/AppViewModel.h"
#include "app/TolvoQml.h"
#include "app/ViewFixture.h"
#include "support/LoopbackService.h"
#include "platform/UpdateCheckResult.h"
#include "transfer/SyncFrequency.h"
#include "transfer/SyncStatus.h"
#include "transfer/UploadStatus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

// Each test prepares a fresh engine and checks how views are made by name, what the engine may
// fetch, and which module types QML can reach or create.
class TestQmlModule : public QObject {
    Q_OBJECT

private slots:
    void viewLoadsByItsTypeName()
    {
        // The count text reflects the two Spaces the fixture seeds.
        ViewFixture f(true, {"Inbox", "Archive"});
        QVERIFY(f.show("SettingsView", {860, 580}));
        QTRY_COMPARE(f.text("spaceCountText"), "2 Spaces");

        // Only a type of the module's; a name is never read as QML.
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        // The names are an unknown type, text that would parse as QML, a type name with QML after
        // it, an empty name and a file path. loadView must leave the component in error for every
        // one of them.
        for (const QString name :
             {"NoSuchView", "Item {} Rectangle", "SettingsView{}\nItem", "", "views/SettingsView.qml"}) {
            QQmlComponent component(&engine);
            TolvoQml::loadView(component, name);
            QVERIFY2(component.isError(), qPrintable(name));
        }

        // A loader takes a view from ViewSupport only when it is made active; the component is kept.
        QQmlComponent lazy(&engine);
        // ViewSupport.view is reached only through the ternary once active is true. The item is
        // null before that and exists right after setting active, without any waiting.
        lazy.setData("import QtQuick\nimport TolvoCloud\nLoader { active: false; sourceComponent: "
                     "active ? ViewSupport.view('LinearProgress') : null }",
                     QUrl("qrc:/test/Lazy.qml"));
        std::unique_ptr<QObject> loader(lazy.create());
        QVERIFY2(loader, qPrintable(lazy.errorString()));
        QVERIFY(!loader->property("item").value<QObject *>());
        loader->setProperty("active", true);
        QVERIFY(loader->property("item").value<QObject *>());
        QObject *progress = loader->property("item").value<QObject *>();
        QVERIFY(progress);
        QCOMPARE(progress->property("tint").value<QColor>(), QColor("#0EA5E9"));

        // ViewLoader makes a view by name once active, its required properties set and those given as
        // bindings followed; an empty name takes the view away. Names that are not the module's types
        // have no file to load.
        for (const QString name :
             {"NoSuchView", "Item {} Rectangle", "SettingsView{}\nItem", "", "views/SettingsView.qml"})
            QVERIFY2(TolvoQml::viewSource(name).isEmpty(), qPrintable(name));
        // The properties object mixes a Qt.binding on root.symbol with a plain size value, and the
        // ViewLoader starts inactive.
        QQmlComponent holder(&engine);
        holder.setData("import QtQuick\nimport TolvoCloud\nItem { id: root; property string symbol: 'plus'\n"
                       "ViewLoader { objectName: 'holder'; active: false; view: 'SystemImage'\n"
                       "properties: ({ name: Qt.binding(() => root.symbol), size: 20 }) } }",
                       QUrl("qrc:/test/Holder.qml"));
        std::unique_ptr<QObject> root(holder.create());
        QVERIFY2(root, qPrintable(holder.errorString()));
        QObject *viewLoader = root->findChild<QObject *>("holder");
        // The item is read again on every use because the ViewLoader replaces it whenever view or
        // active changes.
        const auto item = [&] { return viewLoader->property("item").value<QObject *>(); };
        QVERIFY(!item());
        viewLoader->setProperty("active", true);
        QVERIFY(item());
        QCOMPARE(item()->property("name").toString(), "plus");
        QCOMPARE(item()->property("size").toReal(), 20.0);
        // Changing root.symbol after creation must reach the item's name through the binding.
        root->setProperty("symbol", "folder.fill");
        QCOMPARE(item()->property("name").toString(), "folder.fill");
        // An empty view removes the item. Setting the name back builds a new item, and the binding
        // still gives the current symbol rather than the original value.
        viewLoader->setProperty("view", "");
        QVERIFY(!item());
        viewLoader->setProperty("view", "SystemImage");
        QCOMPARE(item()->property("name").toString(), "folder.fill");
    }

    void moduleImports()
    {
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine);
        // An inline Component is not instantiated, so this only checks that SettingsView resolves
        // as a type after importing the module.
        component.setData("import TolvoCloud\nimport QtQuick\nItem { Component { SettingsView {} } }",
                          QUrl("qrc:/test/Importer.qml"));
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
    }

    // Should a view ever read outside text as markup, its images still cannot call out: the engine's
    // network access stops at qrc: and file:.
    void engineLoadsNothingFromTheNetwork()
    {
        // The loopback server counts every request it receives, and the final check needs that
        // count to stay at zero.
        tolvotest::LoopbackService server;
        const QString beacon = server.baseUrl().toString() + QStringLiteral("/beacon");
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);

        // A direct request through the engine's own manager must finish with ContentAccessDenied
        // instead of reaching the server.
        std::unique_ptr<QNetworkReply> reply(
            engine.networkAccessManager()->get(QNetworkRequest(QUrl(beacon))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);

        QQmlComponent component(&engine);
        // An Image whose source points at the server must end in the error status and log the
        // warning expected below. The final request count covers both this image and the direct
        // get.
        component.setData(QStringLiteral("import QtQuick\nImage { source: '%1.png' }").arg(beacon).toUtf8(),
                          QUrl("qrc:/test/Image.qml"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Views load nothing from the network"));
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        QTRY_COMPARE(image->property("status").toInt(), 3); // Image.Error
        QCOMPARE(server.requests().size(), 0);
    }

    // The choice enumerations, the records' states and the tabs are reached by their case names, scoped
    // by their enum.
    void enumerations_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("value");
        // Each expected value is the C++ enumerator cast to int, so the QML case names and the C++
        // numbering must agree.
        QTest::newRow("expiry") << "FileExpiry.FileExpiryOption.days7" << int(FileExpiryOption::days7);
        QTest::newRow("frequency") << "SyncFrequencies.SyncFrequency.manualOnly"
                                   << int(SyncFrequency::manualOnly);
        QTest::newRow("upload status") << "UploadStatus.Kind.failed" << int(UploadStatus::Kind::failed);
        QTest::newRow("sync status") << "SyncStatus.Kind.idle" << int(SyncStatus::Kind::idle);
        QTest::newRow("update outcome") << "UpdateCheckResult.Outcome.updateAvailable"
                                        << int(UpdateCheckResult::Outcome::updateAvailable);
        QTest::newRow("tab") << "AppViewModel.TabItem.settings" << int(AppViewModel::TabItem::settings);
    }
    void enumerations()
    {
        QFETCH(QString, expression);
        QFETCH(int, value);
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine);
        // The expression is pasted as the initializer of an int property, so it must resolve when
        // the object is created.
        component.setData(
            QStringLiteral("import QtQml\nimport TolvoCloud\nQtObject { property int value: %1 }")
                .arg(expression)
                .toUtf8(),
            QUrl("qrc:/test/Enumeration.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("value").toInt(), value);
    }

    void servicesAreNotCreatable_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : {"AppViewModel", "CloudStorageService", "UploadQueueViewModel",
                                 "FolderSyncService", "UpdaterService", "ValueListModel"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }
    // Instantiating a service from QML must fail, and its error must carry one of the two reasons
    // these types give.
    void servicesAreNotCreatable()
    {
        QFETCH(QString, type);
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import TolvoCloud\n%1 {}").arg(type).toUtf8(),
                          QUrl("qrc:/test/Service.qml"));
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains("Owned by") ||
                     component.errorString().contains("Created once"),
                 qPrintable(component.errorString()));
    }

    // The singleton is reached by name; a copy from QML lands on the clipboard as plain text.
    void viewSupportSingleton()
    {
        // Setting a different text first means the final comparison can only pass if the QML copy
        // wrote to the clipboard.
        QGuiApplication::clipboard()->setText("before");
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine);
        // The test expects 1500 bytes to read "2 KB" and entry 2 of fileExpiryOptions to read "7
        // Days". The copy runs as soon as the object is created.
        component.setData("import QtQml\nimport TolvoCloud\nQtObject {\n"
                          "  property string size: ViewSupport.byteSize(1500)\n"
                          "  property string retention: ViewSupport.fileExpiryOptions[2]\n"
                          "  Component.onCompleted: ViewSupport.copy(\"https://tolvocloud.example/f/1\")\n}",
                          QUrl("qrc:/test/Singleton.qml"));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("size").toString(), "2 KB");
        QCOMPARE(object->property("retention").toString(), "7 Days");
        QCOMPARE(QGuiApplication::clipboard()->text(), "https://tolvocloud.example/f/1");
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qmlmodule.moc"
