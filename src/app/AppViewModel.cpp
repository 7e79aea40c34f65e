/*
 * Builds every service from an Environment, with an empty or unset field falling back to the
 * user's real default, and holds the interface state the views share. The storage service is
 * created first because the upload queue and the sync service are handed it. Every signal a
 * service declares is funnelled into one deferred changed(), and quota updates are coalesced to
 * once a frame. Most view commands queue a main-thread task and return at once. A takeover upload
 * follows one task's status, and a generation counter discards statuses that belong to an ended
 * subscription.
 */
#include "app/AppViewModel.h"

#include "app/UpdaterService.h"
#include "cloud/CloudStorageService.h"
#include "cloud/ServiceEndpoint.h"
#include "platform/DesktopTokenSource.h"
#include "platform/Formatters.h"
#include "platform/LocalFiles.h"
#include "platform/MainThreadTask.h"
#include "platform/OncePerFrame.h"
#include "platform/Preferences.h"
#include "platform/RawValueTable.h"
#include "platform/Saturating.h"
#include "platform/SoftwareUpdater.h"
#include "transfer/FolderSyncService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QMetaMethod>
#include <QTimer>

namespace {
// Text for each tab, read by rawValue and allTabItems; the four rows are listed in the enum's
// declaration order.
constexpr RawValueTable<AppViewModel::TabItem, 4> tabTable({{
    {AppViewModel::TabItem::spaces, "Spaces & Tolvos"},
    {AppViewModel::TabItem::sync, "Folder Sync"},
    {AppViewModel::TabItem::uploads, "Upload Queue"},
    {AppViewModel::TabItem::settings, "Settings"},
}});
} // namespace

QString AppViewModel::rawValue(TabItem tab)
{
    return tabTable.rawValue(tab);
}

QList<AppViewModel::TabItem> AppViewModel::allTabItems()
{
    return tabTable.allCases();
}

AppViewModel::AppViewModel(QObject *parent) : AppViewModel(Environment{}, parent) {}

AppViewModel::AppViewModel(const Environment &environment, QObject *parent) : QObject(parent)
{
    const QUrl serviceURL =
        environment.serviceURL.isEmpty() ? ServiceEndpoint::builtInBaseURL() : environment.serviceURL;
    // The flag wins: legacyStatePath is used only when useDefaultLegacyStatePath is false, and it
    // may then be unset.
    const std::optional<QString> legacyPath = environment.useDefaultLegacyStatePath
                                                  ? CloudStorageService::defaultLegacyStatePath()
                                                  : environment.legacyStatePath;
    const QString preferencesDirectory = environment.preferencesDirectory.isEmpty()
                                             ? Preferences::defaultDirectory()
                                             : environment.preferencesDirectory;

    m_storageService = new CloudStorageService(serviceURL, legacyPath, this);
    m_uploadQueue = new UploadQueueViewModel(m_storageService, this);
    const QUrl feedURL =
        environment.updateFeedURL.isEmpty() ? SoftwareUpdater::defaultFeedUrl() : environment.updateFeedURL;
    m_updaterService = new UpdaterService(preferencesDirectory, feedURL, this);
    // The sync service and the updater read the same preferences directory.
    m_syncService = new FolderSyncService(m_storageService, Preferences(preferencesDirectory), this);

    // A supplied source is only referenced; the desktop source is parented to this object and must
    // be started before it yields a token.
    if (environment.tokenSource) {
        m_tokenSource = environment.tokenSource;
    } else {
        auto *desktop = new DesktopTokenSource(this);
        m_tokenSource = desktop;
        desktop->start();
    }
    // The provider holds a QPointer, so once the source is destroyed it returns nullopt rather
    // than calling into it.
    QPointer<TokenSource> source = m_tokenSource;
    m_storageService->tokenProvider = [source]() -> std::optional<QString> {
        if (!source)
            return std::nullopt;
        return source->token();
    };

    // The token's current value first (once known), then every change, each delivered on a later pass
    // of the event loop; a value equal to the one delivered before is dropped.
    connect(m_tokenSource, &TokenSource::tokenChanged, this, &AppViewModel::deliverToken);
    // tokenChanged only reports later changes, so a value the source already has is delivered
    // here.
    if (m_tokenSource->hasValue())
        deliverToken();

    // The relays are made after every service exists; a signal emitted during construction reaches
    // no relay.
    for (QObject *service : {static_cast<QObject *>(m_storageService), static_cast<QObject *>(m_uploadQueue),
                             static_cast<QObject *>(m_updaterService), static_cast<QObject *>(m_syncService)})
        relayChanges(service);
    // A sync moves the used bytes with every file; the quota texts are drawn anew once a frame, not once
    // a file. They read the service, so they are never behind when read.
    auto *quotaFrame = new OncePerFrame([this] { emit quotaChanged(); }, this);
    // Both quota signals feed one OncePerFrame, so a used-bytes change and a limit change in the
    // same frame give one quotaChanged.
    connect(m_storageService, &CloudStorageService::totalUsedBytesChanged, quotaFrame,
            &OncePerFrame::request);
    connect(m_storageService, &CloudStorageService::limitBytesChanged, quotaFrame, &OncePerFrame::request);

    // One tick for every relative text: the rows keep their values, only those roles read anew.
    m_relativeTextTimer = new QTimer(this);
    // One minute by default; setRelativeTextInterval changes it without restarting the timer.
    m_relativeTextTimer->setInterval(std::chrono::minutes(1));
    connect(m_relativeTextTimer, &QTimer::timeout, this, [this] {
        m_storageService->filesModel()->announceRole(FileRoles::expiryText);
        m_syncService->jobsModel()->announceRole(SyncJobRoles::lastSyncDisplay);
    });
    m_relativeTextTimer->start();
}

void AppViewModel::setRelativeTextInterval(std::chrono::milliseconds interval)
{
    m_relativeTextTimer->setInterval(interval);
}

AppViewModel::~AppViewModel() = default;

void AppViewModel::deliverToken()
{
    // The token is read when the signal arrives, not when the task runs, so the task compares the
    // value of that moment.
    const std::optional<QString> value = m_tokenSource->token();
    startMainThreadTask(this, [this, value] {
        // The outer optional records whether anything was delivered yet, so the first delivery
        // always loads, even of an absent token. Example: nullopt is delivered and loads; a second
        // nullopt is dropped; then "abc" loads again.
        if (m_lastDeliveredToken && *m_lastDeliveredToken == value)
            return;
        m_lastDeliveredToken = value;
        m_storageService->loadSpaces();
    });
}

void AppViewModel::relayChanges(QObject *service)
{
    const QMetaObject *meta = service->metaObject();
    // relayChange must stay a slot, since the connection below is made by meta-method and is
    // looked up by its signature.
    const QMetaMethod relay = metaObject()->method(metaObject()->indexOfMethod("relayChange()"));
    // Indexes below QObject's method count are QObject's own methods, so destroyed() and
    // objectNameChanged() are skipped and only signals added by the service's classes are relayed.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            connect(service, method, this, relay);
    }
}

// A sync changes several services' state with every file: the changes of one pass of the event loop go
// out as one relay on the next, and none at all while nothing listens.
void AppViewModel::relayChange()
{
    // The pending flag folds every change in one pass into a single relay; with no listener on
    // changed, no task is queued at all.
    if (m_changeRelayPending || !isSignalConnected(QMetaMethod::fromSignal(&AppViewModel::changed)))
        return;
    m_changeRelayPending = true;
    startMainThreadTask(this, [this] {
        // Cleared before the emit, so a change caused by a listener during the emission schedules
        // a fresh relay.
        m_changeRelayPending = false;
        emit changed();
    });
}

void AppViewModel::setSelectedTab(TabItem tab)
{
    // Equal values emit nothing, which keeps bindings that write back from looping.
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void AppViewModel::setPresentingNewSpaceSheet(bool presenting)
{
    if (m_isPresentingNewSpaceSheet == presenting)
        return;
    m_isPresentingNewSpaceSheet = presenting;
    emit isPresentingNewSpaceSheetChanged();
}

void AppViewModel::setSharingSpace(std::optional<CloudSpace> space)
{
    if (m_sharingSpace == space)
        return;
    m_sharingSpace = std::move(space);
    emit sharingSpaceChanged();
}

void AppViewModel::presentShareSheet(const CloudSpace &space)
{
    setSharingSpace(space);
}

void AppViewModel::dismissShareSheet()
{
    setSharingSpace(std::nullopt);
}

void AppViewModel::loadSpaces()
{
    // Only the service pointer is captured; each call queues its own request, so two quick calls
    // load twice.
    CloudStorageService *service = m_storageService;
    startMainThreadTask(this, [service] { service->loadSpaces(); });
}

void AppViewModel::selectSpace(const CloudSpace &space)
{
    m_storageService->selectSpace(space);
}

void AppViewModel::createSpace(const QString &name)
{
    CloudStorageService *service = m_storageService;
    // The name is copied into the task, so it outlives the caller's argument.
    startMainThreadTask(this, [service, name] { service->createSpace(name); });
}

void AppViewModel::deleteSpace(const CloudSpace &space)
{
    CloudStorageService *service = m_storageService;
    startMainThreadTask(this, [service, space] { service->deleteSpace(space); });
}

void AppViewModel::deleteFile(const CloudFile &file)
{
    CloudStorageService *service = m_storageService;
    startMainThreadTask(this, [service, file] { service->deleteFile(file); });
}

void AppViewModel::startTakeoverUpload(const QList<QUrl> &urls, const QString &spaceId,
                                       FileExpiryOption expiry)
{
    // An empty spaceId from the views becomes an unset one.
    startTakeoverUpload(urls, spaceId.isEmpty() ? std::nullopt : std::optional<QString>(spaceId), expiry);
}

void AppViewModel::retryUpload(const QString &taskId)
{
    m_uploadQueue->retry(taskId);
}

void AppViewModel::clearCompletedUploads()
{
    m_uploadQueue->clearCompleted();
}

void AppViewModel::addSyncJob(const QString &name, const QUrl &folderURL, const CloudSpace &space,
                              SyncFrequency frequency)
{
    m_syncService->addJob(name, folderURL, space, frequency);
}

void AppViewModel::toggleSyncJob(const SyncJob &job)
{
    m_syncService->toggleJob(job);
}

void AppViewModel::removeSyncJob(const SyncJob &job)
{
    m_syncService->removeJob(job);
}

void AppViewModel::syncNow(const SyncJob &job)
{
    m_syncService->syncNow(job);
}

void AppViewModel::syncAll()
{
    m_syncService->syncAll();
}

void AppViewModel::checkForUpdates()
{
    m_updaterService->checkForUpdates();
}

QList<QUrl> AppViewModel::chooseFiles() const
{
    return m_fileChooser.chooseFiles();
}

QVariant AppViewModel::chooseFolder() const
{
    const std::optional<QUrl> folder = m_fileChooser.chooseFolder();
    // A cancelled chooser gives an invalid QVariant, which QML sees as undefined.
    return folder ? QVariant(*folder) : QVariant();
}

void AppViewModel::setActiveTakeoverUpload(std::optional<TakeoverUploadState> state)
{
    if (m_activeTakeoverUpload == state)
        return;
    m_activeTakeoverUpload = std::move(state);
    emit activeTakeoverUploadChanged();
}

void AppViewModel::dismissTakeover()
{
    setActiveTakeoverUpload(std::nullopt);
}

void AppViewModel::stopFollowing()
{
    disconnect(m_takeoverConnection);
    ++m_takeoverGeneration; // statuses already on their way belong to the ended subscription
    m_followedTaskId.clear();
    m_lastFollowedStatus.reset();
}

void AppViewModel::startTakeoverUpload(const QList<QUrl> &urls, std::optional<QString> spaceId,
                                       FileExpiryOption expiry)
{
    if (urls.isEmpty())
        return;
    // The overlay shows only the first URL's name and size, even when several URLs are queued; the
    // size is read before enqueueing.
    const qint64 fileSize = fileSizeOrZero(urls.first());
    const QStringList ids = m_uploadQueue->enqueue(urls, spaceId, expiry);
    // Nothing was queued, so no overlay is shown and any earlier following goes on.
    if (ids.isEmpty())
        return;

    TakeoverUploadState state;
    state.fileName = lastPathComponent(urls.first());
    state.fileSize = fileSize;
    setActiveTakeoverUpload(state);

    // Ending the previous subscription bumps the generation, so the generation is captured after
    // this call.
    stopFollowing();
    m_followedTaskId = ids.first();
    const quint64 generation = m_takeoverGeneration;
    // Each list is mapped to the followed task's status when it is published; equal consecutive statuses
    // are dropped, and each one is handled on a later pass of the event loop.
    const auto publish = [this, generation] {
        for (const UploadTask &task : m_uploadQueue->tasks()) {
            // When the followed task is not in the list, nothing is published and the last status
            // is kept.
            if (task.id != m_followedTaskId)
                continue;
            // Statuses are compared to the last published one, so repeated list changes with an
            // unchanged status queue nothing.
            if (m_lastFollowedStatus && *m_lastFollowedStatus == task.status)
                return;
            m_lastFollowedStatus = task.status;
            const UploadStatus status = task.status;
            startMainThreadTask(this,
                                [this, generation, status] { followedStatusChanged(generation, status); });
            return;
        }
    };
    m_takeoverConnection = connect(m_uploadQueue, &UploadQueueViewModel::tasksChanged, this, publish);
    // Publishes the task's current status at once; otherwise nothing would arrive until the queue
    // next changes.
    publish();
}

void AppViewModel::followedStatusChanged(quint64 generation, UploadStatus status)
{
    // Example: a status queued under generation 3 arrives after a new takeover moved the counter
    // to 4 and is ignored.
    if (generation != m_takeoverGeneration)
        return;
    switch (status.kind()) {
    case UploadStatus::Kind::queued:
        // A queued status leaves the overlay as it is.
        return;
    case UploadStatus::Kind::uploading:
        // When the overlay was dismissed, progress does not bring it back; the upload is still
        // followed.
        if (m_activeTakeoverUpload) {
            TakeoverUploadState state = *m_activeTakeoverUpload;
            state.progress = status.progress();
            setActiveTakeoverUpload(state);
        }
        return;
    case UploadStatus::Kind::completed:
        if (m_activeTakeoverUpload) {
            TakeoverUploadState state = *m_activeTakeoverUpload;
            state.isComplete = true;
            state.shareURL = status.shareURL();
            // Progress is forced to 1.0 so the bar ends full whatever the last uploading status
            // reported.
            state.progress = 1.0;
            setActiveTakeoverUpload(state);
        }
        stopFollowing();
        // Clears whatever overlay is showing then, but only when it is a completed one.
        QTimer::singleShot(m_completedOverlayDelay, this, [this] {
            if (m_activeTakeoverUpload && m_activeTakeoverUpload->isComplete)
                setActiveTakeoverUpload(std::nullopt);
        });
        return;
    case UploadStatus::Kind::failed:
        if (m_activeTakeoverUpload) {
            TakeoverUploadState state = *m_activeTakeoverUpload;
            state.errorMessage = status.error();
            setActiveTakeoverUpload(state);
        }
        // A failed overlay has no timer; it stays until it is dismissed or replaced.
        stopFollowing();
        return;
    }
}

std::optional<qint64> AppViewModel::quotaLimitBytes() const
{
    // Absent until the service reports a limit; quotaFraction then gives 0 and quotaText "Quota
    // unknown".
    const std::optional<qint64> limit = m_storageService->limitBytes();
    if (!limit)
        return std::nullopt;
    // A negative limit from the service means no room at all.
    return std::max<qint64>(0, *limit);
}

double AppViewModel::quotaFraction() const
{
    const std::optional<qint64> limit = quotaLimitBytes();
    // A zero limit gives 0 instead of dividing by zero.
    if (!limit || *limit == 0)
        return 0;
    // Example: 3 GiB used of a 2 GiB limit gives 1.5, clamped to 1.0.
    return std::clamp(double(m_storageService->totalUsedBytes()) / double(*limit), 0.0, 1.0);
}

QString AppViewModel::quotaText() const
{
    const std::optional<qint64> limit = quotaLimitBytes();
    if (!limit)
        return QStringLiteral("Quota unknown");
    // The subtraction saturates instead of overflowing. Usage above the limit shows as zero free,
    // e.g. limit 10 and used 12 give 0.
    const qint64 freeBytes =
        std::max<qint64>(0, saturatingSubtract(*limit, m_storageService->totalUsedBytes()));
    // Free space uses the binary byte count's own units, while the limit is always shown in GB of
    // 2^30 bytes.
    return Formatters::binaryByteCount(freeBytes) + QStringLiteral(" free of ") +
           Formatters::binaryGigabytes(*limit) + QStringLiteral(" GB");
}

QVariant AppViewModel::sharingSpaceValue() const
{
    // An unset value is returned as an invalid QVariant, so QML reads undefined.
    return m_sharingSpace ? QVariant::fromValue(*m_sharingSpace) : QVariant();
}

QVariant AppViewModel::activeTakeoverUploadValue() const
{
    return m_activeTakeoverUpload ? QVariant::fromValue(*m_activeTakeoverUpload) : QVariant();
}
