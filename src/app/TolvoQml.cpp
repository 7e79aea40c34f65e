#include "app/TolvoQml.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace TolvoQml {

QUrl viewUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/TolvoCloud/views/%1.qml").arg(name));
}

void prepareEngine(QQmlEngine &engine)
{
    // Every view draws its own controls over the plain style, the same on every desktop.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace TolvoQml
