/*
 * Decodes the service's JSON responses into plain records. Each fromJson reads its fields through
 * one JsonFields helper and hands the filled record to f.result(), which yields the record or
 * nothing. Nested records and lists are read through record<T>() and list<T>() with the element
 * type as the template argument. decodeRecord first parses a raw body into a JSON object and then
 * passes it to the chosen response type's fromJson.
 */
#include "cloud/ApiRecords.h"

#include "platform/JsonFields.h"

std::optional<RemoteSpace> RemoteSpace::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    RemoteSpace r;
    r.id = f.text("id");
    r.name = f.text("name");
    // Counts and sizes are 64-bit, so byte totals above 2 GiB still fit.
    r.storage_used_bytes = f.integer("storage_used_bytes");
    r.file_count = f.integer("file_count");
    r.public_url = f.text("public_url");
    r.created_at = f.text("created_at");
    return f.result(r);
}

std::optional<SpacesResponse::Usage> SpacesResponse::Usage::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    Usage u;
    u.used_bytes = f.integer("used_bytes");
    u.limit_bytes = f.integer("limit_bytes");
    return f.result(u);
}

std::optional<SpacesResponse> SpacesResponse::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    SpacesResponse r;
    r.spaces = f.list<RemoteSpace>("spaces");
    r.usage = f.record<Usage>("usage");
    return f.result(r);
}

std::optional<RemoteFile> RemoteFile::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    RemoteFile r;
    r.id = f.text("id");
    r.space_id = f.text("space_id");
    r.name = f.text("name");
    r.size = f.integer("size");
    r.mime_type = f.text("mime_type");
    r.share_url = f.text("share_url");
    r.download_url = f.text("download_url");
    r.created_at = f.text("created_at");
    return f.result(r);
}

std::optional<SpaceResponse> SpaceResponse::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    SpaceResponse r;
    r.space = f.record<RemoteSpace>("space");
    return f.result(r);
}

std::optional<FileListResponse> FileListResponse::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    FileListResponse r;
    r.files = f.list<RemoteFile>("files");
    return f.result(r);
}

std::optional<FileResponse> FileResponse::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    FileResponse r;
    r.file = f.record<RemoteFile>("file");
    return f.result(r);
}

std::optional<Target> Target::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    Target r;
    r.upload_url = f.text("upload_url");
    r.storage_path = f.text("storage_path");
    return f.result(r);
}

template <typename R> std::optional<R> decodeRecord(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseObject(body);
    // A body that is not a JSON object yields nothing, and fromJson is never called.
    if (!object)
        return std::nullopt;
    return R::fromJson(*object);
}

// The template is defined only in this file, so these five explicit instantiations are the only
// decodeRecord types other files can link against. Decoding another response type needs its own
// line here.
template std::optional<SpacesResponse> decodeRecord<SpacesResponse>(const QByteArray &);
template std::optional<SpaceResponse> decodeRecord<SpaceResponse>(const QByteArray &);
template std::optional<FileListResponse> decodeRecord<FileListResponse>(const QByteArray &);
template std::optional<FileResponse> decodeRecord<FileResponse>(const QByteArray &);
template std::optional<Target> decodeRecord<Target>(const QByteArray &);
