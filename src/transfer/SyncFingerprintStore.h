#pragma once

#include "platform/Preferences.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

// What the sync jobs uploaded, by job id and then relative path, kept under one preference key. Each
// upload goes into the key's journal at a cost that does not grow with the map; save() writes the whole
// map, which takes the journal in. Used on the main thread only.
class SyncFingerprintStore {
public:
    static inline const QString key = QStringLiteral("tolvoapp.syncUploaded");

    // What a run recorded for the last successful upload of one relative path.
    struct Fingerprint {
        qint64 size = 0;
        qint64 modified = 0; // whole seconds since the epoch
        QString fileId;      // the uploaded copy in the Space

        static std::optional<Fingerprint> fromJson(const QJsonValue &json);
        QJsonObject toJson() const;
        friend bool operator==(const Fingerprint &, const Fingerprint &) = default;
    };
    // Job id, then relative path inside the job's folder.
    using Map = QMap<QString, QMap<QString, Fingerprint>>;

    // Reads nothing until first asked.
    explicit SyncFingerprintStore(Preferences preferences);

    // The stored map with the uploads recorded after it was written, as read now.
    Map load() const;

    // The job's fingerprints as this store holds them.
    QMap<QString, Fingerprint> ofJob(const QString &jobId) { return map().value(jobId); }
    std::optional<Fingerprint> find(const QString &jobId, const QString &path);

    // The writes below log a failure and, when asked, put the user's text for it in *error.
    // Sets one fingerprint and appends it to the journal.
    bool record(const QString &jobId, const QString &path, const Fingerprint &fingerprint,
                QString *error = nullptr);
    // Drops the job's fingerprints and writes the map.
    bool removeJob(const QString &jobId, QString *error = nullptr);
    // Writes the whole map, which takes in the uploads recorded since the last write.
    bool save(QString *error = nullptr);

private:
    // Read at first use.
    Map &map();

    Preferences m_preferences;
    Preferences::Journal m_journal;
    std::optional<Map> m_map;
};
