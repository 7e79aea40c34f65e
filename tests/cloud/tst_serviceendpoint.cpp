// Which service origins the client accepts from the environment.
#include "cloud/ServiceEndpoint.h"

#include <QtTest>

// Data-driven checks of ServiceEndpoint::validateBaseURL, plus one check of how resolveBaseURL
// reacts to the environment variable that replaces the built-in origin.
class TestServiceEndpoint : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an input with the origin expected back, or an empty string for a refusal.
    // Accepted rows are https origins, and plain http only to loopback names: 127.x.x.x, localhost
    // and [::1]. A path, query, user info, missing host or other scheme makes the input refused.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted"); // the origin used, or empty when refused
        QTest::newRow("https") << "https://files.example.org"
                               << "https://files.example.org";
        // A lone trailing "/" is dropped rather than refused, while a real path such as "/api" is
        // refused.
        QTest::newRow("https trailing slash") << "https://files.example.org/"
                                              << "https://files.example.org";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080"
                                       << "http://127.0.0.1:8080";
        QTest::newRow("loopback range") << "http://127.1.2.3:9"
                                        << "http://127.1.2.3:9";
        QTest::newRow("localhost") << "http://localhost:5000"
                                   << "http://localhost:5000";
        QTest::newRow("ipv6 loopback") << "http://[::1]:5000"
                                       << "http://[::1]:5000";
        QTest::newRow("plain http elsewhere") << "http://files.example.org"
                                              << "";
        QTest::newRow("private address") << "http://192.168.1.10"
                                         << "";
        QTest::newRow("other scheme") << "ftp://files.example.org"
                                      << "";
        QTest::newRow("with a path") << "https://files.example.org/api"
                                     << "";
        QTest::newRow("with a query") << "https://files.example.org?x=1"
                                      << "";
        QTest::newRow("with credentials") << "https://user:pw@files.example.org"
                                          << "";
        QTest::newRow("no host") << "https://"
                                 << "";
        QTest::newRow("garbage") << "not a url"
                                 << "";
    }

    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        const auto result = ServiceEndpoint::validateBaseURL(text);
        // A refusal comes back as a QString message, and it must name the environment variable so
        // the user can tell which setting to change.
        if (accepted.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(result));
            QVERIFY(std::get<QString>(result).contains("TOLVOAPP_SERVICE_URL"));
        } else {
            QVERIFY(std::holds_alternative<QUrl>(result));
            // Comparing through toString also checks the normalisation, for example the trailing
            // slash being removed.
            QCOMPARE(std::get<QUrl>(result).toString(), accepted);
        }
    }

    void environmentReplacesTheBuiltInOrigin()
    {
        // The variable is process-wide, so it is unset both at the start and at the end to keep
        // other tests unaffected.
        qunsetenv("TOLVOAPP_SERVICE_URL");
        QCOMPARE(std::get<QUrl>(ServiceEndpoint::resolveBaseURL()), ServiceEndpoint::builtInBaseURL());
        QCOMPARE(ServiceEndpoint::builtInBaseURL().scheme(), "https");
        qputenv("TOLVOAPP_SERVICE_URL", "http://127.0.0.1:7000");
        QCOMPARE(std::get<QUrl>(ServiceEndpoint::resolveBaseURL()), QUrl("http://127.0.0.1:7000"));
        // A non-loopback http value gives the refusal text; resolveBaseURL does not fall back to
        // the built-in origin.
        qputenv("TOLVOAPP_SERVICE_URL", "http://remote.example.org");
        QVERIFY(std::holds_alternative<QString>(ServiceEndpoint::resolveBaseURL()));
        qunsetenv("TOLVOAPP_SERVICE_URL");
    }
};

QTEST_GUILESS_MAIN(TestServiceEndpoint)
#include "tst_serviceendpoint.moc"
