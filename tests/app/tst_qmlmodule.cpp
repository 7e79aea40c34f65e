// The TolvoCloud QML module: found by an engine, its views load from their resource URLs.
#include "app/TolvoQml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

class TestQmlModule : public QObject {
    Q_OBJECT

private slots:
    void viewLoadsFromItsResourceUrl()
    {
        QCOMPARE(TolvoQml::viewUrl("Placeholder"), QUrl("qrc:/qt/qml/TolvoCloud/views/Placeholder.qml"));
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine, TolvoQml::viewUrl("Placeholder"));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QVERIFY(view->findChild<QQuickItem *>("placeholderTitle"));
    }

    void moduleImports()
    {
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import TolvoCloud\nimport QtQuick\nItem { Placeholder { objectName: \"p\" } }",
                          QUrl("qrc:/test/Importer.qml"));
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QVERIFY(item->findChild<QQuickItem *>("p"));
    }
};

QTEST_MAIN(TestQmlModule)
#include "tst_qmlmodule.moc"
