/*
 * Converts a sync job to and from its stored JSON object and formats when it last synced. fromJson
 * reads each field through JsonFields and hands the job to f.result, after marking a failure for
 * an unknown frequency text; toJson writes the same keys, with the frequency as its text.
 */
#include "transfer/SyncJob.h"

#include "platform/Formatters.h"
#include "platform/Iso8601.h"
#include "platform/JsonFields.h"

QUrl SyncJob::localFolderURL() const
{
    return QUrl::fromLocalFile(localFolderPath);
}

QString SyncJob::lastSyncDisplay() const
{
    // Measures against the current UTC time; the overload taking now lets a caller fix the clock.
    return lastSyncDisplay(QDateTime::currentDateTimeUtc());
}

QString SyncJob::lastSyncDisplay(const QDateTime &now) const
{
    // An absent timestamp and one Iso8601::parse rejects both become no time and show "Never
    // synced".
    const std::optional<QDateTime> time =
        lastSyncTimestamp ? Iso8601::parse(*lastSyncTimestamp) : std::nullopt;
    if (!time)
        return QStringLiteral("Never synced");
    return Formatters::relativeTime(*time, now, Formatters::UnitsStyle::Abbreviated);
}

std::optional<SyncJob> SyncJob::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    SyncJob job;
    job.id = f.text("id");
    job.name = f.text("name");
    job.localFolderPath = f.text("localFolderPath");
    job.targetSpaceId = f.text("targetSpaceId");
    job.targetSpaceName = f.text("targetSpaceName");
    const std::optional<SyncFrequency> schedule = SyncFrequencies::fromRawValue(f.text("frequency"));
    // An unknown frequency text fails the read, yet the field still gets manualOnly so the job is
    // filled before f.result decides.
    if (!schedule)
        f.fail();
    job.frequency = schedule.value_or(SyncFrequency::manualOnly);
    job.isEnabled = f.boolean("isEnabled");
    job.lastSyncTimestamp = f.optionalText("lastSyncTimestamp");
    job.totalFilesSynced = f.integer("totalFilesSynced");
    return f.result(job);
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
    // The key is written only when a timestamp exists, so a job without one reads back with no
    // timestamp rather than an empty text.
    if (lastSyncTimestamp)
        object.insert(QStringLiteral("lastSyncTimestamp"), *lastSyncTimestamp);
    return object;
}
