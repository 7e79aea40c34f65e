#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The symbols the views name, each mapped to its glyph in the icon font (Material Icons).
class SystemImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    static QString fontFamily();
    // Every name of the table, for the check that the font has each glyph.
    static QStringList names();
    static char32_t codepoint(const QString &name);

    // The glyph as text; empty for a name the table lacks.
    Q_INVOKABLE static QString glyph(const QString &name);
    Q_INVOKABLE static bool contains(const QString &name);
};
