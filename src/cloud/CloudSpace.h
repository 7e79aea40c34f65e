#pragma once

#include "cloud/FileExpiryOption.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// A Space: a named cloud folder with a web share link. Field names are the JSON keys.
struct CloudSpace {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString accessToken MEMBER accessToken)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant description READ descriptionValue)
    Q_PROPERTY(QVariant icon READ iconValue)
    Q_PROPERTY(QVariant color READ colorValue)
    Q_PROPERTY(bool is_public MEMBER is_public)
    // The FileExpiryOption as its number, to compare with FileExpiry.FileExpiryOption.never (Qt 6.4's
    // compiled bindings cannot read a value type's enum-typed property).
    // Remove when the oldest supported Qt compiles bindings that read it as the enum (qmllint --compiler).
    Q_PROPERTY(int defaultExpiry READ defaultExpiryValue)
    Q_PROPERTY(QString defaultExpiryText READ defaultExpiryText)
    Q_PROPERTY(qint64 file_count MEMBER file_count)
    Q_PROPERTY(qint64 total_size MEMBER total_size)
    Q_PROPERTY(QVariant share_url READ shareUrlValue)
    Q_PROPERTY(QString created_at MEMBER created_at)
    Q_PROPERTY(QString shareLink READ shareLink)

public:
    QString id;
    QString accessToken;
    QString name;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<QString> color;
    bool is_public = false;
    FileExpiryOption defaultExpiry = FileExpiryOption::never;
    qint64 file_count = 0;
    qint64 total_size = 0;
    std::optional<QString> share_url;
    QString created_at;

    // The service's web origin followed by "/tolvo/".
    static QString shareLinkPrefix();
    // 24 characters drawn uniformly from [A-Za-z0-9] by the system's secure random source.
    static QString generateAccessToken();

    // Construction with the defaults for an absent token (generated) and an absent share link
    // (prefix + token), so a constructed Space always has a share link.
    static CloudSpace make(QString id, std::optional<QString> accessToken, QString name,
                           std::optional<QString> description, std::optional<QString> icon,
                           std::optional<QString> color, bool is_public, FileExpiryOption defaultExpiry,
                           qint64 file_count, qint64 total_size, std::optional<QString> share_url,
                           QString created_at);

    QString shareLink() const;

    // Tolerant decoding: every key may be missing or null and gets its default; a key of the wrong
    // JSON type, or an unknown expiry text, fails the whole record.
    static std::optional<CloudSpace> fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    QVariant descriptionValue() const { return description ? QVariant(*description) : QVariant(); }
    QVariant iconValue() const { return icon ? QVariant(*icon) : QVariant(); }
    QVariant colorValue() const { return color ? QVariant(*color) : QVariant(); }
    QVariant shareUrlValue() const { return share_url ? QVariant(*share_url) : QVariant(); }
    int defaultExpiryValue() const { return int(defaultExpiry); }
    // The retention's display text ("7 Days"), also its stored value.
    QString defaultExpiryText() const { return FileExpiry::rawValue(defaultExpiry); }

    friend bool operator==(const CloudSpace &, const CloudSpace &) = default;
};

Q_DECLARE_METATYPE(CloudSpace)
