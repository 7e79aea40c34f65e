#include "Preferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

QString Preferences::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvoapp");
}

Preferences::Preferences(QString directory) : m_directory(std::move(directory)) {}

QString Preferences::filePath(const QString &key) const
{
    if (key.isEmpty())
        return {};
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    if (key != u"." && key != u".." && plain.match(key).hasMatch())
        return m_directory + u'/' + key;
    // Any other key is percent-encoded, dots and tildes included: the name then always holds a '%', which a
    // plain key never does, so no two keys share a file, and no key can name "..", "." or a subfolder.
    const QByteArray encoded = QUrl::toPercentEncoding(key, QByteArray(), QByteArrayLiteral(".~"));
    return m_directory + u'/' + QString::fromLatin1(encoded);
}

std::optional<QByteArray> Preferences::data(const QString &key) const
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool Preferences::setData(const QString &key, const QByteArray &value)
{
    const QString path = filePath(key);
    if (path.isEmpty() || !QDir().mkpath(m_directory))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(value) != value.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool Preferences::remove(const QString &key)
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return true;
    QFile file(path);
    return file.remove() || !file.exists();
}
