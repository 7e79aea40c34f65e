#pragma once

#include <QString>
#include <QUrl>

class QQmlComponent;
class QQmlEngine;

// Where the TolvoCloud QML module lives and how an engine finds it.
namespace TolvoQml {

// Sets component up to make the module's type of that name (loadView(component, "SpaceDetailView")) from
// its file, wherever that lives in the module. A name that is not a type of the module leaves the
// component in its error state.
void loadView(QQmlComponent &component, const QString &typeName);

// The file of the module's type of that name, as the module's qmldir lists it, for a Loader's source;
// an empty URL for a name that is not a type of the module. Stays past Qt 6.5: a Loader takes a URL only.
QUrl viewSource(const QString &typeName);

// Lets the engine resolve "import TolvoCloud" (before Qt 6.5 an engine does not look under qrc:/qt/qml
// by itself), and keeps it off the network: it loads qrc: and file: URLs only.
void prepareEngine(QQmlEngine &engine);

} // namespace TolvoQml
