#pragma once

#include "platform/SoftwareUpdater.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The application's one bridge to the software updater: mirrors whether a check can start and when the
// last one ran, forwards the automatic-check switch, and starts a check on request.
class UpdaterService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AppViewModel")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    // A date, or undefined in QML before the first check.
    Q_PROPERTY(QVariant lastCheckDate READ lastCheckDateValue NOTIFY lastCheckDateChanged)
    Q_PROPERTY(bool automaticChecksEnabled READ automaticChecksEnabled WRITE setAutomaticChecksEnabled NOTIFY
                   automaticChecksEnabledChanged)

public:
    // The user's preferences and the built-in (or configured) feed.
    explicit UpdaterService(QObject *parent = nullptr);
    UpdaterService(const QString &preferencesDirectory, const QUrl &feedUrl, QObject *parent = nullptr);

    SoftwareUpdater *controller() const { return m_controller; }

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    std::optional<QDateTime> lastCheckDate() const { return m_lastCheckDate; }
    QVariant lastCheckDateValue() const;

    // Lives in the updater only.
    bool automaticChecksEnabled() const;
    void setAutomaticChecksEnabled(bool enabled);

    // Returns at once; the updater shows the result itself.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void lastCheckDateChanged();
    void automaticChecksEnabledChanged();

private:
    UpdaterService(SoftwareUpdater *controller, QObject *parent);
    void controllerCanCheckChanged();
    void setCanCheckForUpdates(bool value);
    void setLastCheckDate(std::optional<QDateTime> value);

    bool m_canCheckForUpdates = true;
    std::optional<QDateTime> m_lastCheckDate;
    SoftwareUpdater *m_controller;
};
