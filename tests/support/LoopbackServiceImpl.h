/*
 * Holds the shared helpers and state behind the loopback service. Free functions make random hex
 * ids, 24-character access tokens, UUIDs, UTC timestamps and compact JSON answers, and map upload
 * and download URLs to the families that fault rules and request queries use. Impl keeps values
 * fixed at construction (folders, port, base URL, test CA) apart from the mutable tables of
 * spaces, files, uploads, recorded requests, faults, overrides and static routes, all guarded by
 * one mutex. Methods ending in Locked expect the caller to hold that mutex already. The httplib
 * server and its listener thread are owned by Impl.
 */
#pragma once

// The loopback service's inner state, shared by its routing (LoopbackService.cpp) and its endpoint
// handlers (LoopbackHandlers.cpp).
#include "LoopbackService.h"

#include <httplib.h>

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tolvotest {

inline QString randomHex(int bytes)
{
    // Draws `bytes` random bytes and hex-encodes them, so the text is twice as long: randomHex(16)
    // gives 32 lowercase hex characters.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

inline QString randomAccessToken()
{
    // Each of the 24 characters is drawn from these 62 symbols; bounded(62) yields an index from 0
    // to 61.
    static const QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString token;
    for (int i = 0; i < 24; ++i)
        token.append(alphabet.at(QRandomGenerator::system()->bounded(static_cast<int>(alphabet.size()))));
    return token;
}

inline QString newId()
{
    // A 36-character UUID in 8-4-4-4-12 form, with no surrounding braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline QString now()
{
    // A UTC time in ISO 8601 at second precision, ending in "Z".
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// "/upload" and "/download" name a whole family of capability URLs.
inline QString familyPath(const QString &method, const QString &path)
{
    // Only PUTs under "/upload/" and GETs under "/download/" join a family: PUT "/upload/abc" maps
    // to "/upload", but GET "/upload/abc" and PUT "/upload" keep their own paths.
    if (method == QLatin1String("PUT") && path.startsWith(QLatin1String("/upload/")))
        return QStringLiteral("/upload");
    if (method == QLatin1String("GET") && path.startsWith(QLatin1String("/download/")))
        return QStringLiteral("/download");
    return path;
}

inline bool declaresBody(const httplib::Request &req)
{
    // An explicit "Content-Length: 0" means no body. A missing header reads as "", which is not
    // "0", so one of the two headers must then be present; a chunked request without
    // Content-Length counts as having a body.
    return req.get_header_value("Content-Length") != "0" &&
           (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"));
}

inline void answer(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    // Replaces any earlier content and sets the JSON content type, so the last call decides the
    // answer.
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

inline void answerError(httplib::Response &res, int status, const QString &message)
{
    answer(res, status, {{QStringLiteral("error"), message}});
}

struct StoredSpace {
    QString id, name, accessToken, createdAt;
};

struct StoredFile {
    // The public record that files() hands out, paired with the place on disk where its bytes are
    // kept.
    LoopbackService::FileRecord record;
    QString diskPath;
};

struct PendingUpload {
    // Waits in pendingUploads under its upload token until a PUT arrives for it.
    QString spaceId, storagePath;
};

struct CompletedUpload {
    // Stored in completedUploads under its storage path, so a later registration can look up its
    // size and disk file.
    QString spaceId, diskPath;
    qint64 size = 0;
};

struct FaultRule {
    QString method, path;
    Fault fault;
};

struct StaticRoute {
    int status = 200;
    QByteArray body, contentType;
};

class LoopbackService::Impl {
public:
    explicit Impl(const Options &options);
    ~Impl();

    // Fixed after construction.
    std::optional<QTemporaryDir> ownDir;
    QString dataDir, objectsDir, origin;
    int port = 0;
    QUrl baseUrl;
    QString caPath;
    QSslCertificate caCertificate;

    // Everything below is guarded by mutex.
    mutable std::mutex mutex;
    std::condition_variable stopCondition;
    std::atomic<bool> stopping = false;
    QString token;
    qint64 limitBytes = 0;
    QList<StoredSpace> spaces;
    QList<StoredFile> files;
    QHash<QString, PendingUpload> pendingUploads;     // by upload token
    QHash<QString, CompletedUpload> completedUploads; // by storage path
    QList<RecordedRequest> recorded;
    QList<FaultRule> faults;
    std::optional<qint64> sizeOverride;
    std::optional<QString> uploadUrlOverride;
    QHash<QString, StaticRoute> staticRoutes;

    // Locked helpers: the caller holds mutex.
    StoredSpace &addSpaceLocked(const QString &name);
    const StoredSpace *findSpaceLocked(const QString &id) const;
    qint64 usedBytesLocked() const;
    SpaceRecord spaceRecordLocked(const StoredSpace &space) const;
    QString newStoragePath(const QString &spaceId, const QString &fileName) const;
    FileRecord newFileRecord(const QString &spaceId, const QString &name, const QString &mimeType,
                             const QString &storagePath, qint64 size) const;

private:
    void handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader);
    void serveUpload(RecordedRequest rec, const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader &reader, const std::optional<Fault> &fault);
    void route(const RecordedRequest &rec, httplib::Response &res);
    void listSpaces(httplib::Response &res);
    void createSpace(const RecordedRequest &rec, httplib::Response &res);
    void deleteSpace(const RecordedRequest &rec, httplib::Response &res);
    void listFiles(const RecordedRequest &rec, httplib::Response &res);
    void registerFile(const RecordedRequest &rec, httplib::Response &res);
    void deleteFile(const RecordedRequest &rec, httplib::Response &res);
    void issueUploadUrl(const RecordedRequest &rec, httplib::Response &res);
    void serveDownload(const QString &fileId, httplib::Response &res);

    std::optional<Fault> takeFault(const QString &method, const QString &path);
    // Gives the matching rule's fault, or nothing when no rule matches.
    bool applyFault(const Fault &fault, httplib::Response &res); // true when it answered
    static void dropConnection(const httplib::Request &req);
    // Calls visit(fd, local port, peer port) for each connected TCP socket of this process until it
    // returns true.
    static void forEachConnection(const std::function<bool(int, int, int)> &visit);
    void pause(int ms);
    void record(const RecordedRequest &rec);
    static RecordedRequest describe(const httplib::Request &req);

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // Set once the listener thread's call to listen has returned, whether or not it succeeded.
    std::atomic<bool> listenReturned = false;
};

} // namespace tolvotest
