/*
 * Yields the user's token with one setToken call on each path: at once from the environment
 * variable, or later from an asynchronous keyring read.
 */
#include "platform/DesktopTokenSource.h"

#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

namespace {
Q_LOGGING_CATEGORY(lcToken, "tolvoapp.token")
}

DesktopTokenSource::DesktopTokenSource(QObject *parent) : TokenSource(parent) {}

void DesktopTokenSource::start()
{
    // The environment wins, and its value is set before start() returns.
    if (qEnvironmentVariableIsSet("TOLVOAPP_TOKEN")) {
        setToken(qEnvironmentVariable("TOLVOAPP_TOKEN"));
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("tolvoapp"), this);
    job->setKey(QStringLiteral("token"));
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() == QKeychain::NoError) {
            setToken(job->textData());
            return;
        }
        // A missing entry stays silent while other failures are logged; both end as no token.
        if (job->error() != QKeychain::EntryNotFound)
            qCWarning(lcToken).noquote() << "The desktop keyring could not be read:" << job->errorString();
        setToken(std::nullopt);
    });
    job->start();
}
