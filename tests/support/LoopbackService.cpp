#include "LoopbackService.h"

#include "TestCertificate.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

namespace tolvotest {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.cbegin(), headers.cend(), [&](const auto &entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QString RecordedRequest::queryValue(const QString &key) const
{
    for (const auto &[name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

QJsonObject RecordedRequest::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

namespace {

// Enough that a delayed answer never holds up the client's other connections (Qt opens up to six).
constexpr size_t workerThreads = 16;

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString randomAccessToken()
{
    static const QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString token;
    for (int i = 0; i < 24; ++i)
        token.append(alphabet.at(QRandomGenerator::system()->bounded(static_cast<int>(alphabet.size()))));
    return token;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// "/upload" and "/download" name a whole family of capability URLs.
QString familyPath(const QString &method, const QString &path)
{
    if (method == QLatin1String("PUT") && path.startsWith(QLatin1String("/upload/")))
        return QStringLiteral("/upload");
    if (method == QLatin1String("GET") && path.startsWith(QLatin1String("/download/")))
        return QStringLiteral("/download");
    return path;
}

bool declaresBody(const httplib::Request &req)
{
    return req.get_header_value("Content-Length") != "0" &&
           (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"));
}

void answer(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void answerError(httplib::Response &res, int status, const QString &message)
{
    answer(res, status, {{QStringLiteral("error"), message}});
}

struct StoredSpace {
    QString id, name, accessToken, createdAt;
};

struct StoredFile {
    LoopbackService::FileRecord record;
    QString diskPath;
};

struct PendingUpload {
    QString spaceId, storagePath;
};

struct CompletedUpload {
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

} // namespace

class LoopbackService::Impl {
public:
    explicit Impl(const Options &options);
    ~Impl();

    // Fixed after construction.
    std::optional<QTemporaryDir> ownDir;
    QString dataDir, objectsDir, origin;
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
    bool applyFault(const Fault &fault, httplib::Response &res); // true when it answered
    void pause(int ms);
    void record(const RecordedRequest &rec);
    static RecordedRequest describe(const httplib::Request &req);

    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenReturned = false;
};

LoopbackService::Impl::Impl(const Options &options) : token(options.token), limitBytes(options.limitBytes)
{
    if (options.dataDir.isEmpty()) {
        ownDir.emplace();
        if (!ownDir->isValid())
            throw std::runtime_error("loopback service: cannot create a temporary folder");
        dataDir = ownDir->path();
    } else {
        dataDir = QDir(options.dataDir).absolutePath();
    }
    objectsDir = dataDir + QStringLiteral("/objects");
    if (!QDir().mkpath(objectsDir))
        throw std::runtime_error("loopback service: cannot create " + objectsDir.toStdString());

    if (options.https) {
        const TestCertificate certificate = TestCertificate::create(dataDir + QStringLiteral("/tls"));
        caPath = certificate.caCertificatePath;
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(caPath);
        if (ca.size() != 1)
            throw std::runtime_error("loopback service: cannot read the test CA");
        caCertificate = ca.first();
        server = std::make_unique<httplib::SSLServer>(
            QFile::encodeName(certificate.serverCertificatePath).constData(),
            QFile::encodeName(certificate.serverKeyPath).constData());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid())
        throw std::runtime_error("loopback service: server setup failed");

    // httplib's default also sets SO_REUSEPORT, which lets a second service share a fixed port unnoticed.
    server->set_socket_options([](socket_t sock) {
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    // One request per connection: no idle keep-alive connection can hold a worker or delay shutdown.
    server->set_keep_alive_max_count(1);

    const auto plain = [this](const httplib::Request &req, httplib::Response &res) {
        handle(req, res, nullptr);
    };
    const auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { handle(req, res, &reader); };
    server->Get(".*", plain);
    server->Options(".*", plain);
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);
    server->Delete(".*", withBody);

    const int port = options.port == 0
                         ? server->bind_to_any_port("127.0.0.1")
                         : (server->bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0)
        throw std::runtime_error("loopback service: cannot listen on 127.0.0.1:" +
                                 std::to_string(options.port));
    origin = QStringLiteral("%1://127.0.0.1:%2")
                 .arg(options.https ? QStringLiteral("https") : QStringLiteral("http"))
                 .arg(port);
    baseUrl = QUrl(origin);

    listener = std::thread([this] {
        server->listen_after_bind();
        listenReturned = true;
    });
    // stop() is a no-op until the listener runs, so the destructor must not be able to come first.
    while (!server->is_running() && !listenReturned)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server->is_running()) {
        listener.join();
        throw std::runtime_error("loopback service: listener failed");
    }
}

LoopbackService::Impl::~Impl()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopCondition.notify_all();
    server->stop();
    listener.join(); // also joins the workers
}

StoredSpace &LoopbackService::Impl::addSpaceLocked(const QString &name)
{
    spaces.append({newId(), name, randomAccessToken(), now()});
    return spaces.last();
}

const StoredSpace *LoopbackService::Impl::findSpaceLocked(const QString &id) const
{
    const auto it =
        std::find_if(spaces.cbegin(), spaces.cend(), [&](const StoredSpace &s) { return s.id == id; });
    return it == spaces.cend() ? nullptr : &*it;
}

qint64 LoopbackService::Impl::usedBytesLocked() const
{
    qint64 used = 0;
    for (const StoredFile &file : files)
        used += file.record.size;
    return used;
}

LoopbackService::SpaceRecord LoopbackService::Impl::spaceRecordLocked(const StoredSpace &space) const
{
    SpaceRecord record{space.id, space.name, space.accessToken,
                       origin + QStringLiteral("/tolvo/") + space.accessToken, space.createdAt};
    for (const StoredFile &file : files) {
        if (file.record.spaceId == space.id) {
            ++record.fileCount;
            record.usedBytes += file.record.size;
        }
    }
    return record;
}

QString LoopbackService::Impl::newStoragePath(const QString &spaceId, const QString &fileName) const
{
    return spaceId + QLatin1Char('/') + randomHex(8) + QLatin1Char('/') + fileName;
}

LoopbackService::FileRecord LoopbackService::Impl::newFileRecord(const QString &spaceId, const QString &name,
                                                                 const QString &mimeType,
                                                                 const QString &storagePath,
                                                                 qint64 size) const
{
    const QString id = newId();
    return {id,
            spaceId,
            name,
            mimeType,
            origin + QStringLiteral("/f/") + id,
            origin + QStringLiteral("/download/") + id,
            now(),
            storagePath,
            size};
}

namespace {

QJsonObject remoteSpace(const LoopbackService::SpaceRecord &space)
{
    return {{QStringLiteral("id"), space.id},
            {QStringLiteral("name"), space.name},
            {QStringLiteral("storage_used_bytes"), space.usedBytes},
            {QStringLiteral("file_count"), space.fileCount},
            {QStringLiteral("public_url"), space.publicUrl},
            {QStringLiteral("created_at"), space.createdAt}};
}

QJsonObject remoteFile(const LoopbackService::FileRecord &file)
{
    return {{QStringLiteral("id"), file.id},
            {QStringLiteral("space_id"), file.spaceId},
            {QStringLiteral("name"), file.name},
            {QStringLiteral("size"), file.size},
            {QStringLiteral("mime_type"), file.mimeType},
            {QStringLiteral("share_url"), file.shareUrl},
            {QStringLiteral("download_url"), file.downloadUrl},
            {QStringLiteral("created_at"), file.createdAt}};
}

} // namespace

RecordedRequest LoopbackService::Impl::describe(const httplib::Request &req)
{
    RecordedRequest rec;
    rec.method = QString::fromStdString(req.method);
    rec.path = QString::fromStdString(req.path);
    rec.rawTarget = QString::fromStdString(req.target);
    if (const qsizetype mark = rec.rawTarget.indexOf(QLatin1Char('?')); mark >= 0)
        rec.query = QUrlQuery(rec.rawTarget.mid(mark + 1)).queryItems(QUrl::FullyDecoded);
    // httplib files the peer's and its own addresses as headers; they were never sent.
    static const std::set<std::string> serverSide{"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
    for (const auto &[name, value] : req.headers) {
        if (!serverSide.contains(name))
            rec.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    return rec;
}

void LoopbackService::Impl::record(const RecordedRequest &rec)
{
    std::lock_guard lock(mutex);
    recorded.append(rec);
}

std::optional<Fault> LoopbackService::Impl::takeFault(const QString &method, const QString &path)
{
    std::lock_guard lock(mutex);
    const auto find = [&](const QString &wanted) {
        return std::find_if(faults.begin(), faults.end(), [&](const FaultRule &rule) {
            return rule.method == method && rule.path == wanted;
        });
    };
    auto it = find(path);
    if (it == faults.end())
        it = find(familyPath(method, path));
    if (it == faults.end())
        return std::nullopt;
    const Fault fault = it->fault;
    if (it->fault.times > 0 && --it->fault.times == 0)
        faults.erase(it);
    return fault;
}

void LoopbackService::Impl::pause(int ms)
{
    std::unique_lock lock(mutex);
    stopCondition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

bool LoopbackService::Impl::applyFault(const Fault &fault, httplib::Response &res)
{
    if (fault.delayMs > 0)
        pause(fault.delayMs);
    if (fault.closeConnection) {
        // Announce a body and fail to produce it: httplib then closes the socket mid-response, and the
        // client cannot mistake the answer for a complete one (nor resend it as if nothing arrived).
        res.status = fault.status != 0 ? fault.status : 200;
        res.set_content_provider(1024, fault.contentType.toStdString(),
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return true;
    }
    if (fault.status != 0) {
        res.status = fault.status;
        res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
        return true;
    }
    return false;
}

void LoopbackService::Impl::handle(const httplib::Request &req, httplib::Response &res,
                                   const httplib::ContentReader *reader)
{
    RecordedRequest rec = describe(req);
    const std::optional<Fault> fault = takeFault(rec.method, rec.path);
    if (reader && familyPath(rec.method, rec.path) == QLatin1String("/upload")) {
        serveUpload(std::move(rec), req, res, *reader, fault);
        return;
    }
    if (reader && declaresBody(req)) {
        std::string body;
        const bool complete = (*reader)([&](const char *data, size_t size) {
            body.append(data, size);
            return true;
        });
        if (!complete)
            return; // the connection is gone
        rec.body = QByteArray::fromStdString(body);
    }
    rec.bodySize = rec.body.size();
    record(rec);
    if (fault && applyFault(*fault, res))
        return;
    route(rec, res);
}

void LoopbackService::Impl::serveUpload(RecordedRequest rec, const httplib::Request &req,
                                        httplib::Response &res, const httplib::ContentReader &reader,
                                        const std::optional<Fault> &fault)
{
    const QString uploadToken = rec.path.mid(QStringLiteral("/upload/").size());
    std::optional<PendingUpload> claim;
    if (!fault || (fault->status == 0 && !fault->closeConnection)) {
        // Claimed for the length of the transfer, so two PUTs to one URL cannot both succeed.
        std::lock_guard lock(mutex);
        if (const auto it = pendingUploads.constFind(uploadToken); it != pendingUploads.cend()) {
            claim = *it;
            pendingUploads.erase(it);
        }
    }
    const auto unclaim = [&] {
        std::lock_guard lock(mutex);
        pendingUploads.insert(uploadToken, *claim);
    };

    // Client-chosen names never reach the disk: the object file has a random name.
    QFile out(objectsDir + QLatin1Char('/') + randomHex(16));
    if (claim && !out.open(QIODevice::WriteOnly)) {
        unclaim();
        answerError(res, 500, QStringLiteral("Cannot store the upload"));
        return;
    }
    qint64 received = 0;
    bool stored = true;
    if (declaresBody(req)) {
        stored = reader([&](const char *data, size_t size) {
            received += static_cast<qint64>(size);
            if (stopping)
                return false;
            return !out.isOpen() || out.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        });
    }
    if (out.isOpen())
        stored = out.flush() && stored;
    out.close();
    rec.bodySize = received;
    record(rec);

    if (!stored) {
        if (claim) {
            out.remove();
            unclaim();
        }
        answerError(res, 500, QStringLiteral("Upload interrupted"));
        return;
    }
    if (fault && applyFault(*fault, res))
        return;
    if (!claim) {
        answerError(res, 404, QStringLiteral("Upload URL not found"));
        return;
    }
    {
        std::lock_guard lock(mutex);
        completedUploads.insert(claim->storagePath, {claim->spaceId, out.fileName(), received});
    }
    answer(res, 200, {{QStringLiteral("ok"), true}});
}

void LoopbackService::Impl::route(const RecordedRequest &rec, httplib::Response &res)
{
    const QString &method = rec.method;
    const QString &path = rec.path;
    if (path.startsWith(QLatin1String("/api/desktop/"))) {
        const QByteArray expected = "Bearer " + [this] {
            std::lock_guard lock(mutex);
            return token.toUtf8();
        }();
        if (rec.header("Authorization") != expected)
            return answerError(res, 401, QStringLiteral("Unauthorized"));

        if (path == QLatin1String("/api/desktop/space")) {
            if (method == QLatin1String("GET"))
                return listSpaces(res);
            if (method == QLatin1String("POST"))
                return createSpace(rec, res);
            if (method == QLatin1String("DELETE"))
                return deleteSpace(rec, res);
        } else if (path == QLatin1String("/api/desktop/files")) {
            if (method == QLatin1String("GET"))
                return listFiles(rec, res);
            if (method == QLatin1String("POST"))
                return registerFile(rec, res);
            if (method == QLatin1String("DELETE"))
                return deleteFile(rec, res);
        } else if (path == QLatin1String("/api/desktop/upload-url")) {
            if (method == QLatin1String("POST"))
                return issueUploadUrl(rec, res);
        } else {
            return answerError(res, 404, QStringLiteral("Not found"));
        }
        return answerError(res, 405, QStringLiteral("Method not allowed"));
    }

    if (method == QLatin1String("GET") && familyPath(method, path) == QLatin1String("/download"))
        return serveDownload(path.mid(QStringLiteral("/download/").size()), res);
    if (method == QLatin1String("GET")) {
        std::lock_guard lock(mutex);
        if (const auto it = staticRoutes.constFind(path); it != staticRoutes.cend()) {
            res.status = it->status;
            res.set_content(it->body.toStdString(), it->contentType.toStdString());
            return;
        }
    }
    answerError(res, 404, QStringLiteral("Not found"));
}

void LoopbackService::Impl::listSpaces(httplib::Response &res)
{
    std::lock_guard lock(mutex);
    QJsonArray list;
    for (const StoredSpace &space : std::as_const(spaces))
        list.append(remoteSpace(spaceRecordLocked(space)));
    answer(res, 200,
           {{QStringLiteral("spaces"), list},
            {QStringLiteral("usage"), QJsonObject{{QStringLiteral("used_bytes"), usedBytesLocked()},
                                                  {QStringLiteral("limit_bytes"), limitBytes}}}});
}

void LoopbackService::Impl::createSpace(const RecordedRequest &rec, httplib::Response &res)
{
    const QJsonValue name = rec.jsonBody().value(QStringLiteral("name"));
    if (!name.isString())
        return answerError(res, 400, QStringLiteral("name must be a string"));
    std::lock_guard lock(mutex);
    const StoredSpace &space = addSpaceLocked(name.toString());
    answer(res, 200, {{QStringLiteral("space"), remoteSpace(spaceRecordLocked(space))}});
}

void LoopbackService::Impl::deleteSpace(const RecordedRequest &rec, httplib::Response &res)
{
    const QString id = rec.queryValue(QStringLiteral("id"));
    QStringList obsolete;
    {
        std::lock_guard lock(mutex);
        if (!findSpaceLocked(id))
            return answerError(res, 404, QStringLiteral("Space not found"));
        spaces.removeIf([&](const StoredSpace &space) { return space.id == id; });
        files.removeIf([&](const StoredFile &file) {
            if (file.record.spaceId == id)
                obsolete.append(file.diskPath);
            return file.record.spaceId == id;
        });
        completedUploads.removeIf([&](std::pair<const QString &, CompletedUpload &> entry) {
            if (entry.second.spaceId == id)
                obsolete.append(entry.second.diskPath);
            return entry.second.spaceId == id;
        });
    }
    for (const QString &path : std::as_const(obsolete))
        QFile::remove(path);
    answer(res, 200, {{QStringLiteral("ok"), true}});
}

void LoopbackService::Impl::listFiles(const RecordedRequest &rec, httplib::Response &res)
{
    const QString spaceId = rec.queryValue(QStringLiteral("space_id"));
    std::lock_guard lock(mutex);
    if (!findSpaceLocked(spaceId))
        return answerError(res, 404, QStringLiteral("Space not found"));
    QJsonArray list;
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (it->record.spaceId == spaceId)
            list.append(remoteFile(it->record));
    }
    answer(res, 200, {{QStringLiteral("files"), list}});
}

void LoopbackService::Impl::registerFile(const RecordedRequest &rec, httplib::Response &res)
{
    const QJsonObject body = rec.jsonBody();
    const QJsonValue spaceId = body.value(QStringLiteral("space_id"));
    const QJsonValue storagePath = body.value(QStringLiteral("storage_path"));
    const QJsonValue fileName = body.value(QStringLiteral("file_name"));
    const QJsonValue mimeType = body.value(QStringLiteral("mime_type"));
    if (!spaceId.isString() || !storagePath.isString() || !fileName.isString() || !mimeType.isString())
        return answerError(res, 400,
                           QStringLiteral("space_id, storage_path, file_name and mime_type must be strings"));

    std::lock_guard lock(mutex);
    if (!findSpaceLocked(spaceId.toString()))
        return answerError(res, 404, QStringLiteral("Space not found"));
    const auto upload = completedUploads.constFind(storagePath.toString());
    if (upload == completedUploads.cend() || upload->spaceId != spaceId.toString())
        return answerError(res, 400, QStringLiteral("No completed upload at storage_path"));

    StoredFile file{newFileRecord(spaceId.toString(), fileName.toString(), mimeType.toString(),
                                  storagePath.toString(), sizeOverride.value_or(upload->size)),
                    upload->diskPath};
    completedUploads.erase(upload);
    files.append(file);
    answer(res, 200, {{QStringLiteral("file"), remoteFile(file.record)}});
}

void LoopbackService::Impl::deleteFile(const RecordedRequest &rec, httplib::Response &res)
{
    const QString id = rec.queryValue(QStringLiteral("id"));
    QString diskPath;
    {
        std::lock_guard lock(mutex);
        const auto it = std::find_if(files.cbegin(), files.cend(),
                                     [&](const StoredFile &file) { return file.record.id == id; });
        if (it == files.cend())
            return answerError(res, 404, QStringLiteral("File not found"));
        diskPath = it->diskPath;
        files.erase(it);
    }
    QFile::remove(diskPath);
    answer(res, 200, {{QStringLiteral("ok"), true}});
}

void LoopbackService::Impl::issueUploadUrl(const RecordedRequest &rec, httplib::Response &res)
{
    const QJsonObject body = rec.jsonBody();
    const QJsonValue spaceId = body.value(QStringLiteral("space_id"));
    const QJsonValue fileName = body.value(QStringLiteral("file_name"));
    const qint64 fileSize = body.value(QStringLiteral("file_size")).toInteger(-1); // -1 for non-integers too
    if (!spaceId.isString() || !fileName.isString() || fileSize < 0)
        return answerError(
            res, 400,
            QStringLiteral("space_id and file_name must be strings, file_size a non-negative integer"));

    std::lock_guard lock(mutex);
    if (!findSpaceLocked(spaceId.toString()))
        return answerError(res, 404, QStringLiteral("Space not found"));
    if (fileSize > limitBytes - usedBytesLocked())
        return answerError(res, 413, QStringLiteral("Storage limit reached"));

    const QString uploadToken = randomHex(32);
    const QString storagePath = newStoragePath(spaceId.toString(), fileName.toString());
    pendingUploads.insert(uploadToken, {spaceId.toString(), storagePath});
    answer(res, 200,
           {{QStringLiteral("upload_url"),
             uploadUrlOverride.value_or(origin + QStringLiteral("/upload/") + uploadToken)},
            {QStringLiteral("storage_path"), storagePath}});
}

void LoopbackService::Impl::serveDownload(const QString &fileId, httplib::Response &res)
{
    QString diskPath, mimeType;
    {
        std::lock_guard lock(mutex);
        const auto it = std::find_if(files.cbegin(), files.cend(),
                                     [&](const StoredFile &file) { return file.record.id == fileId; });
        if (it == files.cend())
            return answerError(res, 404, QStringLiteral("File not found"));
        diskPath = it->diskPath;
        mimeType = it->record.mimeType;
    }
    auto file = std::make_shared<QFile>(diskPath);
    if (!file->open(QIODevice::ReadOnly))
        return answerError(res, 404, QStringLiteral("File not found"));
    res.status = 200;
    if (file->size() == 0) {
        res.set_content(std::string(), mimeType.toStdString());
        return;
    }
    res.set_content_provider(static_cast<size_t>(file->size()), mimeType.toStdString(),
                             [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 char buffer[64 * 1024];
                                 if (!file->seek(static_cast<qint64>(offset)))
                                     return false;
                                 const qint64 n =
                                     file->read(buffer, static_cast<qint64>(std::min(length, sizeof buffer)));
                                 return n > 0 && sink.write(buffer, static_cast<size_t>(n));
                             });
}

LoopbackService::LoopbackService() : LoopbackService(Options{}) {}

LoopbackService::LoopbackService(Options options) : d(std::make_unique<Impl>(options)) {}

LoopbackService::~LoopbackService() = default;

QUrl LoopbackService::baseUrl() const
{
    return d->baseUrl;
}

QSslConfiguration LoopbackService::clientTlsConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!d->caCertificate.isNull())
        configuration.setCaCertificates({d->caCertificate});
    return configuration;
}

QString LoopbackService::caCertificatePath() const
{
    return d->caPath;
}

QString LoopbackService::dataDir() const
{
    return d->dataDir;
}

QString LoopbackService::token() const
{
    std::lock_guard lock(d->mutex);
    return d->token;
}

void LoopbackService::setToken(const QString &token)
{
    std::lock_guard lock(d->mutex);
    d->token = token;
}

QString LoopbackService::addSpace(const QString &name)
{
    std::lock_guard lock(d->mutex);
    return d->addSpaceLocked(name).id;
}

QString LoopbackService::addFile(const QString &spaceId, const QString &name, const QByteArray &content,
                                 const QString &mimeType)
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->findSpaceLocked(spaceId))
            return {};
    }
    QFile out(d->objectsDir + QLatin1Char('/') + randomHex(16));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.flush())
        throw std::runtime_error("loopback service: cannot write " + out.fileName().toStdString());
    out.close();

    std::lock_guard lock(d->mutex);
    if (!d->findSpaceLocked(spaceId)) {
        QFile::remove(out.fileName());
        return {};
    }
    const FileRecord record =
        d->newFileRecord(spaceId, name, mimeType, d->newStoragePath(spaceId, name), content.size());
    d->files.append({record, out.fileName()});
    return record.id;
}

QList<LoopbackService::SpaceRecord> LoopbackService::spaces() const
{
    std::lock_guard lock(d->mutex);
    QList<SpaceRecord> result;
    for (const StoredSpace &space : std::as_const(d->spaces))
        result.append(d->spaceRecordLocked(space));
    return result;
}

QList<LoopbackService::FileRecord> LoopbackService::files(const QString &spaceId) const
{
    std::lock_guard lock(d->mutex);
    QList<FileRecord> result;
    for (const StoredFile &file : std::as_const(d->files)) {
        if (spaceId.isEmpty() || file.record.spaceId == spaceId)
            result.append(file.record);
    }
    return result;
}

qint64 LoopbackService::usedBytes() const
{
    std::lock_guard lock(d->mutex);
    return d->usedBytesLocked();
}

void LoopbackService::setLimitBytes(qint64 limitBytes)
{
    std::lock_guard lock(d->mutex);
    d->limitBytes = limitBytes;
}

QByteArray LoopbackService::storedBytes(const QString &fileId) const
{
    QString diskPath;
    {
        std::lock_guard lock(d->mutex);
        for (const StoredFile &file : std::as_const(d->files)) {
            if (file.record.id == fileId)
                diskPath = file.diskPath;
        }
    }
    QFile file(diskPath);
    return !diskPath.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<RecordedRequest> LoopbackService::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

QList<RecordedRequest> LoopbackService::requests(const QString &method, const QString &path) const
{
    const QString verb = method.toUpper();
    std::lock_guard lock(d->mutex);
    QList<RecordedRequest> result;
    for (const RecordedRequest &rec : std::as_const(d->recorded)) {
        if (rec.method == verb && (rec.path == path || familyPath(rec.method, rec.path) == path))
            result.append(rec);
    }
    return result;
}

void LoopbackService::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->recorded.clear();
}

void LoopbackService::setFault(const QString &method, const QString &path, Fault fault)
{
    const QString verb = method.toUpper();
    std::lock_guard lock(d->mutex);
    d->faults.removeIf([&](const FaultRule &rule) { return rule.method == verb && rule.path == path; });
    if (fault.times != 0)
        d->faults.append({verb, path, std::move(fault)});
}

void LoopbackService::clearFaults()
{
    std::lock_guard lock(d->mutex);
    d->faults.clear();
}

void LoopbackService::setRegisteredSizeOverride(std::optional<qint64> size)
{
    std::lock_guard lock(d->mutex);
    d->sizeOverride = size;
}

void LoopbackService::setUploadUrlOverride(std::optional<QString> url)
{
    std::lock_guard lock(d->mutex);
    d->uploadUrlOverride = std::move(url);
}

void LoopbackService::setStaticRoute(const QString &path, int status, const QByteArray &body,
                                     const QByteArray &contentType)
{
    std::lock_guard lock(d->mutex);
    d->staticRoutes.insert(path, {status, body, contentType});
}

} // namespace tolvotest
