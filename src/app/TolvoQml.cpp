#include "app/TolvoQml.h"

#include <QQmlEngine>

namespace TolvoQml {

QUrl viewUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/TolvoCloud/views/%1.qml").arg(name));
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace TolvoQml
