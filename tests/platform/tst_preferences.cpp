#include "platform/Preferences.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_root.emplace();
        QVERIFY(m_root->isValid());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain key") << "sync.jobs_v2-x" << QByteArray(R"([{"id":"a"}])");
        QTest::newRow("binary value") << "blob" << QByteArray("a\0b\nc\r\xff", 7);
        QTest::newRow("empty value") << "empty" << QByteArray();
        QTest::newRow("unicode key") << QString::fromUtf8("r\u00e9sum\u00e9 \u2603") << QByteArray("1");
        QTest::newRow("parent key") << ".." << QByteArray("1");
        QTest::newRow("dot key") << "." << QByteArray("1");
        QTest::newRow("escaping path") << "../../etc/passwd" << QByteArray("1");
        QTest::newRow("subfolder path") << "a/b" << QByteArray("1");
        QTest::newRow("absolute path") << "/tmp/x" << QByteArray("1");
    }
    // Every key is one file directly in the folder and nowhere else, and holds exactly its bytes.
    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        Preferences preferences(m_root->filePath("prefs/nested"));

        QVERIFY(!preferences.data(key));
        QVERIFY(preferences.setData(key, value));
        QCOMPARE(preferences.data(key), std::optional(value));
        QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"prefs"});
        const QFileInfoList files =
            QDir(preferences.directory())
                .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().isFile());

        QVERIFY(preferences.appendRecord(key, "r"));
        QCOMPARE(preferences.records(key), QList<QByteArray>{"r"});
        QVERIFY(preferences.remove(key));
        QVERIFY(!preferences.data(key));
        QVERIFY(preferences.records(key).isEmpty());
        QVERIFY(
            QDir(preferences.directory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(preferences.remove(key));
    }

    // Keys that an encoding could fold onto one another, or onto another key's journal, keep their own
    // values and records.
    void keysStayDistinct()
    {
        const QStringList keys = {"a", "A",   "a%2F", "a/",     "a~", "a%7E", "a~journal",
                                  ".", "%2E", "..",   "%2E%2E", "%",  "%25",  "a%7Ejournal"};
        Preferences preferences(m_root->path());
        for (const QString &key : keys) {
            QVERIFY(preferences.setData(key, key.toUtf8()));
            QVERIFY(preferences.appendRecord(key, "record of " + key.toUtf8()));
        }
        for (const QString &key : keys) {
            QCOMPARE(preferences.data(key), std::optional(key.toUtf8()));
            QCOMPARE(preferences.records(key), QList<QByteArray>{"record of " + key.toUtf8()});
        }
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files | QDir::Hidden).size(), 2 * keys.size());
    }

    // Records pile up beside the value until the next value replaces them.
    void recordsLastUntilTheNextValue()
    {
        Preferences preferences(m_root->filePath("prefs"));
        QVERIFY(preferences.records("key").isEmpty());
        QVERIFY(preferences.appendRecord("key", "one"));
        QVERIFY(preferences.appendRecord("key", ""));
        QVERIFY(preferences.appendRecord("key", R"({"three":3})"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>({"one", "", R"({"three":3})"}));
        QVERIFY(!preferences.data("key")); // a journal is no value

        QVERIFY(preferences.setData("key", "folded"));
        QVERIFY(preferences.records("key").isEmpty());
        QVERIFY(preferences.appendRecord("key", "four"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>{"four"});
        QCOMPARE(preferences.data("key"), std::optional(QByteArray("folded")));
    }

    // A journal held open writes where the key's records are, also after a value or a removal deleted the
    // file it had open.
    void heldJournalFollowsTheKey()
    {
        Preferences preferences(m_root->filePath("prefs"));
        Preferences::Journal journal(preferences, "key");
        QVERIFY(journal.append("one"));
        QVERIFY(journal.append("two"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>({"one", "two"}));

        QVERIFY(preferences.setData("key", "folded"));
        QVERIFY(journal.append("three"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>{"three"});

        QVERIFY(preferences.remove("key"));
        QVERIFY(journal.append("four"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>{"four"});
        QVERIFY(!preferences.data("key"));
    }

    // A record cut short by a crash is no record, and the next append does not run into it.
    void unfinishedRecordIsDropped()
    {
        Preferences preferences(m_root->path());
        QVERIFY(preferences.appendRecord("key", "one"));
        const QString journal = m_root->filePath("key~journal");
        QVERIFY(QFileInfo(journal).isFile());
        QFile file(journal);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("{\"tw"), 4);
        file.close();
        QCOMPARE(preferences.records("key"), QList<QByteArray>{"one"});
        QVERIFY(preferences.appendRecord("key", "three"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>({"one", "three"}));

        // Also when nothing before it was finished.
        QVERIFY(preferences.remove("key"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("torn"), 4);
        file.close();
        QVERIFY(preferences.records("key").isEmpty());
        QVERIFY(preferences.appendRecord("key", "five"));
        QCOMPARE(preferences.records("key"), QList<QByteArray>{"five"});
    }

    void replaceLeavesOneFile()
    {
        Preferences preferences(m_root->path());
        QVERIFY(preferences.setData("key", "a much longer first value"));
        QVERIFY(preferences.setData("key", "short"));
        QCOMPARE(preferences.data("key"), std::optional(QByteArray("short")));
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"key"});
    }

    // Failures that stop root as well: a file where a folder should be and the other way round.
    void writeFailureSaysWhy()
    {
        // The folder cannot be created where a file is in the way.
        writeFile(m_root->filePath("blocked"), {});
        Preferences preferences(m_root->filePath("blocked/prefs"));
        QString error;
        QVERIFY(!preferences.setData("key", "value", &error));
        QCOMPARE(error, "Not a directory (" + m_root->filePath("blocked/prefs") + ")");
        QVERIFY(!preferences.data("key"));
        error.clear();
        QVERIFY(!preferences.appendRecord("key", "record", &error));
        QCOMPARE(error, "Not a directory (" + m_root->filePath("blocked/prefs") + ")");
        QVERIFY(preferences.records("key").isEmpty());

        // A key too long for a file name cannot be stored.
        Preferences plain(m_root->filePath("prefs"));
        const QString longKey(300, u'k');
        QVERIFY(!plain.setData(longKey, "value"));
        QVERIFY(!plain.data(longKey));
    }

    void unreadableValueIsMissing()
    {
        Preferences preferences(m_root->path());
        // A folder where the key's file should be is not a value.
        QVERIFY(QDir(m_root->path()).mkdir("key"));
        QVERIFY(!preferences.data("key"));
        QString error;
        QVERIFY(!preferences.setData("key", "value", &error));
        QCOMPARE(error, "Filename refers to a directory (" + m_root->filePath("key") + ")");
        QVERIFY(!preferences.remove("key"));
    }

    void journalInTheWay()
    {
        Preferences preferences(m_root->path());
        QVERIFY(QDir(m_root->path()).mkpath("key~journal/inside"));
        QString error;
        QVERIFY(!preferences.appendRecord("key", "record", &error));
        QCOMPARE(error, "Is a directory (" + m_root->filePath("key~journal") + ")");
        QVERIFY(preferences.records("key").isEmpty());

        // The value goes in, but the records it replaces could not be dropped: a failure all the same.
        error.clear();
        QVERIFY(!preferences.setData("key", "value", &error));
        QVERIFY(error.endsWith("(" + m_root->filePath("key~journal") + ")"));
        QCOMPARE(preferences.data("key"), std::optional(QByteArray("value")));
    }

private:
    std::optional<QTemporaryDir> m_root;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
