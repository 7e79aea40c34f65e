#include "platform/HttpTransfer.h"

#include "platform/Network.h"
#include "platform/TransferError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Large reads keep the syscalls per byte few; 2 MiB is libcurl's upper bound.
constexpr long uploadBufferBytes = 2L << 20;
// Often enough for a smooth bar, rarely enough that a fast link cannot flood the main thread.
constexpr auto progressInterval = std::chrono::milliseconds(50);
// The longest the transfer thread sleeps while transfers run: libcurl calls the progress callback, which
// is also the inactivity watchdog, each time it wakes. A short inactivity limit wakes it more often.
constexpr int longestWaitMs = 1000;
// Idle easy handles kept for the next transfers; their connections live in the multi handle either way.
constexpr size_t sparedHandles = 4;

// The sockets of libcurl's connections, opened and closed through the two functions below; the transfer
// thread's own. A transfer finds its connection's socket among them to ask the kernel when a byte last
// arrived on it: libcurl counts body bytes only, and hands the header on in whole lines.
std::vector<curl_socket_t> connectionSockets;

curl_socket_t openConnectionSocket(void *, curlsocktype, curl_sockaddr *address)
{
    const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;
    connectionSockets.push_back(socket);
    return socket;
}

int closeConnectionSocket(void *, curl_socket_t socket)
{
    std::erase(connectionSockets, socket);
    return ::close(socket);
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

curl_socket_t connectionSocket(int localPort, int remotePort)
{
    for (const curl_socket_t socket : connectionSockets) {
        sockaddr_storage local{}, remote{};
        socklen_t localLength = sizeof local, remoteLength = sizeof remote;
        if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &localLength) == 0 &&
            ::getpeername(socket, reinterpret_cast<sockaddr *>(&remote), &remoteLength) == 0 &&
            portOf(local) == localPort && portOf(remote) == remotePort)
            return socket;
    }
    return CURL_SOCKET_BAD;
}

// When the socket last received a byte, as far as the kernel knows; the earliest time when it cannot say.
std::chrono::steady_clock::time_point lastReceived(curl_socket_t socket,
                                                   std::chrono::steady_clock::time_point now)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (socket == CURL_SOCKET_BAD || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return {};

    return now - std::chrono::milliseconds(info.tcpi_last_data_recv);
}
} // namespace

struct HttpTransfer::Job {
    enum class Phase { created, queued, running, ended };

    // Set by put() or send() before the job is handed over; read-only afterwards.
    HttpTransfer *transfer = nullptr;
    Request request;
    QFile file;         // the body, when it is a file
    QByteArray payload; // the body otherwise
    qint64 size = 0;

    // Guarded by the transfer thread's mutex.
    Phase phase = Phase::created;

    // The transfer thread's while the job runs; run() reads them once it ended.
    CURL *curl = nullptr;
    curl_slist *headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    int requestsSent = 0;
    qint64 lastReported = 0;
    qint64 sent = 0, total = 0;
    std::chrono::steady_clock::time_point begun, lastReport;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastMove;
    curl_socket_t socket = CURL_SOCKET_BAD; // the connection's, once the request goes out
    bool timedOut = false;
    int readError = 0;
    bool answerTooLong = false;
    bool resendRefused = false;
    // The last answer's header section ended with its blank line. libcurl takes an answer whose
    // connection closed inside its header section as complete; its status and headers would be guesses.
    bool headerEnded = false;
    Answer answer;
    QString error; // empty when a whole answer arrived

    static size_t readBody(char *buffer, size_t size, size_t count, void *user)
    {
        auto *job = static_cast<Job *>(user);
        ssize_t n;
        do {
            n = ::read(job->file.handle(), buffer, size * count);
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
        QByteArray &body = job->answer.body;
        const qint64 length = qint64(size * count);
        if (body.size() + length > answerLimit) {
            job->answerTooLong = true;
            return 0; // read no further
        }
        body.append(data, length);
        return size * count;
    }

    static size_t onHeader(char *line, size_t size, size_t count, void *user)
    {
        auto *job = static_cast<Job *>(user);
        const std::string_view text(line, size * count);
        // Every answer, an interim 1xx one too, opens with its status line and closes with a blank line.
        if (text.starts_with("HTTP/"))
            job->headerEnded = false;
        else if (text == "\r\n" || text == "\n")
            job->headerEnded = true;
        return size * count;
    }

    // Called once the connection is there, new or reused, right before the request goes out. libcurl sends
    // a request again on a fresh connection when a reused one closed before any answer; by then the
    // service may have carried out the first, so a second call ends the transfer instead.
    static int beforeRequest(void *user, char *, char *, int remotePort, int localPort)
    {
        auto *job = static_cast<Job *>(user);
        if (++job->requestsSent == 1) {
            job->socket = connectionSocket(localPort, remotePort);
            return CURL_PREREQFUNC_OK;
        }
        job->resendRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t received, curl_off_t total, curl_off_t sent)
    {
        auto *job = static_cast<Job *>(user);
        // Called about once a second even while nothing moves, which makes it the inactivity watchdog:
        // libcurl's own low-speed check averages over several seconds and so overshoots short limits.
        // Every byte that arrives counts, those of the answer's header too.
        const auto now = std::chrono::steady_clock::now();
        if (sent + received != job->lastMoved) {
            job->lastMoved = sent + received;
            job->lastMove = now;
        } else {
            job->lastMove = std::max(job->lastMove, lastReceived(job->socket, now));
            if (now - job->lastMove >= job->request.inactivityTimeout) {
                job->timedOut = true;
                return 1;
            }
        }

        job->sent = qint64(sent);
        job->total = qint64(total);
        if (total <= 0 || sent == job->lastReported)
            return 0;
        // A body sent within one interval is reported with the end, in the same event.
        if (now - (sent == total ? job->begun : job->lastReport) < progressInterval)
            return 0;
        job->lastReported = sent;
        job->lastReport = now;
        // Posted to the transfer, so the report is dropped when the transfer is gone by then.
        HttpTransfer *transfer = job->transfer;
        QMetaObject::invokeMethod(
            transfer,
            [transfer, sent = qint64(sent), total = qint64(total)] {
                if (transfer->m_progress)
                    transfer->m_progress(sent, total);
            },
            Qt::QueuedConnection);
        return 0;
    }

    // Sets the easy handle up for this job; on the transfer thread.
    void configure()
    {
        for (const auto &[name, value] : request.headers)
            headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
        // The whole body goes at once: no wait for a 100 Continue that many servers never send.
        headers = curl_slist_append(headers, "Expect:");
        // libcurl would call a payload a form unless told otherwise.
        const bool typed =
            std::any_of(request.headers.cbegin(), request.headers.cend(), [](const auto &header) {
                return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        if (!file.isOpen() && !typed)
            headers = curl_slist_append(headers, "Content-Type:");

        curl_easy_setopt(curl, CURLOPT_PRIVATE, this);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.toEncoded().constData()); // copied by libcurl
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // A handle taken out while its host name is still being looked up leaves the lookup's thread to
        // finish alone: otherwise libcurl waits for it, and with it the cancel, the time-out, every other
        // transfer and the program's exit, for as long as the name server takes.
        curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        // Straight to the host, whatever proxy the environment names.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Job::beforeRequest);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
        // HTTP/2 would let libcurl resend a stream the server refused; one TCP stream also uploads fastest.
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (file.isOpen()) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Job::readBody);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
        } else if (request.method != "GET") {
            // The payload outlives the exchange; libcurl reads it where it is.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(payload.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.constData());
        }
        if (request.method != (file.isOpen() ? "PUT" : "POST") && request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
        // An answer announced as longer than the limit fails before its body comes.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(answerLimit));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Job::keepAnswer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Job::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Job::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.inactivityTimeout.count()));
        if (request.timeLimit.count() > 0)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeLimit.count()));
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &openConnectionSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &closeConnectionSocket);

        if (!request.trustedCertificates.isEmpty()) {
            curl_blob blob{request.trustedCertificates.data(), size_t(request.trustedCertificates.size()),
                           CURL_BLOB_COPY};
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
            curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char *>(nullptr)); // these and no others
        }
    }

    // Posted to the transfer, so that it is dropped when the transfer is gone by then.
    void postEnd() const
    {
        QMetaObject::invokeMethod(
            transfer, [transfer = transfer] { transfer->end(); }, Qt::QueuedConnection);
    }

    // Takes the outcome in; on the transfer thread, before the easy handle goes back.
    void conclude(CURLcode code)
    {
        if (code == CURLE_OK && !headerEnded) {
            error = QStringLiteral("The connection closed in the middle of the answer's header.");
        } else if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            answer.status = int(status);
            const char *location = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
                answer.redirectTarget = QUrl::fromEncoded(location, QUrl::StrictMode);
        } else if (readError != 0) {
            error = QStringLiteral("Could not read %1: %2").arg(file.fileName(), qt_error_string(readError));
        } else if (timedOut) {
            error = QStringLiteral("The transfer stalled: no data moved for %1 s.")
                        .arg(double(request.inactivityTimeout.count()) / 1000.0);
        } else if (code == CURLE_OPERATION_TIMEDOUT && request.timeLimit.count() > 0 &&
                   std::chrono::steady_clock::now() - begun >= request.timeLimit) {
            error = QStringLiteral("The exchange took longer than %1 s.")
                        .arg(double(request.timeLimit.count()) / 1000.0);
        } else if (answerTooLong || code == CURLE_FILESIZE_EXCEEDED) {
            answerTooLong = true;
            error = (file.isOpen() ? QStringLiteral("The answer to the upload is larger than %1 MiB.")
                                   : QStringLiteral("The answer is larger than %1 MiB."))
                        .arg(answerLimit >> 20);
        } else if (resendRefused) {
            error = QStringLiteral("The connection closed before the service answered.");
        } else {
            error = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
        }
    }
};

namespace {
// The one thread that runs every transfer, through libcurl's multi interface: its connection cache keeps
// each connection open once its transfer is done, for the next transfer to the same host. Started at the
// first transfer, stopped at the end of the process.
class TransferThread {
public:
    using Job = HttpTransfer::Job;

    static TransferThread &instance()
    {
        static TransferThread thread;
        return thread;
    }

    // Hands the job over; the thread starts it at once.
    void start(Job *job)
    {
        {
            const std::lock_guard lock(m_mutex);
            job->phase = Job::Phase::queued;
            m_queued.push_back(job);
        }
        curl_multi_wakeup(m_multi);
    }

    // Takes the job back: once this returns, the thread no longer touches it. A job still running is
    // stopped on the thread's next pass, its connection closed; one that ended is left as it is.
    void withdraw(Job *job)
    {
        std::unique_lock lock(m_mutex);
        if (job->phase == Job::Phase::created || job->phase == Job::Phase::ended)
            return;
        if (const auto queued = std::find(m_queued.begin(), m_queued.end(), job); queued != m_queued.end()) {
            m_queued.erase(queued);
            job->phase = Job::Phase::ended;
            return;
        }
        m_withdrawn.push_back(job);
        curl_multi_wakeup(m_multi);
        m_changed.wait(lock, [job] { return job->phase == Job::Phase::ended; });
        // It may have ended on its own meanwhile, still on the list.
        std::erase(m_withdrawn, job);
    }

    TransferThread(const TransferThread &) = delete;
    TransferThread &operator=(const TransferThread &) = delete;

private:
    TransferThread()
    {
        if (const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT); initialized != CURLE_OK)
            qFatal("libcurl: %s", curl_easy_strerror(initialized));
        m_multi = curl_multi_init();
        if (!m_multi)
            qFatal("libcurl: %s", curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        m_thread = std::thread(&TransferThread::run, this);
    }

    ~TransferThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        curl_multi_wakeup(m_multi);
        m_thread.join();
        for (CURL *curl : m_spare)
            curl_easy_cleanup(curl);
        curl_multi_cleanup(m_multi);
    }

    void begin(Job *job)
    {
        if (!m_spare.empty()) {
            job->curl = m_spare.back();
            m_spare.pop_back();
        } else {
            job->curl = curl_easy_init();
        }
        if (!job->curl) {
            job->conclude(CURLE_OUT_OF_MEMORY);
            end(job);
            return;
        }
        job->configure();
        job->begun = std::chrono::steady_clock::now();
        if (const CURLMcode added = curl_multi_add_handle(m_multi, job->curl); added != CURLM_OK) {
            job->error = QString::fromUtf8(curl_multi_strerror(added));
            release(job, false);
            end(job);
            return;
        }
        m_active.push_back(job);
    }

    // Gives the job's easy handle back; a handle taken out of the multi handle before its transfer ended
    // takes its connection along.
    void release(Job *job, bool added)
    {
        if (added) {
            curl_multi_remove_handle(m_multi, job->curl);
            std::erase(m_active, job);
        }
        curl_slist_free_all(job->headers);
        job->headers = nullptr;
        if (m_spare.size() < sparedHandles) {
            curl_easy_reset(job->curl);
            m_spare.push_back(job->curl);
        } else {
            curl_easy_cleanup(job->curl);
        }
        job->curl = nullptr;
    }

    // Records the end and posts it to the job's transfer in one step, so that whoever withdraws the job
    // afterwards finds the event posted and can take it back. The last progress report, the whole body
    // sent, comes in the same event.
    void end(Job *job)
    {
        {
            const std::lock_guard lock(m_mutex);
            job->phase = Job::Phase::ended;
            job->postEnd();
        }
        m_changed.notify_all();
    }

    int waitMs() const
    {
        if (m_active.empty())
            return INT_MAX;
        qint64 wait = longestWaitMs;
        for (const Job *job : m_active)
            wait = std::min<qint64>(wait, job->request.inactivityTimeout.count() / 4);
        return int(std::max<qint64>(wait, 10));
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "tolvo-transfer");
        std::vector<Job *> starting, stopping;
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                if (m_quit)
                    return;
                starting.swap(m_queued);
                for (Job *job : starting)
                    job->phase = Job::Phase::running;
                for (Job *job : m_withdrawn) {
                    if (job->phase == Job::Phase::running)
                        stopping.push_back(job);
                }
            }
            // Withdrawn jobs go first: none of their callbacks may run once withdraw() returned.
            if (!stopping.empty()) {
                for (Job *job : stopping)
                    release(job, true);
                {
                    const std::lock_guard lock(m_mutex);
                    for (Job *job : stopping)
                        job->phase = Job::Phase::ended;
                }
                m_changed.notify_all();
                stopping.clear();
            }
            for (Job *job : starting)
                begin(job);
            starting.clear();

            int active = 0;
            curl_multi_perform(m_multi, &active);
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                Job *job = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
                job->conclude(message->data.result);
                release(job, true);
                end(job);
            }
            // Asleep for good while nothing runs: idle connections wait in the cache without a timer.
            curl_multi_poll(m_multi, nullptr, 0, waitMs(), nullptr);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Job *> m_queued;    // handed over, not yet started
    std::vector<Job *> m_withdrawn; // to be stopped
    bool m_quit = false;

    // The thread's own.
    CURLM *m_multi = nullptr;
    std::vector<CURL *> m_spare;
    std::vector<Job *> m_active; // added to the multi handle
    std::thread m_thread;
};
} // namespace

// Suspends run() until end() resumes it.
struct HttpTransfer::Ending {
    HttpTransfer *transfer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { transfer->m_awaiting = awaiting; }
    void await_resume() const noexcept {}
};

HttpTransfer::HttpTransfer(QObject *parent) : QObject(parent), m_job(std::make_unique<Job>())
{
    m_job->transfer = this;
}

HttpTransfer::~HttpTransfer()
{
    if (m_started)
        TransferThread::instance().withdraw(m_job.get());
    if (m_counted)
        --s_unfinishedRequests;
}

void HttpTransfer::end()
{
    if (!m_cancelled && m_progress && m_job->total > 0 && m_job->sent != m_job->lastReported) {
        // The handler may destroy the owner, and this transfer with it: the owner's cancelAll() has then
        // resumed run() already, and nothing of this object is left to touch.
        const QPointer<HttpTransfer> alive(this);
        m_progress(m_job->sent, m_job->total);
        if (!alive)
            return;
    }
    // Straight from here, with no further event: run() goes on at once.
    if (m_awaiting)
        std::exchange(m_awaiting, {}).resume();
}

QCoro::Task<HttpTransfer::Answer> HttpTransfer::put(QObject *owner, Request request, QString localPath,
                                                    ProgressHandler progress)
{
    auto *transfer = new HttpTransfer(owner);
    Job &job = *transfer->m_job;
    job.request = std::move(request);
    job.file.setFileName(localPath);
    if (!job.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QString reason = job.file.errorString();
        delete transfer;
        throw TransferError(reason);
    }
    job.size = job.file.size();
    transfer->m_progress = std::move(progress);
    co_return co_await run(transfer);
}

QCoro::Task<HttpTransfer::Answer> HttpTransfer::send(QObject *owner, Request request, QByteArray body)
{
    auto *transfer = new HttpTransfer(owner);
    transfer->m_job->request = std::move(request);
    transfer->m_job->payload = std::move(body);
    transfer->m_counted = true;
    ++s_unfinishedRequests;
    co_return co_await run(transfer);
}

QCoro::Task<HttpTransfer::Answer> HttpTransfer::run(HttpTransfer *transfer)
{
    // Not deleted at once: this resumes from an event sent to the transfer.
    const auto release = qScopeGuard([transfer] { transfer->deleteLater(); });
    Job &job = *transfer->m_job;
    TransferThread::instance().start(&job);
    transfer->m_started = true;
    co_await Ending{transfer};

    if (transfer->m_cancelled)
        throw TransferCancelled();
    if (job.answerTooLong)
        throw AnswerTooLarge(job.error);
    if (!job.error.isEmpty())
        throw TransferError(job.error);
    co_return std::move(job.answer);
}

void HttpTransfer::cancelAll(QObject *owner)
{
    const QList<HttpTransfer *> transfers = owner->findChildren<HttpTransfer *>(Qt::FindDirectChildrenOnly);
    for (HttpTransfer *transfer : transfers) {
        if (!transfer->m_awaiting)
            continue;
        TransferThread::instance().withdraw(transfer->m_job.get());
        // The thread's own reports and end are dropped; run() resumes here and now.
        QCoreApplication::removePostedEvents(transfer, QEvent::MetaCall);
        transfer->m_cancelled = true;
        transfer->end();
    }
}
