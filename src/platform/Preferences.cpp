#include "Preferences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

namespace {
bool fail(QString *error, const QString &reason, const QString &path)
{
    if (error)
        *error =
            path.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, QDir::toNativeSeparators(path));
    return false;
}

bool removeFile(const QString &path, QString *error)
{
    QFile file(path);
    if (file.remove() || !file.exists())
        return true;
    return fail(error, file.errorString(), path);
}
} // namespace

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

QString Preferences::journalPath(const QString &key) const
{
    // No key's file name holds a '~' (see filePath), so a journal never takes the place of a value.
    const QString path = filePath(key);
    return path.isEmpty() ? path : path + QStringLiteral("~journal");
}

bool Preferences::makeDirectory(QString *error) const
{
    // Not QDir::mkpath, which does not say why it failed.
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(m_directory).toStdString()),
                                        code);
    if (!code)
        return true;
    return fail(error, QString::fromStdString(code.message()), m_directory);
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

bool Preferences::setData(const QString &key, const QByteArray &value, QString *error)
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return fail(error, QStringLiteral("A preference needs a key"), {});
    if (!makeDirectory(error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString(), path);
    if (file.write(value) != value.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, reason, path);
    }
    if (!file.commit())
        return fail(error, file.errorString(), path);
    // Only now: until the new value is in place, the old one and its records are the stored state.
    return removeFile(journalPath(key), error);
}

bool Preferences::remove(const QString &key, QString *error)
{
    const QString path = filePath(key);
    if (path.isEmpty())
        return true;
    return removeFile(path, error) && removeFile(journalPath(key), error);
}

bool Preferences::appendRecord(const QString &key, const QByteArray &record, QString *error)
{
    return Journal(*this, key).append(record, error);
}

Preferences::Journal::Journal(Preferences preferences, QString key)
    : m_preferences(std::move(preferences)), m_key(std::move(key))
{
}

Preferences::Journal::~Journal() = default;

bool Preferences::Journal::isOpen() const
{
    struct stat status;
    return m_file && ::fstat(m_file->handle(), &status) == 0 && status.st_nlink > 0;
}

bool Preferences::Journal::open(QString *error)
{
    m_file.reset();
    const QString path = m_preferences.journalPath(m_key);
    if (path.isEmpty())
        return fail(error, QStringLiteral("A preference needs a key"), {});
    if (!m_preferences.makeDirectory(error))
        return false;
    // Unbuffered, so that each record reaches the system in one write before append() returns. It is not
    // synced to the disk: the system's page cache outlives a killed process, and only a crash of the whole
    // system could lose the last records, which a sync per record would cost far more than it is worth.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(error, file->errorString(), path);
    // A line that a crash left unfinished is cut off first, so that it does not run into the next record.
    const qint64 size = file->size();
    char last = '\n';
    if (size > 0 && (!file->seek(size - 1) || file->read(&last, 1) != 1))
        return fail(error, file->errorString(), path);
    if (last != '\n') {
        file->seek(0);
        const QByteArray bytes = file->readAll();
        if (!file->resize(bytes.lastIndexOf('\n') + 1))
            return fail(error, file->errorString(), path);
    }
    m_file = std::move(file);
    return true;
}

bool Preferences::Journal::append(const QByteArray &record, QString *error)
{
    Q_ASSERT(!record.contains('\n'));
    if (!isOpen() && !open(error))
        return false;
    const QByteArray line = record + '\n';
    if (m_file->write(line) != line.size()) {
        const QString reason = m_file->errorString(), path = m_file->fileName();
        m_file.reset(); // the next record opens it again and cuts off what this one left
        return fail(error, reason, path);
    }
    return true;
}

QList<QByteArray> Preferences::records(const QString &key) const
{
    const QString path = journalPath(key);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // The last piece follows the last line break: empty, or a record that was never finished.
    lines.removeLast();
    return lines;
}
