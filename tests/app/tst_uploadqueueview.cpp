// The Uploads tab: the queue's tasks in list order, each row following its task's status in place.
#include "app/QueueStates.h"
#include "app/ViewFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
const QColor accent("#0EA5E9");

QStringList rowNames(ViewFixture &f)
{
    QStringList names;
    for (QQuickItem *row : itemsInOrder(f.root(), "taskRow"))
        names.append(partOf(row, "taskFileName")->property("text").toString());
    return names;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QQuickItem *row(ViewFixture &f, const QString &fileName)
{
    for (QQuickItem *item : itemsInOrder(f.root(), "taskRow")) {
        if (partOf(item, "taskFileName")->property("text").toString() == fileName)
            return item;
    }
    return nullptr;
}
} // namespace

class TestUploadQueueView : public QObject {
    Q_OBJECT

private slots:
    // Empty: the empty state and no button; with tasks: the list in queue order, each row in its state.
    void emptyStateThenEveryStatus()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        QCOMPARE(f.text("headerTitle"), "Upload Queue");
        QVERIFY(f.item("uploadsEmptyState")->isVisible());
        QCOMPARE(f.text("emptyTitle"), "All Uploads Complete");
        QCOMPARE(f.text("emptyHelp"), "Drag files into any Space or the tray panel to upload.");
        QVERIFY(!f.item("clearCompletedButton")->isVisible());
        QVERIFY(!f.item("uploadList")->isVisible());

        QVERIFY(queueEveryStatus(f));
        QTRY_VERIFY(f.item("uploadList")->isVisible());
        QVERIFY(!f.item("uploadsEmptyState")->isVisible());
        QVERIFY(f.item("clearCompletedButton")->isVisible());
        QTRY_COMPARE(rowNames(f),
                     QStringList({"Brand Guidelines.pdf", "Contract.docx", "Launch Video.mp4", "notes.txt"}));

        QQuickItem *completed = row(f, "Brand Guidelines.pdf");
        QCOMPARE(partOf(completed, "taskFileSize")->property("text").toString(), "2.4 MB");
        QVERIFY(partOf(completed, "copyLinkButton"));
        QQuickItem *failed = row(f, "Contract.docx");
        QCOMPARE(partOf(failed, "statusFailure")->property("text").toString(), "Space not found");
        QCOMPARE(partOf(failed, "statusFailure")->property("color").value<QColor>(), QColor("#FF3B30"));
        QVERIFY(partOf(failed, "retryButton"));
        QVERIFY(partOf(row(f, "Launch Video.mp4"), "statusProgress"));
        QCOMPARE(partOf(row(f, "notes.txt"), "statusQueued")->property("text").toString(), "Queued");
    }

    // The link the completed status carries replaces whatever the clipboard held.
    void copyWebLinkPutsTheShareLinkOnTheClipboard()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        QVERIFY(queueEveryStatus(f));
        const QString link = f.app->uploadQueue()->tasks().first().status.shareURL();
        QVERIFY(!link.isEmpty());
        QGuiApplication::clipboard()->setText("something else");
        QTRY_VERIFY(partOf(row(f, "Brand Guidelines.pdf"), "copyLinkButton"));
        QVERIFY(f.click(partOf(row(f, "Brand Guidelines.pdf"), "copyLinkButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
    }

    // Retry puts the failed task back in the queue; behind a running upload it waits as "Queued".
    void retryTurnsAFailedRowIntoAQueuedOne()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        QVERIFY(queueEveryStatus(f));
        QTRY_VERIFY(partOf(row(f, "Contract.docx"), "retryButton"));
        QVERIFY(f.click(partOf(row(f, "Contract.docx"), "retryButton")));
        QCOMPARE(f.app->uploadQueue()->tasks().at(1).status.kind(), UploadStatus::Kind::queued);
        QTRY_VERIFY(partOf(row(f, "Contract.docx"), "statusQueued"));
        QTRY_VERIFY(!partOf(row(f, "Contract.docx"), "statusFailure"));
    }

    // A failure's message is shown whole, however long: it wraps (a word longer than the room too) and
    // its row grows to hold it, Retry staying beside it in the row.
    void longFailureMessageShowsWhole()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        QString message = QStringLiteral("Storage refused the upload:");
        while (message.size() < 400)
            message += QStringLiteral(" the quota of this account is used up");
        message += u' ' + QString(160, u'x');
        tolvotest::Fault refusal{507, QJsonDocument(QJsonObject{{"error", message}}).toJson()};
        refusal.times = 1;
        f.server.setFault("POST", "/api/desktop/upload-url", refusal);
        f.app->uploadQueue()->enqueue({f.file("Contract.docx")}, f.space);

        QQuickItem *failure = nullptr;
        QTRY_VERIFY((failure = partOf(row(f, "Contract.docx"), "statusFailure")));
        QCOMPARE(failure->property("text").toString(), message);
        QVERIFY(!f.grab().isNull());
        QVERIFY(!failure->property("truncated").toBool());
        QVERIFY(failure->property("lineCount").toInt() > 2);
        QVERIFY(failure->property("contentWidth").toReal() <= failure->width() + 0.5);
        const QRectF rowRect = sceneRect(row(f, "Contract.docx"));
        QVERIFY(rowRect.contains(failure->mapRectToScene(
            QRectF(0, 0, failure->width(), failure->property("contentHeight").toReal()))));
        QVERIFY(rowRect.contains(sceneRect(partOf(row(f, "Contract.docx"), "retryButton"))));
    }

    // Clear Completed takes only completed rows; once nothing is left the empty state returns.
    void clearCompleted()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        QVERIFY(queueEveryStatus(f, 6000));
        QTRY_COMPARE(rowNames(f).size(), 4);
        QVERIFY(f.click(f.item("clearCompletedButton")));
        QTRY_COMPARE(rowNames(f), QStringList({"Contract.docx", "Launch Video.mp4", "notes.txt"}));
        QVERIFY(f.item("clearCompletedButton")->isVisible());

        // Nothing completed now: the list stays as it is.
        QVERIFY(f.click(f.item("clearCompletedButton")));
        QCOMPARE(rowNames(f), QStringList({"Contract.docx", "Launch Video.mp4", "notes.txt"}));
    }

    void clearingTheLastTaskBringsBackTheEmptyState()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        f.app->uploadQueue()->enqueue({f.file("only.txt")}, f.space);
        QTRY_VERIFY(partOf(row(f, "only.txt"), "copyLinkButton"));
        QVERIFY(f.click(f.item("clearCompletedButton")));
        QTRY_VERIFY(f.item("uploadsEmptyState")->isVisible());
        QVERIFY(!f.item("clearCompletedButton")->isVisible());
        QVERIFY(!f.item("uploadList")->isVisible());
    }

    // The bar as drawn: empty at 0, half at 0.5, full at 1. The row's status is set in the tasks' model
    // itself, as a progress report sets it (a real upload never stays at 1.0 long enough to look).
    void progressBar_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("leftFilled");
        QTest::addColumn<bool>("rightFilled");
        QTest::newRow("0") << 0.0 << false << false;
        QTest::newRow("0.5") << 0.5 << true << false;
        QTest::newRow("1") << 1.0 << true << true;
    }
    void progressBar()
    {
        QFETCH(double, progress);
        QFETCH(bool, leftFilled);
        QFETCH(bool, rightFilled);
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        f.app->uploadQueue()->enqueue({f.file("a.txt")}, f.space);
        QTRY_VERIFY(!f.app->uploadQueue()->isUploading());
        QList<UploadTask> tasks = f.app->uploadQueue()->tasks();
        tasks.first().status = UploadStatus::uploading(progress);
        f.app->uploadQueue()->tasksModel()->setValues(tasks);
        f.app->uploadQueue()->tasksModel()->flush();

        QQuickItem *bar = nullptr;
        QTRY_VERIFY((bar = partOf(row(f, "a.txt"), "statusProgress")));
        QCOMPARE(bar->width(), 100.0);
        QTRY_VERIFY(!f.grab().isNull());
        const QImage image = f.grab();
        const QPointF origin = bar->mapToScene(QPointF(0, bar->height() / 2));
        const QColor left = image.pixelColor(QPoint(int(origin.x()) + 2, int(origin.y())));
        const QColor right = image.pixelColor(QPoint(int(origin.x() + bar->width()) - 3, int(origin.y())));
        QCOMPARE(left == accent, leftFilled);
        QCOMPARE(right == accent, rightFilled);
    }

    // Progress reports change their own row in the model and move that row's bar; no row is made or
    // destroyed while the upload runs.
    void progressReportsUpdateTheirRowInPlace()
    {
        ViewFixture f;
        QVERIFY(f.show("UploadQueueView", {760, 480}));
        UploadQueueViewModel *queue = f.app->uploadQueue();
        queue->enqueue({f.file("first.txt")}, f.space);
        QTRY_VERIFY(!queue->isUploading());
        f.server.setFault("POST", "/api/desktop/upload-url", tolvotest::Fault{0, {}, {}, 300, false, 1});
        queue->enqueue({f.file("large.bin", QByteArray(24 << 20, 'x')), f.file("last.txt")}, f.space);
        QTRY_COMPARE(itemsInOrder(f.root(), "taskRow").size(), 3);

        const QList<QQuickItem *> rows = itemsInOrder(f.root(), "taskRow");
        int destroyed = 0;
        for (QQuickItem *item : rows)
            connect(item, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
        // The model follows the queue once per frame; every update it makes while the second upload
        // runs changes that row alone, and the row's bar shows what the model holds.
        QList<int> rowsPerChange;
        int reports = 0;
        connect(queue->tasksModel(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &top, const QModelIndex &bottom) {
                    const UploadStatus status = queue->tasksModel()->get(1).value<UploadTask>().status;
                    if (top.row() > 1 || bottom.row() < 1 || status.kind() != UploadStatus::Kind::uploading ||
                        status.progress() <= 0.02 || status.progress() >= 0.95)
                        return;
                    ++reports;
                    rowsPerChange.append(bottom.row() - top.row() + 1);
                    QCOMPARE(partOf(rows.at(1), "statusProgress")->property("value").toDouble(),
                             status.progress());
                });
        QTRY_VERIFY_WITH_TIMEOUT(partOf(row(f, "last.txt"), "copyLinkButton"), 20000);
        QVERIFY(reports > 0);
        QCOMPARE(rowsPerChange, QList<int>(reports, 1));
        QCOMPARE(itemsInOrder(f.root(), "taskRow"), rows);
        QCOMPARE(destroyed, 0);
    }
};

QTEST_MAIN(TestUploadQueueView)
#include "tst_uploadqueueview.moc"
