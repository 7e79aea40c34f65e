/*
 * Keeps an in-memory list of upload tasks and uploads them one at a time through the storage
 * service. enqueue appends tasks as queued and calls processQueue, which claims the isUploading
 * flag and starts runNext on the main thread. runNext marks the first queued task uploading,
 * awaits the upload, records the share link or the failure, releases the flag and calls
 * processQueue again, so the queue drains task by task. Every change replaces the whole list
 * through setTasks, which also feeds tasksModel and emits tasksChanged.
 */
#include "transfer/UploadQueueViewModel.h"

#include "cloud/CloudStorageService.h"
#include "platform/AppError.h"
#include "platform/Formatters.h"
#include "platform/Identifiers.h"
#include "platform/LocalFiles.h"
#include "platform/MainThreadTask.h"
#include "platform/TransferError.h"

#include <QPointer>

UploadQueueViewModel::UploadQueueViewModel(CloudStorageService *storageService, QObject *parent)
    : QObject(parent), m_storageService(storageService),
      m_tasksModel(new ValueListModel(&UploadTask::staticMetaObject, this))
{
    m_tasksModel->addRole<UploadTask>(UploadTaskRoles::formattedSize, [](const UploadTask &task) {
        return Formatters::fileByteCount(task.fileSize);
    });
}

void UploadQueueViewModel::setTasks(QList<UploadTask> tasks)
{
    // An equal list spares the model and the tasksChanged listeners an update that changes
    // nothing.
    if (m_tasks == tasks)
        return;
    m_tasks = std::move(tasks);
    m_tasksModel->setValues(m_tasks);
    emit tasksChanged();
}

void UploadQueueViewModel::setUploading(bool uploading)
{
    if (m_isUploading == uploading)
        return;
    m_isUploading = uploading;
    emit isUploadingChanged();
}

qsizetype UploadQueueViewModel::indexOf(const QString &id) const
{
    // Linear search by id; -1 when the task is gone, for instance after clearCompleted removed it.
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].id == id)
            return i;
    }
    return -1;
}

QStringList UploadQueueViewModel::enqueue(const QList<QUrl> &urls, std::optional<QString> spaceId,
                                          FileExpiryOption /*expiry*/)
{
    QStringList ids;
    for (const QUrl &url : urls) {
        UploadTask task;
        task.id = newIdentifier();
        task.localURL = url;
        task.fileName = lastPathComponent(url);
        task.fileSize = fileSizeOrZero(url);
        task.targetSpaceId = spaceId;
        // Each URL's task is appended through its own setTasks, so the model grows one task at a
        // time; a new task's status defaults to queued.
        QList<UploadTask> tasks = m_tasks;
        tasks.append(task);
        setTasks(std::move(tasks));
        ids.append(task.id);
    }
    // Called once after the whole batch, so enqueueing several files starts at most one upload.
    processQueue();
    return ids;
}

void UploadQueueViewModel::processQueue()
{
    if (m_isUploading)
        return;
    // Claimed before the task runs, so a second call in the meantime cannot start a second upload.
    setUploading(true);
    startMainThreadTask(this, [this] { runNext(); });
}

QCoro::Task<void> UploadQueueViewModel::runNext()
{
    qsizetype index = -1;
    // The first queued task in list order; uploading, completed and failed tasks are passed over.
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].status.kind() == UploadStatus::Kind::queued) {
            index = i;
            break;
        }
    }
    // No queued task is left: the claim taken in processQueue is released and the chain ends.
    if (index < 0) {
        setUploading(false);
        co_return;
    }

    // A copy, because m_tasks is replaced while the upload is awaited.
    const UploadTask task = m_tasks[index];
    QList<UploadTask> tasks = m_tasks;
    tasks[index].status = UploadStatus::uploading(0);
    setTasks(std::move(tasks));

    // The view model may be destroyed while the upload is awaited; the QPointer lets the progress
    // callback and the code after co_await see that.
    QPointer<UploadQueueViewModel> self(this);
    const QString id = task.id;
    auto onProgress = [self, id](double fraction) {
        if (!self)
            return;
        // Looked up by id at each report, since clearCompleted can remove earlier tasks meanwhile
        // and shift the index.
        const qsizetype at = self->indexOf(id);
        if (at < 0)
            return;
        QList<UploadTask> updated = self->m_tasks;
        updated[at].status = UploadStatus::uploading(fraction);
        self->setTasks(std::move(updated));
    };

    std::optional<CloudFile> uploaded;
    QString failure;
    try {
        uploaded = co_await m_storageService->upload(task.localURL, task.targetSpaceId, true, onProgress);
    } catch (const TransferCancelled &) {
        co_return; // the storage service is going away
    } catch (...) {
        // The failure's user-facing text, shown through the task's failed status.
        failure = localizedDescription(std::current_exception());
    }
    if (!self)
        co_return;

    // If the task was removed meanwhile its result is dropped, but the flag is still released
    // below so later tasks run.
    const qsizetype at = indexOf(id);
    if (at >= 0) {
        if (uploaded) {
            QList<UploadTask> done = m_tasks;
            done[at].status = UploadStatus::completed(uploaded->share_url);
            // The completed status is published first and the task's shareURL field in a second
            // setTasks.
            setTasks(done);
            done[at].shareURL = uploaded->share_url;
            setTasks(std::move(done));
        } else {
            QList<UploadTask> failed = m_tasks;
            failed[at].status = UploadStatus::failed(failure);
            setTasks(std::move(failed));
        }
    }
    // Released first because processQueue returns at once while the flag is set; it then claims it
    // again for the next queued task.
    setUploading(false);
    processQueue();
}

void UploadQueueViewModel::retry(const QString &taskId)
{
    const qsizetype at = indexOf(taskId);
    if (at < 0)
        return;
    QList<UploadTask> tasks = m_tasks;
    // The task goes back to queued; processQueue starts it now, or the running chain reaches it in
    // list order.
    tasks[at].status = UploadStatus::queued();
    setTasks(std::move(tasks));
    processQueue();
}

void UploadQueueViewModel::clearCompleted()
{
    QList<UploadTask> remaining = m_tasks;
    // Only completed tasks go; failed, queued and uploading ones stay.
    remaining.removeIf([](const UploadTask &t) { return t.status.kind() == UploadStatus::Kind::completed; });
    setTasks(std::move(remaining));
}
