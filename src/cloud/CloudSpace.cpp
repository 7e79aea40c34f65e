/*
 * Builds and serializes CloudSpace values, filling in any absent access token and share link so a
 * Space can always be shared. make and fromJson both fall back to a fresh random token and to the
 * share prefix followed by that token. fromJson also supplies defaults for the other missing keys
 * and rebuilds share links of the retired form. toJson writes a Space back and leaves out optional
 * fields that are absent.
 */
#include "cloud/CloudSpace.h"

#include "platform/Identifiers.h"
#include "platform/Iso8601.h"
#include "platform/JsonFields.h"

#include <QDateTime>
#include <QJsonValue>
#include <QRandomGenerator>

QString CloudSpace::shareLinkPrefix()
{
    return QStringLiteral(TOLVOAPP_SHARE_LINK_PREFIX);
}

QString CloudSpace::generateAccessToken()
{
    // sizeof counts the terminating NUL, so alphabetSize is 62. bounded(62) returns 0 to 61, and
    // 24 draws give 62^24 possible tokens.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr quint32 alphabetSize = sizeof(alphabet) - 1;
    QString token;
    token.reserve(24);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < 24; ++i)
        token.append(QLatin1Char(alphabet[random->bounded(alphabetSize)])); // bounded() is unbiased
    return token;
}

CloudSpace CloudSpace::make(QString id, std::optional<QString> accessToken, QString name,
                            std::optional<QString> description, std::optional<QString> icon,
                            std::optional<QString> color, bool is_public, FileExpiryOption defaultExpiry,
                            qint64 file_count, qint64 total_size, std::optional<QString> share_url,
                            QString created_at)
{
    CloudSpace space;
    space.id = std::move(id);
    // The token is settled first because the default share link is built from it.
    space.accessToken = accessToken ? *accessToken : generateAccessToken();
    space.name = std::move(name);
    space.description = std::move(description);
    space.icon = std::move(icon);
    space.color = std::move(color);
    space.is_public = is_public;
    space.defaultExpiry = defaultExpiry;
    space.file_count = file_count;
    space.total_size = total_size;
    space.share_url = share_url ? *share_url : shareLinkPrefix() + space.accessToken;
    space.created_at = std::move(created_at);
    return space;
}

QString CloudSpace::shareLink() const
{
    // Falls back to prefix plus token only when share_url is absent; a present but empty share_url
    // is returned unchanged.
    return share_url ? *share_url : shareLinkPrefix() + accessToken;
}

std::optional<CloudSpace> CloudSpace::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    // Every key is read up front; the single ok() check below then accepts or rejects the whole
    // record.
    const std::optional<QString> id = f.optionalText("id"), token = f.optionalText("accessToken"),
                                 name = f.optionalText("name"), description = f.optionalText("description"),
                                 icon = f.optionalText("icon"), color = f.optionalText("color");
    const std::optional<bool> isPublic = f.optionalBoolean("is_public");
    const std::optional<QString> expiry = f.optionalText("defaultExpiry");
    const std::optional<qint64> fileCount = f.optionalInteger("file_count"),
                                totalSize = f.optionalInteger("total_size");
    const std::optional<QString> shareUrl = f.optionalText("share_url"),
                                 createdAt = f.optionalText("created_at");
    // A missing or null defaultExpiry means never. A text that FileExpiry does not know marks the
    // record failed, so the dereference below only ever sees a known value.
    std::optional<FileExpiryOption> defaultExpiry = FileExpiryOption::never;
    if (expiry) {
        defaultExpiry = FileExpiry::fromRawValue(*expiry);
        if (!defaultExpiry)
            f.fail();
    }
    if (!f.ok())
        return std::nullopt;

    CloudSpace space;
    // A missing id or token is newly generated on each decode, so such a record keeps the same one
    // only after it has been written back through toJson.
    space.id = id ? *id : newIdentifier();
    space.accessToken = token ? *token : generateAccessToken();
    space.name = name ? *name : QStringLiteral("Untitled Space");
    space.description = description;
    space.icon = icon ? *icon : QStringLiteral("folder.fill");
    space.color = color ? *color : QStringLiteral("blue");
    // An absent is_public defaults to true here, unlike the struct's own default of false.
    space.is_public = isPublic.value_or(true);
    space.defaultExpiry = *defaultExpiry;
    space.file_count = fileCount.value_or(0);
    space.total_size = totalSize.value_or(0);
    // Links of the old "/s/" form no longer resolve; they are rebuilt from the access token.
    if (!shareUrl || shareUrl->contains(QLatin1String("/s/")))
        space.share_url = shareLinkPrefix() + space.accessToken;
    else
        space.share_url = shareUrl;
    // A record without created_at is stamped with the time of decoding.
    space.created_at = createdAt ? *createdAt : Iso8601::format(QDateTime::currentDateTimeUtc());
    return space;
}

QJsonObject CloudSpace::toJson() const
{
    QJsonObject object;
    // Absent optionals are left out. Read back through fromJson, an absent description stays
    // absent, but an absent icon or color becomes "folder.fill" or "blue", and an absent share_url
    // becomes prefix plus token.
    object.insert(QLatin1String("id"), id);
    object.insert(QLatin1String("accessToken"), accessToken);
    object.insert(QLatin1String("name"), name);
    if (description)
        object.insert(QLatin1String("description"), *description);
    if (icon)
        object.insert(QLatin1String("icon"), *icon);
    if (color)
        object.insert(QLatin1String("color"), *color);
    object.insert(QLatin1String("is_public"), is_public);
    object.insert(QLatin1String("defaultExpiry"), FileExpiry::rawValue(defaultExpiry));
    object.insert(QLatin1String("file_count"), file_count);
    object.insert(QLatin1String("total_size"), total_size);
    if (share_url)
        object.insert(QLatin1String("share_url"), *share_url);
    object.insert(QLatin1String("created_at"), created_at);
    return object;
}
