#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The service's response records. Decoding is strict: every field is required and non-null, JSON types
// must match exactly (integers must be whole numbers), unknown keys are ignored, and one bad element of
// a list fails the whole response.

struct RemoteSpace {
    QString id;
    QString name;
    qint64 storage_used_bytes = 0;
    qint64 file_count = 0;
    QString public_url;
    QString created_at;
    static std::optional<RemoteSpace> fromJson(const QJsonValue &json);
};

struct SpacesResponse {
    struct Usage {
        qint64 used_bytes = 0;
        qint64 limit_bytes = 0;
        static std::optional<Usage> fromJson(const QJsonValue &json);
    };
    QList<RemoteSpace> spaces;
    Usage usage;
    static std::optional<SpacesResponse> fromJson(const QJsonValue &json);
};

struct RemoteFile {
    QString id;
    QString space_id;
    QString name;
    qint64 size = 0;
    QString mime_type;
    QString share_url;
    QString download_url;
    QString created_at;
    static std::optional<RemoteFile> fromJson(const QJsonValue &json);
};

struct SpaceResponse {
    RemoteSpace space;
    static std::optional<SpaceResponse> fromJson(const QJsonValue &json);
};

struct FileListResponse {
    QList<RemoteFile> files;
    static std::optional<FileListResponse> fromJson(const QJsonValue &json);
};

struct FileResponse {
    RemoteFile file;
    static std::optional<FileResponse> fromJson(const QJsonValue &json);
};

struct Target {
    QString upload_url;
    QString storage_path;
    static std::optional<Target> fromJson(const QJsonValue &json);
};

// Parses a response body and decodes it as R; nothing when either step fails.
template <typename R> std::optional<R> decodeRecord(const QByteArray &body);
