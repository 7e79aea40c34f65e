#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

// Where the TolvoCloud QML module lives and how an engine finds it.
namespace TolvoQml {

// The resource URL of a view of the module: viewUrl("SpaceDetailView") is
// qrc:/qt/qml/TolvoCloud/views/SpaceDetailView.qml.
QUrl viewUrl(const QString &name);

// Lets the engine resolve "import TolvoCloud" (Qt 6.4 does not look under qrc:/qt/qml by itself), and
// keeps it off the network: it loads qrc: and file: URLs only.
void prepareEngine(QQmlEngine &engine);

} // namespace TolvoQml
