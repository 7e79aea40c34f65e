#pragma once

#include "transfer/SyncFrequency.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

// One folder sync job. Field names are the keys of its stored JSON.
struct SyncJob {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString localFolderPath MEMBER localFolderPath)
    Q_PROPERTY(QString targetSpaceId MEMBER targetSpaceId)
    Q_PROPERTY(QString targetSpaceName MEMBER targetSpaceName)
    // The SyncFrequency as its number, to compare with SyncFrequencies.SyncFrequency.hourly (Qt 6.4's
    // compiled bindings cannot read a value type's enum-typed property).
    // Remove when the oldest supported Qt compiles bindings that read it as the enum (qmllint --compiler).
    Q_PROPERTY(int frequency READ frequencyValue)
    Q_PROPERTY(QString frequencyText READ frequencyText)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled)
    Q_PROPERTY(QVariant lastSyncTimestamp READ lastSyncTimestampValue)
    Q_PROPERTY(qint64 totalFilesSynced MEMBER totalFilesSynced)
    Q_PROPERTY(QString lastSyncDisplay READ lastSyncDisplay)

public:
    QString id;
    QString name;
    QString localFolderPath;
    QString targetSpaceId;
    QString targetSpaceName;
    SyncFrequency frequency = SyncFrequency::manualOnly;
    bool isEnabled = true;
    std::optional<QString> lastSyncTimestamp;
    qint64 totalFilesSynced = 0;

    QUrl localFolderURL() const;

    // "Never synced" when the timestamp is absent or not an internet date-time; otherwise the abbreviated
    // relative time of the last sync ("3 min. ago") in the user's locale, computed at each call.
    QString lastSyncDisplay() const;
    QString lastSyncDisplay(const QDateTime &now) const;

    // Every key but "lastSyncTimestamp" is required with a value of its JSON type; "frequency" must be
    // one of the raw values exactly. Unknown keys are ignored.
    static std::optional<SyncJob> fromJson(const QJsonValue &json);
    // An absent timestamp leaves its key out.
    QJsonObject toJson() const;

    int frequencyValue() const { return int(frequency); }
    // The frequency's display text ("Hourly"), also its stored value.
    QString frequencyText() const { return SyncFrequencies::rawValue(frequency); }
    QVariant lastSyncTimestampValue() const
    {
        return lastSyncTimestamp ? QVariant(*lastSyncTimestamp) : QVariant();
    }

    friend bool operator==(const SyncJob &, const SyncJob &) = default;
};

Q_DECLARE_METATYPE(SyncJob)
