/*
 * Drives LoopbackService, a local HTTP test server with an API for spaces and files, through Qt's
 * network stack and through raw sockets. start sends any verb with an optional Authorization
 * header, JSON body and TLS configuration. finish waits for the reply and copies its error, status
 * and body into an Answer. api joins both and adds the service's own bearer token. Each test makes
 * a fresh service. It then uses the requests the service records, the faults it can be given and
 * its stored state to check authorization, the upload flow, storage limits, canned faults, closed
 * or dropped connections, delays and HTTPS.
 */
#include "support/LoopbackService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using tolvotest::Fault;
using tolvotest::LoopbackService;

namespace {

// status stays 0 when the reply has no HTTP status, for example after a failed TLS handshake or a
// closed connection.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    // A body that is not a JSON object gives an empty object, so comparisons fail instead of
    // throwing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Random bytes make it unlikely that a truncated or altered upload still compares equal to the
// payload.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

class TestLoopbackService : public QObject {
    Q_OBJECT

private slots:
    void rejectsMissingOrWrongToken_data();
    void rejectsMissingOrWrongToken();
    void uploadRoundTrip();
    void refusesUploadBeyondLimit();
    void cannedFaultAnswersBeforeAuthAndExpires();
    void closedConnectionFailsTransfer_data();
    void closedConnectionFailsTransfer();
    void droppedAnswerEndsTheConnectionWithoutAByte();
    void answersUncompressedWhateverTheClientOffers();
    void delayedAnswerDoesNotHoldUpOthers();
    void servesHttpsTrustedThroughTestCa();

private:
    QNetworkReply *start(const QByteArray &verb, const QUrl &url, const QByteArray &authorization,
                         const QByteArray &body = {}, const QSslConfiguration &tls = {});
    static Answer finish(QNetworkReply *reply);
    Answer api(const LoopbackService &service, const QByteArray &verb, const QString &pathAndQuery,
               const QByteArray &body = {});

    QNetworkAccessManager m_nam;
};

QNetworkReply *TestLoopbackService::start(const QByteArray &verb, const QUrl &url,
                                          const QByteArray &authorization, const QByteArray &body,
                                          const QSslConfiguration &tls)
{
    QNetworkRequest request(url);
    // A null array leaves the header out entirely. This is different from an empty value, and the
    // "missing" row relies on it.
    if (!authorization.isNull())
        request.setRawHeader("Authorization", authorization);
    // The JSON content type is set only when there is a body.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!tls.isNull())
        request.setSslConfiguration(tls);
    // sendCustomRequest accepts any verb, including PUT and DELETE, with the same call.
    return m_nam.sendCustomRequest(request, verb, body);
}

Answer TestLoopbackService::finish(QNetworkReply *reply)
{
    // The spy is attached before the check, so a finish that happens after the check is still
    // caught by wait.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(20000);
    Answer answer{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll()};
    // The reply is released later rather than deleted, because its data has already been copied
    // out.
    reply->deleteLater();
    return answer;
}

Answer TestLoopbackService::api(const LoopbackService &service, const QByteArray &verb,
                                const QString &pathAndQuery, const QByteArray &body)
{
    // The path is appended as a string, so a query such as "?space_id=..." stays part of the URL
    // as given.
    return finish(start(verb, QUrl(service.baseUrl().toString() + pathAndQuery),
                        "Bearer " + service.token().toUtf8(), body));
}

void TestLoopbackService::rejectsMissingOrWrongToken_data()
{
    QTest::addColumn<QByteArray>("authorization"); // null: header absent
    QTest::addColumn<int>("status");
    QTest::newRow("missing") << QByteArray() << 401;
    QTest::newRow("wrong token") << QByteArray("Bearer other-token") << 401;
    // Changing only the case of the token is enough to be refused, so token comparison is
    // case-sensitive.
    QTest::newRow("token case") << QByteArray("Bearer TEST-TOKEN") << 401;
    QTest::newRow("no scheme") << QByteArray("test-token") << 401;
    QTest::newRow("other scheme") << QByteArray("Basic test-token") << 401;
    // Only the Bearer scheme with this exact token is accepted.
    QTest::newRow("right token") << QByteArray("Bearer test-token") << 200;
}

void TestLoopbackService::rejectsMissingOrWrongToken()
{
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    LoopbackService service;

    const Answer answer =
        finish(start("GET", QUrl(service.baseUrl().toString() + "/api/desktop/space"), authorization));

    QCOMPARE(answer.status, status);
    if (status == 401)
        QCOMPARE(answer.json(), QJsonObject({{"error", "Unauthorized"}}));
}

void TestLoopbackService::uploadRoundTrip()
{
    LoopbackService service;
    const QString base = service.baseUrl().toString();

    // The name's surrounding spaces must come back unchanged in the answer.
    const Answer created = api(service, "POST", "/api/desktop/space", json({{"name", "  Photos "}}));
    QCOMPARE(created.status, 200);
    const QJsonObject space = created.json().value("space").toObject();
    const QString spaceId = space.value("id").toString();
    QVERIFY(!spaceId.isEmpty());
    QCOMPARE(space.value("name").toString(), "  Photos ");
    QVERIFY(QRegularExpression("^" + QRegularExpression::escape(base) + "/tolvo/[A-Za-z0-9]{24}$")
                .match(space.value("public_url").toString())
                .hasMatch());
    // created_at must be whole seconds in UTC with a Z suffix.
    QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                .match(space.value("created_at").toString())
                .hasMatch());
    // The seeded file holds 4 bytes, which is why the usage checks below add 4 to the payload
    // size.
    const QString seededId = service.addFile(spaceId, "older.txt", "seed", "text/plain");

    // 3 * 1024 * 1024 + 17 = 3145745 bytes, a size that is not a round number of blocks.
    const QByteArray payload = randomBytes(3 * 1024 * 1024 + 17);
    const Answer target =
        api(service, "POST", "/api/desktop/upload-url",
            json({{"space_id", spaceId}, {"file_name", "a b.bin"}, {"file_size", payload.size()}}));
    QCOMPARE(target.status, 200);
    const QString uploadUrl = target.json().value("upload_url").toString();
    const QString storagePath = target.json().value("storage_path").toString();
    QVERIFY(QRegularExpression("^" + QRegularExpression::escape(base) + "/upload/[0-9a-f]{32,}$")
                .match(uploadUrl)
                .hasMatch());
    QVERIFY(storagePath.startsWith(spaceId + "/") && storagePath.endsWith("/a b.bin"));

    // The upload PUT carries no Authorization header. The upload URL alone grants access, and a
    // second PUT to it gets 404.
    QCOMPARE(finish(start("PUT", QUrl(uploadUrl), {}, payload)).status, 200);
    QCOMPARE(finish(start("PUT", QUrl(uploadUrl), {}, payload)).status, 404); // used up
    const QList<tolvotest::RecordedRequest> puts = service.requests("PUT", "/upload");
    QCOMPARE(puts.size(), 2);
    QCOMPARE(puts.first().bodySize, payload.size());
    // The service records the size of the PUT body but keeps the body itself out of its request
    // log.
    QVERIFY(puts.first().body.isEmpty());
    QVERIFY(!puts.first().hasHeader("authorization"));

    const QByteArray registration = json({{"space_id", spaceId},
                                          {"storage_path", storagePath},
                                          {"file_name", "a b.bin"},
                                          {"mime_type", "x/y"}});
    const Answer registered = api(service, "POST", "/api/desktop/files", registration);
    QCOMPARE(registered.status, 200);
    const QJsonObject file = registered.json().value("file").toObject();
    const QString fileId = file.value("id").toString();
    QCOMPARE(file.value("space_id").toString(), spaceId);
    QCOMPARE(file.value("size").toInteger(), payload.size());
    QCOMPARE(file.value("mime_type").toString(), "x/y");
    QCOMPARE(file.value("share_url").toString(), base + "/f/" + fileId);
    QCOMPARE(file.value("download_url").toString(), base + "/download/" + fileId);
    // Registering the same storage path a second time is refused with 400.
    QCOMPARE(api(service, "POST", "/api/desktop/files", registration).status, 400); // registered once only

    const Answer listed = api(service, "GET", "/api/desktop/files?space_id=" + spaceId);
    QCOMPARE(listed.status, 200);
    const QJsonArray files = listed.json().value("files").toArray();
    QCOMPARE(files.size(), 2);
    // The listed file must equal the registration answer field for field.
    QCOMPARE(files.at(0).toObject(), file); // newest first
    QCOMPARE(files.at(1).toObject().value("id").toString(), seededId);
    // The recorded request keeps its query, so the client's parameters can be checked afterwards.
    QCOMPARE(service.requests("GET", "/api/desktop/files").constLast().queryValue("space_id"), spaceId);

    const QJsonObject spaces = api(service, "GET", "/api/desktop/space").json();
    const QJsonObject listedSpace = spaces.value("spaces").toArray().at(0).toObject();
    QCOMPARE(listedSpace.value("file_count").toInteger(), 2);
    QCOMPARE(listedSpace.value("storage_used_bytes").toInteger(), payload.size() + 4);
    QCOMPARE(spaces.value("usage").toObject().value("used_bytes").toInteger(), payload.size() + 4);
    QVERIFY(spaces.value("usage").toObject().value("limit_bytes").isDouble());
    // The space listing is requested without a query string.
    QVERIFY(!service.requests("GET", "/api/desktop/space").constLast().rawTarget.contains('?'));

    const Answer download = finish(start("GET", QUrl(file.value("download_url").toString()), {}));
    QCOMPARE(download.status, 200);
    // The download must return exactly the bytes uploaded.
    QVERIFY(download.body == payload);

    QCOMPARE(api(service, "DELETE", "/api/desktop/files?id=" + fileId).status, 200);
    // Deleting an already deleted file answers 404.
    QCOMPARE(api(service, "DELETE", "/api/desktop/files?id=" + fileId).status, 404);
    QVERIFY(service.storedBytes(fileId).isEmpty());
    // Only the 4 seeded bytes remain counted after the upload's file is deleted.
    QCOMPARE(service.usedBytes(), 4);
    // Deleting the space removes its files with it, including the seeded one.
    QCOMPARE(api(service, "DELETE", "/api/desktop/space?id=" + spaceId).status, 200);
    QVERIFY(service.spaces().isEmpty());
    QVERIFY(service.files().isEmpty());
    QCOMPARE(api(service, "GET", "/api/desktop/files?space_id=" + spaceId).json(),
             QJsonObject({{"error", "Space not found"}}));
}

void TestLoopbackService::refusesUploadBeyondLimit()
{
    LoopbackService service;
    const QString spaceId = service.addSpace("Full");
    service.addFile(spaceId, "held.bin", QByteArray(60, 'x'));
    // With a limit of 100 and 60 bytes held, 40 bytes are free. Asking for 41 gets 413, and asking
    // for 40 is allowed.
    service.setLimitBytes(100);
    const auto ask = [&](qint64 size) {
        return api(service, "POST", "/api/desktop/upload-url",
                   json({{"space_id", spaceId}, {"file_name", "n.bin"}, {"file_size", size}}));
    };

    const Answer refused = ask(41);
    QCOMPARE(refused.status, 413);
    QCOMPARE(refused.json(), QJsonObject({{"error", "Storage limit reached"}}));
    QCOMPARE(ask(40).status, 200);
}

void TestLoopbackService::cannedFaultAnswersBeforeAuthAndExpires()
{
    LoopbackService service;
    service.setFault("GET", "/api/desktop/space",
                     Fault{503, R"({"message":"down"})", "application/json", 0, false, 1});
    service.setFault("PUT", "/upload", Fault{403, "no entry", "text/plain"});
    const QUrl spacesUrl(service.baseUrl().toString() + "/api/desktop/space");

    // No Authorization header is sent, yet the canned 503 comes back, so faults are checked before
    // authorization.
    const Answer canned = finish(start("GET", spacesUrl, {}));
    QCOMPARE(canned.status, 503);
    QCOMPARE(canned.body, R"({"message":"down"})");
    // The GET fault has been used once and is gone. The next request falls through to the normal
    // handling, which refuses it for lack of a token.
    QCOMPARE(finish(start("GET", spacesUrl, {})).status, 401); // used up: normal handling again

    // The target's path only begins with "/upload", so the PUT fault applies to any path under
    // that prefix.
    const Answer put =
        finish(start("PUT", QUrl(service.baseUrl().toString() + "/upload/anything"), {}, "bytes"));
    QCOMPARE(put.status, 403);
    QCOMPARE(put.body, "no entry");
    // Even when a fault answers, the request is recorded with its full body size of 5 bytes.
    QCOMPARE(service.requests("PUT", "/upload").constFirst().bodySize, 5);
}

void TestLoopbackService::closedConnectionFailsTransfer_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status"); // the fault's; 0 lets the service pick
    QTest::newRow("api call") << QByteArray("GET") << "/api/desktop/space" << QByteArray() << 0;
    QTest::newRow("api call with status")
        << QByteArray("POST") << "/api/desktop/space" << json({{"name", "n"}}) << 500;
    // 256 KiB of body means the connection is closed while an upload is still in flight.
    QTest::newRow("upload") << QByteArray("PUT") << "/upload" << randomBytes(256 * 1024) << 0;
}

void TestLoopbackService::closedConnectionFailsTransfer()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    LoopbackService service;
    Fault fault;
    fault.status = status;
    fault.closeConnection = true;
    service.setFault(verb, path, fault);
    // Upload faults are keyed by the "/upload" prefix, but the request needs a concrete upload
    // path under it.
    const QString target = path == "/upload" ? "/upload/0123" : path;

    const Answer answer =
        finish(start(verb, QUrl(service.baseUrl().toString() + target), "Bearer test-token", body));

    // The recorded status is printed only to help diagnose a request that did not fail.
    QVERIFY2(answer.error != QNetworkReply::NoError, qPrintable(QString::number(answer.status)));
    // Exactly one recorded request shows that the client did not resend after the connection was
    // closed.
    QCOMPARE(service.requests(QString::fromLatin1(verb), path).size(), 1); // no silent resend by the client
    // Even the POST that would create a space leaves no space behind when its connection is
    // closed.
    QVERIFY(service.spaces().isEmpty());
}

void TestLoopbackService::droppedAnswerEndsTheConnectionWithoutAByte()
{
    LoopbackService service;
    Fault drop;
    drop.dropAnswer = true;
    service.setFault("POST", "/api/desktop/space", drop);

    // A raw socket, so that no client layer can resend or hide what came back.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray body = json({{"name", "n"}});
    socket.write("POST /api/desktop/space HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer test-token\r\n"
                 "Content-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    // Reading goes on until the server disconnects or 5 seconds pass without data. The readAll
    // after the loop picks up anything that arrived with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        received += socket.readAll();
    received += socket.readAll();

    // On failure, the message shows whatever bytes did arrive.
    QVERIFY2(received.isEmpty(), received.constData());
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    // The request is still carried out although no answer is sent.
    QCOMPARE(service.spaces().size(), 1); // carried out all the same
}

// Compressing a large list would cost the service seconds: answers go out as they are.
void TestLoopbackService::answersUncompressedWhateverTheClientOffers()
{
    LoopbackService service;
    service.addSpace("Inbox");
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    QVERIFY(socket.waitForConnected(5000));
    // Connection: close makes the server end the connection after answering, which stops the read
    // loop below.
    socket.write("GET /api/desktop/space HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                 service.token().toUtf8() + "\r\nAccept-Encoding: br, gzip, deflate\r\nConnection: close\r\n\r\n");
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        received += socket.readAll();
    received += socket.readAll();

    // The head ends at the first empty line, and the JSON body starts 4 bytes after it.
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    QVERIFY2(headerEnd > 0, received.constData());
    const QByteArray head = received.left(headerEnd).toLower();
    QVERIFY2(head.startsWith("http/1.1 200"), head.constData());
    // No Content-Encoding header, even though br, gzip and deflate were offered.
    QVERIFY2(!head.contains("content-encoding"), head.constData());
    const QJsonObject body = QJsonDocument::fromJson(received.mid(headerEnd + 4)).object();
    QCOMPARE(body.value("spaces").toArray().size(), 1);
}

void TestLoopbackService::delayedAnswerDoesNotHoldUpOthers()
{
    LoopbackService service;
    Fault slow;
    // The space listing is held back by 2 seconds.
    slow.delayMs = 2000;
    service.setFault("GET", "/api/desktop/space", slow);
    const QByteArray authorization = "Bearer test-token";

    QNetworkReply *delayed =
        start("GET", QUrl(service.baseUrl().toString() + "/api/desktop/space"), authorization);
    // The delayed request must be recorded before the quick one is sent, so that the server is
    // really holding it.
    QTRY_COMPARE(service.requests().size(), 1); // the delayed request is in the server's hands
    const Answer quick = api(service, "POST", "/api/desktop/space", json({{"name", "n"}}));

    QCOMPARE(quick.status, 200);
    // The quick POST has been answered while the delayed GET is still open, so one pending answer
    // does not block others.
    QVERIFY(!delayed->isFinished());
    const Answer late = finish(delayed);
    QCOMPARE(late.status, 200); // a delay alone leads to the normal answer
    // The delayed listing already shows the space created by the quick request in the meantime.
    QCOMPARE(late.json().value("spaces").toArray().size(), 1);
}

void TestLoopbackService::servesHttpsTrustedThroughTestCa()
{
    LoopbackService::Options options;
    options.https = true;
    LoopbackService service(options);
    QCOMPARE(service.baseUrl().scheme(), "https");
    const QUrl url(service.baseUrl().toString() + "/api/desktop/space");

    // The default TLS configuration does not trust the test CA, so the handshake fails.
    const Answer untrusted = finish(start("GET", url, "Bearer test-token"));
    QCOMPARE(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    m_nam.clearConnectionCache(); // a cached connection keeps the TLS configuration it was made with

    const Answer trusted =
        finish(start("GET", url, "Bearer test-token", {}, service.clientTlsConfiguration()));
    QCOMPARE(trusted.error, QNetworkReply::NoError);
    QCOMPARE(trusted.status, 200);
}

QTEST_GUILESS_MAIN(TestLoopbackService)
#include "tst_loopbackservice.moc"
