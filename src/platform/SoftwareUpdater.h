#pragma once

#include "platform/Preferences.h"
#include "platform/UpdateCheckResult.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>

// Checks a JSON feed ({"version", "url", "notes"}) for a newer release and reports what it found; the
// application shows it. Installing is left to the distribution: the report only says where to get it.
// While automatic checks are on, it checks once a day by itself and speaks up only about a newer version.
// Main thread only.
class SoftwareUpdater : public QObject {
    Q_OBJECT

public:
    using Outcome = UpdateCheckResult::Outcome;

    static inline const QString automaticChecksKey = QStringLiteral("tolvoapp.updater.automaticChecks");
    static inline const QString lastCheckDateKey = QStringLiteral("tolvoapp.updater.lastCheckDate");

    // TOLVOAPP_UPDATE_FEED_URL when set, else the built-in feed.
    static QUrl defaultFeedUrl();

    explicit SoftwareUpdater(QObject *parent = nullptr);
    SoftwareUpdater(Preferences preferences, QUrl feedUrl, QObject *parent = nullptr);
    ~SoftwareUpdater() override;

    QUrl feedUrl() const { return m_feedUrl; }
    void setSslConfiguration(const QSslConfiguration &configuration) { m_sslConfiguration = configuration; }
    // Inactivity time-out of the feed download (30 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    // How long after start (or after switching automatic checks on) an overdue check waits (1 min).
    void setFirstCheckDelay(std::chrono::milliseconds delay) { m_firstCheckDelay = delay; }

    // False while a check runs.
    bool canCheckForUpdates() const { return !m_checking; }
    // When the last check ended, successful or not; absent before the first one.
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastCheckDate; }
    bool automaticallyChecksForUpdates() const { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled);
    // When the next automatic check is due; absent while automatic checks are off or before start().
    std::optional<QDateTime> nextAutomaticCheckDate() const { return m_nextCheckDate; }

    // A user-initiated check: its result is always reported. Returns at once; ignored while a check runs.
    void checkForUpdates();
    // Begins the automatic schedule.
    void start();

signals:
    void canCheckForUpdatesChanged();
    // Every check ends here.
    void checkFinished(const UpdateCheckResult &result);
    // A result the user is to see: every user-initiated check's, and an automatic check's that found a
    // newer version. Emitted just before checkFinished.
    void resultReady(const UpdateCheckResult &result);

private:
    QCoro::Task<void> runCheck(bool userInitiated);
    void scheduleAutomaticCheck();

    Preferences m_preferences;
    QUrl m_feedUrl;
    std::optional<QSslConfiguration> m_sslConfiguration;
    std::chrono::milliseconds m_transferTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds m_firstCheckDelay{std::chrono::minutes(1)};
    bool m_checking = false;
    bool m_started = false;
    bool m_automaticChecks = false;
    std::optional<QDateTime> m_lastCheckDate;
    std::optional<QDateTime> m_nextCheckDate;
    QTimer m_timer;
};
