/*
 * Finds the service origin: the compiled-in default, or the environment variable once it passes
 * the checks, which yield a URL or a reason text.
 */
#include "cloud/ServiceEndpoint.h"

#include "platform/WebAddress.h"

namespace ServiceEndpoint {

QUrl builtInBaseURL()
{
    return QUrl(QStringLiteral(TOLVOAPP_SERVICE_URL_DEFAULT));
}

std::variant<QUrl, QString> validateBaseURL(const QString &text)
{
    const QString trimmed = text.trimmed();
    // StrictMode rejects malformed text instead of quietly repairing it.
    QUrl url(trimmed, QUrl::StrictMode);
    const auto reject = [&](const QString &why) {
        // The reason quotes the text as given, before trimming.
        return QStringLiteral("TOLVOAPP_SERVICE_URL \"%1\" is not usable: %2").arg(text, why);
    };
    if (!url.isValid() || url.host().isEmpty())
        return reject(QStringLiteral("it is not an absolute URL with a host."));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return reject(QStringLiteral("it must be a plain origin without user, query or fragment."));
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return reject(QStringLiteral("it must not have a path."));
    url.setPath(QString());
    if (WebAddress::isSecure(url))
        return url;
    if (url.scheme().toLower() == QLatin1String("http"))
        return reject(QStringLiteral("plain http is allowed only on a loopback host; use https."));
    return reject(QStringLiteral("the scheme must be https."));
}

std::variant<QUrl, QString> resolveBaseURL()
{
    if (!qEnvironmentVariableIsSet("TOLVOAPP_SERVICE_URL"))
        return builtInBaseURL();
    return validateBaseURL(qEnvironmentVariable("TOLVOAPP_SERVICE_URL"));
}

} // namespace ServiceEndpoint
