// Where OpenGL is drawn by the CPU the windows draw with Qt Quick's software renderer; a renderer the
// user chose stands.
#include "app/SceneGraphChoice.h"

#include <QQuickWindow>
#include <QtTest>

class TestSceneGraphChoice : public QObject {
    Q_OBJECT

private slots:
    void softwareRasterisers_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swrast") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("openswr") << QByteArray("SWR (LLVM 11.0.1, 256 bits)") << true;
        QTest::newRow("intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("amd") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)") << false;
        QTest::newRow("nvidia") << QByteArray("NVIDIA GeForce GTX 1650/PCIe/SSE2") << false;
        QTest::newRow("virgl") << QByteArray("virgl (Mesa Intel(R) Xe Graphics)") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void softwareRasterisers()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(SceneGraphChoice::isSoftwareRasteriser(renderer), software);
    }

    void theUsersChoiceStands()
    {
        // The test runs with the software backend chosen in its environment; an OpenGL one chosen here
        // must be left as it is as well.
        QVERIFY(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"));
        qputenv("QSG_RHI_BACKEND", "opengl");
        qunsetenv("QT_QUICK_BACKEND");
        const QSGRendererInterface::GraphicsApi before = QQuickWindow::graphicsApi();
        SceneGraphChoice::apply();
        QCOMPARE(QQuickWindow::graphicsApi(), before);
    }
};

QTEST_MAIN(TestSceneGraphChoice)
#include "tst_scenegraphchoice.moc"
