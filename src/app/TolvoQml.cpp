#include "app/TolvoQml.h"

#include "app/ItemAccessible.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace TolvoQml {

QUrl viewUrl(const QString &name)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/TolvoCloud/views/%1.qml").arg(name));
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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace TolvoQml
