#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// One file in a Space. Field names follow the service's file record.
struct CloudFile {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QVariant space_id READ spaceIdValue)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString mime_type MEMBER mime_type)
    Q_PROPERTY(QString share_url MEMBER share_url)
    Q_PROPERTY(QVariant download_url READ downloadUrlValue)
    Q_PROPERTY(bool is_permanent MEMBER is_permanent)
    Q_PROPERTY(QVariant expires_at READ expiresAtValue)
    Q_PROPERTY(QString created_at MEMBER created_at)
    Q_PROPERTY(QString expiryText READ expiryText)
    Q_PROPERTY(QString iconName READ iconName)
    Q_PROPERTY(QString formattedSize READ formattedSize)

public:
    QString id;
    std::optional<QString> space_id;
    QString name;
    qint64 size = 0;
    QString mime_type;
    QString share_url;
    std::optional<QString> download_url;
    bool is_permanent = true;
    std::optional<QString> expires_at;
    QString created_at;

    // "Permanent", or "Expires " with the full relative time of the expiry ("Expires in 3 days").
    QString expiryText() const;
    QString expiryText(const QDateTime &now) const;
    // Symbol name for the file's kind, chosen by MIME type.
    QString iconName() const;
    // Size in decimal file-size units ("1.5 MB").
    QString formattedSize() const;

    QVariant spaceIdValue() const { return space_id ? QVariant(*space_id) : QVariant(); }
    QVariant downloadUrlValue() const { return download_url ? QVariant(*download_url) : QVariant(); }
    QVariant expiresAtValue() const { return expires_at ? QVariant(*expires_at) : QVariant(); }

    friend bool operator==(const CloudFile &, const CloudFile &) = default;
};

Q_DECLARE_METATYPE(CloudFile)
