// One-time carry-over of Spaces named in the legacy local state file.
#include "cloud/CloudStorageService.h"

#include "platform/JsonValues.h"
#include "platform/TransferError.h"

#include <QFile>
#include <QSet>

namespace {
// Names of the Spaces in the legacy file; empty when it does not decode.
QStringList legacySpaceNames(const QByteArray &content)
{
    const std::optional<QJsonObject> document = parseObject(content);
    if (!document)
        return {};
    const QJsonValue spaces = document->value(QLatin1String("spaces"));
    if (!spaces.isArray())
        return {};
    QStringList names;
    for (const QJsonValue &element : spaces.toArray()) {
        const auto space = CloudSpace::fromJson(element);
        if (!space)
            return {};
        names.append(space->name);
    }
    return names;
}
} // namespace

QCoro::Task<void> CloudStorageService::migrateLegacySpacesIfNeeded(QList<RemoteSpace> remoteSpaces)
{
    if (!migratesLegacySpaces || !m_legacyStatePath)
        co_return;
    // Space loads can overlap; a second migration while one is waiting on the service would create the
    // same Spaces again before the file is moved aside.
    if (m_migrating)
        co_return;

    const QString path = *m_legacyStatePath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        co_return;
    file.close();

    m_migrating = true;
    const QStringList legacyNames = legacySpaceNames(content);
    QStringList candidates = legacyNames;
    candidates.removeAll(QStringLiteral("Main Storage"));

    QSet<QString> existing;
    for (const RemoteSpace &remote : remoteSpaces)
        existing.insert(remote.name);

    for (const QString &name : std::as_const(candidates)) {
        if (existing.contains(name))
            continue;
        try {
            const QJsonObject body{{QStringLiteral("name"), name}};
            co_await request<SpaceResponse>(QStringLiteral("POST"), QStringLiteral("/api/desktop/space"),
                                            Query(), body);
        } catch (const TransferCancelled &) {
            co_return; // this service is going away; the file stays for the next run
        } catch (const std::exception &) {
            // A Space that could not be created is not tried again: the file is moved aside below.
        }
    }

    // QFile::rename refuses to replace an existing target, so an earlier .migrated file is kept and this
    // file stays for the next load.
    QFile::rename(path, path + QStringLiteral(".migrated"));
    m_migrating = false;

    // Refreshed whenever the file named any Space, "Main Storage" alone included.
    if (legacyNames.isEmpty())
        co_return;
    try {
        const SpacesResponse refreshed =
            co_await request<SpacesResponse>(QStringLiteral("GET"), QStringLiteral("/api/desktop/space"));
        setLimitBytes(refreshed.usage.limit_bytes);
        applySpaces(refreshed.spaces, refreshed.usage.used_bytes);
    } catch (const TransferCancelled &) {
        co_return;
    } catch (const std::exception &) {
        // The migration reports nothing: the Spaces are created, and the next load lists them.
    }
}
