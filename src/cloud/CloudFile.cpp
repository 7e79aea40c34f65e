/*
 * Derives a CloudFile's display texts: its expiry phrase, a symbol name taken from its MIME type,
 * and its formatted size.
 */
#include "cloud/CloudFile.h"

#include "platform/Formatters.h"
#include "platform/Iso8601.h"

QString CloudFile::expiryText() const
{
    // Uses the current UTC time; the other overload takes a fixed time instead.
    return expiryText(QDateTime::currentDateTimeUtc());
}

QString CloudFile::expiryText(const QDateTime &now) const
{
    if (is_permanent || !expires_at)
        return QStringLiteral("Permanent");
    // An expiry text that does not parse is shown as permanent, not as an error.
    const auto expiry = Iso8601::parse(*expires_at);
    if (!expiry)
        return QStringLiteral("Permanent");
    return QStringLiteral("Expires ") + Formatters::relativeTime(*expiry, now, Formatters::UnitsStyle::Full);
}

QString CloudFile::iconName() const
{
    if (mime_type.startsWith(QLatin1String("image/")))
        return QStringLiteral("photo.fill");
    if (mime_type.startsWith(QLatin1String("video/")))
        return QStringLiteral("film.fill");
    if (mime_type.startsWith(QLatin1String("audio/")))
        return QStringLiteral("music.note");
    if (mime_type.contains(QLatin1String("pdf")))
        return QStringLiteral("doc.richtext.fill");
    if (mime_type.contains(QLatin1String("zip")) || mime_type.contains(QLatin1String("tar")) ||
        mime_type.contains(QLatin1String("archive")))
        return QStringLiteral("archivebox.fill");
    return QStringLiteral("doc.fill");
}

QString CloudFile::formattedSize() const
{
    return Formatters::fileByteCount(size);
}
