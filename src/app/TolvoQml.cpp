#include "app/TolvoQml.h"

#include "app/ItemAccessible.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickStyle>
#include <QUrl>

namespace {

// The answer to a request QML may not make: failed from the start, reported once the caller listens.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly);
        setError(
            ContentAccessDenied,
            QStringLiteral("Views load nothing from the network: %1").arg(request.url().toDisplayString()));
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(error());
                emit finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// Views show names, paths and messages from outside; should one of them ever be read as markup, an
// image or a style sheet in it must not reach the network. Only the module's resources and local files
// load.
class LocalOnlyNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        const QString scheme = request.url().scheme();
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file"))
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        return new RefusedReply(operation, request, this);
    }
};

class LocalOnlyNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        return new LocalOnlyNetworkAccessManager(parent);
    }
};

} // namespace

namespace TolvoQml {

QUrl viewSource(const QString &typeName)
{
    // The module's qmldir names every view with its file: "SpaceDetailView 1.0
    // views/spaces/SpaceDetailView.qml".
    static const QHash<QString, QUrl> files = [] {
        QHash<QString, QUrl> byName;
        const QString module = QStringLiteral("qrc:/qt/qml/TolvoCloud/");
        QFile qmldir(QStringLiteral(":/qt/qml/TolvoCloud/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
            return byName;
        while (!qmldir.atEnd()) {
            const QStringList fields = QString::fromUtf8(qmldir.readLine()).split(u' ', Qt::SkipEmptyParts);
            const qsizetype count = fields.size();
            if (count >= 3 && fields.at(count - 1).trimmed().endsWith(QLatin1String(".qml")))
                byName.insert(fields.at(count - 3), QUrl(module + fields.at(count - 1).trimmed()));
        }
        return byName;
    }();
    return files.value(typeName);
}

void loadView(QQmlComponent &component, const QString &typeName)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    component.loadFromModule(u"TolvoCloud", typeName);
#else
    // Remove when Qt 6.5 (QQmlComponent::loadFromModule) is the oldest supported version.
    // Qt 6.4 cannot load a module's type by name; its file, found by name, is the same type. A name that is
    // not the module's has no file, which leaves the component in its error state.
    component.loadUrl(viewSource(typeName));
#endif
}

void prepareEngine(QQmlEngine &engine)
{
    // Every view draws its own controls over the plain style, the same on every desktop. The style
    // can only be chosen before the first engine loads a control.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    ItemAccessible::install();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Remove when Qt 6.5 is the oldest supported version: from 6.5 on qrc:/qt/qml is a default import path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
#endif
    // Stateless, so one serves every engine, from any thread, for the whole run.
    static LocalOnlyNetworkAccessFactory localOnly;
    engine.setNetworkAccessManagerFactory(&localOnly);
}

} // namespace TolvoQml
