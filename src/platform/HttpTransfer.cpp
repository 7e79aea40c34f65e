#include "platform/HttpTransfer.h"

#include "platform/Network.h"
#include "platform/TransferError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {
// Often enough for a smooth bar, rarely enough that a fast link cannot flood the main thread.
constexpr auto progressInterval = std::chrono::milliseconds(50);
} // namespace

struct HttpTransfer::Job final : TransferExchange {
    enum class Phase { created, queued, running, ended };

    // Set by put() or send() before the job is handed over; read-only afterwards.
    HttpTransfer *transfer = nullptr;
    QFile file; // the body, when it is a file

    // Guarded by the transfer thread's mutex.
    Phase phase = Phase::created;

    // The transfer thread's while the job runs; end() reads them once it ended.
    qint64 lastReported = 0;
    qint64 sent = 0, total = 0;
    std::chrono::steady_clock::time_point lastReport;

    void progressed(qint64 sentNow, qint64 totalNow) override
    {
        sent = sentNow;
        total = totalNow;
        if (total <= 0 || sent == lastReported)
            return;
        // A body sent within one interval is reported with the end, in the same event.
        const auto now = std::chrono::steady_clock::now();
        if (now - (sent == total ? begun : lastReport) < progressInterval)
            return;
        lastReported = sent;
        lastReport = now;
        // Posted to the transfer, so the report is dropped when the transfer is gone by then.
        QMetaObject::invokeMethod(
            transfer,
            [transfer = transfer, sent = sent, total = total] {
                if (transfer->m_progress)
                    transfer->m_progress(sent, total);
            },
            Qt::QueuedConnection);
    }

    // Posted to the transfer, so that it is dropped when the transfer is gone by then.
    void postEnd() const
    {
        QMetaObject::invokeMethod(
            transfer, [transfer = transfer] { transfer->end(); }, Qt::QueuedConnection);
    }
};

namespace {
QString &engineModuleForTesting()
{
    static QString path;
    return path;
}

// Where the transfer module is: a program run from the build tree takes the one built there, an installed
// one only the one installed with it. Never a place found by searching, which someone else could write to.
QString engineModulePath()
{
    if (!engineModuleForTesting().isEmpty())
        return engineModuleForTesting();
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString buildDir = QFileInfo(QStringLiteral(TOLVO_BUILD_DIR)).canonicalFilePath();
    if (!buildDir.isEmpty() && (programDir == buildDir || programDir.startsWith(buildDir + u'/')))
        return QStringLiteral(TOLVO_TRANSFER_MODULE_BUILT);
    return QDir::cleanPath(programDir + u'/' + QStringLiteral(TOLVO_TRANSFER_MODULE_INSTALLED));
}

std::unique_ptr<TransferEngine> loadEngine(QString *problem)
{
    QLibrary module(engineModulePath());
    // Its engine's code runs until the process ends, its destructor included.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    const auto create = reinterpret_cast<CreateTransferEngine>(module.resolve(createTransferEngineName));
    if (!create) {
        *problem = module.errorString();
        return nullptr;
    }
    return std::unique_ptr<TransferEngine>(create(problem));
}

// The one thread that runs every transfer, through the engine. Started with the engine at the first
// transfer, stopped at the end of the process.
class TransferThread {
public:
    using Job = HttpTransfer::Job;

    // nullptr when the engine could not be had, with the reason in problem(); the outcome holds for the
    // whole process.
    static TransferThread *instance() { return loaded().thread.get(); }
    static QString problem() { return loaded().problem; }

    // Hands the job over; the thread starts it at once.
    void start(Job *job)
    {
        {
            const std::lock_guard lock(m_mutex);
            job->phase = Job::Phase::queued;
            m_queued.push_back(job);
        }
        m_engine->wake();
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
        m_engine->wake();
        m_changed.wait(lock, [job] { return job->phase == Job::Phase::ended; });
        // It may have ended on its own meanwhile, still on the list.
        std::erase(m_withdrawn, job);
    }

    explicit TransferThread(std::unique_ptr<TransferEngine> engine) : m_engine(std::move(engine))
    {
        m_thread = std::thread(&TransferThread::run, this);
    }

    ~TransferThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_engine->wake();
        m_thread.join();
    }

    TransferThread(const TransferThread &) = delete;
    TransferThread &operator=(const TransferThread &) = delete;

private:
    struct Loaded {
        std::unique_ptr<TransferThread> thread;
        QString problem;
    };

    static const Loaded &loaded()
    {
        static const Loaded outcome = [] {
            Loaded l;
            if (std::unique_ptr<TransferEngine> engine = loadEngine(&l.problem))
                l.thread = std::make_unique<TransferThread>(std::move(engine));
            return l;
        }();
        return outcome;
    }

    void begin(Job *job)
    {
        job->begun = std::chrono::steady_clock::now();
        if (!m_engine->begin(*job))
            end(job);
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

    void run()
    {
        pthread_setname_np(pthread_self(), "tolvo-transfer");
        std::vector<Job *> starting, stopping;
        std::vector<TransferExchange *> ended;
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
                    m_engine->stop(*job);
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

            m_engine->advance(ended);
            for (TransferExchange *exchange : ended)
                end(static_cast<Job *>(exchange));
            ended.clear();
            m_engine->wait();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Job *> m_queued;    // handed over, not yet started
    std::vector<Job *> m_withdrawn; // to be stopped
    bool m_quit = false;

    const std::unique_ptr<TransferEngine> m_engine; // the thread's own but for wake()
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
    m_job->answerLimit = answerLimit;
}

HttpTransfer::~HttpTransfer()
{
    if (m_started)
        TransferThread::instance()->withdraw(m_job.get());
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
    job.bodyFile = job.file.handle();
    job.bodyFileName = localPath;
    job.bodySize = job.file.size();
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
    TransferThread *thread = TransferThread::instance();
    if (!thread)
        throw TransferError(
            QStringLiteral("The transfer library could not be loaded: %1").arg(TransferThread::problem()));
    thread->start(&job);
    transfer->m_started = true;
    co_await Ending{transfer};

    if (transfer->m_cancelled)
        throw TransferCancelled();
    if (job.answerTooLarge)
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
        TransferThread::instance()->withdraw(transfer->m_job.get());
        // The thread's own reports and end are dropped; run() resumes here and now.
        QCoreApplication::removePostedEvents(transfer, QEvent::MetaCall);
        transfer->m_cancelled = true;
        transfer->end();
    }
}

void HttpTransfer::setEngineModuleForTesting(QString path)
{
    engineModuleForTesting() = std::move(path);
}
