#pragma once

#include "app/TakeoverUploadState.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudSpace.h"
#include "cloud/FileExpiryOption.h"
#include "platform/FileChooser.h"
#include "transfer/SyncJob.h"
#include "transfer/UploadStatus.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class CloudStorageService;
class FolderSyncService;
class QTimer;
class TokenSource;
class UpdaterService;
class UploadQueueViewModel;

// The application's one view model: creates and owns every service, feeds the storage client its token,
// reloads the Space list when the token changes, and holds the interface state several views share.
class AppViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created once by the application; views receive it as appVM")
    Q_MOC_INCLUDE("cloud/CloudStorageService.h")
    Q_MOC_INCLUDE("transfer/UploadQueueViewModel.h")
    Q_MOC_INCLUDE("app/UpdaterService.h")
    Q_MOC_INCLUDE("transfer/FolderSyncService.h")
    Q_PROPERTY(CloudStorageService *storageService READ storageService CONSTANT)
    Q_PROPERTY(UploadQueueViewModel *uploadQueue READ uploadQueue CONSTANT)
    Q_PROPERTY(UpdaterService *updaterService READ updaterService CONSTANT)
    Q_PROPERTY(FolderSyncService *syncService READ syncService CONSTANT)
    Q_PROPERTY(TabItem selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool isPresentingNewSpaceSheet READ isPresentingNewSpaceSheet WRITE setPresentingNewSpaceSheet
                   NOTIFY isPresentingNewSpaceSheetChanged)
    Q_PROPERTY(QVariant sharingSpace READ sharingSpaceValue NOTIFY sharingSpaceChanged)
    Q_PROPERTY(
        QVariant activeTakeoverUpload READ activeTakeoverUploadValue NOTIFY activeTakeoverUploadChanged)
    Q_PROPERTY(double quotaFraction READ quotaFraction NOTIFY quotaChanged)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY quotaChanged)

public:
    enum class TabItem { spaces, sync, uploads, settings };
    Q_ENUM(TabItem)
    static QString rawValue(TabItem tab);
    // In declaration order, the order of the main window's tabs.
    static QList<TabItem> allTabItems();

    // Everything the services need from outside; the defaults are the user's real ones.
    struct Environment {
        QUrl serviceURL;                        // empty: the built-in service
        std::optional<QString> legacyStatePath; // the legacy state file (unset: the user's)
        bool useDefaultLegacyStatePath = true;
        QString preferencesDirectory;       // empty: the user's preferences folder
        QUrl updateFeedURL;                 // empty: the built-in feed (or its environment override)
        TokenSource *tokenSource = nullptr; // not owned; null: the desktop token source
    };

    explicit AppViewModel(QObject *parent = nullptr);
    explicit AppViewModel(const Environment &environment, QObject *parent = nullptr);
    ~AppViewModel() override;

    CloudStorageService *storageService() const { return m_storageService; }
    UploadQueueViewModel *uploadQueue() const { return m_uploadQueue; }
    UpdaterService *updaterService() const { return m_updaterService; }
    FolderSyncService *syncService() const { return m_syncService; }

    TabItem selectedTab() const { return m_selectedTab; }
    void setSelectedTab(TabItem tab);
    bool isPresentingNewSpaceSheet() const { return m_isPresentingNewSpaceSheet; }
    void setPresentingNewSpaceSheet(bool presenting);
    const std::optional<CloudSpace> &sharingSpace() const { return m_sharingSpace; }
    void setSharingSpace(std::optional<CloudSpace> space);
    const std::optional<TakeoverUploadState> &activeTakeoverUpload() const { return m_activeTakeoverUpload; }

    Q_INVOKABLE void presentShareSheet(const CloudSpace &space);
    Q_INVOKABLE void dismissShareSheet();
    Q_INVOKABLE void dismissTakeover();
    // Queues every URL and follows the first one's upload in the overlay.
    void startTakeoverUpload(const QList<QUrl> &urls, std::optional<QString> spaceId,
                             FileExpiryOption expiry);

    // What the views start. Each returns at once; a service operation runs as a main-thread task and
    // reports through the services' published state (lastError, statuses), as it does for C++ callers.
    // Asks for the Space list once more, e.g. after it failed; one request per call.
    Q_INVOKABLE void loadSpaces();
    Q_INVOKABLE void selectSpace(const CloudSpace &space);
    Q_INVOKABLE void createSpace(const QString &name);
    Q_INVOKABLE void deleteSpace(const CloudSpace &space);
    Q_INVOKABLE void deleteFile(const CloudFile &file);
    // The URLs as dropped or chosen; spaceId "" for none.
    Q_INVOKABLE void startTakeoverUpload(const QList<QUrl> &urls, const QString &spaceId,
                                         FileExpiry::FileExpiryOption expiry);
    Q_INVOKABLE void retryUpload(const QString &taskId);
    Q_INVOKABLE void clearCompletedUploads();
    Q_INVOKABLE void addSyncJob(const QString &name, const QUrl &folderURL, const CloudSpace &space,
                                SyncFrequencies::SyncFrequency frequency);
    Q_INVOKABLE void toggleSyncJob(const SyncJob &job);
    Q_INVOKABLE void removeSyncJob(const SyncJob &job);
    Q_INVOKABLE void syncNow(const SyncJob &job);
    Q_INVOKABLE void syncAll();
    Q_INVOKABLE void checkForUpdates();

    // The desktop's file chooser, modal: the chosen files' URLs (empty when cancelled), or the chosen
    // folder's URL (undefined when cancelled).
    Q_INVOKABLE QList<QUrl> chooseFiles() const;
    Q_INVOKABLE QVariant chooseFolder() const;
    // Tests script the chooser's answers here.
    FileChooser &fileChooser() { return m_fileChooser; }

    // The quota in bytes, from the last Space list (never below zero); absent until one arrived. Its
    // text gives the limit in GB of 2^30 bytes.
    std::optional<qint64> quotaLimitBytes() const;
    double quotaFraction() const;
    QString quotaText() const;

    // How long a completed overlay stays before it hides itself (3.5 s); tests shorten it.
    void setCompletedOverlayDelay(std::chrono::milliseconds delay) { m_completedOverlayDelay = delay; }

    // The relative time texts of the list models (a file's expiry, a job's last sync) are re-announced
    // once a minute; tests shorten the wait.
    void setRelativeTextInterval(std::chrono::milliseconds interval);

signals:
    // Relays, on a later pass of the event loop, any change of any service's published state.
    void changed();
    void selectedTabChanged();
    void isPresentingNewSpaceSheetChanged();
    void sharingSpaceChanged();
    void activeTakeoverUploadChanged();
    void quotaChanged();

private slots:
    void relayChange();

private:
    void deliverToken();
    void relayChanges(QObject *service);
    void followedStatusChanged(quint64 generation, UploadStatus status);
    void setActiveTakeoverUpload(std::optional<TakeoverUploadState> state);
    void stopFollowing();
    QVariant sharingSpaceValue() const;
    QVariant activeTakeoverUploadValue() const;

    CloudStorageService *m_storageService = nullptr;
    UploadQueueViewModel *m_uploadQueue = nullptr;
    UpdaterService *m_updaterService = nullptr;
    FolderSyncService *m_syncService = nullptr;
    QPointer<TokenSource> m_tokenSource;
    FileChooser m_fileChooser;
    QTimer *m_relativeTextTimer = nullptr;
    std::chrono::milliseconds m_completedOverlayDelay{3500};

    TabItem m_selectedTab = TabItem::spaces;
    bool m_isPresentingNewSpaceSheet = false;
    std::optional<CloudSpace> m_sharingSpace;
    std::optional<TakeoverUploadState> m_activeTakeoverUpload;

    std::optional<std::optional<QString>> m_lastDeliveredToken;
    bool m_changeRelayPending = false;
    QMetaObject::Connection m_takeoverConnection;
    quint64 m_takeoverGeneration = 0;
    QString m_followedTaskId;
    std::optional<UploadStatus> m_lastFollowedStatus;
};
