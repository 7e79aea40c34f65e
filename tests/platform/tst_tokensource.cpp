// Where the bearer token comes from when it is given in the environment, and how values are announced.
#include "platform/DesktopTokenSource.h"

#include <QSignalSpy>
#include <QtTest>

class TestTokenSource : public QObject {
    Q_OBJECT

private slots:
    void unknownUntilTheFirstValue()
    {
        TokenSource source;
        QSignalSpy changed(&source, &TokenSource::tokenChanged);
        QVERIFY(!source.hasValue());
        source.setToken(std::nullopt); // "no token" is a value too
        QVERIFY(source.hasValue());
        QCOMPARE(source.token(), std::nullopt);
        source.setToken(QString("abc"));
        QCOMPARE(source.token(), "abc");
        QCOMPARE(changed.size(), 2);
    }

    void environmentTokenIsTakenAtStart()
    {
        qputenv("TOLVOAPP_TOKEN", "from-environment");
        DesktopTokenSource source;
        QSignalSpy changed(&source, &TokenSource::tokenChanged);
        source.start();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(source.token(), "from-environment");
        qunsetenv("TOLVOAPP_TOKEN");
    }
};

QTEST_GUILESS_MAIN(TestTokenSource)
#include "tst_tokensource.moc"
