// The value types of the cloud model and the strict decoding of the service's records.
#include "cloud/ApiRecords.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudSpace.h"
#include "cloud/UploadError.h"
#include "platform/Iso8601.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Parses the text and decodes its top-level object. Text that is not a JSON object gives an empty
// QJsonObject, so it decodes the same as "{}".
std::optional<CloudSpace> decodeSpace(const char *json)
{
    return CloudSpace::fromJson(QJsonDocument::fromJson(json).object());
}
} // namespace

// Covers only value types and their decoders, so it runs under the GUI-less test main below.
class TestCloudModel : public QObject {
    Q_OBJECT

private slots:
    // The raw values are the display texts themselves, matched exactly in both directions by
    // index. Any difference in case or spacing, or a case's own identifier such as "never", finds
    // no value.
    void expiryOptionsMatchTextsExactly()
    {
        const QStringList texts{"Never (Permanent)", "24 Hours", "7 Days", "30 Days", "90 Days", "1 Year"};
        const auto all = FileExpiry::allCases();
        QCOMPARE(all.size(), 6);
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(FileExpiry::rawValue(all[i]), texts[i]);
            QCOMPARE(FileExpiry::fromRawValue(texts[i]), all[i]);
        }
        QVERIFY(!FileExpiry::fromRawValue("24 hours"));
        QVERIFY(!FileExpiry::fromRawValue("never"));
        QVERIFY(!FileExpiry::fromRawValue(" 7 Days"));
    }

    // 2000 tokens are drawn. Each must be exactly 24 characters from [A-Za-z0-9], since the
    // pattern is anchored at both ends, and no two tokens may match.
    void accessTokensAreRandomOverTheAlphabet()
    {
        const QRegularExpression shape("^[A-Za-z0-9]{24}$");
        QSet<QString> seen;
        QSet<QChar> characters;
        for (int i = 0; i < 2000; ++i) {
            const QString token = CloudSpace::generateAccessToken();
            QVERIFY2(shape.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
            for (QChar c : token)
                characters.insert(c);
        }
        QCOMPARE(seen.size(), 2000);
        QCOMPARE(characters.size(), 62); // 48,000 draws reach every character of the alphabet
    }

    // An empty object still decodes: every key has a default. The id, access token, share link and
    // creation time are made fresh while decoding.
    void decodingAnEmptyObjectGivesTheDefaults()
    {
        // Read a second early so that a stamp made during decoding cannot fall before it.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto space = decodeSpace("{}");
        QVERIFY(space);
        // The id must take the upper-case, hyphenated UUID form: 8-4-4-4-12 hex digits.
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(space->id)
                    .hasMatch());
        QCOMPARE(space->accessToken.size(), 24);
        QCOMPARE(space->name, "Untitled Space");
        QCOMPARE(space->description, std::nullopt);
        QCOMPARE(space->icon, "folder.fill");
        QCOMPARE(space->color, "blue");
        QCOMPARE(space->is_public, true);
        QCOMPARE(space->defaultExpiry, FileExpiryOption::never);
        QCOMPARE(space->file_count, 0);
        QCOMPARE(space->total_size, 0);
        // With no share_url given, the link is shareLinkPrefix() followed by the generated token.
        QCOMPARE(space->share_url, CloudSpace::shareLinkPrefix() + space->accessToken);
        const auto created = Iso8601::parse(space->created_at);
        QVERIFY(created);
        QVERIFY(*created >= before && *created <= QDateTime::currentDateTimeUtc().addSecs(1));

        // Decoding the same text again yields a new id and a new token, and so a different link.
        const auto other = decodeSpace("{}");
        QVERIFY(other->id != space->id);
        QVERIFY(other->share_url != space->share_url);
    }

    // Stored links whose path holds "/s/" are rebuilt from the token. "/S/" differs in case, so it
    // is kept, and a null link is rebuilt. Expiry must be null or an exact raw text. A field of
    // the wrong type, including a fractional count, fails the whole decode, while unknown keys are
    // ignored.
    void decoderRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("expectedShareUrl"); // "TOKEN" stands for prefix + access token

        QTest::newRow("share link kept")
            << QByteArray("{\"accessToken\":\"abc\",\"share_url\":\"https://x.test/tolvo/abc\"}") << true
            << "https://x.test/tolvo/abc";
        QTest::newRow("old /s/ link rebuilt")
            << QByteArray("{\"accessToken\":\"abc\",\"share_url\":\"https://x.test/s/abc\"}") << true
            << "TOKEN";
        QTest::newRow("null share link rebuilt")
            << QByteArray("{\"accessToken\":\"abc\",\"share_url\":null}") << true << "TOKEN";
        QTest::newRow("/S/ is not /s/")
            << QByteArray("{\"accessToken\":\"abc\",\"share_url\":\"https://x.test/S/abc\"}") << true
            << "https://x.test/S/abc";
        QTest::newRow("null expiry is never") << QByteArray("{\"defaultExpiry\":null}") << true << "TOKEN";
        QTest::newRow("expiry text") << QByteArray("{\"defaultExpiry\":\"7 Days\"}") << true << "TOKEN";
        QTest::newRow("made-up expiry") << QByteArray("{\"defaultExpiry\":\"2 Weeks\"}") << false << "";
        QTest::newRow("case name as expiry") << QByteArray("{\"defaultExpiry\":\"never\"}") << false << "";
        QTest::newRow("expiry other case") << QByteArray("{\"defaultExpiry\":\"24 hours\"}") << false << "";
        QTest::newRow("name is a number") << QByteArray("{\"name\":5}") << false << "";
        QTest::newRow("is_public is text") << QByteArray("{\"is_public\":\"yes\"}") << false << "";
        QTest::newRow("count is text") << QByteArray("{\"file_count\":\"3\"}") << false << "";
        QTest::newRow("count is fractional") << QByteArray("{\"file_count\":1.5}") << false << "";
        QTest::newRow("unknown keys ignored")
            << QByteArray("{\"extra\":[1,2],\"accessToken\":\"abc\"}") << true << "TOKEN";
    }

    void decoderRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QString, expectedShareUrl);
        const auto space = CloudSpace::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(bool(space), decodes);
        if (!space)
            return;
        // The token is known only after decoding, so the "TOKEN" placeholder is filled here, for
        // rows that decoded.
        if (expectedShareUrl == "TOKEN")
            expectedShareUrl = CloudSpace::shareLinkPrefix() + space->accessToken;
        QCOMPARE(space->share_url, expectedShareUrl);
    }

    // toJson omits a nullopt description instead of writing null, and writes the expiry as its
    // display text. Decoding that output gives back an equal space.
    void encoderRoundTripsAndLeavesOutAbsentOptionals()
    {
        CloudSpace space = CloudSpace::make(
            "S1", QString("tok"), "Photos", std::nullopt, QString("folder.fill"), QString("red"), false,
            FileExpiryOption::days30, 3, 1200, QString("https://x.test/tolvo/tok"), "2026-01-02T03:04:05Z");
        const QJsonObject json = space.toJson();
        QVERIFY(!json.contains("description"));
        QCOMPARE(json.value("color").toString(), "red");
        QCOMPARE(json.value("defaultExpiry").toString(), "30 Days");
        // toBool(true) defaults to true, so this passes only if a false is actually written.
        QCOMPARE(json.value("is_public").toBool(true), false);
        QCOMPARE(CloudSpace::fromJson(json), space);

        // Construction fills an absent token and link.
        const CloudSpace made =
            CloudSpace::make("S2", std::nullopt, "A", std::nullopt, std::nullopt, std::nullopt, true,
                             FileExpiryOption::never, 0, 0, std::nullopt, "t");
        // make() with a nullopt token and link fills them as decoding does: a 24-character token
        // and a link built from it.
        QCOMPARE(made.accessToken.size(), 24);
        QCOMPARE(made.share_url, CloudSpace::shareLinkPrefix() + made.accessToken);
    }

    // shareLink() returns share_url as stored, even an old "/s/" form that decoding would rebuild.
    // Only when share_url is unset does it build prefix plus token.
    void shareLinkPrefersTheStoredLink()
    {
        CloudSpace space;
        space.accessToken = "tok";
        space.share_url = "https://x.test/s/tok";
        QCOMPARE(space.shareLink(), "https://x.test/s/tok");
        space.share_url.reset();
        QCOMPARE(space.shareLink(), CloudSpace::shareLinkPrefix() + "tok");
        QVERIFY(CloudSpace::shareLinkPrefix().endsWith("/tolvo/"));
    }

    // The icon is chosen from the MIME text with case counting. "IMAGE/PNG" therefore falls back
    // to doc.fill, as octet-stream does, and tar and zip share archivebox.fill.
    void iconNames_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("icon");
        QTest::newRow("pdf") << "application/pdf"
                             << "doc.richtext.fill";
        QTest::newRow("image") << "image/png"
                               << "photo.fill";
        QTest::newRow("image in capitals") << "IMAGE/PNG"
                                           << "doc.fill";
        QTest::newRow("video") << "video/mp4"
                               << "film.fill";
        QTest::newRow("audio") << "audio/mpeg"
                               << "music.note";
        QTest::newRow("tar") << "application/x-tar"
                             << "archivebox.fill";
        QTest::newRow("zip") << "application/zip"
                             << "archivebox.fill";
        QTest::newRow("octet-stream") << "application/octet-stream"
                                      << "doc.fill";
    }

    void iconNames()
    {
        QFETCH(QString, mime);
        QFETCH(QString, icon);
        CloudFile file;
        file.mime_type = mime;
        QCOMPARE(file.iconName(), icon);
    }

    // A fixed "now" keeps the day count steady: expires_at is three days later.
    void expiryText()
    {
        const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        CloudFile file;
        file.is_permanent = true;
        file.expires_at = "2026-05-04T12:00:00Z";
        // Permanent wins over any date.
        QCOMPARE(file.expiryText(now), "Permanent");
        file.is_permanent = false;
        QVERIFY2(file.expiryText(now).startsWith("Expires "), qPrintable(file.expiryText(now)));
        QVERIFY(file.expiryText(now).contains("3"));
        file.expires_at = "not a date";
        // A date that cannot be parsed, like an absent one, falls back to "Permanent".
        QCOMPARE(file.expiryText(now), "Permanent");
        file.expires_at.reset();
        QCOMPARE(file.expiryText(now), "Permanent");
    }

    // Server and storage-full errors show their own message, and the other errors have fixed
    // texts.
    void uploadErrorTexts()
    {
        QCOMPARE(UploadError::serverError("boom").localizedDescription(), "boom");
        QCOMPARE(UploadError::storageFull("full").localizedDescription(), "full");
        QCOMPARE(UploadError::fileReadError().localizedDescription(),
                 "Could not read the local file from disk.");
        QCOMPARE(UploadError::networkError().localizedDescription(),
                 "Network connection failed during upload to tolvoweb.");
        QCOMPARE(UploadError::responseParseError().localizedDescription(),
                 "Could not parse server upload response.");
        // localizedDescription on an exception_ptr reads an UploadError's text, or a plain
        // standard exception's what() text.
        const std::exception_ptr thrown = std::make_exception_ptr(UploadError::storageFull("quota"));
        QCOMPARE(localizedDescription(thrown), "quota");
        QCOMPARE(localizedDescription(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
    }

    // Each row is a response body and whether SpacesResponse decodes from it strictly.
    void strictRecordDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // A complete space record, reused inside the spaces arrays of the rows below.
        const QByteArray space = "{\"id\":\"1\",\"name\":\"A\",\"storage_used_bytes\":10,\"file_count\":1,"
                                 "\"public_url\":\"u\",\"created_at\":\"t\"}";
        QTest::newRow("complete") << QByteArray("{\"spaces\":[" + space +
                                                "],\"usage\":{\"used_bytes\":5,\"limit_bytes\":9}}")
                                  << true;
        QTest::newRow("extra keys")
            << QByteArray("{\"x\":1,\"spaces\":[],\"usage\":{\"used_bytes\":5,\"limit_bytes\":9,\"y\":2}}")
            << true;
        // A whole number written as a float, such as 5.0, passes as an integer.
        QTest::newRow("whole float")
            << QByteArray("{\"spaces\":[],\"usage\":{\"used_bytes\":5.0,\"limit_bytes\":9}}") << true;
        // Required keys must be present and not null.
        QTest::newRow("no limit") << QByteArray("{\"spaces\":[],\"usage\":{\"used_bytes\":5}}") << false;
        QTest::newRow("null field")
            << QByteArray("{\"spaces\":[],\"usage\":{\"used_bytes\":null,\"limit_bytes\":9}}") << false;
        // 5.5 and the text "5" are not integers, so either one fails the response.
        QTest::newRow("fraction") << QByteArray(
                                         "{\"spaces\":[],\"usage\":{\"used_bytes\":5.5,\"limit_bytes\":9}}")
                                  << false;
        QTest::newRow("text number")
            << QByteArray("{\"spaces\":[],\"usage\":{\"used_bytes\":\"5\",\"limit_bytes\":9}}") << false;
        // One incomplete element in the array fails the whole response, not just that element.
        QTest::newRow("one bad element")
            << QByteArray("{\"spaces\":[" + space +
                          ",{\"id\":\"2\"}],\"usage\":{\"used_bytes\":5,\"limit_bytes\":9}}")
            << false;
        // A body with nothing decodable gives no value, whether it is an empty object, a top-level
        // array or empty text.
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("empty body") << QByteArray("") << false;
    }

    void strictRecordDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(bool(decodeRecord<SpacesResponse>(json)), decodes);
    }

    // A file list decodes with size as an integer. A file record holding only an id fails, and so
    // does a Target without storage_path.
    void fileRecordsDecode()
    {
        const auto list = decodeRecord<FileListResponse>(
            "{\"files\":[{\"id\":\"f\",\"space_id\":\"s\",\"name\":\"a.txt\",\"size\":3,\"mime_type\":\"text/"
            "plain\",\"share_url\":\"https://x/f\",\"download_url\":\"https://x/d\",\"created_at\":\"t\"}]}");
        QVERIFY(list);
        QCOMPARE(list->files.size(), 1);
        QCOMPARE(list->files[0].size, 3);
        QVERIFY(!decodeRecord<FileResponse>("{\"file\":{\"id\":\"f\"}}"));
        QVERIFY(decodeRecord<Target>("{\"upload_url\":\"u\",\"storage_path\":\"p\"}"));
        QVERIFY(!decodeRecord<Target>("{\"upload_url\":\"u\"}"));
    }
};

QTEST_GUILESS_MAIN(TestCloudModel)
#include "tst_cloudmodel.moc"
