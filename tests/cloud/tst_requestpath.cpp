// The one request path: URL, headers, body, outcome classification and error messages, against a real
// server on loopback.
#include "CloudFixture.h"
#include "platform/Network.h"
#include "platform/TransferError.h"
#include "support/RawPeer.h"

#include <QNetworkAccessManager>

#include <QJsonArray>
#include <QtTest>

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string_view>

using tolvotest::Fault;
using tolvotest::RawPeer;

namespace {
// A name server that never answers, for names under "stalls.test": their lookups wait until the test lets
// them go (at most 10 s, so that a test that fails does not hang).
struct StalledLookups {
    // Guards waiting and released. Both the lookup override and the test thread take it.
    std::mutex mutex;
    std::condition_variable changed;
    // Counts the lookups currently blocked inside the override.
    int waiting = 0;
    // Once set, every blocked lookup and every later stalled lookup returns at once. Nothing in
    // this file sets it back.
    bool released = false;

    // The tests poll this, some through QTRY_COMPARE, to see how many lookups are still held.
    int count()
    {
        const std::lock_guard lock(mutex);
        return waiting;
    }
    // Wakes every waiting lookup, which then fails with EAI_AGAIN.
    void release()
    {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
} stalledLookups;
} // namespace

// Defining getaddrinfo in the executable places it ahead of the C library's, so lookups in this
// process come here first.
extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints,
                           addrinfo **result) noexcept
{
    // Only names ending in ".stalls.test" stall. A bare "stalls.test" would not match.
    if (node && std::string_view(node).ends_with(".stalls.test")) {
        std::unique_lock lock(stalledLookups.mutex);
        ++stalledLookups.waiting;
        // The predicate guards against spurious wake-ups. After 10 s without a release, the lookup
        // gives up anyway.
        stalledLookups.changed.wait_for(lock, std::chrono::seconds(10),
                                        [] { return stalledLookups.released; });
        --stalledLookups.waiting;
        // Returns a temporary failure whether released or timed out, so the caller never gets an
        // address.
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    // RTLD_NEXT finds the next definition after this one, the C library's. The static resolves it
    // on the first unstalled lookup and keeps it.
    static const auto system = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(node, service, hints, result);
}

namespace {
// Runs a request and gives the thrown UploadError, or nothing when it succeeded.
template <typename R>
std::optional<UploadError> failureOf(CloudStorageService &service, QString method, QString path)
{
    // request<R> decodes a successful answer as R. The value is dropped, since only whether it
    // threw matters.
    try {
        await(service.request<R>(method, path));
    } catch (const UploadError &error) {
        return error;
    }
    return std::nullopt;
}

// A service with a token at url, which need not be the loopback service's.
std::unique_ptr<CloudStorageService> serviceAt(const QUrl &url)
{
    auto service = std::make_unique<CloudStorageService>(url, std::nullopt);
    // A fixed token makes requests go out rather than fail for want of one, as tokenRules shows.
    service->tokenProvider = [] { return std::optional<QString>("t"); };
    return service;
}

// A call's outcome: success when expected, otherwise a failed transfer.
void verifyOutcome(const std::optional<UploadError> &error, bool succeeds)
{
    if (succeeds) {
        QVERIFY(!error);
        return;
    }
    QVERIFY(error);
    // A failure here must be a failed transfer, not a classified server answer.
    QCOMPARE(error->kind(), UploadError::Kind::networkError);
}

// Works like failureOf, but through send(), which takes a query and does not decode a successful
// body.
std::optional<UploadError> sendFailure(CloudStorageService &service, QString method, QString path,
                                       CloudStorageService::Query query = {})
{
    try {
        await(service.send(method, path, query));
    } catch (const UploadError &error) {
        return error;
    }
    return std::nullopt;
}
} // namespace

class TestRequestPath : public QObject {
    Q_OBJECT

private slots:
    void getCarriesExactlyTheAgreedHeaders()
    {
        CloudFixture f;
        // The limit comes back in the decoded usage, which shows the answer was parsed as
        // SpacesResponse.
        f.server.setLimitBytes(12345);
        const auto response = await(f.service.request<SpacesResponse>("GET", "/api/desktop/space"));
        QCOMPARE(response.usage.limit_bytes, 12345);

        const auto requests = f.server.requests("GET", "/api/desktop/space");
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.first();
        QCOMPARE(r.rawTarget, "/api/desktop/space"); // no "?" without a query
        QCOMPARE(r.header("Authorization"), "Bearer " + f.server.token().toUtf8());
        QCOMPARE(r.header("User-Agent"), "TolvoCloud-Mac/" + CloudStorageService::appVersion().toUtf8());
        // Pins the version, so the User-Agent above is checked against a fixed string.
        QCOMPARE(CloudStorageService::appVersion(), "1.0.0");
        // A request without a body carries no Content-Type.
        QVERIFY(!r.hasHeader("Content-Type"));
        QVERIFY(r.body.isEmpty());
    }

    void postSendsCompactJsonAndDeleteSendsItsQuery()
    {
        CloudFixture f;
        // The leading and trailing blanks and the "&" must reach the server unchanged in the JSON
        // body.
        const QJsonObject body{{"name", "  Holiday & Co "}};
        const auto created = await(f.service.request<SpaceResponse>("POST", "/api/desktop/space", {}, body));
        const auto post = f.server.requests("POST", "/api/desktop/space").first();
        QCOMPARE(post.header("Content-Type"), "application/json");
        QCOMPARE(post.jsonBody(), body);

        // DELETE carries the id only in its query. Afterwards the server holds no Space.
        await(f.service.send("DELETE", "/api/desktop/space", {{"id", created.space.id}}));
        const auto del = f.server.requests("DELETE", "/api/desktop/space").first();
        QCOMPARE(del.query.size(), 1);
        QCOMPARE(del.queryValue("id"), created.space.id);
        QVERIFY(!del.hasHeader("Content-Type"));
        QVERIFY(del.body.isEmpty());
        QVERIFY(f.server.spaces().isEmpty());
    }

    void queryValuesArriveAsGiven_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("wire"); // the query as it must be sent
        // Each value must arrive exactly as given. Anything outside the unreserved set is
        // percent-encoded, "%" and "+" included, so an escape look-alike is not decoded twice and
        // "+" is not read as a blank.
        QTest::newRow("escape look-alike") << "50%41" << QByteArray("id=50%2541");
        QTest::newRow("plus and lone percent") << "a+b%" << QByteArray("id=a%2Bb%25");
        QTest::newRow("escaped plus") << "%2B" << QByteArray("id=%252B");
        // Every delimiter is percent-encoded, and the blank goes out as %20, never as "+".
        QTest::newRow("delimiters") << "a&c=d e/f?g#h" << QByteArray("id=a%26c%3Dd%20e%2Ff%3Fg%23h");
        QTest::newRow("sub-delimiters") << "!$'()*,;" << QByteArray("id=%21%24%27%28%29%2A%2C%3B");
        QTest::newRow("unreserved") << "Az09-._~" << QByteArray("id=Az09-._~");
        // Non-ASCII text goes out as its UTF-8 bytes, each percent-encoded.
        QTest::newRow("non-ASCII") << QString::fromUtf8("ü") << QByteArray("id=%C3%BC");
    }

    void queryValuesArriveAsGiven()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, wire);
        CloudFixture f;
        // The server has no such file, so the call fails. Only the request as sent matters here.
        QVERIFY(sendFailure(f.service, "DELETE", "/api/desktop/files", {{"id", value}})); // no such file
        const auto sent = f.server.requests("DELETE", "/api/desktop/files");
        QCOMPARE(sent.size(), 1);
        // rawTarget is the path and query exactly as sent, before any decoding.
        QCOMPARE(sent.first().rawTarget, "/api/desktop/files?" + QString::fromLatin1(wire));
        QCOMPARE(sent.first().query.size(), 1);
        // Decoded again on the server side, the value equals the input.
        QCOMPARE(sent.first().queryValue("id"), value);
    }

    void tokenRules()
    {
        CloudFixture f;
        // The token is present but empty. reset() below makes it absent instead.
        f.token = QString();
        const auto unauthorized = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(unauthorized);
        // An empty token is still sent; the peer's parser drops the trailing blank of "Bearer ".
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer");
        // The server's refusal comes back as serverError carrying the server's message.
        QCOMPARE(unauthorized->kind(), UploadError::Kind::serverError);
        QCOMPARE(unauthorized->message(), "Unauthorized");

        f.server.clearRequests();
        // With no token at all, the call fails before anything is sent, still as serverError with
        // a non-empty message.
        f.token.reset();
        const auto noToken = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(noToken);
        QCOMPARE(noToken->kind(), UploadError::Kind::serverError);
        QVERIFY(!noToken->message().isEmpty());
        QVERIFY(f.server.requests().isEmpty());
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // A kind of -1 means the call must succeed, and the message column is then unused.
        QTest::addColumn<int>("kind"); // -1: success
        QTest::addColumn<QString>("message");
        const auto server = int(UploadError::Kind::serverError);
        const auto full = int(UploadError::Kind::storageFull);
        const QByteArray json = "application/json";

        // 200 and 299 succeed while 300 fails, which marks both edges of the success range.
        QTest::newRow("200") << 200 << QByteArray("{}") << json << -1 << "";
        QTest::newRow("299") << 299 << QByteArray("{}") << json << -1 << "";
        QTest::newRow("300") << 300 << QByteArray("") << json << server << "HTTP 300";
        // 413 maps to storageFull and every other failure to serverError. The message comes from
        // the JSON body when one is usable, otherwise it reads "HTTP <status>".
        QTest::newRow("413 message") << 413 << QByteArray(R"({"message":"Quota reached"})") << json << full
                                     << "Quota reached";
        QTest::newRow("413 not json")
            << 413 << QByteArray("<html>too big</html>") << QByteArray("text/html") << full << "HTTP 413";
        // A string "message" wins over "error", even when empty. A number or null "message" falls
        // back to "error".
        QTest::newRow("500 message wins")
            << 500 << QByteArray(R"({"error":"e","message":"m"})") << json << server << "m";
        QTest::newRow("500 number message")
            << 500 << QByteArray(R"({"message":42,"error":"broken"})") << json << server << "broken";
        QTest::newRow("500 null message")
            << 500 << QByteArray(R"({"message":null,"error":"broken"})") << json << server << "broken";
        QTest::newRow("500 empty message") << 500 << QByteArray(R"({"message":""})") << json << server << "";
        // A top-level array, an object with neither field, or an empty body each give "HTTP
        // <status>".
        QTest::newRow("500 array") << 500 << QByteArray(R"(["message"])") << json << server << "HTTP 500";
        QTest::newRow("500 empty object") << 500 << QByteArray("{}") << json << server << "HTTP 500";
        QTest::newRow("500 empty body") << 500 << QByteArray() << json << server << "HTTP 500";
        QTest::newRow("404 plain text")
            << 404 << QByteArray("nope") << QByteArray("text/plain") << server << "HTTP 404";
    }

    // send() ignores any successful body; failures classify the same way for both operations.
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, kind);
        QFETCH(QString, message);
        CloudFixture f;
        // The server answers the DELETE with exactly this status, body and content type.
        f.server.setFault("DELETE", "/api/desktop/files", Fault{status, body, contentType});
        const auto error = sendFailure(f.service, "DELETE", "/api/desktop/files");
        if (kind < 0) {
            QVERIFY(!error);
            return;
        }
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->message(), message);
    }

    void successfulBodiesMustDecode()
    {
        CloudFixture f;
        // "{}" lacks the fields SpacesResponse needs, so even valid JSON fails to decode here,
        // just like an empty or non-JSON body.
        for (const QByteArray &body : {QByteArray(), QByteArray("{}"), QByteArray("not json")}) {
            f.server.setFault("GET", "/api/desktop/space", Fault{200, body});
            const auto error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
            QVERIFY(error);
            QCOMPARE(error->kind(), UploadError::Kind::responseParseError);
        }
    }

    void transferFailuresAreNetworkErrors()
    {
        CloudFixture f;
        Fault closed;
        closed.closeConnection = true;
        f.server.setFault("GET", "/api/desktop/space", closed);
        auto error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
        // A closed connection is a networkError with this fixed description.
        QCOMPARE(error->localizedDescription(), "Network connection failed during upload to tolvoweb.");

        Fault slow;
        slow.delayMs = 1500;
        slow.status = 200;
        slow.body = "{}";
        f.server.setFault("GET", "/api/desktop/space", slow);
        // A 200 ms inactivity time-out against a 1.5 s delay makes the call time out, and that is
        // also a networkError.
        f.service.setRequestTimeout(std::chrono::milliseconds(200));
        error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);

        // Connecting to loopback port 1 fails in the same way.
        CloudStorageService nowhere(QUrl("http://127.0.0.1:1"), std::nullopt);
        nowhere.tokenProvider = [] { return std::optional<QString>("t"); };
        error = failureOf<SpacesResponse>(nowhere, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
    }

    void timeLimits_data()
    {
        QTest::addColumn<QByteArray>("answer"); // one byte every 25 ms
        QTest::addColumn<int>("limitMs");       // the whole call's; the inactivity time-out is 500 ms
        QTest::addColumn<bool>("succeeds");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                "Content-Length: %1\r\n\r\n";
        // Sets Content-Length to the body's size. For example, body "{}" gives "Content-Length:
        // 2".
        const auto answer = [&](const QByteArray &body) {
            return QByteArray(head).replace("%1", QByteArray::number(body.size())) + body;
        };
        // Each header line takes longer to come than the inactivity time-out, yet bytes keep coming.
        QTest::newRow("header trickled") << answer("{}") << 60000 << true;
        // 200 body bytes at 25 ms each take about 5 s, past the 1 s limit, although no gap comes
        // near 500 ms.
        QTest::newRow("body trickled past the limit") << answer(QByteArray(200, ' ')) << 1000 << false;
        // The 200-byte header line alone takes about 5 s, so the whole-call limit ends the call
        // during the header.
        QTest::newRow("header trickled past the limit")
            << ("HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(200, 'x') + "\r\nContent-Length: 0\r\n\r\n")
            << 1000 << false;
    }

    void timeLimits()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, limitMs);
        QFETCH(bool, succeeds);
        RawPeer peer(answer, std::chrono::milliseconds(25));
        const auto service = serviceAt(peer.url());
        // Each gap is 25 ms, so the 500 ms inactivity time-out never fires and only the time limit
        // can end the call.
        service->setRequestTimeout(std::chrono::milliseconds(500));
        service->setRequestTimeLimit(std::chrono::milliseconds(limitMs));
        const auto error = sendFailure(*service, "GET", "/api/desktop/space");
        // Exactly one request reaches the peer, because a call that ran out of time is not sent
        // again.
        QCOMPARE(peer.requests(), 1);
        verifyOutcome(error, succeeds);
    }

    void answersAreReadUpToTheLimit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("bulkBytes");
        QTest::addColumn<QString>("message"); // empty: the request succeeds
        // JSON padded with blanks to an exact size.
        const auto padded = [](QByteArray json, qint64 size) {
            // For example, padded("{}", 5) gives "{}" followed by three blanks. size must be at
            // least json.size().
            return json + QByteArray(size - json.size(), ' ');
        };
        const QByteArray list = R"({"spaces":[],"usage":{"used_bytes":0,"limit_bytes":1}})";
        const QByteArray error = R"({"error":"read whole"})";
        const QString tooLarge = "The service's answer was larger than 4 MB and was not read.";

        // An answer of exactly answerLimit bytes is read, and one byte more fails with the fixed
        // message. This holds for success and error statuses alike.
        QTest::newRow("list at the limit") << 200 << padded(list, answerLimit) << qint64(0) << "";
        QTest::newRow("list a byte over") << 200 << padded(list, answerLimit + 1) << qint64(0) << tooLarge;
        QTest::newRow("error at the limit") << 500 << padded(error, answerLimit) << qint64(0) << "read whole";
        QTest::newRow("error a byte over") << 500 << padded(error, answerLimit + 1) << qint64(0) << tooLarge;
        // bulkBytes is 1 << 30, one GiB, announced but never read. -1 means the body never ends.
        QTest::newRow("1 GiB announced") << 200 << QByteArray() << (qint64(1) << 30) << tooLarge;
        QTest::newRow("endless") << 200 << QByteArray() << qint64(-1) << tooLarge;
        // Even an error status is cut off with the limit message, and 413 then does not become
        // storageFull.
        QTest::newRow("endless error") << 413 << QByteArray() << qint64(-1) << tooLarge;
    }

    void answersAreReadUpToTheLimit()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, bulkBytes);
        QFETCH(QString, message);
        CloudFixture f;
        // Not a type the service compresses: Qt 6.4 cuts brotli answers of just over 4 MiB down to 4 MiB.
        // Removable now: the answers come through libcurl, and these rows pass as JSON answers too.
        Fault fault{status, body, "application/octet-stream"};
        fault.bulkBytes = bulkBytes;
        f.server.setFault("GET", "/api/desktop/space", fault);
        const auto error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        if (message.isEmpty()) {
            QVERIFY(!error);
            return;
        }
        QVERIFY(error);
        // Limit failures are serverError with the fixed message.
        QCOMPARE(error->kind(), UploadError::Kind::serverError);
        QCOMPARE(error->message(), message);
    }

    void everyCallGoesOutOnce_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("kept"); // the call goes out on the connection of an earlier one
        QTest::newRow("list Spaces") << "GET"
                                     << "/api/desktop/space" << false << false;
        QTest::newRow("create Space") << "POST"
                                      << "/api/desktop/space" << false << false;
        QTest::newRow("create Space, https") << "POST"
                                             << "/api/desktop/space" << true << false;
        QTest::newRow("list files") << "GET"
                                    << "/api/desktop/files" << false << false;
        QTest::newRow("delete file") << "DELETE"
                                     << "/api/desktop/files" << false << false;
        QTest::newRow("list Spaces, kept connection") << "GET"
                                                      << "/api/desktop/space" << false << true;
        QTest::newRow("create Space, kept connection") << "POST"
                                                       << "/api/desktop/space" << false << true;
        QTest::newRow("create Space, https, kept connection") << "POST"
                                                              << "/api/desktop/space" << true << true;
    }

    // The service carries the call out and the connection closes before any answer: the client reports the
    // failed transfer and sends nothing again (a second "create" would make a second Space).
    void everyCallGoesOutOnce()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, https);
        QFETCH(bool, kept);
        tolvotest::LoopbackService::Options options;
        options.https = https;
        CloudFixture f(options);
        // One Space and one file give every method here something to act on, so the counts below
        // show whether the call took effect.
        const QString spaceId = f.server.addSpace("Existing");
        const QString fileId = f.server.addFile(spaceId, "a.txt", "alpha");
        // A successful GET first leaves a connection open, which the failing call then reuses.
        if (kept)
            await(f.service.send("GET", "/api/desktop/space"));
        Fault drop;
        // The server carries out the call but closes the connection without answering.
        drop.dropAnswer = true;
        f.server.setFault(method, path, drop);

        CloudStorageService::Query query;
        std::optional<QJsonObject> body;
        if (path == "/api/desktop/files")
            query = {{method == "GET" ? "space_id" : "id", method == "GET" ? spaceId : fileId}};
        if (method == "POST")
            body = QJsonObject{{"name", "New"}};
        std::optional<UploadError> error;
        try {
            await(f.service.send(method, path, query, body));
        } catch (const UploadError &e) {
            error = e;
        }

        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
        const auto requests = f.server.requests();
        // One request per call, plus the earlier GET when kept: nothing is sent again.
        QCOMPARE(requests.size(), kept ? 2 : 1);
        if (kept)
            QCOMPARE(requests.at(1).clientPort, requests.at(0).clientPort);
        // The server did carry out the call: a POST adds a second Space and a DELETE removes the
        // file.
        QCOMPARE(f.server.spaces().size(), method == "POST" ? 2 : 1);
        QCOMPARE(f.server.files().size(), method == "DELETE" ? 0 : 1);
    }

    void answersCountOnlyOnceTheirHeaderEnded_data()
    {
        QTest::addColumn<QByteArray>("answer"); // written as it is, then the peer closes
        QTest::addColumn<bool>("counts");
        // Each of these rows closes inside a header, so no answer exists. An interim 100 does not
        // count as the final answer either.
        QTest::newRow("cut status line") << QByteArray("HTTP/1.1 20") << false;
        QTest::newRow("cut header line") << QByteArray("HTTP/1.1 200 OK\r\nConte") << false;
        QTest::newRow("no blank line")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n") << false;
        QTest::newRow("cut redirect")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /api/desktop/space\r\nConte") << false;
        QTest::newRow("cut after an interim answer")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nConte") << false;
        // The connection's close ends the body: the answer is whole.
        QTest::newRow("close-delimited body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: a/b\r\n\r\n{}") << true;
        // A status line and a blank line, with no body, already make a whole answer.
        QTest::newRow("header only") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << true;
    }

    // A connection that closes inside the answer's header gives no answer: the call fails as a failed
    // transfer, and a redirect cut that way is not followed.
    void answersCountOnlyOnceTheirHeaderEnded()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, counts);
        // Without a delay argument, the peer writes the answer and then closes.
        RawPeer peer(answer);
        const auto error =
            sendFailure(*serviceAt(peer.url()), "DELETE", "/api/desktop/files", {{"id", "f1"}});
        QCOMPARE(peer.requests(), 1);
        // Rows that count must succeed, and the others must fail as networkError.
        verifyOutcome(error, counts);
    }

    // Redirects are followed within the service's own origin only: the bearer token never goes elsewhere.
    void redirectsStayWithinTheOrigin()
    {
        CloudFixture f;
        tolvotest::LoopbackService elsewhere;
        const QByteArray here = f.server.baseUrl().toEncoded();
        // times sets how many requests the redirect applies to, and -1 makes every request
        // redirect.
        const auto redirect = [](int status, const QByteArray &location, int times = 1) {
            Fault fault{status, "", "text/plain", 0, false, times};
            fault.location = location;
            return fault;
        };

        // A 303 after a POST asks for the new place with a GET, without the body.
        f.server.addSpace("Moved");
        // The 303 points back at the list. The client GETs it with the bearer token, since the
        // target is the same origin, and no Space "Not made" is created.
        f.server.setFault("POST", "/api/desktop/space", redirect(303, here + "/api/desktop/space"));
        const auto listed = await(f.service.request<SpacesResponse>("POST", "/api/desktop/space", {},
                                                                    QJsonObject{{"name", "Not made"}}));
        // The GET returned only "Moved".
        QCOMPARE(listed.spaces.size(), 1);
        QCOMPARE(f.server.requests("GET", "/api/desktop/space").size(), 1);
        QCOMPARE(f.server.requests("GET", "/api/desktop/space").first().header("Authorization"),
                 "Bearer " + f.server.token().toUtf8());

        // A relative 307 keeps the method and the body.
        f.server.setFault("POST", "/api/desktop/upload-url", redirect(307, "/api/desktop/space"));
        // The relative 307 resolves against the service's own origin, and the POST with its body
        // reaches the create endpoint, making "Made".
        const auto created = await(f.service.request<SpaceResponse>("POST", "/api/desktop/upload-url", {},
                                                                    QJsonObject{{"name", "Made"}}));
        QCOMPARE(created.space.name, "Made");

        // Another host, even on loopback, is never asked; nor is a redirect followed for ever.
        f.server.setFault("GET", "/api/desktop/space",
                          redirect(302, elsewhere.baseUrl().toEncoded() + "/api/desktop/space"));
        // A redirect to another loopback service, on another port, is refused as a networkError,
        // so that service receives nothing.
        auto error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
        QCOMPARE(elsewhere.requests().size(), 0);

        // With -1, every GET redirects to itself.
        f.server.setFault("GET", "/api/desktop/space", redirect(302, "/api/desktop/space", -1));
        error = failureOf<SpacesResponse>(f.service, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
        // One GET comes from the 303 case and one from the refused redirect. Eleven come from the
        // loop: the first request plus ten followed redirects before the call gives up.
        QCOMPARE(f.server.requests("GET", "/api/desktop/space").size(), 1 + 1 + 11);
    }

    // A host name whose lookup never ends holds nothing up: the call's time-out, the service going away and
    // the other calls all go on while the lookup still waits.
    void pendingLookupsHoldNothingUp()
    {
        CloudFixture f;
        // The lookup of api.stalls.test blocks inside the override.
        auto stalled = serviceAt(QUrl("http://api.stalls.test:9"));
        stalled->setRequestTimeout(std::chrono::milliseconds(300));
        // The 300 ms time-out ends the call while its lookup still waits, so the count stays at 1.
        const auto error = failureOf<SpacesResponse>(*stalled, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
        QCOMPARE(stalledLookups.count(), 1);

        // With a 30 s time-out, only destroying the service can end this second call soon.
        stalled->setRequestTimeout(std::chrono::seconds(30));
        auto call = stalled->request<SpacesResponse>("GET", "/api/desktop/space");
        QTRY_COMPARE(stalledLookups.count(), 2);
        // Destroying the service completes the call at once, although both lookups are still
        // blocked.
        stalled.reset();
        QVERIFY(call.isReady());
        QCOMPARE(stalledLookups.count(), 2);

        // The fixture's own service keeps working while the stalled lookups wait.
        await(f.service.request<SpacesResponse>("GET", "/api/desktop/space"));
        QCOMPARE(stalledLookups.count(), 2);
        stalledLookups.release();
        // After the release, both blocked lookups return and leave the override.
        QTRY_COMPARE(stalledLookups.count(), 0);
    }

    // A service that goes away ends its calls at once: nothing of them runs on it afterwards.
    void aDestroyedServiceEndsItsCalls()
    {
        CloudFixture f;
        Fault slow;
        slow.delayMs = 300;
        // The 300 ms delay keeps both the load and the call pending when the service is destroyed.
        f.server.setFault("GET", "/api/desktop/space", slow);
        auto service = std::make_unique<CloudStorageService>(f.server.baseUrl(), std::nullopt);
        service->tokenProvider = [&] { return f.token; };
        QCoro::Task<void> load = service->loadSpaces();
        auto call = service->request<SpacesResponse>("GET", "/api/desktop/space");
        QVERIFY(!load.isReady());
        // Destroying the service finishes both tasks synchronously. Awaiting the call then
        // rethrows TransferCancelled.
        service.reset();
        QVERIFY(load.isReady());
        QVERIFY(call.isReady());
        QVERIFY_THROWS_EXCEPTION(TransferCancelled, await(std::move(call)));
    }

    void httpsWithAnInjectedTrust()
    {
        tolvotest::LoopbackService::Options options;
        options.https = true;
        CloudFixture f(options);
        f.server.addSpace("Secure");
        // The fixture's service trusts the loopback server's test certificate, so https works
        // here.
        const auto response = await(f.service.request<SpacesResponse>("GET", "/api/desktop/space"));
        QCOMPARE(response.spaces.size(), 1);
        QCOMPARE(response.spaces.first().name, "Secure");

        // Without the test certificate the peer is not trusted, kept connection or not.
        CloudStorageService untrusting(f.server.baseUrl(), std::nullopt);
        untrusting.tokenProvider = [&] { return f.token; };
        // A service created without that trust fails the handshake, which is reported as a
        // networkError.
        const auto error = failureOf<SpacesResponse>(untrusting, "GET", "/api/desktop/space");
        QVERIFY(error);
        QCOMPARE(error->kind(), UploadError::Kind::networkError);
    }
};

QTEST_GUILESS_MAIN(TestRequestPath)
#include "tst_requestpath.moc"
