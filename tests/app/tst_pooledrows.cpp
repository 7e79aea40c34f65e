// Rows a list keeps for reuse are hidden from screen readers, the focus chain and searches of the rows:
// at once when one leaves alone, once a burst of changes is over when many leave in a burst.
#include "ViewHost.h"
#include "app/PooledRows.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A list of rows 20 px high, five on screen, that reuses its rows.
constexpr char listQml[] = R"(
import QtQuick
import TolvoCloud

ListView {
    id: list
    width: 200
    height: 100
    cacheBuffer: 0
    reuseItems: true
    model: ListModel {}
    function removeAt(index) {
        model.remove(index)
    }
    function addAtTop(count) {
        for (let i = 0; i < count; ++i)
            model.insert(0, { name: "new " + model.count })
    }
    delegate: ListRow {
        objectName: "row"
        required property string name
        verticalPadding: 0
        accessibleName: name
        Item {
            objectName: "rowButton"
            width: 10
            height: 20
            activeFocusOnTab: true
        }
    }
}
)";

QList<QQuickItem *> visibleRows(QQuickItem *list)
{
    QList<QQuickItem *> rows;
    for (QQuickItem *item : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (item->objectName() == QLatin1String("row") && item->isVisible())
            rows.append(item);
    }
    return rows;
}
} // namespace

class TestPooledRows : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QUrl m_url;

private slots:
    void initTestCase()
    {
        QFile file(m_dir.filePath("List.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(listQml);
        file.close();
        m_url = QUrl::fromLocalFile(file.fileName());
    }

    // One row removed: the row the list keeps is out of sight, and of every search, at once.
    void aRowLeavingAloneIsHiddenAtOnce()
    {
        ViewHost host(nullptr);
        QQuickItem *list = host.show(m_url, {200, 100});
        QVERIFY2(list, qPrintable(host.errorString()));
        QMetaObject::invokeMethod(list, "addAtTop", Q_ARG(QVariant, 3));
        QTRY_COMPARE(visibleRows(list).size(), 3);
        QTest::qWait(PooledRows::quietMilliseconds + 50);

        QMetaObject::invokeMethod(list, "removeAt", Q_ARG(QVariant, 1));
        QMetaObject::invokeMethod(list, "forceLayout");
        QCOMPARE(visibleRows(list).size(), 2);
    }

    // A burst of rows added at the top: the rows that leave at the bottom are taken back at the top
    // without being hidden and shown in between; once the burst is over, the rows still kept are
    // hidden.
    void aBurstHidesItsRowsOnceOver()
    {
        ViewHost host(nullptr);
        QQuickItem *list = host.show(m_url, {200, 100});
        QVERIFY2(list, qPrintable(host.errorString()));
        QMetaObject::invokeMethod(list, "addAtTop", Q_ARG(QVariant, 5));
        QTRY_COMPARE(visibleRows(list).size(), 5);
        QTest::qWait(PooledRows::quietMilliseconds + 50);

        int toggles = 0;
        for (QQuickItem *row : visibleRows(list))
            connect(row, &QQuickItem::visibleChanged, this, [&toggles] { ++toggles; });
        for (int frame = 0; frame < 20; ++frame) {
            QMetaObject::invokeMethod(list, "addAtTop", Q_ARG(QVariant, 1));
            QMetaObject::invokeMethod(list, "forceLayout");
        }
        // Only the first row of the burst, which could not know a burst was coming, went out and back.
        QVERIFY2(toggles <= 4, qPrintable(QString::number(toggles)));

        // Once quiet, the rows kept meanwhile are hidden; what stays visible is what the list shows: the
        // rows on screen, the one touching its bottom edge and its current row, which it never lets go.
        const auto *current = list->property("currentItem").value<QQuickItem *>();
        const auto keptVisible = [&] {
            for (QQuickItem *row : visibleRows(list)) {
                if (row != current && row->mapToItem(list, QPointF(0, 0)).y() > list->height())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(keptVisible());
    }
};

QTEST_MAIN(TestPooledRows)
#include "tst_pooledrows.moc"
