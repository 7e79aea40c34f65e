#pragma once

#include "cloud/FileExpiryOption.h"
#include "platform/ValueListModel.h"
#include "transfer/UploadTask.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

class CloudStorageService;

// The roles of tasksModel that C++ names.
struct UploadTaskRoles {
    // The file size as text.
    static constexpr ValueListModel::Role formattedSize{"formattedSize"};
};

// Files sent to a Space from the client's windows, uploaded one at a time in list order with the share
// link copied when each is done. Lives in memory only.
class UploadQueueViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    // The tasks, with the roles of UploadTaskRoles.
    Q_PROPERTY(ValueListModel *tasksModel READ tasksModel CONSTANT)

public:
    explicit UploadQueueViewModel(CloudStorageService *storageService, QObject *parent = nullptr);

    const QList<UploadTask> &tasks() const { return m_tasks; }
    bool isUploading() const { return m_isUploading; }
    ValueListModel *tasksModel() const { return m_tasksModel; }
    CloudStorageService *storageService() const { return m_storageService; }

    // Queues one task per URL and starts processing; returns the new ids in URL order. The expiry goes no
    // further: no request of the service takes a retention.
    QStringList enqueue(const QList<QUrl> &urls, std::optional<QString> spaceId,
                        FileExpiryOption expiry = FileExpiryOption::never);
    // Starts the first queued task unless an upload of the queue is under way.
    void processQueue();
    void retry(const QString &taskId);
    void clearCompleted();

signals:
    void tasksChanged();
    void isUploadingChanged();

private:
    QCoro::Task<void> runNext();
    qsizetype indexOf(const QString &id) const;
    void setTasks(QList<UploadTask> tasks);
    void setUploading(bool uploading);

    CloudStorageService *m_storageService;
    QList<UploadTask> m_tasks;
    bool m_isUploading = false;
    ValueListModel *m_tasksModel;
};
