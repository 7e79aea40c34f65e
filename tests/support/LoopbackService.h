#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tolvotest {

// One request as the service saw it. Header values are as the server parsed them: trailing whitespace
// is not part of a value (HTTP), so "Authorization: Bearer " records as "Bearer", and httplib 0.11
// percent-decodes values ("a%20b" records as "a b").
struct RecordedRequest {
    QString method;
    QString path;                         // percent-decoded
    QList<QPair<QString, QString>> query; // decoded, in the order received
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;     // empty for upload PUTs, whose bytes go to disk
    qint64 bodySize = 0; // bytes received; for upload PUTs the only record of the body
    QString rawTarget;   // path plus "?query" exactly as sent
    int clientPort = 0;  // the client's end of the connection: requests with the same one shared it

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    QJsonObject jsonBody() const;
};

// A canned answer or a misbehaviour for one method and path, applied before authentication.
struct Fault {
    int status = 0; // 0: no canned status; delayMs then applies to the normal answer
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool closeConnection = false; // headers announce a body that never comes, then the socket closes
    int times = -1;               // -1: until cleared
    bool dropAnswer = false;      // the request is carried out, then the socket closes before any answer
    // > 0: the body is this many filler bytes, announced by Content-Length; -1: a chunked body that never
    // ends (it stops when the client goes). Sent with `status`, or 200.
    qint64 bulkBytes = 0;
    QByteArray location = {}; // a Location header sent with `status`
};

// A real HTTP(S) server on 127.0.0.1 that plays the cloud service for tests and local runs.
// The listener and its worker threads are its own; every method may be called from any thread.
// State lives in memory; uploaded bytes go to files under the data folder.
//
// Error answers carry {"error": text}: 401 "Unauthorized", 404 "Space not found" / "File not found" /
// "Upload URL not found" / "Not found", 400 for a malformed body or an unknown storage path,
// 413 "Storage limit reached". Connections are kept open for further requests, as a real service does,
// until they have served 100 or stayed idle for 5 s; the service closes the idle ones when it stops.
class LoopbackService {
public:
    struct Options {
        QString token = QStringLiteral("test-token");
        bool https = false;
        QString dataDir; // empty: a temporary folder of its own, removed at destruction
        qint64 limitBytes = 5LL * 1024 * 1024 * 1024;
        quint16 port = 0; // 0: ephemeral
    };

    LoopbackService();
    explicit LoopbackService(Options options); // throws std::runtime_error when it cannot listen
    ~LoopbackService();
    LoopbackService(const LoopbackService &) = delete;
    LoopbackService &operator=(const LoopbackService &) = delete;

    QUrl baseUrl() const;                             // no path, no trailing slash
    QSslConfiguration clientTlsConfiguration() const; // CA list holds only the test CA
    QString caCertificatePath() const;                // PEM; empty without https
    QString dataDir() const;
    QString token() const;
    void setToken(const QString &token);

    QString addSpace(const QString &name);
    QString
    addFile(const QString &spaceId, const QString &name, const QByteArray &content,
            const QString &mimeType = QStringLiteral("application/octet-stream")); // empty if no such Space

    struct SpaceRecord {
        QString id, name, accessToken, publicUrl, createdAt;
        qint64 fileCount = 0, usedBytes = 0;
    };
    struct FileRecord {
        QString id, spaceId, name, mimeType, shareUrl, downloadUrl, createdAt, storagePath;
        qint64 size = 0;
    };
    QList<SpaceRecord> spaces() const;                          // creation order
    QList<FileRecord> files(const QString &spaceId = {}) const; // registration order; empty id: all
    qint64 usedBytes() const;
    void setLimitBytes(qint64 limitBytes);
    QByteArray storedBytes(const QString &fileId) const;

    QList<RecordedRequest> requests() const;
    // Exact path; "/upload" stands for every upload PUT and "/download" for every download.
    QList<RecordedRequest> requests(const QString &method, const QString &path) const;
    void clearRequests();

    // Same path rules as requests(); an exact path wins over "/upload" and "/download".
    void setFault(const QString &method, const QString &path, Fault fault);
    void clearFaults();
    void setRegisteredSizeOverride(std::optional<qint64> size);
    void setUploadUrlOverride(std::optional<QString> url);
    void setStaticRoute(const QString &path, int status, const QByteArray &body,
                        const QByteArray &contentType = "application/json"); // GET, no authentication

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tolvotest
