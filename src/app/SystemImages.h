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
    // Makes the icon font's TrueType or OpenType file the one drawn from where the desktop also lists its
    // compressed web copies (WOFF, WOFF2), which every thread drawing a symbol would otherwise have to
    // decompress first. Call once the application object exists, before the first symbol is drawn.
    static void preferUncompressedFontFile();
    // Every name of the table, for the check that the font has each glyph.
    static QStringList names();
    static char32_t codepoint(const QString &name);

    // The glyph as text; empty for a name the table lacks.
    Q_INVOKABLE static QString glyph(const QString &name);
    Q_INVOKABLE static bool contains(const QString &name);
};
