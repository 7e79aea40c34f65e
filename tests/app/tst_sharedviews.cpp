// The shared view pieces load, draw and lay out as every view expects.
#include "app/TolvoQml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Pulls in the linked TolvoCloud QML plugin so that the "import TolvoCloud" prepended by load can
// resolve in this test binary.
Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

namespace {

// Filled by recordWarnings between init and cleanup. It is a namespace-level list because the
// message handler is a plain function with no context of its own.
QStringList qmlWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings, criticals and fatals are kept, while debug and info output is ignored, so any
    // noisy but harmless logging does not fail the gallery.
    if (type != QtDebugMsg && type != QtInfoMsg)
        qmlWarnings.append(message);
}

} // namespace

class SharedViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickWindow> load(QQmlEngine &engine, const QByteArray &source)
    {
        // The imports are prepended so each test passes only the body. The qrc URL gives the
        // component a base URL for its errors and relative references.
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport TolvoCloud\n" + source,
            QUrl("qrc:/test/Gallery.qml"));
        std::unique_ptr<QObject> object(component.create());
        // A failed create is logged through qWarning, which the installed handler records, so a
        // broken load also shows up in qmlWarnings.
        if (!object)
            qWarning("%s", qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        // The object keeps ownership unless it is a window. A non-window root is therefore deleted
        // here and null is returned, and only a window is handed over to the returned pointer.
        if (window)
            object.release();
        return std::unique_ptr<QQuickWindow>(window);
    }

private slots:
    // Runs before every test function, so each test starts with an empty warning list and its own
    // handler.
    void init()
    {
        qmlWarnings.clear();
        qInstallMessageHandler(recordWarnings);
    }
    // Passing nullptr restores Qt's default message handler.
    void cleanup() { qInstallMessageHandler(nullptr); }

    void everyPieceLoadsWithoutWarnings()
    {
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        // One window holds every shared piece, so that any warning from loading, layout or binding
        // on any of them fails this single test.
        auto window = load(engine, R"(
Window {
    width: 420; height: 560; visible: true
    color: TolvoTheme.background
    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        TabHeader { objectName: "header"; Layout.fillWidth: true; title: "Upload Queue"; subtitle: "Subtitle"
            RowLayout { TolvoButton { text: "Clear Completed"; controlSize: TolvoButton.Small }
              TolvoButton { text: "Upload Files"; systemImage: "arrow.up.circle.fill"; buttonStyle: TolvoButton.Prominent; fontWeight: Font.DemiBold }
              TolvoButton { systemImage: "trash"; buttonStyle: TolvoButton.Borderless; symbolColor: TolvoTheme.red; help: "Delete File" } } }
        LinearProgress { Layout.fillWidth: true; Layout.margins: 12; value: 0.4 }
        RowLayout {
            spacing: 8
            Badge { objectName: "badge"; text: "PUBLIC"; badgeColor: TolvoTheme.success }
            IconTile { objectName: "tile"; systemImage: "photo.fill" }
            GradientFill { width: 28; height: 28; radius: 8 }
            DashedOutline { width: 60; height: 28; radius: 10; lineWidth: 1.5 }
            SystemImage { name: "cloud.fill"; size: 18; color: TolvoTheme.accent }
        }
        GlassCard { objectName: "card"; Layout.fillWidth: true; Layout.margins: 12
            Text { text: "Card content" } }
        FormTextField { objectName: "field"; Layout.fillWidth: true; Layout.margins: 12; label: "SPACE NAME"; placeholderText: "e.g. Projects" }
        EmptyState { objectName: "empty"; Layout.fillWidth: true; Layout.fillHeight: true
            systemImage: "checkmark.circle.fill"; circleColor: TolvoTheme.success
            title: "All Uploads Complete"; helpText: "Drag files into any Space." }
    }
})");
        QVERIFY(window);
        // Waiting for exposure ensures the window has been drawn before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        // Setting TOLVO_GALLERY_PNG to a file path saves the rendered gallery there for
        // inspection.
        if (qEnvironmentVariableIsSet("TOLVO_GALLERY_PNG"))
            shot.save(qEnvironmentVariable("TOLVO_GALLERY_PNG"));
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    void unknownSymbolWarns()
    {
        QQmlEngine engine;
        TolvoQml::prepareEngine(engine);
        // An unknown symbol name still lets the window load, so the only sign of the problem is
        // the recorded warning.
        auto window = load(engine, "Window { SystemImage { name: \"no.such.symbol\" } }");
        QVERIFY(window);
        QVERIFY(qmlWarnings.join('\n').contains("Unknown system image: no.such.symbol"));
    }
};

QTEST_MAIN(SharedViewsTest)
#include "tst_sharedviews.moc"
