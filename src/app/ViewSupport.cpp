/*
 * Collects static helpers for QML views: formatting, the clipboard, filtering URLs and opening
 * links on the desktop. The one instance method, view, caches a component for each type name. A
 * link passes through urlOf and isWebURL before openURL hands it to the desktop, so only http or
 * https URLs with a host are opened. Both view helpers resolve names through TolvoQml and warn
 * when a name is unknown.
 */
#include "app/ViewSupport.h"

#include "app/TolvoQml.h"

#include "cloud/FileExpiryOption.h"
#include "platform/Clipboard.h"
#include "platform/Formatters.h"
#include "platform/LocalFiles.h"
#include "transfer/SyncFrequency.h"

#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>

ViewSupport::ViewSupport(QObject *parent) : QObject(parent) {}

QStringList ViewSupport::fileExpiryOptions()
{
    QStringList texts;
    for (const FileExpiryOption option : FileExpiry::allCases())
        texts << FileExpiry::rawValue(option);
    return texts;
}

QStringList ViewSupport::syncFrequencies()
{
    QStringList texts;
    for (const SyncFrequency frequency : SyncFrequencies::allCases())
        texts << SyncFrequencies::rawValue(frequency);
    return texts;
}

QString ViewSupport::byteSize(qint64 bytes)
{
    return Formatters::fileByteCount(bytes);
}

QString ViewSupport::abbreviatedDateShortTime(const QVariant &date)
{
    // Any other variant type, including an invalid variant from undefined in QML, gives empty
    // text.
    return date.typeId() == QMetaType::QDateTime ? Formatters::abbreviatedDateShortTime(date.toDateTime())
                                                 : QString();
}

void ViewSupport::copy(const QString &text)
{
    Clipboard::copyPlainText(text);
}

QString ViewSupport::localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString ViewSupport::lastPathComponent(const QUrl &url)
{
    return ::lastPathComponent(url);
}

QList<QUrl> ViewSupport::fileURLs(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

namespace {
// The link as a URL when it is one or a text that parses as one; an empty URL otherwise.
QUrl urlOf(const QVariant &link)
{
    if (link.typeId() == QMetaType::QUrl)
        return link.toUrl();
    // StrictMode makes text with disallowed characters give an invalid URL instead of a repaired
    // one, so isWebURL rejects it.
    if (link.typeId() == QMetaType::QString)
        return QUrl(link.toString(), QUrl::StrictMode);
    return {};
}
} // namespace

bool ViewSupport::isWebURL(const QVariant &link)
{
    const QUrl url = urlOf(link);
    // Text such as "http:relative" has the right scheme but an empty host, so it fails the last
    // test.
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void ViewSupport::openURL(const QVariant &link)
{
    // urlOf is called again here, because isWebURL returns only a bool.
    if (isWebURL(link))
        QDesktopServices::openUrl(urlOf(link));
}

QUrl ViewSupport::viewSource(const QString &typeName)
{
    const QUrl source = TolvoQml::viewSource(typeName);
    if (source.isEmpty())
        qWarning().noquote() << "No view" << typeName << "in the module";
    return source;
}

QQmlComponent *ViewSupport::view(const QString &typeName)
{
    // A reference into the hash: operator[] inserts a null entry for a new name, and that entry is
    // then filled in place.
    QQmlComponent *&component = m_views[typeName];
    if (!component) {
        // A component that failed to load stays cached as well, so an unknown name is warned about
        // once, and every later call returns the same component in its error state.
        component = new QQmlComponent(qmlEngine(this), this);
        // C++ ownership keeps the JavaScript garbage collector from deleting a cached component
        // once it has been handed to QML; its parent, this object, deletes it.
        QQmlEngine::setObjectOwnership(component, QQmlEngine::CppOwnership);
        TolvoQml::loadView(*component, typeName);
        if (component->isError())
            qWarning().noquote() << "No view" << typeName << "in the module:" << component->errorString();
    }
    return component;
}
