// The transfer engine on libcurl's multi interface; built as the module the program loads at its first
// transfer. Its connection cache keeps each connection open once its exchange is done, for the next one to
// the same host.
#include "platform/TransferEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Large reads keep the syscalls per byte few; 2 MiB is libcurl's upper bound.
constexpr long uploadBufferBytes = 2L << 20;
// The longest the transfer thread sleeps while transfers run: libcurl calls the progress callback, which
// is also the inactivity watchdog, each time it wakes. A short inactivity limit wakes it more often.
constexpr int longestWaitMs = 1000;
// Idle easy handles kept for the next exchanges; their connections live in the multi handle either way.
constexpr size_t sparedHandles = 4;

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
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

// The sockets of libcurl's connections, opened and closed through its callbacks below. An exchange finds
// its connection's socket among them to ask the kernel when a byte last arrived on it: libcurl counts body
// bytes only, and hands the header on in whole lines.
struct ConnectionSockets {
    std::vector<curl_socket_t> open;

    static curl_socket_t openSocket(void *user, curlsocktype, curl_sockaddr *address)
    {
        const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket < 0)
            return CURL_SOCKET_BAD;
        static_cast<ConnectionSockets *>(user)->open.push_back(socket);
        return socket;
    }

    static int closeSocket(void *user, curl_socket_t socket)
    {
        std::erase(static_cast<ConnectionSockets *>(user)->open, socket);
        return ::close(socket);
    }

    curl_socket_t find(int localPort, int remotePort) const
    {
        for (const curl_socket_t socket : open) {
            sockaddr_storage local{}, remote{};
            socklen_t localLength = sizeof local, remoteLength = sizeof remote;
            if (::getsockname(socket, reinterpret_cast<sockaddr *>(&local), &localLength) == 0 &&
                ::getpeername(socket, reinterpret_cast<sockaddr *>(&remote), &remoteLength) == 0 &&
                portOf(local) == localPort && portOf(remote) == remotePort)
                return socket;
        }
        return CURL_SOCKET_BAD;
    }
};

// One exchange's easy handle and what libcurl's callbacks learn while it runs.
struct Easy {
    TransferExchange &exchange;
    ConnectionSockets &sockets;
    CURL *curl = nullptr;
    curl_slist *headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    int requestsSent = 0;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastMove;
    // The connection's ports, once the request goes out: its socket is looked up only when the watchdog
    // needs the kernel's word.
    int localPort = -1;
    int remotePort = -1;
    bool timedOut = false;
    int readError = 0;
    bool answerTooLong = false;
    bool resendRefused = false;
    // The last answer's header section ended with its blank line. libcurl takes an answer whose
    // connection closed inside its header section as complete; its status and headers would be guesses.
    bool headerEnded = false;

    Easy(TransferExchange &exchange, ConnectionSockets &sockets) : exchange(exchange), sockets(sockets) {}

    bool sendsFile() const { return exchange.bodyFile >= 0; }

    static size_t readBody(char *buffer, size_t size, size_t count, void *user)
    {
        auto *easy = static_cast<Easy *>(user);
        ssize_t n;
        do {
            n = ::read(easy->exchange.bodyFile, buffer, size * count);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            easy->readError = errno;
            return CURL_READFUNC_ABORT;
        }
        return size_t(n);
    }

    static size_t keepAnswer(char *data, size_t size, size_t count, void *user)
    {
        auto *easy = static_cast<Easy *>(user);
        QByteArray &body = easy->exchange.answer.body;
        const qint64 length = qint64(size * count);
        if (body.size() + length > easy->exchange.answerLimit) {
            easy->answerTooLong = true;
            return 0; // read no further
        }
        body.append(data, length);
        return size * count;
    }

    static size_t onHeader(char *line, size_t size, size_t count, void *user)
    {
        auto *easy = static_cast<Easy *>(user);
        const std::string_view text(line, size * count);
        // Every answer, an interim 1xx one too, opens with its status line and closes with a blank line.
        if (text.starts_with("HTTP/"))
            easy->headerEnded = false;
        else if (text == "\r\n" || text == "\n")
            easy->headerEnded = true;
        return size * count;
    }

    // Called once the connection is there, new or reused, right before the request goes out. libcurl sends
    // a request again on a fresh connection when a reused one closed before any answer; by then the
    // service may have carried out the first, so a second call ends the exchange instead.
    static int beforeRequest(void *user, char *, char *, int remotePort, int localPort)
    {
        auto *easy = static_cast<Easy *>(user);
        if (++easy->requestsSent == 1) {
            easy->localPort = localPort;
            easy->remotePort = remotePort;
            return CURL_PREREQFUNC_OK;
        }
        easy->resendRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t received, curl_off_t total, curl_off_t sent)
    {
        auto *easy = static_cast<Easy *>(user);
        // Called about once a second even while nothing moves, which makes it the inactivity watchdog:
        // libcurl's own low-speed check averages over several seconds and so overshoots short limits.
        // Every byte that arrives counts, those of the answer's header too: the kernel is asked about them
        // only once libcurl's counts have stood still for the whole limit (the call costs a system call,
        // and this runs many times per exchange).
        const auto now = std::chrono::steady_clock::now();
        if (sent + received != easy->lastMoved) {
            easy->lastMoved = sent + received;
            easy->lastMove = now;
        } else if (now - easy->lastMove >= easy->exchange.request.inactivityTimeout) {
            const curl_socket_t socket = easy->sockets.find(easy->localPort, easy->remotePort);
            easy->lastMove = std::max(easy->lastMove, lastReceived(socket, now));
            if (now - easy->lastMove >= easy->exchange.request.inactivityTimeout) {
                easy->timedOut = true;
                return 1;
            }
        }
        easy->exchange.progressed(qint64(sent), qint64(total));
        return 0;
    }

    // Sets the easy handle up for the exchange.
    void configure()
    {
        const TransferRequest &request = exchange.request;
        for (const auto &[name, value] : request.headers)
            headers = curl_slist_append(headers, QByteArray(name + ": " + value).constData());
        // The whole body goes at once: no wait for a 100 Continue that many servers never send.
        headers = curl_slist_append(headers, "Expect:");
        // libcurl would call a payload a form unless told otherwise.
        const bool typed =
            std::any_of(request.headers.cbegin(), request.headers.cend(), [](const auto &header) {
                return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        if (!sendsFile() && !typed)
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
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Easy::beforeRequest);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
        // HTTP/2 would let libcurl resend a stream the server refused; one TCP stream also uploads fastest.
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (sendsFile()) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(exchange.bodySize));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Easy::readBody);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
        } else if (request.method != "GET") {
            // The payload outlives the exchange; libcurl reads it where it is.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(exchange.payload.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.payload.constData());
        }
        if (request.method != (sendsFile() ? "PUT" : "POST") && request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
        // An answer announced as longer than the limit fails before its body comes.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(exchange.answerLimit));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Easy::keepAnswer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Easy::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Easy::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.inactivityTimeout.count()));
        if (request.timeLimit.count() > 0)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeLimit.count()));
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &ConnectionSockets::openSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &sockets);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &ConnectionSockets::closeSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &sockets);

        if (!request.trustedCertificates.isEmpty()) {
            QByteArray &certificates = exchange.request.trustedCertificates;
            curl_blob blob{certificates.data(), size_t(certificates.size()), CURL_BLOB_COPY};
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
            curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char *>(nullptr)); // these and no others
        }
    }

    // Takes the outcome in, before the easy handle goes back.
    void conclude(CURLcode code)
    {
        const TransferRequest &request = exchange.request;
        QString &error = exchange.error;
        if (code == CURLE_OK && !headerEnded) {
            error = QStringLiteral("The connection closed in the middle of the answer's header.");
        } else if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            exchange.answer.status = int(status);
            const char *location = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
                exchange.answer.redirectTarget = QUrl::fromEncoded(location, QUrl::StrictMode);
        } else if (readError != 0) {
            error = QStringLiteral("Could not read %1: %2")
                        .arg(exchange.bodyFileName, qt_error_string(readError));
        } else if (timedOut) {
            error = QStringLiteral("The transfer stalled: no data moved for %1 s.")
                        .arg(double(request.inactivityTimeout.count()) / 1000.0);
        } else if (code == CURLE_OPERATION_TIMEDOUT && request.timeLimit.count() > 0 &&
                   std::chrono::steady_clock::now() - exchange.begun >= request.timeLimit) {
            error = QStringLiteral("The exchange took longer than %1 s.")
                        .arg(double(request.timeLimit.count()) / 1000.0);
        } else if (answerTooLong || code == CURLE_FILESIZE_EXCEEDED) {
            exchange.answerTooLarge = true;
            error = (sendsFile() ? QStringLiteral("The answer to the upload is larger than %1 MiB.")
                                 : QStringLiteral("The answer is larger than %1 MiB."))
                        .arg(exchange.answerLimit >> 20);
        } else if (resendRefused) {
            error = QStringLiteral("The connection closed before the service answered.");
        } else {
            error = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
        }
    }
};

class CurlTransferEngine final : public TransferEngine {
public:
    explicit CurlTransferEngine(CURLM *multi) : m_multi(multi) {}

    ~CurlTransferEngine() override
    {
        for (CURL *curl : m_spare)
            curl_easy_cleanup(curl);
        curl_multi_cleanup(m_multi);
    }

    bool begin(TransferExchange &exchange) override
    {
        auto easy = std::make_unique<Easy>(exchange, m_sockets);
        if (!m_spare.empty()) {
            easy->curl = m_spare.back();
            m_spare.pop_back();
        } else {
            easy->curl = curl_easy_init();
        }
        if (!easy->curl) {
            easy->conclude(CURLE_OUT_OF_MEMORY);
            return false;
        }
        easy->configure();
        if (const CURLMcode added = curl_multi_add_handle(m_multi, easy->curl); added != CURLM_OK) {
            exchange.error = QString::fromUtf8(curl_multi_strerror(added));
            release(*easy);
            return false;
        }
        m_active.push_back(std::move(easy));
        return true;
    }

    void stop(TransferExchange &exchange) override
    {
        const auto found = std::find_if(m_active.begin(), m_active.end(), [&exchange](const auto &easy) {
            return &easy->exchange == &exchange;
        });
        if (found != m_active.end())
            finish(found);
    }

    void advance(std::vector<TransferExchange *> &ended) override
    {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Easy *easy = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &easy);
            easy->conclude(message->data.result);
            ended.push_back(&easy->exchange);
            finish(std::find_if(m_active.begin(), m_active.end(),
                                [easy](const auto &active) { return active.get() == easy; }));
        }
    }

    void wait() override
    {
        // Asleep for good while nothing runs: idle connections wait in the cache without a timer.
        int waitMs = INT_MAX;
        if (!m_active.empty()) {
            qint64 wait = longestWaitMs;
            for (const auto &easy : m_active)
                wait = std::min<qint64>(wait, easy->exchange.request.inactivityTimeout.count() / 4);
            waitMs = int(std::max<qint64>(wait, 10));
        }
        curl_multi_poll(m_multi, nullptr, 0, waitMs, nullptr);
    }

    void wake() override { curl_multi_wakeup(m_multi); }

    CurlTransferEngine(const CurlTransferEngine &) = delete;
    CurlTransferEngine &operator=(const CurlTransferEngine &) = delete;

private:
    using Active = std::vector<std::unique_ptr<Easy>>;

    // Takes an added handle out of the multi handle, before its exchange ended or after: one taken out
    // before takes its connection along.
    void finish(Active::iterator easy)
    {
        curl_multi_remove_handle(m_multi, (*easy)->curl);
        release(**easy);
        m_active.erase(easy);
    }

    // Gives the easy handle back, for the next exchange or to libcurl.
    void release(Easy &easy)
    {
        curl_slist_free_all(easy.headers);
        easy.headers = nullptr;
        if (m_spare.size() < sparedHandles) {
            curl_easy_reset(easy.curl);
            m_spare.push_back(easy.curl);
        } else {
            curl_easy_cleanup(easy.curl);
        }
        easy.curl = nullptr;
    }

    CURLM *m_multi;
    ConnectionSockets m_sockets; // outlives the multi handle's connections: see the destructor
    std::vector<CURL *> m_spare;
    Active m_active; // added to the multi handle
};
} // namespace

extern "C" Q_DECL_EXPORT TransferEngine *tolvoCreateTransferEngine(QString *problem)
{
    if (const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT); initialized != CURLE_OK) {
        *problem = QString::fromUtf8(curl_easy_strerror(initialized));
        return nullptr;
    }
    CURLM *multi = curl_multi_init();
    if (!multi) {
        *problem = QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        return nullptr;
    }
    return new CurlTransferEngine(multi);
}
