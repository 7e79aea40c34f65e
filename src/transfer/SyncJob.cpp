#include "transfer/SyncJob.h"

#include "platform/Formatters.h"
#include "platform/Iso8601.h"
#include "platform/JsonValues.h"

#include <QJsonValue>

namespace {
bool readText(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readInteger(const QJsonObject &object, const char *key, qint64 &out)
{
    const std::optional<qint64> number = wholeNumber(object.value(QLatin1String(key)));
    if (!number)
        return false;
    out = *number;
    return true;
}
} // namespace

QUrl SyncJob::localFolderURL() const
{
    return QUrl::fromLocalFile(localFolderPath);
}

QString SyncJob::lastSyncDisplay() const
{
    return lastSyncDisplay(QDateTime::currentDateTimeUtc());
}

QString SyncJob::lastSyncDisplay(const QDateTime &now) const
{
    const std::optional<QDateTime> time =
        lastSyncTimestamp ? Iso8601::parse(*lastSyncTimestamp) : std::nullopt;
    if (!time)
        return QStringLiteral("Never synced");
    return Formatters::relativeTime(*time, now, Formatters::UnitsStyle::Abbreviated);
}

std::optional<SyncJob> SyncJob::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    SyncJob job;
    QString frequency;
    if (!readText(object, "id", job.id) || !readText(object, "name", job.name) ||
        !readText(object, "localFolderPath", job.localFolderPath) ||
        !readText(object, "targetSpaceId", job.targetSpaceId) ||
        !readText(object, "targetSpaceName", job.targetSpaceName) ||
        !readText(object, "frequency", frequency))
        return std::nullopt;
    const std::optional<SyncFrequency> schedule = SyncFrequencies::fromRawValue(frequency);
    if (!schedule)
        return std::nullopt;
    job.frequency = *schedule;

    const QJsonValue enabled = object.value(QLatin1String("isEnabled"));
    if (!enabled.isBool())
        return std::nullopt;
    job.isEnabled = enabled.toBool();

    const QJsonValue timestamp = object.value(QLatin1String("lastSyncTimestamp"));
    if (timestamp.isString())
        job.lastSyncTimestamp = timestamp.toString();
    else if (!timestamp.isUndefined() && !timestamp.isNull())
        return std::nullopt;

    if (!readInteger(object, "totalFilesSynced", job.totalFilesSynced))
        return std::nullopt;
    return job;
}

QJsonObject SyncJob::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("localFolderPath"), localFolderPath},
                       {QStringLiteral("targetSpaceId"), targetSpaceId},
                       {QStringLiteral("targetSpaceName"), targetSpaceName},
                       {QStringLiteral("frequency"), frequencyText()},
                       {QStringLiteral("isEnabled"), isEnabled},
                       {QStringLiteral("totalFilesSynced"), totalFilesSynced}};
    if (lastSyncTimestamp)
        object.insert(QStringLiteral("lastSyncTimestamp"), *lastSyncTimestamp);
    return object;
}
