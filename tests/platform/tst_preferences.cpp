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

        QVERIFY(preferences.remove(key));
        QVERIFY(!preferences.data(key));
        QVERIFY(
            QDir(preferences.directory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(preferences.remove(key));
    }

    // Keys that an encoding could fold onto one another keep their own values.
    void keysStayDistinct()
    {
        const QStringList keys = {"a", "A",   "a%2F", "a/",     "a~", "a%7E",
                                  ".", "%2E", "..",   "%2E%2E", "%",  "%25"};
        Preferences preferences(m_root->path());
        for (const QString &key : keys)
            QVERIFY(preferences.setData(key, key.toUtf8()));
        for (const QString &key : keys)
            QCOMPARE(preferences.data(key), std::optional(key.toUtf8()));
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files | QDir::Hidden).size(), keys.size());
    }

    void replaceLeavesOneFile()
    {
        Preferences preferences(m_root->path());
        QVERIFY(preferences.setData("key", "a much longer first value"));
        QVERIFY(preferences.setData("key", "short"));
        QCOMPARE(preferences.data("key"), std::optional(QByteArray("short")));
        QCOMPARE(QDir(m_root->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"key"});
    }

    void writeFailureReportsFalse()
    {
        // The folder cannot be created where a file is in the way.
        writeFile(m_root->filePath("blocked"), {});
        Preferences preferences(m_root->filePath("blocked/prefs"));
        QVERIFY(!preferences.setData("key", "value"));
        QVERIFY(!preferences.data("key"));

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
        QVERIFY(!preferences.setData("key", "value"));
        QVERIFY(!preferences.remove("key"));
    }

private:
    std::optional<QTemporaryDir> m_root;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
