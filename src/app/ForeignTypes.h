#pragma once

// The lower layers' types as QML sees them. The layers below stay free of QML; their types are registered
// here, once, in the TolvoCloud module.

#include "cloud/CloudFile.h"
#include "cloud/CloudSpace.h"
#include "cloud/CloudStorageService.h"
#include "cloud/FileExpiryOption.h"
#include "platform/UpdateCheckResult.h"
#include "platform/ValueListFilter.h"
#include "platform/ValueListModel.h"
#include "transfer/FolderSyncService.h"
#include "transfer/SyncFrequency.h"
#include "transfer/SyncJob.h"
#include "transfer/SyncStatus.h"
#include "transfer/UploadQueueViewModel.h"
#include "transfer/UploadStatus.h"
#include "transfer/UploadTask.h"

#include <QtQml/qqml.h>

// Services: reached through AppViewModel, never created by a view.

struct CloudStorageServiceForeign {
    Q_GADGET
    QML_FOREIGN(CloudStorageService)
    QML_NAMED_ELEMENT(CloudStorageService)
    QML_UNCREATABLE("Owned by AppViewModel")
};

struct UploadQueueViewModelForeign {
    Q_GADGET
    QML_FOREIGN(UploadQueueViewModel)
    QML_NAMED_ELEMENT(UploadQueueViewModel)
    QML_UNCREATABLE("Owned by AppViewModel")
};

struct FolderSyncServiceForeign {
    Q_GADGET
    QML_FOREIGN(FolderSyncService)
    QML_NAMED_ELEMENT(FolderSyncService)
    QML_UNCREATABLE("Owned by AppViewModel")
};

struct ValueListModelForeign {
    Q_GADGET
    QML_FOREIGN(ValueListModel)
    QML_NAMED_ELEMENT(ValueListModel)
    QML_UNCREATABLE("Owned by its service")
};

// Rows of a list model picked by one role's value: ValueListFilter { sourceModel: ...; roleName: "space_id";
// value: space.id }.
struct ValueListFilterForeign {
    Q_GADGET
    QML_FOREIGN(ValueListFilter)
    QML_NAMED_ELEMENT(ValueListFilter)
};

// Records: values, copied into QML.

struct CloudSpaceForeign {
    Q_GADGET
    QML_FOREIGN(CloudSpace)
    QML_VALUE_TYPE(cloudSpace)
};

struct CloudFileForeign {
    Q_GADGET
    QML_FOREIGN(CloudFile)
    QML_VALUE_TYPE(cloudFile)
};

struct UploadTaskForeign {
    Q_GADGET
    QML_FOREIGN(UploadTask)
    QML_VALUE_TYPE(uploadTask)
};

struct UploadStatusForeign {
    Q_GADGET
    QML_FOREIGN(UploadStatus)
    QML_VALUE_TYPE(uploadStatus)
};

struct SyncJobForeign {
    Q_GADGET
    QML_FOREIGN(SyncJob)
    QML_VALUE_TYPE(syncJob)
};

struct SyncStatusForeign {
    Q_GADGET
    QML_FOREIGN(SyncStatus)
    QML_VALUE_TYPE(syncStatus)
};

struct UpdateCheckResultForeign {
    Q_GADGET
    QML_FOREIGN(UpdateCheckResult)
    QML_VALUE_TYPE(updateCheckResult)
};

// Enumerations, as scoped enums: views compare and pass these values, never their texts.
//
// The choices, FileExpiry.FileExpiryOption.days7 and SyncFrequencies.SyncFrequency.hourly. Their display
// texts, in declaration order, are ViewSupport's fileExpiryOptions and syncFrequencies.

namespace FileExpiryForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(FileExpiry)
QML_NAMED_ELEMENT(FileExpiry)
} // namespace FileExpiryForeign

namespace SyncFrequenciesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SyncFrequencies)
QML_NAMED_ELEMENT(SyncFrequencies)
} // namespace SyncFrequenciesForeign

// The cases of the records' states: UploadStatus.Kind.failed, SyncStatus.Kind.syncing,
// UpdateCheckResult.Outcome.updateAvailable (the records themselves are the value types above).

namespace UploadStatesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(UploadStates)
QML_NAMED_ELEMENT(UploadStatus)
} // namespace UploadStatesForeign

namespace SyncStatesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SyncStates)
QML_NAMED_ELEMENT(SyncStatus)
} // namespace SyncStatesForeign

namespace UpdateOutcomesForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(UpdateOutcomes)
QML_NAMED_ELEMENT(UpdateCheckResult)
} // namespace UpdateOutcomesForeign
