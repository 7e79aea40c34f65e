// The one-time carry-over of Spaces from the legacy state file, run by a Space list load.
#include "CloudFixture.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QtTest>

using tolvotest::Fault;

namespace {
// Builds a legacy state file body from the names, inserted as they are. For example, {"A","B"}
// gives {"version":2,"spaces":[{"name":"A"},{"name":"B"}]}, and an empty list gives an empty
// "spaces" array.
QByteArray legacy(const QStringList &names)
{
    QByteArray json = R"({"version":2,"spaces":[)";
    for (int i = 0; i < names.size(); ++i)
        json += (i ? "," : "") + QByteArray(R"({"name":")") + names[i].toUtf8() + R"("})";
    return json + "]}";
}

// Collects the name in each Space-creating POST the loopback service received, in order, so a name
// created twice shows up twice.
QStringList createdNames(const tolvotest::LoopbackService &server)
{
    QStringList out;
    for (const auto &r : server.requests("POST", "/api/desktop/space"))
        out << r.jsonBody().value("name").toString();
    return out;
}
} // namespace

class TestMigration : public QObject {
    Q_OBJECT

private slots:
    // Each row gives whether a legacy file exists and its bytes, and the Spaces already on the
    // server. It also gives an injected fault, the names expected to be created, whether the file
    // ends up under ".migrated", and whether the load lists Spaces a second time.
    void migration_data()
    {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("fault"); // "", "down" (creates fail), "taken" (.migrated exists)
        QTest::addColumn<QStringList>("creates");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("refreshed");

        // "Main Storage" is never created. A name repeated in the file is created once per
        // occurrence, and "Work" only exists on the server.
        QTest::newRow("duplicates and Main Storage")
            << true << legacy({"Main Storage", "Trip", "Trip"}) << QStringList{"Work"} << ""
            << QStringList{"Trip", "Trip"} << true << true;
        QTest::newRow("only Main Storage")
            << true << legacy({"Main Storage"}) << QStringList{} << "" << QStringList{} << true << true;
        // There is nothing to create, yet the file is still moved aside and the list is still
        // fetched again.
        QTest::newRow("all names exist") << true << legacy({"Work", "Home"}) << QStringList{"Home", "Work"}
                                         << "" << QStringList{} << true << true;
        // Names are matched case-sensitively, so "work" is created beside "Work".
        QTest::newRow("case differs")
            << true << legacy({"work"}) << QStringList{"Work"} << "" << QStringList{"work"} << true << true;
        // An empty array is moved aside without a second listing, and so is an unreadable file.
        QTest::newRow("empty array") << true << legacy({}) << QStringList{"Work"} << "" << QStringList{}
                                     << true << false;
        QTest::newRow("not JSON") << true << QByteArray("spaces: Trip") << QStringList{} << ""
                                  << QStringList{} << true << false;
        // One malformed element rejects the whole file, so "A" is not created either.
        QTest::newRow("bad element") << true
                                     << QByteArray(R"({"spaces":[{"name":"A"},{"defaultExpiry":"soon"}]})")
                                     << QStringList{} << "" << QStringList{} << true << false;
        QTest::newRow("no file") << false << QByteArray() << QStringList{} << "" << QStringList{} << false
                                 << false;
        // Creates that fail still end the migration: the file is moved and the list refreshed.
        QTest::newRow("service down during creates")
            << true << legacy({"A", "B"}) << QStringList{} << "down" << QStringList{"A", "B"} << true << true;
        // An existing ".migrated" file is not overwritten, so the legacy file stays where it is,
        // yet "A" is still created.
        QTest::newRow("move refused")
            << true << legacy({"A"}) << QStringList{} << "taken" << QStringList{"A"} << false << true;
    }

    void migration()
    {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, existing);
        QFETCH(QString, fault);
        QFETCH(QStringList, creates);
        QFETCH(bool, moved);
        QFETCH(bool, refreshed);

        CloudFixture f;
        for (const QString &name : existing)
            f.server.addSpace(name);
        if (hasFile)
            writeFile(f.legacyPath(), content);
        // "down" closes the connection on every create request.
        if (fault == "down") {
            Fault closed;
            closed.closeConnection = true;
            f.server.setFault("POST", "/api/desktop/space", closed);
        }
        if (fault == "taken")
            writeFile(f.legacyPath() + ".migrated", "earlier");

        await(f.service.loadSpaces());

        QCOMPARE(createdNames(f.server), creates);
        // The legacy file is gone only when one existed and the row expects it moved.
        QCOMPARE(QFile::exists(f.legacyPath()), hasFile && !moved);
        if (moved)
            QCOMPARE(QFile(f.legacyPath() + ".migrated").open(QIODevice::ReadOnly), true);
        if (fault == "taken") {
            QFile earlier(f.legacyPath() + ".migrated");
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        }
        // One GET belongs to the load itself. A second comes only in rows whose file decoded with
        // at least one entry.
        QCOMPARE(f.server.requests("GET", "/api/desktop/space").size(), refreshed ? 2 : 1);
        // With a fault injected, the Space count is not compared.
        if (fault.isEmpty())
            QCOMPARE(f.service.spaces().size(), existing.size() + creates.size());
        // Neither failed creates nor a refused move show up as the service's last error.
        QCOMPARE(f.service.lastError(), std::nullopt);
    }

    void runsOnceAndNotTwiceWhenLoadsOverlap()
    {
        CloudFixture f;
        writeFile(f.legacyPath(), legacy({"Trip"}));
        Fault slow;
        // Delaying each create by 300 ms keeps the first load's migration running while the second
        // load starts.
        slow.delayMs = 300;
        f.server.setFault("POST", "/api/desktop/space", slow);
        auto first = f.service.loadSpaces();
        auto second = f.service.loadSpaces();
        await(std::move(first));
        await(std::move(second));
        // The two overlapping loads together created "Trip" only once.
        QCOMPARE(createdNames(f.server), QStringList{"Trip"});

        // Moved aside: later loads make no further request.
        f.server.clearRequests();
        await(f.service.loadSpaces());
        QCOMPARE(f.server.requests("GET", "/api/desktop/space").size(), 1);
        QVERIFY(f.server.requests("POST", "/api/desktop/space").isEmpty());
    }

    void switchedOffOrWithoutFolderNothingHappens()
    {
        CloudFixture f;
        writeFile(f.legacyPath(), legacy({"Trip"}));
        // With migration switched off, the load leaves the legacy file in place.
        f.service.migratesLegacySpaces = false;
        await(f.service.loadSpaces());
        QVERIFY(QFile::exists(f.legacyPath()));

        // This service gets std::nullopt as its second argument. Although the fixture's legacy
        // file is still there, its load sends no create.
        CloudStorageService noFolder(f.server.baseUrl(), std::nullopt);
        noFolder.tokenProvider = [&] { return f.token; };
        await(noFolder.loadSpaces());
        QVERIFY(f.server.requests("POST", "/api/desktop/space").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
