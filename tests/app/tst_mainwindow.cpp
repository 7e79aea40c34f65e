// The main window (tabs, overlay, share sheet) and its Uploads tab, on a real view model.
#include "app/QueueStates.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

    static QQuickItem *page(ViewFixture &f, const char *view)
    {
        auto *loader = qobject_cast<QQuickItem *>(f.object(QString::fromLatin1(view) + "Page"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

private slots:
    void probe()
    {
        ViewFixture f;
        QVERIFY(f.show("MainWindow", {860, 580}));
        f.app->setSelectedTab(AppViewModel::TabItem::uploads);
        QTRY_VERIFY(page(f, "UploadQueueView"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
