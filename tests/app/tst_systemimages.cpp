/*
 * Checks the symbol table against its font and the views. Every listed name must map to a single
 * codepoint the font covers, both as the desktop lists the font and after the uncompressed file is
 * preferred. Unknown and empty names give an empty glyph, and each symbol written as a literal in
 * the QML views must be in the table.
 */
#include "app/SystemImages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class SystemImagesTest : public QObject {
    Q_OBJECT

private slots:
    // As the desktop lists the font, and once the program has preferred its uncompressed file.
    void everyNameHasAGlyphInTheFont()
    {
        // The preference is set once and never undone, so the false pass has to run first.
        for (const bool uncompressedPreferred : {false, true}) {
            if (uncompressedPreferred)
                SystemImages::preferUncompressedFontFile();
            const QRawFont font = QRawFont::fromFont(QFont(SystemImages::fontFamily()));
            QVERIFY(font.isValid());
            QCOMPARE(font.familyName(), SystemImages::fontFamily());
            for (const QString &name : SystemImages::names()) {
                const char32_t code = SystemImages::codepoint(name);
                QVERIFY2(font.supportsCharacter(uint(code)), qPrintable(name));
                // A glyph is exactly one character, that name's codepoint.
                QCOMPARE(SystemImages::glyph(name).toUcs4(), QList<uint>{uint(code)});
            }
        }
    }

    void unknownNameHasNoGlyph()
    {
        QVERIFY(!SystemImages::contains(QStringLiteral("no.such.symbol")));
        QVERIFY(SystemImages::glyph(QStringLiteral("no.such.symbol")).isEmpty());
        QVERIFY(SystemImages::glyph(QString()).isEmpty());
    }

    // Symbols named literally in the views must be in the table; names that come from data (a Space's
    // icon, a file's type) are checked where they are chosen.
    void everySymbolNamedInTheViewsIsInTheTable()
    {
        // Matches name: or systemImage: followed by a quoted name of lowercase letters, digits and
        // dots; for a conditional, only the string right after ? is captured.
        const QRegularExpression literal(
            QStringLiteral("\\b(?:name|systemImage)\\s*:\\s*(?:[^\"\\n]*\\?\\s*)?\"([a-z0-9.]+)\""));
        QSet<QString> seen;
        QDirIterator files(QStringLiteral(TOLVO_VIEWS_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = literal.globalMatch(source); match.hasNext();) {
                const QString name = match.next().captured(1);
                seen.insert(name);
                QVERIFY2(SystemImages::contains(name), qPrintable(file.fileName() + ": " + name));
            }
        }
        // Guards against the pattern or directory finding nothing, which would let the loop pass
        // vacuously.
        QVERIFY(!seen.isEmpty());
    }
};

QTEST_MAIN(SystemImagesTest)
#include "tst_systemimages.moc"
