/*
 * Talks to the service's desktop API and publishes the results as Qt properties and list models.
 * perform builds each authenticated request, follows same-origin redirects within one time limit,
 * and turns HTTP and transfer failures into UploadError; send sits on top of it. reportingFailure
 * turns those errors into lastError for the public operations. loadSpaces fetches Spaces and
 * usage, applySpaces keeps or picks the current Space and schedules loadFiles for it, and
 * loadFiles merges that Space's files into the shared list. Creation and deletions call the
 * service first and change local state only after it succeeds.
 */
#include "cloud/CloudStorageService.h"

#include "cloud/Log.h"
#include "cloud/ServiceEndpoint.h"
#include "platform/Formatters.h"
#include "platform/HttpTransfer.h"
#include "platform/JsonValues.h"
#include "platform/MainThreadTask.h"
#include "platform/Network.h"
#include "platform/TransferError.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <memory>

namespace {
QString failureMessage(const QByteArray &body, int status)
{
    // The "message" string is preferred, then "error". For example, a body {"error":"quota"} with
    // status 400 gives "quota", and a body that is not JSON with status 502 gives "HTTP 502".
    if (const std::optional<QJsonObject> object = parseObject(body)) {
        const QJsonValue message = object->value(QLatin1String("message"));
        if (message.isString())
            return message.toString();
        const QJsonValue error = object->value(QLatin1String("error"));
        if (error.isString())
            return error.toString();
    }
    return QStringLiteral("HTTP %1").arg(status);
}
} // namespace

CloudStorageService::CloudStorageService(QObject *parent)
    : CloudStorageService(ServiceEndpoint::builtInBaseURL(), defaultLegacyStatePath(), parent)
{
}

CloudStorageService::CloudStorageService(QUrl baseURL, std::optional<QString> legacyStatePath,
                                         QObject *parent)
    : QObject(parent), m_baseURL(std::move(baseURL)), m_legacyStatePath(std::move(legacyStatePath)),
      m_spacesModel(new ValueListModel(&CloudSpace::staticMetaObject, this)),
      m_filesModel(new ValueListModel(&CloudFile::staticMetaObject, this))
{
}

std::optional<QString> CloudStorageService::defaultLegacyStatePath()
{
    // With no writable data location there is no legacy path at all, rather than a relative one.
    const QString dataDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataDirectory.isEmpty())
        return std::nullopt;
    return dataDirectory + QStringLiteral("/TolvoCloud/storage_state.json");
}

void CloudStorageService::setSslConfiguration(const QSslConfiguration &configuration)
{
    // Only the CA certificates are kept, as PEM, and they replace any earlier set. Each later
    // request carries them as its trusted certificates.
    m_trustedCertificates.clear();
    for (const QSslCertificate &certificate : configuration.caCertificates())
        m_trustedCertificates += certificate.toPem();
}

std::optional<QString> CloudStorageService::currentToken() const
{
    // Without a token provider this counts as signed out, so perform refuses to send.
    return tokenProvider ? tokenProvider() : std::nullopt;
}

namespace {
// Qt's rule for a redirect, kept from when these calls went through it: followed only to the same origin
// (the bearer token must never reach another host), at most this many times.
constexpr int maxRedirects = 10;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // An absent port counts as the scheme's default. So a URL with https and port 443 matches the
    // same host with no port, while http and https never match.
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}
} // namespace

QCoro::Task<QByteArray> CloudStorageService::perform(QString method, QString path, Query query,
                                                     std::optional<QJsonObject> body)
{
    const std::optional<QString> token = currentToken();
    if (!token)
        throw UploadError::serverError(
            QStringLiteral("You are not signed in. Add your account token, then try again."));

    HttpTransfer::Request request;
    request.url = m_baseURL;
    // The path is appended to any path the base URL already has, so a base path /v1 gives
    // /v1/api/desktop/space.
    request.url.setPath(request.url.path() + path);
    if (!query.isEmpty()) {
        // Every byte but the unreserved ones is escaped, once: QUrlQuery would leave '+' (read as a space by
        // many servers) and an existing "%41" as they are, so the service would see another value.
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            // Pairs are joined in the order given. For example, the value a+b%41 is sent as
            // a%2Bb%2541.
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        request.url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    request.method = method.toLatin1();
    // The inactivity timeout applies to each transfer; the overall limit is the deadline set
    // below.
    request.inactivityTimeout = m_requestTimeout;
    request.trustedCertificates = m_trustedCertificates;
    request.headers = {{"Authorization", "Bearer " + token->toUtf8()},
                       {"User-Agent", "TolvoCloud-Mac/" + appVersion().toUtf8()}};
    QByteArray payload;
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }

    // One deadline covers the first request and every redirect it follows, and each hop gets only
    // the time left.
    const auto deadline = std::chrono::steady_clock::now() + m_requestTimeLimit;
    HttpTransfer::Answer answer;
    for (int redirects = 0;; ++redirects) {
        // 0 would mean no limit at all.
        request.timeLimit = std::max(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(1));
        try {
            answer = co_await HttpTransfer::send(this, request, payload);
        } catch (const TransferCancelled &) {
            // Cancellation is passed on unchanged rather than reported as a network error.
            throw; // this service is going away
        } catch (const AnswerTooLarge &) {
            throw UploadError::serverError(
                QStringLiteral("The service's answer was larger than %1 and was not read.")
                    .arg(Formatters::binaryByteCount(answerLimit)));
        } catch (const TransferError &) {
            throw UploadError::networkError();
        }
        const int status = answer.status;
        const bool redirected =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        // A 3xx without a valid target ends the loop and is reported below as a server error
        // carrying its status.
        if (!redirected || !answer.redirectTarget.isValid())
            break;
        // redirects counts the hops already followed, so the tenth redirect is still followed and
        // an eleventh throws. A redirect to another origin throws at once.
        if (!sameOrigin(answer.redirectTarget, request.url) || redirects == maxRedirects)
            throw UploadError::networkError();
        request.url = answer.redirectTarget;
        // A 303, and a 301 or 302 after a POST, turn the request into a GET without a body.
        if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
            request.method = "GET";
            payload.clear();
            // The Content-Type header belongs to the dropped body. A 307 or 308 keeps the method,
            // body and header.
            request.headers.removeIf([](const auto &header) { return header.first == "Content-Type"; });
        }
    }

    const int status = answer.status;
    // Any 2xx status is a success. 413 becomes a storage-full error and every other status a
    // server error, both carrying the service's message.
    if (status >= 200 && status <= 299)
        co_return std::move(answer.body);
    const QString message = failureMessage(answer.body, status);
    if (status == 413)
        throw UploadError::storageFull(message);
    throw UploadError::serverError(message);
}

QCoro::Task<void> CloudStorageService::send(QString method, QString path, Query query,
                                            std::optional<QJsonObject> body)
{
    // The answer body is discarded; only success or the thrown error matters.
    co_await perform(std::move(method), std::move(path), std::move(query), std::move(body));
}

// --- published state ---

void CloudStorageService::setSpaces(QList<CloudSpace> spaces)
{
    // Equal lists return early, so the model is not reset and no signal fires for unchanged data.
    if (m_spaces == spaces)
        return;
    m_spaces = std::move(spaces);
    // The plain list is kept next to the model, and later merges and comparisons read m_spaces.
    m_spacesModel->setValues(m_spaces);
    emit spacesChanged();
}

void CloudStorageService::setFiles(QList<CloudFile> files)
{
    if (m_files == files)
        return;
    m_files = std::move(files);
    m_filesModel->setValues(m_files);
    emit filesChanged();
}

void CloudStorageService::setCurrentSpace(std::optional<CloudSpace> space)
{
    if (m_currentSpace == space)
        return;
    m_currentSpace = std::move(space);
    emit currentSpaceChanged();
}

CloudStorageService::~CloudStorageService()
{
    // Now, while every member lives: an upload awaiting its transfer unwinds through this object.
    HttpTransfer::cancelAll(this);
}

void CloudStorageService::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void CloudStorageService::setTotalUsedBytes(qint64 bytes)
{
    if (m_totalUsedBytes == bytes)
        return;
    m_totalUsedBytes = bytes;
    emit totalUsedBytesChanged();
}

void CloudStorageService::setHasLoadedSpaces(bool loaded)
{
    if (m_hasLoadedSpaces == loaded)
        return;
    m_hasLoadedSpaces = loaded;
    emit hasLoadedSpacesChanged();
}

void CloudStorageService::setLastError(std::optional<QString> error)
{
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

void CloudStorageService::setLimitBytes(qint64 bytes)
{
    if (m_limitBytes == bytes)
        return;
    m_limitBytes = bytes;
    emit limitBytesChanged();
}

// Awaits a step and turns any std::exception into lastError plus an empty result, so callers only
// test for a value. Cancellation is rethrown so the calling coroutine stops too. lastError is not
// cleared on success here.
template <typename R> QCoro::Task<std::optional<R>> CloudStorageService::reportingFailure(QCoro::Task<R> step)
{
    try {
        co_return co_await std::move(step);
    } catch (const TransferCancelled &) {
        throw;
    } catch (const std::exception &error) {
        setLastError(localizedDescription(error));
    }
    co_return std::nullopt;
}

// The void form reports success as true, and a failure as false after setting lastError.
QCoro::Task<bool> CloudStorageService::reportingFailure(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
        co_return true;
    } catch (const TransferCancelled &) {
        throw;
    } catch (const std::exception &error) {
        setLastError(localizedDescription(error));
    }
    co_return false;
}

// --- Spaces and files ---

QCoro::Task<void> CloudStorageService::loadSpaces()
{
    // Signed out: every published value is reset without touching the network, and hasLoadedSpaces
    // drops back to false.
    if (!currentToken()) {
        setSpaces({});
        setFiles({});
        setCurrentSpace(std::nullopt);
        setTotalUsedBytes(0);
        setHasLoadedSpaces(false);
        co_return;
    }

    const std::optional<SpacesResponse> response = co_await reportingFailure(
        request<SpacesResponse>(QStringLiteral("GET"), QStringLiteral("/api/desktop/space")));
    // A failed load keeps the previously published Spaces and files; only lastError changes.
    if (!response) {
        qCCritical(Log::storage).noquote() << "Loading spaces failed:" << lastErrorText();
        co_return;
    }
    setLimitBytes(response->usage.limit_bytes);
    applySpaces(response->spaces, response->usage.used_bytes);
    setHasLoadedSpaces(true);
    // lastError is cleared only after a full successful load.
    setLastError(std::nullopt);
    // Migration runs last and sees the list just received from the service.
    co_await migrateLegacySpacesIfNeeded(response->spaces);
}

void CloudStorageService::applySpaces(const QList<RemoteSpace> &remoteSpaces, qint64 usedBytes)
{
    QList<CloudSpace> spaces;
    spaces.reserve(remoteSpaces.size());
    for (const RemoteSpace &remote : remoteSpaces)
        spaces.append(makeCloudSpace(remote));

    std::optional<CloudSpace> current;
    // The selection is kept by id but replaced by the refreshed copy. For example, if the current
    // id "b" is missing from a new list [a, c], the selection falls back to a.
    if (m_currentSpace) {
        for (const CloudSpace &space : spaces) {
            if (space.id == m_currentSpace->id) {
                current = space;
                break;
            }
        }
    }
    if (!current && !spaces.isEmpty())
        current = spaces.first();

    setSpaces(std::move(spaces));
    setTotalUsedBytes(usedBytes);
    setCurrentSpace(current);

    if (!current) {
        setFiles({});
        return;
    }
    const QString id = current->id;
    // The files are loaded in a separate main-thread task, so applySpaces returns before they
    // arrive. The id is copied because the current Space may change meanwhile.
    startMainThreadTask(this, [this, id] { loadFiles(id); });
}

CloudSpace CloudStorageService::makeCloudSpace(const RemoteSpace &remote) const
{
    const QUrl publicUrl(remote.public_url, QUrl::StrictMode);
    std::optional<QString> token;
    // An invalid or empty public_url leaves the token absent, and make then generates one.
    if (publicUrl.isValid() && !remote.public_url.isEmpty()) {
        // A link may end in "/"; the token is its last named segment, split before decoding so that an
        // escaped "/" stays inside its segment.
        const QStringList segments = publicUrl.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        if (!segments.isEmpty())
            token = QUrl::fromPercentEncoding(segments.last().toLatin1());
    }
    // The service sends no description, icon, color, visibility or expiry, so fixed defaults are
    // used. share_url is always the service's public_url, even when it is empty.
    return CloudSpace::make(remote.id, token, remote.name, std::nullopt, QStringLiteral("folder.fill"),
                            QStringLiteral("blue"), false, FileExpiryOption::never, remote.file_count,
                            remote.storage_used_bytes, remote.public_url, remote.created_at);
}

CloudFile CloudStorageService::makeCloudFile(const RemoteFile &remote) const
{
    CloudFile file;
    file.id = remote.id;
    file.space_id = remote.space_id;
    file.name = remote.name;
    file.size = remote.size;
    file.mime_type = remote.mime_type;
    file.share_url = remote.share_url;
    file.download_url = remote.download_url;
    // RemoteFile carries no expiry, so every loaded file is shown as permanent.
    file.is_permanent = true;
    file.expires_at = std::nullopt;
    file.created_at = remote.created_at;
    return file;
}

QCoro::Task<void> CloudStorageService::loadFiles(QString spaceId)
{
    const Query query{{QStringLiteral("space_id"), spaceId}};
    const std::optional<FileListResponse> response = co_await reportingFailure(
        request<FileListResponse>(QStringLiteral("GET"), QStringLiteral("/api/desktop/files"), query));
    // On failure the file list is left untouched.
    if (!response)
        co_return;
    // Merge into the list as it is now: loads of other Spaces may have finished meanwhile.
    QList<CloudFile> merged;
    // Only this Space's old files are replaced. For example, with files of Spaces A and B listed,
    // a reload of A keeps B's files and swaps in A's new ones.
    for (const CloudFile &file : m_files) {
        if (file.space_id != spaceId)
            merged.append(file);
    }
    for (const RemoteFile &remote : response->files)
        merged.append(makeCloudFile(remote));
    setFiles(std::move(merged));
}

void CloudStorageService::selectSpace(const CloudSpace &space)
{
    // The selection changes at once; its files follow once loadFiles finishes.
    setCurrentSpace(space);
    const QString id = space.id;
    startMainThreadTask(this, [this, id] { loadFiles(id); });
}

QCoro::Task<void> CloudStorageService::createSpace(QString name)
{
    const QJsonObject body{{QStringLiteral("name"), name}};
    const std::optional<SpaceResponse> response = co_await reportingFailure(
        request<SpaceResponse>(QStringLiteral("POST"), QStringLiteral("/api/desktop/space"), Query(), body));
    if (!response)
        co_return;
    // The new Space is appended locally and selected, which schedules loading its files; usage
    // totals are not refetched here.
    const CloudSpace space = makeCloudSpace(response->space);
    QList<CloudSpace> spaces = m_spaces;
    spaces.append(space);
    setSpaces(std::move(spaces));
    selectSpace(space);
    qCInfo(Log::storage).noquote() << "Created Space:" << name;
}

QCoro::Task<void> CloudStorageService::deleteSpace(CloudSpace space)
{
    const Query query{{QStringLiteral("id"), space.id}};
    if (!co_await reportingFailure(
            send(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/space"), query)))
        co_return;
    // The selection is cleared first so the reload below picks the first remaining Space rather
    // than looking for the deleted one.
    if (m_currentSpace && m_currentSpace->id == space.id)
        setCurrentSpace(std::nullopt);
    co_await loadSpaces();
}

QCoro::Task<void> CloudStorageService::deleteFile(CloudFile file)
{
    if (!co_await reportingFailure(deleteRemoteFile(file.id)))
        co_return;
    QList<CloudFile> remaining = m_files;
    // The file is removed locally by id, then the reload refreshes the Space's file count and the
    // used bytes.
    remaining.removeIf([&](const CloudFile &f) { return f.id == file.id; });
    setFiles(std::move(remaining));
    co_await loadSpaces();
}

QCoro::Task<void> CloudStorageService::deleteRemoteFile(QString id)
{
    const Query query{{QStringLiteral("id"), id}};
    // Unlike the public operations, this lets the error reach its caller.
    co_await send(QStringLiteral("DELETE"), QStringLiteral("/api/desktop/files"), query);
}
