// The three-step upload: upload URL, streamed PUT, registration, and the bookkeeping afterwards.
#include "CloudFixture.h"
#include "platform/TransferError.h"
#include "support/RawPeer.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using tolvotest::Fault;

namespace {
// Writes the content into the temporary directory and returns the file's URL.
QUrl makeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    writeFile(dir.filePath(name), content);
    return QUrl::fromLocalFile(dir.filePath(name));
}

// The thrown error of an upload, or nothing when it succeeded.
std::exception_ptr uploadFailure(CloudStorageService &service, QUrl url, std::optional<QString> spaceId)
{
    // Catching everything keeps any exception type, not only UploadError, so callers can also
    // inspect TransferError or TransferCancelled.
    try {
        await(service.upload(url, spaceId, false, {}));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrows to test the type. Gives nullopt both when there was no error and when the error is of
// another type.
std::optional<UploadError> asUploadError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UploadError &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}
} // namespace

class TestUpload : public QObject {
    Q_OBJECT

private slots:
    // Matching is case-insensitive (PHOTO.JPG). Names the table does not know, including .tar.gz,
    // a name with no extension and .md, get application/octet-stream.
    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper case") << "PHOTO.JPG"
                                    << "image/jpeg";
        QTest::newRow("jpeg") << "a.jpeg"
                              << "image/jpeg";
        QTest::newRow("heic") << "a.heic"
                              << "image/heic";
        QTest::newRow("mov") << "clip.mov"
                             << "video/quicktime";
        QTest::newRow("m4a") << "song.m4a"
                             << "audio/mp4";
        QTest::newRow("json") << "data.json"
                              << "application/json";
        QTest::newRow("double extension") << "archive.tar.gz"
                                          << "application/octet-stream";
        QTest::newRow("no extension") << "README"
                                      << "application/octet-stream";
        QTest::newRow("unknown") << "notes.md"
                                 << "application/octet-stream";
    }

    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(CloudStorageService::mimeType(QUrl::fromLocalFile("/tmp/" + name)), type);
    }

    // With no current Space and no id given, the upload fails before any request and without
    // touching the busy flag.
    void withoutTargetNothingHappens()
    {
        CloudFixture f;
        QSignalSpy busy(&f.service, &CloudStorageService::isBusyChanged);
        const auto error =
            asUploadError(uploadFailure(f.service, QUrl::fromLocalFile("/tmp/x.txt"), std::nullopt));
        QVERIFY(error);
        QCOMPARE(error->localizedDescription(), "Create a Space first, then upload into it.");
        QVERIFY(f.server.requests().isEmpty());
        QVERIFY(busy.isEmpty());
    }

    // One upload into the current Space: the stored bytes, counts, clipboard, busy flag, the three
    // requests, and the progress reports are all checked.
    void uploadIntoTheCurrentSpace()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        f.server.addSpace("Beta");
        await(f.service.loadSpaces());
        QTRY_COMPARE(f.server.requests("GET", "/api/desktop/files").size(), 1);
        // The clipboard is seeded so that copying the link (third upload argument true) visibly
        // replaces it with the share URL.
        QGuiApplication::clipboard()->setText("untouched");

        // 3 MiB + 17 bytes spans many progress reports. Each byte is i * 31 cut to a char, so
        // shifted or dropped data changes the stored bytes.
        QByteArray content(3 * 1024 * 1024 + 17, '\0');
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 31);
        const QUrl url = makeFile(f.dir, "PHOTO.JPG", content);
        QList<double> progress;
        QSignalSpy busy(&f.service, &CloudStorageService::isBusyChanged);
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Uploaded PHOTO.JPG -> http://127.0.0.1:\\d+/f/.+$"));
        const CloudFile file =
            await(f.service.upload(url, std::nullopt, true, [&](double p) { progress.append(p); }));

        QCOMPARE(file.name, "PHOTO.JPG");
        QCOMPARE(file.size, content.size());
        QCOMPARE(file.mime_type, "image/jpeg");
        QCOMPARE(f.server.storedBytes(file.id), content);
        // The target is the current Space, so the new file becomes the first entry of files().
        QCOMPARE(f.service.files().first(), file);
        QCOMPARE(f.service.spaces().first().file_count, 1);
        QCOMPARE(f.service.spaces().first().total_size, content.size());
        // Beta's counts stay untouched; only the target Space and the total grow.
        QCOMPARE(f.service.spaces().at(1).file_count, 0);
        QCOMPARE(f.service.totalUsedBytes(), content.size());
        QCOMPARE(QGuiApplication::clipboard()->text(), file.share_url);
        // Busy is switched on once and off once.
        QCOMPARE(busy.size(), 2);
        QVERIFY(!f.service.isBusy());

        // The requests as the service saw them.
        const auto target = f.server.requests("POST", "/api/desktop/upload-url").first().jsonBody();
        // The upload-url request carries the target Space, the file name and the size taken from
        // the file.
        QCOMPARE(target,
                 QJsonObject({{"space_id", a}, {"file_name", "PHOTO.JPG"}, {"file_size", content.size()}}));
        const auto put = f.server.requests("PUT", "/upload").first();
        QCOMPARE(put.header("Content-Type"), "image/jpeg");
        // The PUT sends x-upsert false and the exact length. It carries no Authorization,
        // User-Agent or Expect header, so the API token does not go to the storage URL.
        QCOMPARE(put.header("x-upsert"), "false");
        QCOMPARE(put.header("Content-Length"), QByteArray::number(content.size()));
        QCOMPARE(put.bodySize, content.size());
        QVERIFY(!put.hasHeader("Authorization"));
        QVERIFY(!put.hasHeader("User-Agent"));
        QVERIFY(!put.hasHeader("Expect"));
        const auto registration = f.server.requests("POST", "/api/desktop/files").first().jsonBody();
        QCOMPARE(registration.value("space_id").toString(), a);
        QCOMPARE(registration.value("file_name").toString(), "PHOTO.JPG");
        QCOMPARE(registration.value("mime_type").toString(), "image/jpeg");
        // The registration hands back a non-empty storage_path obtained in the first step.
        QVERIFY(!registration.value("storage_path").toString().isEmpty());

        // Progress: 0.02 first, rising, within the transfer's band, 1.0 last.
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first(), 0.02);
        QCOMPARE(progress.last(), 1.0);
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY2(progress[i] >= progress[i - 1], qPrintable(QString::number(progress[i])));
        for (int i = 0; i + 1 < progress.size(); ++i)
            QVERIFY(progress[i] >= 0.02 && progress[i] <= 0.95 + 1e-9);
    }

    // Uploads into Spaces that are not current leave files() alone. A listed Space gets new
    // counts; an unlisted one leaves spaces() unchanged while the total still grows.
    void uploadIntoOtherSpaces()
    {
        CloudFixture f;
        f.server.addSpace("Alpha");
        const QString b = f.server.addSpace("Beta");
        await(f.service.loadSpaces());
        QTRY_COMPARE(f.server.requests("GET", "/api/desktop/files").size(), 1);
        const QString unlisted = f.server.addSpace("Later");
        QGuiApplication::clipboard()->setText("untouched");

        const auto before = f.service.files();
        await(f.service.upload(makeFile(f.dir, "a.txt", "hello"), b, false, {}));
        QCOMPARE(f.service.files(), before);
        QCOMPARE(f.service.spaces().at(1).file_count, 1);
        QCOMPARE(f.service.spaces().at(1).total_size, 5);
        QCOMPARE(f.service.totalUsedBytes(), 5);

        const auto spaces = f.service.spaces();
        await(f.service.upload(makeFile(f.dir, "b.txt", "abc"), unlisted, false, {}));
        QCOMPARE(f.service.spaces(), spaces);
        // 5 bytes from a.txt plus 3 from b.txt give 8.
        QCOMPARE(f.service.totalUsedBytes(), 8);
        // Link copying was off (false) for both uploads, so the clipboard keeps its seed.
        QCOMPARE(QGuiApplication::clipboard()->text(), "untouched");
    }

    // The size in the registration answer (999) is what gets counted, not the 5 bytes announced in
    // the upload-url request.
    void registeredSizeIsTheOneCounted()
    {
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        f.server.setRegisteredSizeOverride(999);
        await(f.service.upload(makeFile(f.dir, "a.txt", "12345"), std::nullopt, false, {}));
        QCOMPARE(f.server.requests("POST", "/api/desktop/upload-url")
                     .first()
                     .jsonBody()
                     .value("file_size")
                     .toInteger(),
                 5);
        QCOMPARE(f.service.spaces().first().total_size, 999);
        QCOMPARE(f.service.totalUsedBytes(), 999);
    }

    // Sums saturate at the qint64 limits instead of wrapping. The count grows by one per upload
    // whatever the size.
    void sumsStopAtTheEndsOfTheRange_data()
    {
        QTest::addColumn<qint64>("before"); // the Space's count and size and the bytes in use
        QTest::addColumn<qint64>("registered");
        QTest::addColumn<qint64>("bytes"); // the Space's size and the bytes in use afterwards
        QTest::addColumn<qint64>("count");
        const qint64 min = std::numeric_limits<qint64>::min(), max = std::numeric_limits<qint64>::max();
        // max - 1 plus 1000 stops at max for the bytes; the count max - 1 plus one is max.
        QTest::newRow("near the top") << max - 1 << qint64(1000) << max << max;
        // Already at max, adding 1 keeps both at max.
        QTest::newRow("at the top") << max << qint64(1) << max << max;
        // min + 1 plus -1000 stops at min for the bytes, while the count goes from min + 1 to min
        // + 2.
        QTest::newRow("near the bottom") << min + 1 << qint64(-1000) << min << min + 2;
    }

    void sumsStopAtTheEndsOfTheRange()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, registered);
        QFETCH(qint64, bytes);
        QFETCH(qint64, count);
        CloudFixture f;
        const QString id = f.server.addSpace("Alpha");
        const QJsonObject space{{"id", id},
                                {"name", "Alpha"},
                                {"storage_used_bytes", before},
                                {"file_count", before},
                                {"public_url", "https://x.test/tolvo/T"},
                                {"created_at", "2026-01-01T00:00:00Z"}};
        const QJsonObject list{{"spaces", QJsonArray{space}},
                               {"usage", QJsonObject{{"used_bytes", before}, {"limit_bytes", 1}}}};
        // Only one listing is canned (times 1), carrying the extreme values as the starting counts
        // and usage.
        Fault canned{200, QJsonDocument(list).toJson()};
        canned.times = 1;
        f.server.setFault("GET", "/api/desktop/space", canned);
        await(f.service.loadSpaces());
        QCOMPARE(f.service.totalUsedBytes(), before);
        f.server.setRegisteredSizeOverride(registered);

        await(f.service.upload(makeFile(f.dir, "a.txt", "12345"), id, false, {}));
        const CloudSpace counted = f.service.spaces().first();
        QCOMPARE(counted.file_count, count);
        QCOMPARE(counted.total_size, bytes);
        QCOMPARE(f.service.totalUsedBytes(), bytes);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // the user text; "transfer" for the platform's own error
        QTest::addColumn<int>("kind");         // UploadError kind, -1 when not an UploadError
        // Most failures are serverError; the storage and parse cases use their own kinds.
        const int server = int(UploadError::Kind::serverError);
        QTest::newRow("PUT 403 text") << "put403"
                                      << "Upload of a.txt failed. Forbidden by policy" << server;
        // A body that is not UTF-8 leaves nothing after the "failed. " prefix.
        QTest::newRow("PUT 403 not UTF-8") << "put403bin"
                                           << "Upload of a.txt failed. " << server;
        // 413 is reported like any other status, with its body as the detail.
        QTest::newRow("PUT 413 is not special") << "put413"
                                                << "Upload of a.txt failed. too big" << server;
        // A 308 is not followed; its body becomes the failure text.
        QTest::newRow("PUT 308 is not followed") << "put308"
                                                 << "Upload of a.txt failed. moved" << server;
        // A 5 MiB answer exceeds the 4 MiB cap and fails as a transfer error rather than an
        // UploadError.
        QTest::newRow("PUT answer too long") << "put403huge"
                                             << "The answer to the upload is larger than 4 MiB." << -1;
        // A 3-byte limit against the 5-byte file gives storageFull.
        QTest::newRow("storage full") << "limit"
                                      << "Storage limit reached" << int(UploadError::Kind::storageFull);
        QTest::newRow("bad upload URL")
            << "badurl"
            << "Could not parse server upload response." << int(UploadError::Kind::responseParseError);
        // With an empty body, the registration failure falls back to "HTTP 500".
        QTest::newRow("registration fails") << "register500"
                                            << "HTTP 500" << server;
        QTest::newRow("connection dropped") << "putclosed"
                                            << "transfer" << -1;
        QTest::newRow("no byte moves for too long") << "putstalls"
                                                    << "The transfer stalled: no data moved for 1 s." << -1;
        QTest::newRow("missing file") << "missing"
                                      << "transfer" << -1;
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(int, kind);
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        QUrl url = makeFile(f.dir, "a.txt", "hello");
        if (setup == "put403")
            f.server.setFault("PUT", "/upload", Fault{403, "Forbidden by policy", "text/plain"});
        if (setup == "put403bin")
            f.server.setFault("PUT", "/upload", Fault{403, QByteArray("\xff\xfe\xc3", 3), "text/plain"});
        if (setup == "put413")
            f.server.setFault("PUT", "/upload", Fault{413, "too big", "text/plain"});
        if (setup == "put308")
            f.server.setFault("PUT", "/upload", Fault{308, "moved", "text/plain"});
        if (setup == "put403huge")
            f.server.setFault("PUT", "/upload", Fault{403, QByteArray(5 << 20, 'x'), "text/plain"});
        if (setup == "limit")
            f.server.setLimitBytes(3);
        if (setup == "badurl")
            f.server.setUploadUrlOverride(QString("not a url"));
        if (setup == "register500")
            f.server.setFault("POST", "/api/desktop/files", Fault{500, ""});
        if (setup == "putclosed") {
            Fault closed;
            closed.closeConnection = true;
            f.server.setFault("PUT", "/upload", closed);
        }
        if (setup == "putstalls") {
            Fault stalled;
            stalled.delayMs = 30000; // the loopback service cuts it short when it stops
            f.server.setFault("PUT", "/upload", stalled);
            // With a 1 s transfer timeout and the answer held back for 30 s, no byte moves long
            // enough to report a stall.
            f.service.setTransferTimeout(std::chrono::seconds(1));
        }
        if (setup == "missing")
            url = QUrl::fromLocalFile(f.dir.filePath("gone.txt"));

        const std::exception_ptr error = uploadFailure(f.service, url, std::nullopt);
        QVERIFY(error);
        QVERIFY(!f.service.isBusy());
        // Failures leave counts and usage unchanged. lastError stays empty because upload errors
        // are thrown, not recorded.
        QCOMPARE(f.service.totalUsedBytes(), 0);
        QCOMPARE(f.service.spaces().first().file_count, 0);
        QCOMPARE(f.service.lastError(), std::nullopt);
        const auto uploadError = asUploadError(error);
        // Rows with kind -1 expect a TransferError. "transfer" rows only require its text to be
        // non-empty.
        if (kind < 0) {
            QVERIFY(!uploadError);
            try {
                std::rethrow_exception(error);
            } catch (const TransferError &transfer) {
                QVERIFY(!transfer.localizedDescription().isEmpty());
                if (expected != "transfer")
                    QCOMPARE(transfer.localizedDescription(), expected);
            }
        } else {
            QVERIFY(uploadError);
            QCOMPARE(int(uploadError->kind()), kind);
            QCOMPARE(uploadError->localizedDescription(), expected);
        }
        // One attempt: a transfer that failed on the way is not sent again.
        if (setup.startsWith("put"))
            QCOMPARE(f.server.requests("PUT", "/upload").size(), 1);
        if (setup == "missing")
            QCOMPARE(f.server.requests("POST", "/api/desktop/upload-url")
                         .first()
                         .jsonBody()
                         .value("file_size")
                         .toInteger(),
                     0);
    }

    void onlyWebUploadUrls_data()
    {
        QTest::addColumn<QString>("pattern"); // with a local file's {path} and the service's {authority}
        QTest::newRow("file with a host") << "file://localhost{path}";
        QTest::newRow("file in capitals") << "FILE://localhost{path}";
        QTest::newRow("file without a host") << "file://{path}";
        QTest::newRow("ftp") << "ftp://{authority}/upload/x";
        QTest::newRow("http to another host") << "http://uploads.example/upload/x";
        QTest::newRow("http to a loopback look-alike") << "http://127.0.0.1.example/upload/x";
        QTest::newRow("http to a private address") << "http://10.0.0.1/upload/x";
    }

    // An upload URL that names anything but the web, or plain http off this machine, is the service's
    // fault: nothing is sent, nothing local is written.
    void onlyWebUploadUrls()
    {
        QFETCH(QString, pattern);
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        const QUrl victim = makeFile(f.dir, "victim.txt", "keep me");
        // QString::replace edits the pattern in place. {path} aims at a real local file and
        // {authority} at the service's own host and port.
        f.server.setUploadUrlOverride(pattern.replace("{path}", victim.toLocalFile())
                                          .replace("{authority}", f.server.baseUrl().authority()));

        const auto error = asUploadError(uploadFailure(f.service, makeFile(f.dir, "a.txt", "hello"), {}));
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::responseParseError);
        // The victim file still holds its content, so nothing was written through a file URL.
        QFile kept(victim.toLocalFile());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), "keep me");
        // Neither a PUT nor a registration went out.
        QVERIFY(f.server.requests("PUT", "/upload").isEmpty());
        QVERIFY(f.server.requests("POST", "/api/desktop/files").isEmpty());
    }

    void uploadOverHttps()
    {
        tolvotest::LoopbackService::Options options;
        // The loopback service serves HTTPS with its own test CA, which the fixture gives to the
        // client.
        options.https = true;
        CloudFixture f(options);
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        const QByteArray content(1024 * 1024 + 5, 'z');
        QList<double> progress;
        const CloudFile file = await(f.service.upload(makeFile(f.dir, "a.bin", content), std::nullopt, false,
                                                      [&](double p) { progress.append(p); }));
        QCOMPARE(f.server.storedBytes(file.id), content);
        QCOMPARE(progress.first(), 0.02);
        // The next-to-last report is 0.95, the end of the transfer, before registration raises
        // progress to 1.0.
        QCOMPARE(progress.at(progress.size() - 2), 0.95);
        QCOMPARE(progress.last(), 1.0);
    }

    void untrustedCertificatesAreRefused_data()
    {
        // false: plain HTTP API, so the client relies on the system trust store. true: the client
        // trusts only the API's test CA.
        QTest::addColumn<bool>("apiOverHttps"); // true: the client trusts the API's own test CA only
        QTest::newRow("system trust store") << false;
        QTest::newRow("configured CA list") << true;
    }

    // The upload URL is on a second HTTPS service whose CA the client was never given.
    void untrustedCertificatesAreRefused()
    {
        QFETCH(bool, apiOverHttps);
        tolvotest::LoopbackService::Options options;
        options.https = apiOverHttps;
        CloudFixture f(options);
        tolvotest::LoopbackService::Options otherOptions;
        otherOptions.https = true;
        // A second HTTPS server whose CA the client never received holds the upload URL.
        tolvotest::LoopbackService other(otherOptions);
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        f.server.setUploadUrlOverride(other.baseUrl().toString() + "/upload/x");

        const std::exception_ptr error = uploadFailure(f.service, makeFile(f.dir, "a.txt", "hello"), {});
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const TransferError &transfer) {
            QVERIFY(!transfer.localizedDescription().isEmpty());
        }
        // The TLS handshake is refused before any request reaches the other server, and nothing
        // gets registered.
        QVERIFY(other.requests().isEmpty());
        QVERIFY(f.server.requests("POST", "/api/desktop/files").isEmpty());
    }

    void putWithoutAWholeAnswerFails_data()
    {
        QTest::addColumn<QByteArray>("answer"); // written once the whole PUT is in, then the peer closes
        QTest::newRow("closed without a word") << QByteArray();
        // The answer stops partway through a header line.
        QTest::newRow("cut header line") << QByteArray("HTTP/1.1 200 OK\r\nConte");
        QTest::newRow("no blank line") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
    }

    // A peer that takes the whole request and gives no whole answer: the PUT fails, is not sent again, and
    // the file is not registered.
    void putWithoutAWholeAnswerFails()
    {
        QFETCH(QByteArray, answer);
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        // The raw peer reads the whole request, writes the given answer and closes the connection.
        tolvotest::RawPeer peer(answer);
        f.server.setUploadUrlOverride(peer.url("/upload/x").toString());

        const std::exception_ptr error = uploadFailure(f.service, makeFile(f.dir, "a.txt", "hello"), {});
        QVERIFY(error);
        QVERIFY(!asUploadError(error));
        // One connection and one request: the failed PUT is not retried.
        QCOMPARE(peer.connections(), 1);
        QCOMPARE(peer.requests(), 1);
        QVERIFY(f.server.requests("POST", "/api/desktop/files").isEmpty());
        QCOMPARE(f.service.spaces().first().file_count, 0);
    }

    // The API calls' limit on a whole exchange does not apply to the PUT: a large file may take long. Here
    // the PUT's answer alone takes longer than that limit; the bytes reached another peer than the
    // service, so the registration that follows a successful PUT is refused.
    void putHasNoTimeLimit()
    {
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        tolvotest::RawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                                std::chrono::milliseconds(25));
        f.server.setUploadUrlOverride(peer.url("/upload/x").toString());
        // A 300 ms limit applies to API calls; the PUT still completes, so the failure comes from
        // the registration step.
        f.service.setRequestTimeLimit(std::chrono::milliseconds(300));

        const auto error = asUploadError(uploadFailure(f.service, makeFile(f.dir, "a.txt", "hello"), {}));
        QVERIFY(error);
        // The registration reached the service, but the service holds no completed upload at that
        // storage_path.
        QCOMPARE(error->message(), "No completed upload at storage_path");
        QCOMPARE(peer.requests(), 1);
        QCOMPARE(f.server.requests("POST", "/api/desktop/files").size(), 1);
    }

    void droppedKeptConnectionIsNotSentAgain_data()
    {
        QTest::addColumn<QByteArray>("content");
        // false: the connection ends with no answer at all.
        QTest::addColumn<bool>("midAnswer"); // the answer's head arrives before the connection ends
        // Without a body byte to rewind, libcurl itself would send the request again on a fresh connection.
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("small file") << QByteArray("hello") << false;
        QTest::newRow("small file, closed mid-answer") << QByteArray("hello") << true;
    }

    // Uploads to one host share a kept connection. When the service closes it without answering a PUT it
    // has carried out, that upload fails; it is not sent again on a fresh connection, and the next upload
    // goes out on one.
    void droppedKeptConnectionIsNotSentAgain()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, midAnswer);
        CloudFixture f;
        f.server.addSpace("Alpha");
        await(f.service.loadSpaces());
        // The first upload leaves a kept connection for the next one to reuse.
        await(f.service.upload(makeFile(f.dir, "first.txt", "first"), std::nullopt, false, {}));
        Fault drop;
        // The fault either gives no answer at all or sends the answer's head and then closes, as
        // the row asks.
        drop.dropAnswer = !midAnswer;
        drop.closeConnection = midAnswer;
        // Only one PUT is affected, so the third upload succeeds.
        drop.times = 1;
        f.server.setFault("PUT", "/upload", drop);

        const std::exception_ptr error =
            uploadFailure(f.service, makeFile(f.dir, "second.txt", content), std::nullopt);
        QVERIFY(error);
        QVERIFY(!asUploadError(error));
        auto puts = f.server.requests("PUT", "/upload");
        QCOMPARE(puts.size(), 2);
        // The dropped PUT went out on a kept connection: an earlier request had used it.
        const auto all = f.server.requests();
        // The client port identifies the TCP connection, so at least two requests on the failed
        // PUT's port show it was reused.
        QVERIFY(std::count_if(all.begin(), all.end(), [&](const auto &request) {
                    return request.clientPort == puts.at(1).clientPort;
                }) >= 2);
        // The whole body arrived, so the server did carry out the PUT that got no answer.
        QCOMPARE(puts.at(1).bodySize, content.size());
        // Only the first upload was registered; the count stays at 1.
        QCOMPARE(f.server.requests("POST", "/api/desktop/files").size(), 1);
        QCOMPARE(f.service.spaces().first().file_count, 1);

        await(f.service.upload(makeFile(f.dir, "third.txt", "third"), std::nullopt, false, {}));
        puts = f.server.requests("PUT", "/upload");
        QCOMPARE(puts.size(), 3);
        // The third upload goes out on a new connection with a different port.
        QVERIFY(puts.at(2).clientPort != puts.at(1).clientPort);
        QCOMPARE(f.service.spaces().first().file_count, 2);
    }

    // The service may go while its transfer runs: the transfer stops, the upload ends at once as cancelled
    // (so no coroutine stays suspended for good), and nothing reaches the dead service.
    void serviceGoesDuringTheTransfer()
    {
        tolvotest::LoopbackService server;
        QTemporaryDir dir;
        const QString space = server.addSpace("Alpha");
        Fault slow;
        slow.delayMs = 30000;
        server.setFault("PUT", "/upload", slow);
        // The service is made by hand so it can be deleted while the PUT waits for its 30 s
        // delayed answer.
        auto *service = new CloudStorageService(server.baseUrl(), std::nullopt);
        service->tokenProvider = [&] { return std::optional<QString>(server.token()); };

        bool gone = false;
        int reportsAfterwards = 0;
        const QByteArray content(256 * 1024, 'q');
        // After deletion the callback counts any further progress reports, which must stay at
        // zero.
        auto upload = service->upload(makeFile(dir, "a.bin", content), space, false, [&](double) {
            if (gone)
                ++reportsAfterwards;
        });
        QTRY_COMPARE(server.requests("PUT", "/upload").size(), 1); // sent whole, the answer is pending
        delete service;
        gone = true;
        // The upload is ready right after the delete, without running the event loop, so nothing
        // stays suspended.
        QVERIFY(upload.isReady());
        QVERIFY_THROWS_EXCEPTION(TransferCancelled, await(std::move(upload)));
        // The wait lets any stray events or reports arrive before the checks.
        QTest::qWait(200);
        QCOMPARE(reportsAfterwards, 0);
        QVERIFY(server.requests("POST", "/api/desktop/files").isEmpty());
    }

    // The service may also go from inside a progress report, the one that comes with the transfer's end
    // included: the upload ends as cancelled, and the transfer touches nothing of itself afterwards (run it
    // under AddressSanitizer to see).
    void serviceGoesFromItsProgressReport()
    {
        tolvotest::LoopbackService server;
        QTemporaryDir dir;
        const QString space = server.addSpace("Alpha");
        // A unique_ptr lets the progress callback destroy the service by reset.
        auto service = std::make_unique<CloudStorageService>(server.baseUrl(), std::nullopt);
        service->tokenProvider = [&] { return std::optional<QString>(server.token()); };

        QList<double> reports;
        // Small enough to be sent within one progress interval: its only transfer report comes with the end.
        auto upload = service->upload(makeFile(dir, "a.txt", "hello"), space, false, [&](double p) {
            reports.append(p);
            // The first report is 0.02. The next report, above it, is the one that comes with the
            // transfer's end, and the service is destroyed there.
            if (p > 0.02)
                service.reset();
        });
        QTRY_VERIFY(upload.isReady());
        QVERIFY(!service);
        // Only 0.02 and 0.95 are reported; 1.0 never comes because registration does not happen.
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.last(), 0.95);
        QVERIFY_THROWS_EXCEPTION(TransferCancelled, await(std::move(upload)));
        QTest::qWait(100);
        QVERIFY(server.requests("POST", "/api/desktop/files").isEmpty());
    }
};

QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
