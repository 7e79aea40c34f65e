// The upload queue: one upload at a time in list order, statuses, retry and clearing.
#include "cloud/CloudFixture.h"
#include "support/TestFiles.h"
#include "transfer/UploadQueueViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using tolvotest::Fault;
using Kind = UploadStatus::Kind;

namespace {
// Each test builds its own fixture: a queue over the base fixture's service, one Space on the fake
// server, and a watch on tasksChanged. The destructor body runs before the queue and the base
// members are destroyed, so settleNetwork() still runs while they are alive.
struct QueueFixture : CloudFixture {
    ~QueueFixture() { settleNetwork(); }
    QueueFixture() : queue(&service)
    {
        space = server.addSpace("Inbox");
        // Never two uploads of the queue at once, whatever the order of events.
        QObject::connect(&queue, &UploadQueueViewModel::tasksChanged, [this] {
            // The count is taken afresh on each emission and kept as a peak, so maxConcurrent == 1
            // means no tasksChanged snapshot ever held two uploading tasks; states between
            // emissions are not seen.
            int uploading = 0;
            for (const auto &t : queue.tasks())
                uploading += t.status.kind() == Kind::uploading;
            maxConcurrent = std::max(maxConcurrent, uploading);
        });
    }

    // Writes the bytes into the fixture's folder and returns a file URL to them; the default
    // content is four bytes long.
    QUrl file(const QString &name, const QByteArray &content = "data")
    {
        writeFile(dir.filePath(name), content);
        return QUrl::fromLocalFile(dir.filePath(name));
    }

    // One name per upload-url request the server received, in arrival order, so a retried file
    // appears once per attempt, failed attempts included.
    QStringList uploadOrder() const
    {
        QStringList names;
        for (const auto &r : server.requests("POST", "/api/desktop/upload-url"))
            names << r.jsonBody().value("file_name").toString();
        return names;
    }

    // True once nothing is queued or uploading and the queue no longer reports itself busy; failed
    // and completed tasks both count as settled, and an empty queue is settled.
    bool settled() const
    {
        if (queue.isUploading())
            return false;
        for (const auto &t : queue.tasks()) {
            if (t.status.kind() == Kind::queued || t.status.kind() == Kind::uploading)
                return false;
        }
        return true;
    }

    UploadQueueViewModel queue;
    QString space;
    int maxConcurrent = 0;
};
} // namespace

class TestUploadQueue : public QObject {
    Q_OBJECT

private slots:
    void uploadsInListOrderOneAtATime()
    {
        QueueFixture f;
        const QList<QUrl> urls{f.file("a.txt", "aaaa"), f.file("b.txt"), f.file("c.txt")};
        const QStringList ids = f.queue.enqueue(urls, f.space, FileExpiryOption::days7);
        QCOMPARE(ids.size(), 3);
        QCOMPARE(f.queue.tasks().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const UploadTask &task = f.queue.tasks()[i];
            QCOMPARE(task.id, ids[i]);
            QCOMPARE(task.status, UploadStatus::queued());
            QCOMPARE(task.localURL, urls[i]);
            QCOMPARE(task.targetSpaceId, f.space);
            QCOMPARE(task.shareURL, std::nullopt);
        }
        QCOMPARE(f.queue.tasks()[0].fileName, "a.txt");
        // 4 is the length of "aaaa".
        QCOMPARE(f.queue.tasks()[0].fileSize, 4);
        QVERIFY(f.queue.isUploading()); // claimed before anything ran
        // No request has reached the server yet, so the first upload starts only after enqueue()
        // returns, from the event loop.
        QVERIFY(f.server.requests().isEmpty());

        QTRY_VERIFY(f.settled());
        QCOMPARE(f.uploadOrder(), QStringList({"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(f.maxConcurrent, 1);
        for (const auto &task : f.queue.tasks())
            QCOMPARE(task.status.kind(), Kind::completed);
    }

    void enqueuesInARowStillUploadOneAtATime()
    {
        QueueFixture f;
        Fault slow;
        slow.delayMs = 200;
        f.server.setFault("PUT", "/upload", slow);
        f.queue.enqueue({f.file("a.txt")}, f.space);
        f.queue.enqueue({f.file("b.txt")}, f.space);
        // Waiting for the first PUT makes the third enqueue land while the delayed upload is under
        // way.
        QTRY_VERIFY(!f.server.requests("PUT", "/upload").isEmpty());
        f.queue.enqueue({f.file("c.txt")}, f.space); // while one is under way
        QCOMPARE(f.queue.tasks().last().status, UploadStatus::queued());
        QTRY_VERIFY(f.settled());
        QCOMPARE(f.uploadOrder(), QStringList({"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(f.maxConcurrent, 1);

        // An empty list yields no ids; the busy flag must still drop once the event loop runs.
        QVERIFY(f.queue.enqueue({}, f.space).isEmpty());
        QTRY_VERIFY(!f.queue.isUploading());
    }

    void aFailureIsRecordedAndTheQueueGoesOn()
    {
        QueueFixture f;
        // The test expects this fault to hit only a's PUT: a fails with the server's body in its
        // message, and b completes.
        f.server.setFault("PUT", "/upload", Fault{403, "Denied", "text/plain", 0, false, 1});
        const QStringList ids = f.queue.enqueue({f.file("a.txt"), f.file("b.txt")}, f.space);
        QTRY_VERIFY(f.settled());
        QCOMPARE(f.queue.tasks()[0].status, UploadStatus::failed("Upload of a.txt failed. Denied"));
        QCOMPARE(f.queue.tasks()[1].status.kind(), Kind::completed);

        // Without a Space the upload's own error text lands in the status.
        f.queue.enqueue({f.file("c.txt")}, std::nullopt);
        QTRY_VERIFY(f.settled());
        QCOMPARE(f.queue.tasks()[2].status,
                 UploadStatus::failed("Create a Space first, then upload into it."));
    }

    void retriedTaskKeepsItsPlace()
    {
        QueueFixture f;
        // a fails at once; every file's bytes take a while, so the retry lands while b runs.
        f.server.setFault("POST", "/api/desktop/upload-url", Fault{500, "", "text/plain", 0, false, 1});
        Fault slow;
        slow.delayMs = 300;
        f.server.setFault("PUT", "/upload", slow);
        const QStringList ids = f.queue.enqueue({f.file("a.txt"), f.file("b.txt"), f.file("c.txt")}, f.space);
        QTRY_COMPARE(f.queue.tasks()[0].status.kind(), Kind::failed);
        QTRY_COMPARE(f.queue.tasks()[1].status.kind(), Kind::uploading);
        // Trace: a's upload-url POST fails, b's PUT is held 300 ms, and a is queued again while b
        // runs; the queue then takes a, the first queued row, before c, giving a, b, a, c.
        f.queue.retry(ids[0]);
        QCOMPARE(f.queue.tasks()[0].status, UploadStatus::queued());
        // An unknown id must change nothing; the order checked below shows no extra upload.
        f.queue.retry("no such task");
        QTRY_VERIFY(f.settled());
        QCOMPARE(f.uploadOrder(), QStringList({"a.txt", "b.txt", "a.txt", "c.txt"}));
        QCOMPARE(f.queue.tasks()[0].status.kind(), Kind::completed);
        QCOMPARE(f.maxConcurrent, 1);
    }

    void completedTasksCarryTheLinkAndCanBeCleared()
    {
        QueueFixture f;
        f.server.setFault("PUT", "/upload", Fault{500, "", "text/plain", 0, false, 1});
        f.queue.enqueue({f.file("bad.txt"), f.file("good.txt")}, f.space);
        QTRY_VERIFY(f.settled());
        const UploadTask good = f.queue.tasks()[1];
        // The share link the server issued for the Space's first stored file must reach the task's
        // status, its shareURL and the clipboard.
        const QString link = f.server.files(f.space).first().shareUrl;
        QCOMPARE(good.status, UploadStatus::completed(link));
        QCOMPARE(good.shareURL, link);
        QCOMPARE(QGuiApplication::clipboard()->text(), link);

        Fault slow;
        slow.delayMs = 2000;
        f.server.setFault("PUT", "/upload", slow);
        f.queue.enqueue({f.file("slow.txt"), f.file("waiting.txt")}, f.space);
        // Rows 0 and 1 are bad.txt and good.txt, so row 2 is slow.txt, held in its PUT while
        // clearCompleted runs.
        QTRY_COMPARE(f.queue.tasks()[2].status.kind(), Kind::uploading);
        // Only completed rows go: the failed, uploading and queued ones stay in their order, and a
        // second clear finds nothing to remove.
        f.queue.clearCompleted();
        QStringList left;
        for (const auto &t : f.queue.tasks())
            left << t.fileName;
        QCOMPARE(left, QStringList({"bad.txt", "slow.txt", "waiting.txt"}));
        f.queue.clearCompleted();
        QCOMPARE(f.queue.tasks().size(), 3);
        // The longer timeout covers the 2000 ms PUT delay set above.
        QTRY_VERIFY_WITH_TIMEOUT(f.settled(), 10000);
    }
};

QTEST_MAIN(TestUploadQueue)
#include "tst_uploadqueue.moc"
