// The three-step file upload of CloudStorageService: upload URL, byte transfer, registration.
#include "cloud/CloudStorageService.h"

#include "cloud/Log.h"
#include "platform/Clipboard.h"
#include "platform/HttpTransfer.h"
#include "platform/LocalFiles.h"
#include "platform/Saturating.h"
#include "platform/WebAddress.h"

#include <QStringDecoder>

namespace {
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

QString CloudStorageService::mimeType(const QUrl &fileURL)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
    };
    const QString name = lastPathComponent(fileURL);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    return types.value(name.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

QCoro::Task<CloudFile> CloudStorageService::upload(QUrl fileURL, std::optional<QString> spaceId,
                                                   bool copyLink, ProgressHandler progress)
{
    std::optional<QString> target = spaceId;
    if (!target && m_currentSpace)
        target = m_currentSpace->id;
    if (!target)
        throw UploadError::serverError(QStringLiteral("Create a Space first, then upload into it."));

    setBusy(true);
    CloudFile file;
    try {
        file = co_await uploadSteps(std::move(fileURL), *target, copyLink, std::move(progress));
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
    co_return file;
}

QCoro::Task<CloudFile> CloudStorageService::uploadSteps(QUrl fileURL, QString targetId, bool copyLink,
                                                        ProgressHandler progress)
{
    const auto report = [&progress](double value) {
        if (progress)
            progress(value);
    };

    const QString localPath = fileURL.toLocalFile();
    const QString fileName = lastPathComponent(fileURL);
    const qint64 fileSize = fileSizeOrZero(fileURL);
    const QString type = mimeType(fileURL);

    const QJsonObject targetBody{{QStringLiteral("space_id"), targetId},
                                 {QStringLiteral("file_name"), fileName},
                                 {QStringLiteral("file_size"), fileSize}};
    const Target destination = co_await request<Target>(
        QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), Query(), targetBody);
    report(0.02);

    // The service origin's rule: any other scheme (file: above all) would put the bytes somewhere else
    // entirely, and plain http to another host would let anyone on the way read them.
    const QUrl uploadURL(destination.upload_url, QUrl::StrictMode);
    if (!WebAddress::isSecure(uploadURL))
        throw UploadError::responseParseError();

    // The upload URL is a capability of its own: neither the bearer token nor the User-Agent goes there.
    HttpTransfer::Request transfer;
    transfer.url = uploadURL;
    transfer.headers = {{"Content-Type", type.toUtf8()}, {"x-upsert", "false"}};
    transfer.inactivityTimeout = m_transferTimeout;
    transfer.trustedCertificates = m_trustedCertificates;

    // A total of 0 or less means the size is unknown, which reports nothing. The relay is a named local:
    // GCC 12 copies a lambda temporary of a co_await expression bitwise, and its captures die twice.
    const HttpTransfer::ProgressHandler relay = [progress](qint64 sent, qint64 total) {
        if (total > 0 && progress)
            progress(0.02 + 0.93 * (double(sent) / double(total)));
    };
    const HttpTransfer::Answer answer =
        co_await HttpTransfer::put(this, std::move(transfer), localPath, relay);
    if (answer.status < 200 || answer.status > 299) {
        throw UploadError::serverError(QStringLiteral("Upload of ") + fileName + QStringLiteral(" failed. ") +
                                       utf8OrEmpty(answer.body));
    }

    const QJsonObject registerBody{{QStringLiteral("space_id"), targetId},
                                   {QStringLiteral("storage_path"), destination.storage_path},
                                   {QStringLiteral("file_name"), fileName},
                                   {QStringLiteral("mime_type"), type}};
    const FileResponse registered = co_await request<FileResponse>(
        QStringLiteral("POST"), QStringLiteral("/api/desktop/files"), Query(), registerBody);
    report(1.0);

    const CloudFile file = makeCloudFile(registered.file);
    if (m_currentSpace && m_currentSpace->id == targetId) {
        // In place: a copy and a diff of the whole list per upload would make a folder's sync quadratic.
        m_files.prepend(file);
        m_filesModel->prepend(file);
        emit filesChanged();
    }
    QList<CloudSpace> spaces = m_spaces;
    for (CloudSpace &space : spaces) {
        if (space.id == targetId) {
            space.file_count = saturatingAdd(space.file_count, 1);
            space.total_size = saturatingAdd(space.total_size, file.size);
            break;
        }
    }
    setSpaces(std::move(spaces));
    setTotalUsedBytes(saturatingAdd(m_totalUsedBytes, file.size));

    if (copyLink)
        Clipboard::copyPlainText(file.share_url);
    qCInfo(Log::upload).noquote() << "Uploaded" << fileName << "->" << file.share_url;
    co_return file;
}
