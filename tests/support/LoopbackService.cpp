// The loopback service's listener, request recording, faults and routing, and its public interface.
#include "LoopbackServiceImpl.h"

#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <netinet/in.h>
#include <netinet/tcp.h>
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
// A connection holds a worker for as long as it stays open, idle ones included: enough that the clients'
// kept connections (Qt opens up to six per host, libcurl one per upload under way) and a delayed answer
// never hold up another connection.
constexpr size_t workerThreads = 64;
// Like a real service: a connection serves many requests in turn, and one idle for this long is closed.
constexpr size_t requestsPerConnection = 100;
constexpr time_t idleConnectionSeconds = 5;
} // namespace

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
    // The connections take TCP_NODELAY over from the listening socket: httplib writes an answer's head and
    // body apart, and on a kept connection the body would otherwise wait for the client's delayed ACK.
    server->set_socket_options([](socket_t sock) {
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    });
    server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    server->set_keep_alive_max_count(requestsPerConnection);
    server->set_keep_alive_timeout(idleConnectionSeconds);

    // httplib compresses a JSON or text answer whenever the client offers it, with brotli at its slowest
    // level (seconds for a 10,000-file list) and no switch to turn that off. A local service gains nothing
    // from it: the offer is taken out before any handler runs, so every answer goes out as it is. The
    // request is httplib's own modifiable object, only handed over as const.
    server->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });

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

    port = options.port == 0 ? server->bind_to_any_port("127.0.0.1")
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
    // A worker waits on an idle connection until the client sends or the idle time is up; httplib does not
    // stop that wait, so the connections' reading sides are shut here. An answer being written still goes
    // out whole.
    forEachConnection([this](int fd, int localPort, int) {
        if (localPort == port)
            ::shutdown(fd, SHUT_RD);
        return false;
    });
    listener.join(); // also joins the workers
}

RecordedRequest LoopbackService::Impl::describe(const httplib::Request &req)
{
    RecordedRequest rec;
    rec.clientPort = req.remote_port;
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
    if (fault.bulkBytes != 0) {
        res.status = fault.status != 0 ? fault.status : 200;
        static const std::string filler(64 * 1024, 'x');
        const auto send = [this](size_t length, httplib::DataSink &sink) {
            return !stopping && sink.write(filler.data(), std::min(length, filler.size()));
        };
        if (fault.bulkBytes > 0) {
            res.set_content_provider(
                size_t(fault.bulkBytes), fault.contentType.toStdString(),
                [send](size_t, size_t length, httplib::DataSink &sink) { return send(length, sink); });
        } else {
            // At the pace of a fast network rather than of memory: a local peer that outruns the client's
            // reader makes Qt's HTTP thread gather the stream in one read loop before the client sees any.
            res.set_chunked_content_provider(fault.contentType.toStdString(),
                                             [this, send](size_t, httplib::DataSink &sink) {
                                                 pause(1);
                                                 return send(filler.size(), sink);
                                             });
        }
        return true;
    }
    if (fault.status != 0) {
        res.status = fault.status;
        res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
        if (!fault.location.isEmpty())
            res.set_header("Location", fault.location.toStdString());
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
    if (fault && fault->dropAnswer)
        dropConnection(req);
}

void LoopbackService::Impl::dropConnection(const httplib::Request &req)
{
    // httplib always answers and does not hand out the connection, so its socket is found by the two ports
    // and shut down: the client sees the connection end without a byte, and httplib's answer goes nowhere.
    forEachConnection([&req](int fd, int localPort, int peerPort) {
        if (localPort != req.local_port || peerPort != req.remote_port)
            return false;
        ::shutdown(fd, SHUT_RDWR);
        return true;
    });
}

void LoopbackService::Impl::forEachConnection(const std::function<bool(int, int, int)> &visit)
{
    const auto port = [](const sockaddr_storage &address) {
        if (address.ss_family == AF_INET)
            return int(ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port));
        if (address.ss_family == AF_INET6)
            return int(ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port));
        return -1;
    };
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    for (const QString &name : descriptors) {
        bool isNumber = false;
        const int fd = name.toInt(&isNumber);
        if (!isNumber)
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        if (visit(fd, port(local), port(peer)))
            return;
    }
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
