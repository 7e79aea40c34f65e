// Stock Qt Quick's own accessible interface, without ItemAccessible's layer: this process never calls
// TolvoQml::prepareEngine() or ItemAccessible::install(). Whether it reports a disabled button as
// disabled must agree with ItemAccessible::stockReportsDisabled, so that an upgrade which makes the
// layer needless, or one the layer was fenced out of too early, fails here.
#include "app/AccessibleTree.h"
#include "app/ItemAccessible.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

class TestStockAccessible : public QObject {
    Q_OBJECT

private slots:
    void disabledStateAgreesWithTheVersionFence()
    {
        enableAccessibility();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\n"
                          "Window { visible: true; width: 200; height: 100\n"
                          "    Button { objectName: 'button'; enabled: false } }",
                          QUrl(QStringLiteral("qrc:/test/StockButton.qml")));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(window.get())));

        const AccessibleNode button = accessibleOf(window->findChild<QQuickItem *>(QStringLiteral("button")));
        QVERIFY(button.iface);
        QCOMPARE(button.role, QAccessible::Button);
        if (ItemAccessible::stockReportsDisabled)
            QVERIFY2(button.state.disabled, "Stock Qt Quick does not report a disabled button as disabled at "
                                            "this Qt version: raise the fence in ItemAccessible.h");
        else
            QVERIFY2(!button.state.disabled,
                     "Stock Qt Quick reports a disabled button as disabled at this Qt "
                     "version: lower the fence in ItemAccessible.h to it, or remove "
                     "the layer once it is the oldest supported version");
    }
};

QTEST_MAIN(TestStockAccessible)
#include "tst_stockaccessible.moc"
