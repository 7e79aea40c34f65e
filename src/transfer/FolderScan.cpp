#include "transfer/FolderScan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::string_view temporarySuffixes[] = {".tmp", ".crdownload", ".part", ".partial", ".download"};

bool isTemporaryName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("~$")))
        return true;
    return std::any_of(std::begin(temporarySuffixes), std::end(temporarySuffixes),
                       [&lower](std::string_view suffix) {
                           return lower.endsWith(QLatin1String(suffix.data(), qsizetype(suffix.size())));
                       });
}

// The same test on a name known to be ASCII, without building a string.
bool isTemporaryAsciiName(std::string_view name)
{
    if (name.starts_with("~$"))
        return true;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    return std::any_of(std::begin(temporarySuffixes), std::end(temporarySuffixes),
                       [&](std::string_view suffix) {
                           return name.size() >= suffix.size() &&
                                  std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                                             [&lower](char s, char n) { return s == lower(n); });
                       });
}

bool isAscii(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 orders bytewise as its code points do, so the composed form in UTF-8 is a sort key that memcmp
// compares in Unicode scalar order. ASCII is its own composition.
std::string composedKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toStdString();
}

struct Entry {
    std::string name;    // as on disk
    std::string sortKey; // where the key is not the name itself: a name that is not ASCII, or a folder's
    QString decoded;     // only for names that are not ASCII
    bool folder = false;
    qint64 size = 0;
    qint64 modified = 0;

    // The composed name; a folder's ends in "/" so that it sorts as the paths of its files do.
    std::string_view key() const
    {
        return sortKey.empty() ? std::string_view(name) : std::string_view(sortKey);
    }
};

// Walks one folder at a time, relative to the folder's open descriptor, and appends its files in their
// final order: the entries of a folder sorted by key, each subfolder's files where its key places them.
// The order is that of sorting all relative paths at once, since "/" joins composed names unchanged and
// all paths below a folder share its key as prefix.
class Walk {
public:
    Walk(QString folder, qint64 cutOffNs) : m_folder(std::move(folder)), m_cutOffNs(cutOffNs) {}

    void scan(int fd, const QString &prefix);
    QList<FolderScan::LocalFile> files;

private:
    bool readEntry(int fd, const dirent &d, Entry &entry) const;
    void sortByComposedPath(qsizetype from);

    const QString m_folder;
    const qint64 m_cutOffNs;
};

bool Walk::readEntry(int fd, const dirent &d, Entry &entry) const
{
    const std::string_view name(d.d_name);
    if (name.starts_with('.'))
        return false; // hidden, and "." and ".."
    struct stat info;
    bool known = false;
    unsigned char type = d.d_type;
    if (type == DT_UNKNOWN) {
        if (::fstatat(fd, d.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        known = true;
    }
    if (type != DT_DIR && type != DT_REG)
        return false; // links are neither followed nor taken; pipes, sockets and devices are no files
    entry.folder = type == DT_DIR;
    if (isAscii(name)) {
        if (!entry.folder && isTemporaryAsciiName(name))
            return false;
    } else {
        // A name that is not UTF-8 has no path the upload could open it by. A leading byte order mark is
        // part of the name.
        const QByteArrayView raw(name.data(), qsizetype(name.size()));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        entry.decoded = decoder.decode(raw);
        if (decoder.hasError() || QFile::encodeName(entry.decoded) != raw)
            return false;
        if (!entry.folder && isTemporaryName(entry.decoded))
            return false;
        entry.sortKey = composedKey(entry.decoded);
    }
    entry.name = name;
    if (entry.folder) {
        entry.sortKey = std::string(entry.key()) + '/';
        return true;
    }
    // The stat decides: a file replaced by a link or removed since it was listed is skipped, and the
    // time keeps its nanoseconds for the cut-off.
    if (!known && ::fstatat(fd, d.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(info.st_mode))
        return false;
    const qint64 mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (mtimeNs > m_cutOffNs)
        return false; // still being written, perhaps; the next run takes it
    entry.modified = info.st_mtim.tv_sec;
    if (entry.modified < 0 && info.st_mtim.tv_nsec > 0)
        entry.modified += 1; // toward zero
    entry.size = qint64(info.st_size);
    return true;
}

void Walk::scan(int fd, const QString &prefix)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<Entry> entries;
    while (const dirent *d = ::readdir(dir)) {
        if (Entry entry; readEntry(fd, *d, entry))
            entries.push_back(std::move(entry));
    }
    // Stable: names that compose alike keep the order the folder lists them in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.key() < b.key(); });

    const auto pathOf = [&prefix](const Entry &entry) -> QString {
        if (entry.decoded.isNull())
            return prefix + QLatin1String(entry.name.data(), qsizetype(entry.name.size()));
        return prefix + entry.decoded;
    };
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->folder) {
            files.append(FolderScan::LocalFile{m_folder, pathOf(*it), it->size, it->modified});
            continue;
        }
        // Folders whose names compose alike share a key: their files interleave by path.
        const auto groupEnd = std::find_if(it + 1, entries.end(),
                                           [&it](const Entry &other) { return other.key() != it->key(); });
        const qsizetype groupStart = files.size();
        for (auto folder = it; folder != groupEnd; ++folder) {
            const int sub =
                ::openat(fd, folder->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue; // unreadable: passed over
            scan(sub, pathOf(*folder) + QLatin1Char('/'));
        }
        if (groupEnd - it > 1)
            sortByComposedPath(groupStart);
        it = groupEnd - 1;
    }
    ::closedir(dir);
}

void Walk::sortByComposedPath(qsizetype from)
{
    std::vector<std::string> keys;
    keys.reserve(size_t(files.size() - from));
    for (qsizetype i = from; i < files.size(); ++i)
        keys.push_back(composedKey(files.at(i).relativePath));
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    QList<FolderScan::LocalFile> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (size_t index : order)
        sorted.append(std::move(files[from + qsizetype(index)]));
    std::move(sorted.begin(), sorted.end(), files.begin() + from);
}
} // namespace

QList<FolderScan::LocalFile> FolderScan::scanFolder(const QUrl &folder)
{
    const qint64 cutOffNs = (QDateTime::currentMSecsSinceEpoch() - 5000) * 1000000;
    const QString root = QDir::cleanPath(folder.toLocalFile());
    if (root.isEmpty())
        return {};
    // The folder itself may be reached through a link; only what lies inside is not followed.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    Walk walk(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'), cutOffNs);
    walk.scan(fd, QString());
    return std::move(walk.files);
}
