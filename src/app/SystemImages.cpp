/*
 * Maps the names the views use for symbols to codepoints of an icon font, turns them into
 * one-character strings, and steers which of the font's files fontconfig hands to Qt. The table is
 * a function-local static hash built on the first call, and every lookup method reads it, so none
 * of them needs any setup first. preferUncompressedFontFile asks fontconfig for every file of the
 * family and keeps the first one ending in .ttf or .otf. It registers that file with Qt only after
 * forcing Qt to read the desktop's font list.
 */
#include "app/SystemImages.h"

#include <QFontDatabase>
#include <QHash>

#include <fontconfig/fontconfig.h>

namespace {

// Codepoints of the icon font; the names on the left are the ones the views use.
const QHash<QString, char32_t> &table()
{
    // Initialised once, on the first call, by the rules for function-local statics. Names need not
    // have distinct codepoints: "cloud" and "cloud.fill" both give 0xe2bd, so a codepoint cannot
    // be mapped back to a single name.
    static const QHash<QString, char32_t> glyphs{
        {QStringLiteral("archivebox.fill"), 0xe149},                            // archive
        {QStringLiteral("arrow.down.circle"), 0xf181},                          // arrow_circle_down
        {QStringLiteral("arrow.triangle.2.circlepath"), 0xe627},                // sync
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), 0xe863},    // autorenew
        {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), 0xe89f}, // open_with
        {QStringLiteral("arrow.up.circle.fill"), 0xf182},                       // arrow_circle_up
        {QStringLiteral("arrow.up.right.square"), 0xe89e},                      // open_in_new
        {QStringLiteral("checkmark"), 0xe5ca},                                  // check
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},                      // check_circle
        {QStringLiteral("checkmark.seal.fill"), 0xef76},                        // verified
        {QStringLiteral("checkmark.shield.fill"), 0xe8e8},                      // verified_user
        {QStringLiteral("chevron.up.chevron.down"), 0xe5d7},                    // unfold_more
        {QStringLiteral("cloud"), 0xe2bd},                                      // cloud
        {QStringLiteral("cloud.fill"), 0xe2bd},                                 // cloud
        {QStringLiteral("doc.fill"), 0xe24d},                                   // insert_drive_file
        {QStringLiteral("doc.on.doc"), 0xe14d},                                 // content_copy
        {QStringLiteral("doc.richtext.fill"), 0xe415},                          // picture_as_pdf
        {QStringLiteral("exclamationmark.triangle.fill"), 0xe002},              // warning
        {QStringLiteral("film.fill"), 0xe02c},                                  // movie
        {QStringLiteral("folder.badge.plus"), 0xe2cc},                          // create_new_folder
        {QStringLiteral("folder.fill"), 0xe2c7},                                // folder
        {QStringLiteral("gearshape.fill"), 0xe8b8},                             // settings
        {QStringLiteral("globe"), 0xe80b},                                      // public
        {QStringLiteral("icloud.and.arrow.up"), 0xe2c3},                        // cloud_upload
        {QStringLiteral("icloud.and.arrow.up.fill"), 0xe2c3},                   // cloud_upload
        {QStringLiteral("internaldrive.fill"), 0xe1db},                         // storage
        {QStringLiteral("link"), 0xe157},                                       // link
        {QStringLiteral("macwindow"), 0xe069},                                  // web_asset
        {QStringLiteral("music.note"), 0xe405},                                 // music_note
        {QStringLiteral("photo.fill"), 0xe3f4},                                 // image
        {QStringLiteral("plus"), 0xe145},                                       // add
        {QStringLiteral("plus.circle.fill"), 0xe147},                           // add_circle
        {QStringLiteral("sparkles"), 0xe65f},                                   // auto_awesome
        {QStringLiteral("trash"), 0xe872},                                      // delete
    };
    return glyphs;
}

} // namespace

QString SystemImages::fontFamily()
{
    // Both the fontconfig query below and the QML property use this family name, so it has to
    // match the font's own family name for either of them to find it.
    return QStringLiteral("Material Icons");
}

void SystemImages::preferUncompressedFontFile()
{
    const QByteArray family = fontFamily().toUtf8();
    // The pattern matches on the family alone, and the object set asks only for each match's file
    // path. With a null config, FcFontList uses the current configuration, and it may return null,
    // which is why fonts is checked before every use.
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    QString uncompressed;
    // The emptiness test in the condition ends the loop at the first accepted path, so
    // fontconfig's listing order decides between several uncompressed files.
    for (int i = 0; fonts && i < fonts->nfont && uncompressed.isEmpty(); ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // Fontconfig paths are bytes in the local encoding; the QString built here is a copy, so
        // nothing in the loop points into fonts once it is destroyed.
        const QString path = QString::fromLocal8Bit(reinterpret_cast<const char *>(file));
        // The suffix test ignores case, so "Icons.TTF" is accepted while ".woff" and ".woff2"
        // files are passed over.
        if (path.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive) ||
            path.endsWith(QLatin1String(".otf"), Qt::CaseInsensitive))
            uncompressed = path;
    }
    // All three fontconfig objects are freed on both paths, including when no file was found.
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (uncompressed.isEmpty())
        return;
    // Registered by the program once the desktop's fonts are read, the file stands for the family from
    // then on; registered before that, it loses to the desktop's copies.
    QFontDatabase::families();
    QFontDatabase::addApplicationFont(uncompressed);
}

QStringList SystemImages::names()
{
    // A QHash hands out its keys in no fixed order; sorting makes the list the same on every run.
    QStringList all = table().keys();
    all.sort();
    return all;
}

char32_t SystemImages::codepoint(const QString &name)
{
    // No entry in the table has codepoint 0, so 0 can only mean the name is absent.
    return table().value(name, 0);
}

QString SystemImages::glyph(const QString &name)
{
    const char32_t code = codepoint(name);
    // Every codepoint in the table is below 0x10000, so the result is always a single UTF-16 unit.
    return code ? QString::fromUcs4(&code, 1) : QString();
}

bool SystemImages::contains(const QString &name)
{
    return table().contains(name);
}
