/*
 * Runs update checks: runCheck awaits fetchFeed, which downloads the feed and hands its body to
 * evaluateFeed, which turns it into an UpdateCheckResult and its message. The constructor reads
 * the two preferences as single JSON values, and runCheck and setAutomaticallyChecksForUpdates
 * write them back as JSON text. m_checking stops a second check from starting while one is
 * awaited; the timer handler and checkForUpdates both test it. After each check,
 * scheduleAutomaticCheck rearms the single-shot timer from the new last check date, and it arms
 * nothing until start() has run.
 */
#include "platform/SoftwareUpdater.h"

#include "platform/AppVersion.h"
#include "platform/Formatters.h"
#include "platform/Iso8601.h"
#include "platform/JsonValues.h"
#include "platform/Network.h"
#include "platform/WebAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVersionNumber>
#include <algorithm>
#include <memory>

namespace {
// One day in milliseconds, 86 400 000: the gap between automatic checks.
constexpr qint64 checkInterval = 24LL * 60 * 60 * 1000;

using Outcome = UpdateCheckResult::Outcome;

// A stored preference holds one JSON value; a top-level scalar parses only inside an array.
std::optional<QJsonValue> storedValue(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    QJsonParseError error{};
    // Stored bytes true become [true], an array of one bool; bytes such as 1,2 parse to two
    // elements and are refused by the size check.
    const QJsonDocument document = QJsonDocument::fromJson('[' + *bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

UpdateCheckResult failure(const QString &reason)
{
    UpdateCheckResult result;
    result.outcome = Outcome::failed;
    // Every failure message opens with the same sentence, followed by the specific reason.
    result.text = SoftwareUpdater::tr("Could not check for updates. %1").arg(reason);
    return result;
}

UpdateCheckResult evaluateFeed(const QByteArray &body)
{
    // Every rejection below returns this one result, so the user sees the same message whichever
    // part of the feed was wrong.
    const UpdateCheckResult invalid = failure(SoftwareUpdater::tr("The update information is not valid."));
    const std::optional<QJsonObject> parsed = parseObject(body);
    if (!parsed)
        return invalid;
    const QJsonObject &feed = *parsed;
    const QJsonValue versionValue = feed.value(QLatin1String("version"));
    const QJsonValue urlValue = feed.value(QLatin1String("url"));
    const QJsonValue notesValue = feed.value(QLatin1String("notes"));
    // version and url must be strings; notes may be missing, but when present must be a string
    // too.
    if (!versionValue.isString() || !urlValue.isString() ||
        !(notesValue.isUndefined() || notesValue.isString()))
        return invalid;

    const QString versionText = versionValue.toString();
    qsizetype suffix = 0;
    const QVersionNumber available = QVersionNumber::fromString(versionText, &suffix);
    // suffix is where parsing stopped: for 1.2beta it stops at 3, short of the text's length 7, so
    // the version is refused.
    if (available.isNull() || suffix != versionText.size())
        return invalid;
    // The feed is outside input: only a web page reached safely may be offered to the browser.
    const QUrl url(urlValue.toString(), QUrl::StrictMode);
    if (!WebAddress::isSecure(url))
        return invalid;

    const QString current = appVersion();
    // Trailing zeros carry no meaning: 1.2 and 1.2.0 are the same release.
    UpdateCheckResult result;
    // A feed version equal to or older than the installed one reports up to date, with no version,
    // notes or URL filled in.
    if (QVersionNumber::compare(available.normalized(), QVersionNumber::fromString(current).normalized()) <=
        0) {
        result.outcome = Outcome::upToDate;
        result.text = SoftwareUpdater::tr("You're up to date. TolvoCloud %1 is the newest version available.")
                          .arg(current);
        return result;
    }

    result.outcome = Outcome::updateAvailable;
    result.version = versionText;
    // Missing notes read as empty, and blank-only notes trim to empty, so neither adds a paragraph
    // below.
    result.notes = notesValue.toString().trimmed();
    result.downloadURL = url;
    result.text = SoftwareUpdater::tr("TolvoCloud %1 is available. You have %2.").arg(versionText, current);
    if (!result.notes.isEmpty())
        result.text += QStringLiteral("\n\n") + result.notes;
    result.text +=
        QStringLiteral("\n\n") +
        SoftwareUpdater::tr("Get it from %1 or your distribution's package manager.").arg(url.toString());
    return result;
}

QCoro::Task<UpdateCheckResult> fetchFeed(QUrl feedUrl, std::optional<QSslConfiguration> sslConfiguration,
                                         std::chrono::milliseconds timeout)
{
    // The address is checked before any request, so one that WebAddress::isSecure rejects never
    // reaches the network.
    if (!WebAddress::isSecure(feedUrl))
        co_return failure(SoftwareUpdater::tr("The update feed address is not valid."));

    QNetworkRequest request(feedUrl);
    if (sslConfiguration)
        request.setSslConfiguration(*sslConfiguration);
    request.setTransferTimeout(int(timeout.count()));
    ReplyPtr reply(sharedNetworkManager()->get(request));
    const Answer answer = co_await readAnswer(reply.get());
    // An oversized answer is reported before the reply's error is looked at, with the limit in
    // readable units.
    if (answer.tooLarge)
        co_return failure(SoftwareUpdater::tr("The update information is larger than %1.")
                              .arg(Formatters::binaryByteCount(answerLimit)));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError) {
        QString reason = reply->errorString();
        // A status outside 200–299 names the code, so 404 gives The update server answered HTTP
        // 404. A cancelled operation, as when the transfer time-out fires, reads as no answer in
        // time. Anything else keeps Qt's own text.
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            reason = SoftwareUpdater::tr("The update server answered HTTP %1.").arg(status.toInt());
        else if (reply->error() == QNetworkReply::OperationCanceledError)
            reason = SoftwareUpdater::tr("The update server did not answer in time.");
        co_return failure(reason);
    }
    // Only an error-free reply is parsed, so a 2xx answer with a bad body still fails as not
    // valid.
    co_return evaluateFeed(answer.body);
}
} // namespace

QUrl SoftwareUpdater::defaultFeedUrl()
{
    // An empty variable counts as unset and falls back to the address fixed at build time.
    const QByteArray configured = qgetenv("TOLVOAPP_UPDATE_FEED_URL");
    return QUrl(configured.isEmpty() ? QStringLiteral(TOLVOAPP_UPDATE_FEED_URL_DEFAULT)
                                     : QString::fromUtf8(configured));
}

SoftwareUpdater::SoftwareUpdater(QObject *parent) : SoftwareUpdater(Preferences(), defaultFeedUrl(), parent)
{
}

SoftwareUpdater::SoftwareUpdater(Preferences preferences, QUrl feedUrl, QObject *parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_feedUrl(std::move(feedUrl))
{
    // A stored value of the wrong JSON type is ignored, which leaves automatic checks off or the
    // last check date absent.
    if (const auto value = storedValue(m_preferences.data(automaticChecksKey)); value && value->isBool())
        m_automaticChecks = value->toBool();
    if (const auto value = storedValue(m_preferences.data(lastCheckDateKey)); value && value->isString())
        m_lastCheckDate = Iso8601::parse(value->toString());

    // Single-shot: each firing starts at most one check, and only scheduleAutomaticCheck arms the
    // next one.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A check under way reschedules when it ends.
        if (!m_checking)
            runCheck(false);
    });
}

SoftwareUpdater::~SoftwareUpdater() = default;

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (m_automaticChecks == enabled)
        return;
    m_automaticChecks = enabled;
    m_preferences.setData(automaticChecksKey,
                          enabled ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    // Switching on arms the timer; switching off stops it and clears the next date.
    scheduleAutomaticCheck();
}

void SoftwareUpdater::checkForUpdates()
{
    if (!m_checking)
        runCheck(true);
}

void SoftwareUpdater::start()
{
    // A repeated start does nothing, so it cannot push the pending first check back.
    if (m_started)
        return;
    m_started = true;
    scheduleAutomaticCheck();
}

void SoftwareUpdater::scheduleAutomaticCheck()
{
    m_timer.stop();
    m_nextCheckDate.reset();
    if (!m_started || !m_automaticChecks)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 wait = m_firstCheckDelay.count();
    // With a one-minute delay, a check made 23 hours ago is due in one hour, and that is the wait.
    // One made 30 hours ago has a negative due time, so the wait is the one minute.
    if (m_lastCheckDate) {
        // A last check in the future (a clock set back) still waits no more than one interval.
        const qint64 due = std::min(now.msecsTo(m_lastCheckDate->addMSecs(checkInterval)), checkInterval);
        wait = std::max(wait, due);
    }
    m_timer.start(int(wait));
    m_nextCheckDate = now.addMSecs(wait);
}

QCoro::Task<void> SoftwareUpdater::runCheck(bool userInitiated)
{
    // The flag is set and the timer stopped before the first await, so overlapping triggers are
    // skipped until this check ends.
    m_checking = true;
    m_timer.stop();
    m_nextCheckDate.reset();
    emit canCheckForUpdatesChanged();

    // The updater may be destroyed while the download is awaited; the guard then ends the
    // coroutine before it touches any member.
    QPointer<SoftwareUpdater> self(this);
    const UpdateCheckResult result = co_await fetchFeed(m_feedUrl, m_sslConfiguration, m_transferTimeout);
    if (!self)
        co_return;

    // An attempted check counts, as it does for the schedule: a failing feed is retried a day later, not
    // hammered at every start.
    const QString stamp = Iso8601::format(QDateTime::currentDateTimeUtc());
    // The date is kept as its formatted text parsed back, so memory holds what a restart would
    // read.
    m_lastCheckDate = Iso8601::parse(stamp);
    // The quotes make the text a JSON string, the form the constructor accepts for this key.
    m_preferences.setData(lastCheckDateKey, '"' + stamp.toUtf8() + '"');
    // The flag is cleared before rescheduling and before the signal, so listeners already see
    // canCheckForUpdates as true.
    m_checking = false;
    scheduleAutomaticCheck();
    emit canCheckForUpdatesChanged();

    // An automatic check that fails or finds nothing newer reaches only checkFinished.
    if (userInitiated || result.outcome == Outcome::updateAvailable)
        emit resultReady(result);
    emit checkFinished(result);
}
