#pragma once

#include "cloud/ApiRecords.h"
#include "cloud/CloudFile.h"
#include "cloud/CloudSpace.h"
#include "cloud/UploadError.h"
#include "platform/AppVersion.h"
#include "platform/ValueListModel.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

// The roles of filesModel that C++ names.
struct FileRoles {
    // CloudFile's relative expiry text, read anew on the minute tick.
    static constexpr ValueListModel::Role expiryText{"expiryText"};
};

// The client's one link to the cloud service: the account's Spaces, the files loaded so far, the
// selected Space and the bytes in use, and the operations that change them. Lives for the whole run and
// is used on the main thread only.
class CloudStorageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant currentSpace READ currentSpaceValue NOTIFY currentSpaceChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(qint64 totalUsedBytes READ totalUsedBytes NOTIFY totalUsedBytesChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    // Whether `spaces` is the service's answer: false until a Space list arrived and again once the token
    // is gone, so a list that failed to load is never taken for an empty account.
    Q_PROPERTY(bool hasLoadedSpaces READ hasLoadedSpaces NOTIFY hasLoadedSpacesChanged)
    Q_PROPERTY(ValueListModel *spacesModel READ spacesModel CONSTANT)
    // Every file loaded so far, of any Space.
    Q_PROPERTY(ValueListModel *filesModel READ filesModel CONSTANT)

public:
    using TokenProvider = std::function<std::optional<QString>()>;
    using Query = QList<QPair<QString, QString>>;
    using ProgressHandler = std::function<void(double)>;

    // The built-in base URL and the user's legacy state file. TOLVOAPP_SERVICE_URL is not read here: a bad
    // value must stop start-up, which a constructor cannot do, so the caller resolves it
    // (ServiceEndpoint::resolveBaseURL) and uses the other constructor.
    explicit CloudStorageService(QObject *parent = nullptr);
    // A base URL without a path (every API path is appended to it as it stands) and the legacy state file,
    // absent when there is none to migrate.
    CloudStorageService(QUrl baseURL, std::optional<QString> legacyStatePath, QObject *parent = nullptr);
    // Ends the uploads still running (their tasks fail with TransferCancelled).
    ~CloudStorageService() override;

    // Yields the bearer token, or nothing when there is none.
    TokenProvider tokenProvider = [] { return std::optional<QString>(); };
    bool migratesLegacySpaces = true;

    QUrl baseURL() const { return m_baseURL; }
    // Path of the legacy state file; absent when the user has no data directory.
    std::optional<QString> legacyStateURL() const { return m_legacyStatePath; }
    static std::optional<QString> defaultLegacyStatePath();

    // TLS settings for every request: its CA list, when it has one, is trusted instead of the system's
    // (tests trust their own certificate this way).
    void setSslConfiguration(const QSslConfiguration &configuration);
    // Inactivity time-outs of the API requests (30 s) and of the upload transfer (3600 s).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
    // The longest an API request may take in all, redirects included (2 min); the upload transfer has none,
    // as a large file may take long.
    void setRequestTimeLimit(std::chrono::milliseconds limit) { m_requestTimeLimit = limit; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    static QString appVersion() { return ::appVersion(); }
    static QString mimeType(const QUrl &fileURL);

    const QList<CloudSpace> &spaces() const { return m_spaces; }
    const QList<CloudFile> &files() const { return m_files; }
    const std::optional<CloudSpace> &currentSpace() const { return m_currentSpace; }
    bool isBusy() const { return m_isBusy; }
    qint64 totalUsedBytes() const { return m_totalUsedBytes; }
    // The account's storage limit from the last Space list; absent until one arrived.
    std::optional<qint64> limitBytes() const { return m_limitBytes; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool hasLoadedSpaces() const { return m_hasLoadedSpaces; }

    ValueListModel *spacesModel() const { return m_spacesModel; }
    ValueListModel *filesModel() const { return m_filesModel; }

    // One API call. request() decodes a successful body as R; send() ignores it. Both throw UploadError.
    template <typename R>
    QCoro::Task<R> request(QString method, QString path, Query query = {},
                           std::optional<QJsonObject> body = {})
    {
        const QByteArray responseBody = co_await perform(method, path, query, body);
        auto decoded = decodeRecord<R>(responseBody);
        if (!decoded)
            throw UploadError::responseParseError();
        co_return *decoded;
    }
    QCoro::Task<void> send(QString method, QString path, Query query = {},
                           std::optional<QJsonObject> body = {});

    // Operations the views start; failures land in lastError, never thrown.
    QCoro::Task<void> loadSpaces();
    void selectSpace(const CloudSpace &space);
    QCoro::Task<void> createSpace(QString name);
    QCoro::Task<void> deleteSpace(CloudSpace space);
    QCoro::Task<void> deleteFile(CloudFile file);
    QCoro::Task<void> loadFiles(QString spaceId);
    // Throws the request path's error.
    QCoro::Task<void> deleteRemoteFile(QString id);

    void applySpaces(const QList<RemoteSpace> &remoteSpaces, qint64 usedBytes);
    CloudSpace makeCloudSpace(const RemoteSpace &remote) const;
    CloudFile makeCloudFile(const RemoteFile &remote) const;

    // Uploads a local file into a Space (the current one when spaceId is absent) and registers it.
    // Throws UploadError, or TransferError when the bytes could not be sent.
    QCoro::Task<CloudFile> upload(QUrl fileURL, std::optional<QString> spaceId, bool copyLink,
                                  ProgressHandler progress);

    // Carries Spaces named in the legacy state file over to the account, once. Never throws.
    QCoro::Task<void> migrateLegacySpacesIfNeeded(QList<RemoteSpace> remoteSpaces);

signals:
    void spacesChanged();
    void filesChanged();
    void currentSpaceChanged();
    void isBusyChanged();
    void totalUsedBytesChanged();
    void lastErrorChanged();
    void limitBytesChanged();
    void hasLoadedSpacesChanged();

private:
    QCoro::Task<QByteArray> perform(QString method, QString path, Query query,
                                    std::optional<QJsonObject> body);
    QCoro::Task<CloudFile> uploadSteps(QUrl fileURL, QString targetId, bool copyLink,
                                       ProgressHandler progress);
    std::optional<QString> currentToken() const;

    // The error boundary of the operations the views start: a cancelled transfer ends the caller too
    // (this service is going away); any other error lands in lastError and the step yields nothing.
    template <typename R> QCoro::Task<std::optional<R>> reportingFailure(QCoro::Task<R> step);
    QCoro::Task<bool> reportingFailure(QCoro::Task<void> step);

    void setSpaces(QList<CloudSpace> spaces);
    void setFiles(QList<CloudFile> files);
    void setCurrentSpace(std::optional<CloudSpace> space);
    void setBusy(bool busy);
    void setTotalUsedBytes(qint64 bytes);
    void setLastError(std::optional<QString> error);
    void setLimitBytes(qint64 bytes);
    void setHasLoadedSpaces(bool loaded);

    QVariant currentSpaceValue() const
    {
        return m_currentSpace ? QVariant::fromValue(*m_currentSpace) : QVariant();
    }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }

    QUrl m_baseURL;
    std::optional<QString> m_legacyStatePath;
    QByteArray m_trustedCertificates; // PEM; empty: the system's trust store
    std::chrono::milliseconds m_requestTimeout{30000};
    std::chrono::milliseconds m_requestTimeLimit{120000};
    std::chrono::milliseconds m_transferTimeout{3600000};

    QList<CloudSpace> m_spaces;
    QList<CloudFile> m_files;
    std::optional<CloudSpace> m_currentSpace;
    bool m_isBusy = false;
    qint64 m_totalUsedBytes = 0;
    std::optional<qint64> m_limitBytes;
    std::optional<QString> m_lastError;
    bool m_hasLoadedSpaces = false;
    bool m_migrating = false;

    ValueListModel *m_spacesModel;
    ValueListModel *m_filesModel;
};
