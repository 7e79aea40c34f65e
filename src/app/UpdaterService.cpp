/*
 * Wraps a SoftwareUpdater that it owns and mirrors two of its values into notifying properties,
 * while the automatic-check switch is read and written straight through. Every public constructor
 * delegates to the private one, which reparents the updater, starts it and connects its signals.
 * Refreshes of the mirrored values are deferred through startMainThreadTask rather than applied
 * inside the updater's own signal.
 */
#include "app/UpdaterService.h"

#include "platform/MainThreadTask.h"

UpdaterService::UpdaterService(QObject *parent) : UpdaterService(new SoftwareUpdater, parent) {}

UpdaterService::UpdaterService(const QString &preferencesDirectory, const QUrl &feedUrl, QObject *parent)
    : UpdaterService(new SoftwareUpdater(Preferences(preferencesDirectory), feedUrl), parent)
{
}

UpdaterService::UpdaterService(SoftwareUpdater *controller, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    // With the service as parent, the updater is deleted together with it.
    m_controller->setParent(this);
    m_controller->start();
    // Read directly so that lastCheckDate already holds a value before the first deferred refresh
    // runs.
    m_lastCheckDate = m_controller->lastUpdateCheckDate();
    connect(m_controller, &SoftwareUpdater::canCheckForUpdatesChanged, this,
            &UpdaterService::controllerCanCheckChanged);
    connect(m_controller, &SoftwareUpdater::resultReady, this, &UpdaterService::resultReady);
    // The first copy is taken on a later pass as well, like every other.
    controllerCanCheckChanged();
}

QVariant UpdaterService::lastCheckDateValue() const
{
    return m_lastCheckDate ? QVariant(*m_lastCheckDate) : QVariant();
}

bool UpdaterService::automaticChecksEnabled() const
{
    return m_controller->automaticallyChecksForUpdates();
}

void UpdaterService::setAutomaticChecksEnabled(bool enabled)
{
    // Compares against the updater's own value, since no local copy is kept, and emits nothing
    // when the value would not change.
    if (m_controller->automaticallyChecksForUpdates() == enabled)
        return;
    m_controller->setAutomaticallyChecksForUpdates(enabled);
    emit automaticChecksEnabledChanged();
}

void UpdaterService::checkForUpdates()
{
    m_controller->checkForUpdates();
}

void UpdaterService::controllerCanCheckChanged()
{
    // Both values are read when the task runs, so the last task after a burst leaves the latest ones.
    startMainThreadTask(this, [this] {
        setCanCheckForUpdates(m_controller->canCheckForUpdates());
        setLastCheckDate(m_controller->lastUpdateCheckDate());
    });
}

void UpdaterService::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}

void UpdaterService::setLastCheckDate(std::optional<QDateTime> value)
{
    // std::optional equality treats two empty values as equal, so refreshes before the first check
    // emit nothing.
    if (m_lastCheckDate == value)
        return;
    m_lastCheckDate = std::move(value);
    emit lastCheckDateChanged();
}
