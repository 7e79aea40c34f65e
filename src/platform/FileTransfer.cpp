#include "platform/FileTransfer.h"

#include "platform/TransferError.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QScopeGuard>

#include <cerrno>
#include <curl/curl.h>
#include <unistd.h>

namespace {
// Large reads keep the syscalls per byte few; 2 MiB is libcurl's upper bound.
constexpr long uploadBufferBytes = 2L << 20;
// Often enough for a smooth bar, rarely enough that a fast link cannot flood the main thread.
constexpr auto progressInterval = std::chrono::milliseconds(50);

void initializeCurlOnce()
{
    // A function-local static runs once even when threads race to it; libcurl wants exactly one call.
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialized != CURLE_OK)
        throw TransferError(QString::fromUtf8(curl_easy_strerror(initialized)));
}
} // namespace

struct FileTransfer::Job {
    FileTransfer *transfer = nullptr;
    int fd = -1;
    qint64 lastReported = 0;
    std::chrono::steady_clock::time_point lastReport;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastMove;
    bool timedOut = false;
    int readError = 0;
    bool answerTooLong = false;

    static size_t readBody(char *buffer, size_t size, size_t count, void *user)
    {
        auto *job = static_cast<Job *>(user);
        if (job->transfer->m_stop)
            return CURL_READFUNC_ABORT;
        ssize_t n;
        do {
            n = ::read(job->fd, buffer, size * count);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            job->readError = errno;
            return CURL_READFUNC_ABORT;
        }
        return size_t(n);
    }

    static size_t keepAnswer(char *data, size_t size, size_t count, void *user)
    {
        auto *job = static_cast<Job *>(user);
        QByteArray &body = job->transfer->m_answer.body;
        const qint64 length = qint64(size * count);
        if (body.size() + length > maxAnswerBytes) {
            job->answerTooLong = true;
            return 0; // read no further
        }
        body.append(data, length);
        return size * count;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t received, curl_off_t total, curl_off_t sent)
    {
        auto *job = static_cast<Job *>(user);
        FileTransfer *transfer = job->transfer;
        if (transfer->m_stop)
            return 1;
        // Called about once a second even while nothing moves, which makes it the inactivity watchdog:
        // libcurl's own low-speed check averages over several seconds and so overshoots short limits.
        const auto now = std::chrono::steady_clock::now();
        if (sent + received != job->lastMoved) {
            job->lastMoved = sent + received;
            job->lastMove = now;
        } else if (now - job->lastMove >= transfer->m_request.inactivityTimeout) {
            job->timedOut = true;
            return 1;
        }

        if (total <= 0 || sent == job->lastReported)
            return 0;
        if (sent != total && now - job->lastReport < progressInterval)
            return 0;
        job->lastReported = sent;
        job->lastReport = now;
        // Posted to the transfer, so the report is dropped when the transfer is gone by then.
        QMetaObject::invokeMethod(
            transfer,
            [transfer, sent = qint64(sent), total = qint64(total)] {
                emit transfer->progressed(sent, total);
            },
            Qt::QueuedConnection);
        return 0;
    }
};

FileTransfer::FileTransfer(Request request, QObject *parent) : QObject(parent), m_request(std::move(request))
{
}

FileTransfer::~FileTransfer()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

QCoro::Task<FileTransfer::Answer> FileTransfer::put(QObject *owner, Request request, QString localPath,
                                                    ProgressHandler progress)
{
    initializeCurlOnce();
    auto *transfer = new FileTransfer(std::move(request), owner);
    // Not deleted at once: the awaited signal resumes this coroutine from an event sent to the transfer.
    const auto release = qScopeGuard([transfer] { transfer->deleteLater(); });

    transfer->m_file.setFileName(localPath);
    if (!transfer->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TransferError(transfer->m_file.errorString());
    if (progress)
        connect(transfer, &FileTransfer::progressed, transfer, progress);
    transfer->m_worker = std::thread(&FileTransfer::run, transfer);
    transfer->m_awaited = true;
    co_await qCoro(transfer, &FileTransfer::finished);
    transfer->m_awaited = false;

    if (transfer->m_cancelled)
        throw TransferCancelled();
    if (!transfer->m_error.isEmpty())
        throw TransferError(transfer->m_error);
    co_return std::move(transfer->m_answer);
}

void FileTransfer::cancelAll(QObject *owner)
{
    const QList<FileTransfer *> transfers = owner->findChildren<FileTransfer *>(Qt::FindDirectChildrenOnly);
    for (FileTransfer *transfer : transfers) {
        if (!transfer->m_awaited || transfer->m_cancelled)
            continue;
        transfer->m_stop = true;
        if (transfer->m_worker.joinable())
            transfer->m_worker.join();
        // The worker's own reports are dropped; the resumption is delivered here and now (the awaiter
        // takes the signal through a queued connection).
        QCoreApplication::removePostedEvents(transfer, QEvent::MetaCall);
        transfer->m_cancelled = true;
        emit transfer->finished();
        QCoreApplication::sendPostedEvents(transfer, QEvent::MetaCall);
    }
}

void FileTransfer::run()
{
    Job job;
    job.transfer = this;
    job.fd = m_file.handle();
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    const auto cleanup = qScopeGuard([&] {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    });
    if (!curl) {
        m_error = QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        return;
    }

    for (const auto &[name, value] : m_request.headers)
        headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
    // The whole body goes at once: no wait for a 100 Continue that many servers never send.
    headers = curl_slist_append(headers, "Expect:");

    const QByteArray url = m_request.url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Like the API requests on Qt: straight to the host, whatever proxy the environment names.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // HTTP/2 would let libcurl resend a stream the server refused; one TCP stream also uploads fastest.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_file.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Job::readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &job);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Job::keepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Job::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_request.inactivityTimeout.count()));

    QByteArray caBundle;
    for (const QSslCertificate &certificate : m_request.caCertificates)
        caBundle += certificate.toPem();
    if (!caBundle.isEmpty()) {
        curl_blob blob{caBundle.data(), size_t(caBundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char *>(nullptr)); // these and no others
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        m_answer.status = int(status);
    } else if (job.readError != 0) {
        m_error =
            QStringLiteral("Could not read %1: %2").arg(m_file.fileName(), qt_error_string(job.readError));
    } else if (job.timedOut) {
        m_error = QStringLiteral("The transfer stalled: no data moved for %1 s.")
                      .arg(double(m_request.inactivityTimeout.count()) / 1000.0);
    } else if (job.answerTooLong) {
        m_error = QStringLiteral("The answer to the upload is larger than %1 MiB.").arg(maxAnswerBytes >> 20);
    } else {
        m_error = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    }
}
