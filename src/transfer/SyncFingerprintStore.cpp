#include "transfer/SyncFingerprintStore.h"

#include "cloud/Log.h"
#include "platform/JsonFields.h"

#include <QJsonDocument>

namespace {
QByteArray encode(const SyncFingerprintStore::Map &map)
{
    // Both maps iterate in key order, so every insert lands at the end of the sorted QJsonObject instead
    // of shifting what came before.
    QJsonObject root;
    for (auto job = map.cbegin(); job != map.cend(); ++job) {
        QJsonObject paths;
        for (auto entry = job->cbegin(); entry != job->cend(); ++entry)
            paths.insert(entry.key(), entry->toJson());
        root.insert(job.key(), paths);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// One unreadable entry makes the whole stored map unreadable.
SyncFingerprintStore::Map decode(const std::optional<QByteArray> &data)
{
    if (!data)
        return {};
    const std::optional<QJsonObject> parsed = parseObject(*data);
    if (!parsed)
        return {};
    SyncFingerprintStore::Map map;
    const QJsonObject &root = *parsed;
    for (auto job = root.constBegin(); job != root.constEnd(); ++job) {
        if (!job->isObject())
            return {};
        QMap<QString, SyncFingerprintStore::Fingerprint> &paths = map[job.key()];
        const QJsonObject entries = job->toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            const std::optional<SyncFingerprintStore::Fingerprint> fingerprint =
                SyncFingerprintStore::Fingerprint::fromJson(entry.value());
            if (!fingerprint)
                return {};
            paths.insert(entry.key(), *fingerprint);
        }
    }
    return map;
}

// One upload in the journal: the fingerprint's keys plus "job" and "path".
QByteArray encodeRecord(const QString &jobId, const QString &path,
                        const SyncFingerprintStore::Fingerprint &fingerprint)
{
    QJsonObject record = fingerprint.toJson();
    record.insert(QStringLiteral("job"), jobId);
    record.insert(QStringLiteral("path"), path);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Replays the recorded uploads in order, skipping any it cannot read; each sets one fingerprint, so
// replaying one twice does no harm. Returns whether there were any.
bool replay(SyncFingerprintStore::Map &map, const QList<QByteArray> &records)
{
    for (const QByteArray &line : records) {
        const QJsonValue record = parseObject(line).value_or(QJsonObject());
        JsonFields f(record);
        const QString job = f.text("job");
        const QString path = f.text("path");
        const std::optional<SyncFingerprintStore::Fingerprint> fingerprint =
            SyncFingerprintStore::Fingerprint::fromJson(record);
        if (f.ok() && fingerprint)
            map[job].insert(path, *fingerprint);
    }
    return !records.isEmpty();
}

bool reportFailure(const QString &reason, QString *error)
{
    const QString text = QStringLiteral("Could not save sync progress: ") + reason;
    qCWarning(Log::storage).noquote() << text;
    if (error)
        *error = text;
    return false;
}
} // namespace

std::optional<SyncFingerprintStore::Fingerprint>
SyncFingerprintStore::Fingerprint::fromJson(const QJsonValue &json)
{
    JsonFields f(json);
    Fingerprint fingerprint;
    fingerprint.size = f.integer("size");
    fingerprint.modified = f.integer("modified");
    fingerprint.fileId = f.text("fileId");
    return f.result(fingerprint);
}

QJsonObject SyncFingerprintStore::Fingerprint::toJson() const
{
    return QJsonObject{{QStringLiteral("size"), size},
                       {QStringLiteral("modified"), modified},
                       {QStringLiteral("fileId"), fileId}};
}

SyncFingerprintStore::SyncFingerprintStore(Preferences preferences)
    : m_preferences(std::move(preferences)), m_journal(m_preferences, key)
{
}

SyncFingerprintStore::Map SyncFingerprintStore::load() const
{
    Map map = decode(m_preferences.data(key));
    replay(map, m_preferences.records(key));
    return map;
}

std::optional<SyncFingerprintStore::Fingerprint> SyncFingerprintStore::find(const QString &jobId,
                                                                            const QString &path)
{
    const Map &all = map();
    const auto job = all.constFind(jobId);
    if (job == all.cend())
        return std::nullopt;
    if (const auto entry = job->constFind(path); entry != job->cend())
        return *entry;
    return std::nullopt;
}

bool SyncFingerprintStore::record(const QString &jobId, const QString &path, const Fingerprint &fingerprint,
                                  QString *error)
{
    map()[jobId].insert(path, fingerprint);
    QString reason;
    if (!m_journal.append(encodeRecord(jobId, path, fingerprint), &reason))
        return reportFailure(reason, error);
    return true;
}

bool SyncFingerprintStore::removeJob(const QString &jobId, QString *error)
{
    map().remove(jobId);
    return save(error);
}

bool SyncFingerprintStore::save(QString *error)
{
    QString reason;
    if (!m_preferences.setData(key, encode(map()), &reason))
        return reportFailure(reason, error);
    return true;
}

SyncFingerprintStore::Map &SyncFingerprintStore::map()
{
    if (!m_map) {
        m_map = decode(m_preferences.data(key));
        // Uploads recorded by a run that never reached its end go into the stored map now, so that the
        // journal does not grow from one crash to the next.
        if (replay(*m_map, m_preferences.records(key)))
            save();
    }
    return *m_map;
}
