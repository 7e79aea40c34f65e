// The loopback service's endpoints: Spaces, files, upload URLs, uploads and downloads.
#include "LoopbackServiceImpl.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <memory>

namespace tolvotest {

// Callers hold mutex. The returned reference points into spaces and stays valid only until that
// list next changes, so createSpace reads it while it still holds the lock.
StoredSpace &LoopbackService::Impl::addSpaceLocked(const QString &name)
{
    spaces.append({newId(), name, randomAccessToken(), now()});
    return spaces.last();
}

// Linear search by id. It returns a pointer into spaces, or nullptr when no space has that id.
// Callers test it under the lock, and an empty id finds nothing.
const StoredSpace *LoopbackService::Impl::findSpaceLocked(const QString &id) const
{
    const auto it =
        std::find_if(spaces.cbegin(), spaces.cend(), [&](const StoredSpace &s) { return s.id == id; });
    return it == spaces.cend() ? nullptr : &*it;
}

// Sums the recorded sizes of registered files across all spaces. Completed uploads that are not
// yet registered don't count. A registered size can come from sizeOverride rather than from bytes
// received.
qint64 LoopbackService::Impl::usedBytesLocked() const
{
    qint64 used = 0;
    for (const StoredFile &file : files)
        used += file.record.size;
    return used;
}

// publicUrl is built from origin and the access token. fileCount and usedBytes are counted fresh
// on each call by scanning every file, so listSpaces costs spaces times files.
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
    // A random hex segment sits between the space id and the client's name. Two uploads of the
    // same name into one space therefore get different storage paths. The path is only a key,
    // never a location on disk.
    return spaceId + QLatin1Char('/') + randomHex(8) + QLatin1Char('/') + fileName;
}

LoopbackService::FileRecord LoopbackService::Impl::newFileRecord(const QString &spaceId, const QString &name,
                                                                 const QString &mimeType,
                                                                 const QString &storagePath,
                                                                 qint64 size) const
{
    // The one id appears in both URLs. A later GET /download/<id> finds the file again through
    // serveDownload.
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

// Maps a SpaceRecord to the service's JSON field names, as listSpaces and createSpace send them.
QJsonObject remoteSpace(const LoopbackService::SpaceRecord &space)
{
    return {{QStringLiteral("id"), space.id},
            {QStringLiteral("name"), space.name},
            {QStringLiteral("storage_used_bytes"), space.usedBytes},
            {QStringLiteral("file_count"), space.fileCount},
            {QStringLiteral("public_url"), space.publicUrl},
            {QStringLiteral("created_at"), space.createdAt}};
}

// Same mapping for files, used by listFiles and registerFile.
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

void LoopbackService::Impl::serveUpload(RecordedRequest rec, const httplib::Request &req,
                                        httplib::Response &res, const httplib::ContentReader &reader,
                                        const std::optional<Fault> &fault)
{
    // Everything after the prefix is the token, so "/upload/abc" gives "abc".
    const QString uploadToken = rec.path.mid(QStringLiteral("/upload/").size());
    std::optional<PendingUpload> claim;
    // A fault that sets a status or closes the connection answers in place of the upload. The
    // token is then left unclaimed and can still be used on a retry.
    if (!fault || (fault->status == 0 && !fault->closeConnection)) {
        // Claimed for the length of the transfer, so two PUTs to one URL cannot both succeed.
        std::lock_guard lock(mutex);
        if (const auto it = pendingUploads.constFind(uploadToken); it != pendingUploads.cend()) {
            claim = *it;
            pendingUploads.erase(it);
        }
    }
    // Puts the token back so the same upload URL can be tried again. It is called only on paths
    // where claim holds a value.
    const auto unclaim = [&] {
        std::lock_guard lock(mutex);
        pendingUploads.insert(uploadToken, *claim);
    };

    // Client-chosen names never reach the disk: the object file has a random name.
    QFile out(objectsDir + QLatin1Char('/') + randomHex(16));
    // The object file is opened only for a claimed token. An unclaimed body is still read to the
    // end but not written, because the write is skipped while out is closed.
    if (claim && !out.open(QIODevice::WriteOnly)) {
        unclaim();
        answerError(res, 500, QStringLiteral("Cannot store the upload"));
        return;
    }
    qint64 received = 0;
    bool stored = true;
    if (declaresBody(req)) {
        // The reader keeps going while this returns true. A false return, from a failed write or
        // from stopping, makes reader return false and marks the upload as not stored.
        stored = reader([&](const char *data, size_t size) {
            received += static_cast<qint64>(size);
            // stopping is set by the destructor, so shutdown does not wait for the rest of a long
            // body.
            if (stopping)
                return false;
            return !out.isOpen() || out.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        });
    }
    // A failed flush fails the upload even when every write succeeded.
    if (out.isOpen())
        stored = out.flush() && stored;
    out.close();
    // The request is recorded before the fault and token checks, so tests see every attempt with
    // the bytes actually received.
    rec.bodySize = received;
    record(rec);

    // On failure the partial object file is deleted and the token released. Without a claim no
    // file was opened, so there is nothing to undo.
    if (!stored) {
        if (claim) {
            out.remove();
            unclaim();
        }
        answerError(res, 500, QStringLiteral("Upload interrupted"));
        return;
    }
    // The fault applies only after the whole body has been consumed, so the client has sent
    // everything before it sees the faulty answer.
    if (fault && applyFault(*fault, res))
        return;
    // An unknown or already claimed token ends here with 404, after its body was read and
    // recorded.
    if (!claim) {
        answerError(res, 404, QStringLiteral("Upload URL not found"));
        return;
    }
    {
        std::lock_guard lock(mutex);
        // Keyed by storage path, which registerFile later looks up. The object file stays on disk
        // until it is registered or its space is deleted.
        completedUploads.insert(claim->storagePath, {claim->spaceId, out.fileName(), received});
    }
    answer(res, 200, {{QStringLiteral("ok"), true}});
    // With dropAnswer the upload is already stored, yet the client never receives the 200.
    if (fault && fault->dropAnswer)
        dropConnection(req);
}

void LoopbackService::Impl::listSpaces(httplib::Response &res)
{
    std::lock_guard lock(mutex);
    QJsonArray list;
    for (const StoredSpace &space : std::as_const(spaces))
        list.append(remoteSpace(spaceRecordLocked(space)));
    // usage covers every space against the one limitBytes.
    answer(res, 200,
           {{QStringLiteral("spaces"), list},
            {QStringLiteral("usage"), QJsonObject{{QStringLiteral("used_bytes"), usedBytesLocked()},
                                                  {QStringLiteral("limit_bytes"), limitBytes}}}});
}

void LoopbackService::Impl::createSpace(const RecordedRequest &rec, httplib::Response &res)
{
    const QJsonValue name = rec.jsonBody().value(QStringLiteral("name"));
    // Any string is accepted, empty included; a missing or non-string name gives 400.
    if (!name.isString())
        return answerError(res, 400, QStringLiteral("name must be a string"));
    std::lock_guard lock(mutex);
    const StoredSpace &space = addSpaceLocked(name.toString());
    answer(res, 200, {{QStringLiteral("space"), remoteSpace(spaceRecordLocked(space))}});
}

void LoopbackService::Impl::deleteSpace(const RecordedRequest &rec, httplib::Response &res)
{
    // A missing id reads as an empty string and ends in 404.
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
        // Completed uploads of the space are dropped together with its files, and their disk paths
        // are collected for removal.
        completedUploads.removeIf([&](std::pair<const QString &, CompletedUpload &> entry) {
            if (entry.second.spaceId == id)
                obsolete.append(entry.second.diskPath);
            return entry.second.spaceId == id;
        });
    }
    // Disk removal happens after the lock is released, so file I/O doesn't hold up other handlers.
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
    // Walks files backwards, so the most recently registered file is listed first.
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
    // The upload must have been made for this same space; otherwise the answer is 400.
    if (upload == completedUploads.cend() || upload->spaceId != spaceId.toString())
        return answerError(res, 400, QStringLiteral("No completed upload at storage_path"));

    // sizeOverride lets a test register a size other than the bytes received.
    StoredFile file{newFileRecord(spaceId.toString(), fileName.toString(), mimeType.toString(),
                                  storagePath.toString(), sizeOverride.value_or(upload->size)),
                    upload->diskPath};
    // Erasing the entry means one upload can be registered only once; a second POST gets 400.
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
    // toInteger(-1) yields -1 for a missing value, a string or a fractional number, and the check
    // below rejects all of them.
    const qint64 fileSize = body.value(QStringLiteral("file_size")).toInteger(-1); // -1 for non-integers too
    if (!spaceId.isString() || !fileName.isString() || fileSize < 0)
        return answerError(
            res, 400,
            QStringLiteral("space_id and file_name must be strings, file_size a non-negative integer"));

    std::lock_guard lock(mutex);
    if (!findSpaceLocked(spaceId.toString()))
        return answerError(res, 404, QStringLiteral("Space not found"));
    // Only registered bytes count. With a limit of 100 and 60 used, 40 passes and 41 gets 413.
    if (fileSize > limitBytes - usedBytesLocked())
        return answerError(res, 413, QStringLiteral("Storage limit reached"));

    const QString uploadToken = randomHex(32);
    const QString storagePath = newStoragePath(spaceId.toString(), fileName.toString());
    // serveUpload later claims this token and files the result under storagePath.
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
    // Shared so that the provider, called by httplib after this method returns, keeps the file
    // open.
    auto file = std::make_shared<QFile>(diskPath);
    if (!file->open(QIODevice::ReadOnly))
        return answerError(res, 404, QStringLiteral("File not found"));
    res.status = 200;
    // An empty file is sent as empty content rather than through a provider of length zero.
    if (file->size() == 0) {
        res.set_content(std::string(), mimeType.toStdString());
        return;
    }
    res.set_content_provider(static_cast<size_t>(file->size()), mimeType.toStdString(),
                             [file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 char buffer[64 * 1024];
                                 // Each call seeks to the requested offset and sends at most 64
                                 // KiB. A failed seek, an empty or failed read, or a failed sink
                                 // write returns false and ends the response.
                                 if (!file->seek(static_cast<qint64>(offset)))
                                     return false;
                                 const qint64 n =
                                     file->read(buffer, static_cast<qint64>(std::min(length, sizeof buffer)));
                                 return n > 0 && sink.write(buffer, static_cast<size_t>(n));
                             });
}

} // namespace tolvotest
