#include "cloud/ApiRecords.h"

#include "platform/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reads the fields of one JSON object; the first miss makes `ok` false and later reads are skipped.
class Fields {
public:
    explicit Fields(const QJsonValue &json) : m_ok(json.isObject()), m_object(json.toObject()) {}

    bool ok() const { return m_ok; }

    QString text(const char *key)
    {
        const QJsonValue value = take(key);
        if (!value.isString())
            m_ok = false;
        return value.toString();
    }

    qint64 integer(const char *key)
    {
        const std::optional<qint64> number = wholeNumber(take(key));
        if (!number)
            m_ok = false;
        return number.value_or(0);
    }

    template <typename T> T record(const char *key)
    {
        auto decoded = T::fromJson(take(key));
        if (!decoded) {
            m_ok = false;
            return T{};
        }
        return *decoded;
    }

    template <typename T> QList<T> list(const char *key)
    {
        const QJsonValue value = take(key);
        if (!value.isArray()) {
            m_ok = false;
            return {};
        }
        QList<T> items;
        for (const QJsonValue &element : value.toArray()) {
            auto decoded = T::fromJson(element);
            if (!decoded) {
                m_ok = false;
                return {};
            }
            items.append(*decoded);
        }
        return items;
    }

private:
    QJsonValue take(const char *key)
    {
        if (!m_ok)
            return QJsonValue(QJsonValue::Undefined);
        return m_object.value(QLatin1String(key));
    }

    bool m_ok;
    QJsonObject m_object;
};

template <typename T> std::optional<T> finish(const Fields &fields, T value)
{
    if (!fields.ok())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RemoteSpace> RemoteSpace::fromJson(const QJsonValue &json)
{
    Fields f(json);
    RemoteSpace r;
    r.id = f.text("id");
    r.name = f.text("name");
    r.storage_used_bytes = f.integer("storage_used_bytes");
    r.file_count = f.integer("file_count");
    r.public_url = f.text("public_url");
    r.created_at = f.text("created_at");
    return finish(f, r);
}

std::optional<SpacesResponse::Usage> SpacesResponse::Usage::fromJson(const QJsonValue &json)
{
    Fields f(json);
    Usage u;
    u.used_bytes = f.integer("used_bytes");
    u.limit_bytes = f.integer("limit_bytes");
    return finish(f, u);
}

std::optional<SpacesResponse> SpacesResponse::fromJson(const QJsonValue &json)
{
    Fields f(json);
    SpacesResponse r;
    r.spaces = f.list<RemoteSpace>("spaces");
    r.usage = f.record<Usage>("usage");
    return finish(f, r);
}

std::optional<RemoteFile> RemoteFile::fromJson(const QJsonValue &json)
{
    Fields f(json);
    RemoteFile r;
    r.id = f.text("id");
    r.space_id = f.text("space_id");
    r.name = f.text("name");
    r.size = f.integer("size");
    r.mime_type = f.text("mime_type");
    r.share_url = f.text("share_url");
    r.download_url = f.text("download_url");
    r.created_at = f.text("created_at");
    return finish(f, r);
}

std::optional<SpaceResponse> SpaceResponse::fromJson(const QJsonValue &json)
{
    Fields f(json);
    SpaceResponse r;
    r.space = f.record<RemoteSpace>("space");
    return finish(f, r);
}

std::optional<FileListResponse> FileListResponse::fromJson(const QJsonValue &json)
{
    Fields f(json);
    FileListResponse r;
    r.files = f.list<RemoteFile>("files");
    return finish(f, r);
}

std::optional<FileResponse> FileResponse::fromJson(const QJsonValue &json)
{
    Fields f(json);
    FileResponse r;
    r.file = f.record<RemoteFile>("file");
    return finish(f, r);
}

std::optional<Target> Target::fromJson(const QJsonValue &json)
{
    Fields f(json);
    Target r;
    r.upload_url = f.text("upload_url");
    r.storage_path = f.text("storage_path");
    return finish(f, r);
}

template <typename R> std::optional<R> decodeRecord(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return R::fromJson(document.object());
}

template std::optional<SpacesResponse> decodeRecord<SpacesResponse>(const QByteArray &);
template std::optional<SpaceResponse> decodeRecord<SpaceResponse>(const QByteArray &);
template std::optional<FileListResponse> decodeRecord<FileListResponse>(const QByteArray &);
template std::optional<FileResponse> decodeRecord<FileResponse>(const QByteArray &);
template std::optional<Target> decodeRecord<Target>(const QByteArray &);
