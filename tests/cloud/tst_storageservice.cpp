// Spaces and files: what each operation does to the published state, against a real server.
#include "CloudFixture.h"

#include <QSignalSpy>
#include <QtTest>

using tolvotest::Fault;

namespace {
// Collects the names in list order so that whole lists can be compared with one QCOMPARE.
QStringList names(const QList<CloudSpace> &spaces)
{
    QStringList out;
    for (const auto &s : spaces)
        out << s.name;
    return out;
}
QStringList fileNames(const QList<CloudFile> &files)
{
    QStringList out;
    for (const auto &f : files)
        out << f.name;
    return out;
}
// Counts the GET file-list requests the loopback server recorded for one Space id. The bool
// comparison adds 0 or 1 per request. This shows that the service asked for a Space's files
// without depending on when the answer arrives.
int fileListRequests(const tolvotest::LoopbackService &server, const QString &spaceId)
{
    int n = 0;
    for (const auto &r : server.requests("GET", "/api/desktop/files"))
        n += r.queryValue("space_id") == spaceId;
    return n;
}
} // namespace

class TestStorageService : public QObject {
    Q_OBJECT

private slots:
    // One successful space load fills the Spaces, their counts, the usage and limit, and the
    // current Space. The current Space's file list follows later.
    void loadsSpacesAndTheCurrentSpaceFiles()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        f.server.addSpace("Beta");
        f.server.addFile(a, "one.txt", "12345");
        // 1 << 30 is one GiB. It is compared back as qint64 so both sides have the same type.
        f.server.setLimitBytes(1 << 30);
        await(f.service.loadSpaces());

        QCOMPARE(names(f.service.spaces()), QStringList({"Alpha", "Beta"}));
        const CloudSpace alpha = f.service.spaces().first();
        // Alpha's counts come from the server: one file of 5 bytes ("12345").
        QCOMPARE(alpha.file_count, 1);
        QCOMPARE(alpha.total_size, 5);
        QCOMPARE(alpha.icon, "folder.fill");
        QCOMPARE(alpha.color, "blue");
        QCOMPARE(alpha.is_public, false);
        // The share URL and access token must match the server's own record of the first Space.
        QCOMPARE(alpha.share_url, f.server.spaces().first().publicUrl);
        QCOMPARE(alpha.accessToken, f.server.spaces().first().accessToken);
        // With no earlier selection, the first Space in the list becomes current.
        QCOMPARE(f.service.currentSpace(), alpha);
        QCOMPARE(f.service.totalUsedBytes(), 5);
        QCOMPARE(f.service.limitBytes(), qint64(1) << 30);
        // The file list of the current Space loads on a later pass of the event loop.
        QVERIFY(f.service.files().isEmpty());
        QTRY_COMPARE(fileNames(f.service.files()), QStringList({"one.txt"}));
        const CloudFile file = f.service.files().first();
        QCOMPARE(file.space_id, a);
        QVERIFY(file.is_permanent);
        QCOMPARE(file.expires_at, std::nullopt);
        QVERIFY(file.download_url);
        // The models' rows follow the lists once per frame.
        QTRY_COMPARE(f.service.spacesModel()->rowCount(), 2);
        QTRY_COMPARE(f.service.filesModel()->rowCount(), 1);
    }

    // A failed load keeps the previous state and records the error. A load without a token clears
    // everything, sends no request and leaves lastError untouched.
    void withoutTokenTheStateIsClearedSilently()
    {
        CloudFixture f;
        f.server.addFile(f.server.addSpace("Alpha"), "one.txt", "1");
        await(f.service.loadSpaces());
        QTRY_COMPARE(f.service.files().size(), 1);
        f.server.setFault("GET", "/api/desktop/space", Fault{500, R"({"error":"down"})"});
        // ignoreMessage both silences the critical log and requires it; the test fails if the
        // message is not logged.
        QTest::ignoreMessage(QtCriticalMsg, "Loading spaces failed: down");
        await(f.service.loadSpaces());
        QCOMPARE(f.service.lastError(), "down");
        QCOMPARE(f.service.spaces().size(), 1); // a failed load keeps what was there

        f.server.clearRequests();
        // After this reset the token provider has nothing to give, so loadSpaces takes the
        // clearing path.
        f.token.reset();
        await(f.service.loadSpaces());
        QVERIFY(f.service.spaces().isEmpty());
        QVERIFY(f.service.files().isEmpty());
        QCOMPARE(f.service.currentSpace(), std::nullopt);
        QCOMPARE(f.service.totalUsedBytes(), 0);
        QCOMPARE(f.service.lastError(), "down");
        // clearRequests above makes this check cover only the tokenless load: no request reached
        // the server.
        QVERIFY(f.server.requests().isEmpty());
    }

    // Only a list the service answered counts as the account's Spaces: an empty list after a failure is
    // not an empty account, and a later failure keeps the list it had.
    void spacesCountAsLoadedOnlyAfterAnAnswer()
    {
        CloudFixture f;
        // The spy counts changes of the flag, not loads, so repeated states do not add entries.
        QSignalSpy changed(&f.service, &CloudStorageService::hasLoadedSpacesChanged);
        f.server.setFault("GET", "/api/desktop/space", Fault{401, R"({"error":"bad token"})"});
        QTest::ignoreMessage(QtCriticalMsg, "Loading spaces failed: bad token");
        await(f.service.loadSpaces());
        // A 401 before any answer leaves the flag false and emits nothing.
        QVERIFY(!f.service.hasLoadedSpaces());
        QVERIFY(changed.isEmpty());

        f.server.clearFaults();
        await(f.service.loadSpaces());
        QVERIFY(f.service.hasLoadedSpaces());
        // An answered empty list counts as loaded: the flag becomes true with zero Spaces, and one
        // change is emitted.
        QVERIFY(f.service.spaces().isEmpty());
        QCOMPARE(changed.size(), 1);

        f.server.setFault("GET", "/api/desktop/space", Fault{500, R"({"error":"down"})"});
        QTest::ignoreMessage(QtCriticalMsg, "Loading spaces failed: down");
        await(f.service.loadSpaces());
        // A failure after an answer keeps the flag true.
        QVERIFY(f.service.hasLoadedSpaces());

        f.token.reset();
        await(f.service.loadSpaces());
        // Only the tokenless clear resets the flag, which gives the second emission.
        QVERIFY(!f.service.hasLoadedSpaces());
        QCOMPARE(changed.size(), 2);
    }

    void currentSpaceIsPickedAgainOnEveryList()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        const QString b = f.server.addSpace("Beta");
        await(f.service.loadSpaces());
        // Selecting Beta starts a file-list request for it, which the QTRY waits for without
        // depending on files().
        f.service.selectSpace(f.service.spaces().at(1));
        QTRY_COMPARE(fileListRequests(f.server, b), 1);

        // Still listed: the fresh record (new counts) stays current and its files load again.
        f.server.addFile(b, "b.txt", "abc");
        // The reload replaces the current Space with the fresh record of the same id, whose
        // file_count is now 1, and asks for its files a second time.
        await(f.service.loadSpaces());
        QCOMPARE(f.service.currentSpace()->id, b);
        QCOMPARE(f.service.currentSpace()->file_count, 1);
        QTRY_COMPARE(fileListRequests(f.server, b), 2);
        QTRY_COMPARE(fileNames(f.service.files()), QStringList({"b.txt"}));

        // Gone: the first Space becomes current.
        await(f.service.send("DELETE", "/api/desktop/space", {{"id", b}}));
        await(f.service.loadSpaces());
        QCOMPARE(f.service.currentSpace()->id, a);
        QTRY_COMPARE(fileListRequests(f.server, a), 1);

        // Empty list: nothing is current and the files go.
        await(f.service.send("DELETE", "/api/desktop/space", {{"id", a}}));
        await(f.service.loadSpaces());
        QCOMPARE(f.service.currentSpace(), std::nullopt);
        QVERIFY(f.service.files().isEmpty());
    }

    // files() holds files of several Spaces. Each finished load puts its Space's files after the
    // others, so the order follows completion, not the order of the calls.
    void fileListsMergeInCompletionOrder()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        const QString b = f.server.addSpace("Beta");
        f.server.addFile(a, "a.txt", "a");
        f.server.addFile(b, "b.txt", "b");

        await(f.service.loadFiles(a));
        await(f.service.loadFiles(b));
        QCOMPARE(fileNames(f.service.files()), QStringList({"a.txt", "b.txt"}));
        await(f.service.loadFiles(a));
        // Reloading A moves a.txt behind b.txt: [a, b] becomes [b, a].
        QCOMPARE(fileNames(f.service.files()), QStringList({"b.txt", "a.txt"}));

        // Overlapping loads both keep their results: A is slowed down and finishes last.
        f.server.addFile(a, "a2.txt", "a2");
        // The fault delays only the next files GET, by 400 ms, because times is 1.
        Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        f.server.setFault("GET", "/api/desktop/files", slow);
        auto first = f.service.loadFiles(a);
        // The 50 ms wait lets A's request reach the server first and take the one slow answer, so
        // B's load finishes first.
        QTest::qWait(50);
        auto second = f.service.loadFiles(b);
        await(std::move(second));
        await(std::move(first));
        // A's result arrives last and lands after B's, bringing both of A's files. Neither
        // overlapping load discards the other's result.
        QCOMPARE(fileNames(f.service.files()), QStringList({"b.txt", "a2.txt", "a.txt"}));
    }

    // Names are sent and logged untrimmed. A duplicate name is accepted and appended, and the new
    // Space is selected and its files are requested.
    void createAppendsSelectsAndLogsTheNameAsTyped()
    {
        CloudFixture f;
        f.server.addSpace("Alpha");
        f.server.addSpace("  Trip ");
        await(f.service.loadSpaces());
        QTest::ignoreMessage(QtInfoMsg, "Created Space:   Trip ");
        await(f.service.createSpace("  Trip "));
        // The server already held a "  Trip " Space, so the created one is a third entry with the
        // same name.
        QCOMPARE(names(f.service.spaces()), QStringList({"Alpha", "  Trip ", "  Trip "}));
        QCOMPARE(f.service.currentSpace(), f.service.spaces().last());
        QCOMPARE(f.server.requests("POST", "/api/desktop/space").first().jsonBody(),
                 QJsonObject({{"name", "  Trip "}}));
        QTRY_COMPARE(fileListRequests(f.server, f.service.spaces().last().id), 1);

        // A refused create keeps the list at three and takes lastError from the answer's "error"
        // field.
        f.server.setFault("POST", "/api/desktop/space", Fault{400, R"({"error":"Name taken"})"});
        await(f.service.createSpace("X"));
        QCOMPARE(f.service.lastError(), "Name taken");
        QCOMPARE(f.service.spaces().size(), 3);
    }

    void deletingSpaces()
    {
        CloudFixture f;
        f.server.addSpace("Alpha");
        f.server.addSpace("Beta");
        f.server.addSpace("Gamma");
        await(f.service.loadSpaces());
        const CloudSpace alpha = f.service.spaces().at(0);

        await(f.service.deleteSpace(f.service.spaces().at(1)));
        QCOMPARE(names(f.service.spaces()), QStringList({"Alpha", "Gamma"}));
        // Deleting a Space that is not current leaves the current Space as it was.
        QCOMPARE(f.service.currentSpace()->id, alpha.id);

        await(f.service.deleteSpace(alpha));
        QCOMPARE(names(f.service.spaces()), QStringList({"Gamma"}));
        // Deleting the current Space makes the first remaining one current.
        QCOMPARE(f.service.currentSpace()->name, "Gamma");

        // A failed deletion keeps everything. (A fresh fixture: file loads of the Spaces deleted above may
        // still be answered 404 and would set their own error.)
        CloudFixture g;
        g.server.addFile(g.server.addSpace("Only"), "a.txt", "a");
        await(g.service.loadSpaces());
        QTRY_COMPARE(g.service.files().size(), 1);
        // The refusal text is carried under "message" here and still becomes lastError "no".
        g.server.setFault("DELETE", "/api/desktop/space", Fault{500, R"({"message":"no"})"});
        await(g.service.deleteSpace(g.service.spaces().first()));
        QCOMPARE(g.service.lastError(), "no");
        QCOMPARE(names(g.service.spaces()), QStringList({"Only"}));
        QCOMPARE(g.service.currentSpace()->name, "Only");
    }

    void deletingFiles()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        f.server.addFile(a, "keep.txt", "k");
        f.server.addFile(a, "drop.txt", "dd");
        await(f.service.loadSpaces());
        QTRY_COMPARE(f.service.files().size(), 2);
        // The server's file order is not assumed; drop.txt is picked by name.
        const CloudFile drop = f.service.files().first().name == "drop.txt" ? f.service.files().first()
                                                                            : f.service.files().last();

        // Only the first deletion is refused. The second deletion below succeeds with this fault
        // still set.
        f.server.setFault("DELETE", "/api/desktop/files",
                          Fault{500, R"({"error":"locked"})", "application/json", 0, false, 1});
        await(f.service.deleteFile(drop));
        // A refused deletion leaves both files in the list and sets lastError from the answer.
        QCOMPARE(f.service.files().size(), 2);
        QCOMPARE(f.service.lastError(), "locked");

        // Removed at once, before the reload brings fresh counts.
        QSignalSpy filesChanged(&f.service, &CloudStorageService::filesChanged);
        // The task is not awaited yet. The file disappears from files() while the reload that
        // follows the delete is still pending.
        auto task = f.service.deleteFile(drop);
        QTRY_VERIFY(!filesChanged.isEmpty());
        QCOMPARE(fileNames(f.service.files()), QStringList({"keep.txt"}));
        await(std::move(task));
        // After the reload the counts are fresh: one file, and 1 byte in use from keep.txt's "k".
        QCOMPARE(f.service.spaces().first().file_count, 1);
        QCOMPARE(f.service.totalUsedBytes(), 1);
        // The successful space reload also clears the "locked" error.
        QCOMPARE(f.service.lastError(), std::nullopt); // the reload succeeded
    }

    // A file-list failure sets lastError. A later successful file load and a create leave it as it
    // is; only a successful loadSpaces clears it.
    void lastErrorIsClearedOnlyByASuccessfulSpaceLoad()
    {
        CloudFixture f;
        const QString a = f.server.addSpace("Alpha");
        f.server.setFault("GET", "/api/desktop/files", Fault{503, R"({"error":"busy"})"});
        await(f.service.loadFiles(a));
        QCOMPARE(f.service.lastError(), "busy");
        f.server.clearFaults();
        await(f.service.loadFiles(a));
        await(f.service.createSpace("New"));
        QCOMPARE(f.service.lastError(), "busy");
        await(f.service.loadSpaces());
        QCOMPARE(f.service.lastError(), std::nullopt);
    }

    void publicUrlGivesTheAccessToken_data()
    {
        QTest::addColumn<QString>("publicUrl");
        // When this is empty, the row expects a token the client generates instead of one taken
        // from the link.
        QTest::addColumn<QString>("token"); // empty: generated
        QTest::newRow("link") << "https://x.test/tolvo/AbC123"
                              << "AbC123";
        QTest::newRow("trailing slash") << "https://x.test/tolvo/AbC123/"
                                        << "AbC123";
        // The last non-empty path segment is taken; the doubled slash and the query are ignored.
        QTest::newRow("slashes and a query") << "https://x.test/tolvo/AbC123//?ref=mail"
                                             << "AbC123";
        // Percent escapes in the segment are decoded, so "a%2Fb%20c" gives "a/b c".
        QTest::newRow("escaped") << "https://x.test/tolvo/a%2Fb%20c/"
                                 << "a/b c";
        QTest::newRow("origin only") << "https://x.test/"
                                     << "";
        QTest::newRow("not a url") << "not a url at all"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void publicUrlGivesTheAccessToken()
    {
        QFETCH(QString, publicUrl);
        QFETCH(QString, token);
        CloudFixture f;
        // A hand-made Space record is served as a canned 200 answer, so public_url can hold any
        // text.
        const QJsonObject space{{"id", "S"},
                                {"name", "N"},
                                {"storage_used_bytes", 0},
                                {"file_count", 0},
                                {"public_url", publicUrl},
                                {"created_at", "2026-01-01T00:00:00Z"}};
        const QJsonObject body{{"spaces", QJsonArray{space}},
                               {"usage", QJsonObject{{"used_bytes", 0}, {"limit_bytes", 1}}}};
        f.server.setFault("GET", "/api/desktop/space", Fault{200, QJsonDocument(body).toJson()});
        await(f.service.loadSpaces());
        const CloudSpace loaded = f.service.spaces().first();
        QCOMPARE(loaded.share_url, publicUrl);
        // A generated token is exactly 24 ASCII letters or digits.
        if (token.isEmpty())
            QVERIFY(QRegularExpression("^[A-Za-z0-9]{24}$").match(loaded.accessToken).hasMatch());
        else
            QCOMPARE(loaded.accessToken, token);
    }
};

QTEST_GUILESS_MAIN(TestStorageService)
#include "tst_storageservice.moc"
