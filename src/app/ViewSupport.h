#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlComponent>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What views need of the platform and of the formatters, in one QML singleton: texts stay formatted in
// C++, the clipboard and the desktop's URL handler are reached only through here.
class ViewSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The choices' display texts in declaration order, for pickers: an entry's index is its enum value.
    Q_PROPERTY(QStringList fileExpiryOptions READ fileExpiryOptions CONSTANT)
    Q_PROPERTY(QStringList syncFrequencies READ syncFrequencies CONSTANT)

public:
    explicit ViewSupport(QObject *parent = nullptr);

    static QStringList fileExpiryOptions();
    static QStringList syncFrequencies();

    // "1.5 MB": decimal units, as files are counted everywhere.
    Q_INVOKABLE static QString byteSize(qint64 bytes);
    // "Dec 16, 2026, 2:05 PM" in the local time zone; empty for no date (undefined) or an invalid one.
    Q_INVOKABLE static QString abbreviatedDateShortTime(const QVariant &date);
    // Replaces whatever the clipboard holds with the plain text.
    Q_INVOKABLE static void copy(const QString &text);
    // A local file URL's file-system path ("/home/ada/Work"); empty for any other URL.
    Q_INVOKABLE static QString localPath(const QUrl &url);
    // The last component of a URL's path, a folder's name also when the URL ends in "/".
    Q_INVOKABLE static QString lastPathComponent(const QUrl &url);
    // The local file URLs among dropped ones, in the order given; any other URL is skipped.
    Q_INVOKABLE static QList<QUrl> fileURLs(const QList<QUrl> &urls);
    // Whether a link may be offered and opened: a URL or text that parses as an http or https URL with a
    // host. Anything else (undefined for an absent link) is not one.
    Q_INVOKABLE static bool isWebURL(const QVariant &link);
    // Opens a web URL in the desktop's browser; anything else is left alone.
    Q_INVOKABLE static void openURL(const QVariant &link);
    // The module's type of that name as a component, made once per engine: for a Loader whose view (and
    // what the view imports) should load only when it is first needed.
    Q_INVOKABLE QQmlComponent *view(const QString &typeName);
    // The module's type of that name as a Loader's source, which (unlike a component) can be made with
    // required properties set: Loader.setSource(ViewSupport.viewSource("SpaceDetailView"), {...}).
    Q_INVOKABLE static QUrl viewSource(const QString &typeName);

private:
    QHash<QString, QQmlComponent *> m_views;
};
