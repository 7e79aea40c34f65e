/*
 * Loads the transfer layer from a module path that cannot exist and checks that the process keeps
 * running with every request failing. It runs two rounds against a local peer that would answer
 * 200. Each round makes one JSON send and one file upload, and each must throw a TransferError
 * whose localized text gives the load failure and the missing path. Afterwards no request may stay
 * unfinished, and the peer must have had no connection at all.
 */
#include "platform/HttpTransfer.h"
#include "platform/TransferError.h"
#include "support/Await.h"
#include "support/RawPeer.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Without its transfer module the process goes on: every request fails with the reason, none goes out.
// The module is loaded once per process, so this test has a process of its own.
class TestTransferModule : public QObject {
    Q_OBJECT

private slots:
    void everyRequestFailsWithTheReason()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The folder is new and empty, so nothing can exist at this path and loading from it must
        // fail.
        const QString missing = folder.filePath("curltransfer.so");
        // This has to come before the first request below, because the module is loaded only on
        // that first use.
        HttpTransfer::setEngineModuleForTesting(missing);
        writeFile(folder.filePath("body"), "bytes");
        tolvotest::RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        HttpTransfer::Request request;
        request.url = peer.url("/x");
        QObject owner;

        // The second round shows that later requests fail with the same reason instead of only the
        // first one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            for (const bool upload : {false, true}) {
                try {
                    if (upload)
                        await(HttpTransfer::put(&owner, request, folder.filePath("body"), {}));
                    else
                        await(HttpTransfer::send(&owner, request, "{}"));
                    QFAIL("the request went through");
                } catch (const TransferError &error) {
                    const QString text = error.localizedDescription();
                    QVERIFY2(text.startsWith("The transfer library could not be loaded: ") &&
                                 text.contains(missing),
                             qPrintable(text));
                }
            }
        }
        QTRY_COMPARE(HttpTransfer::unfinishedRequests(), 0);
        // Zero connections shows that failing requests never opened a socket to the peer.
        QCOMPARE(peer.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTransferModule)
#include "tst_transfermodule.moc"
