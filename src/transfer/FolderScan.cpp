#include "transfer/FolderScan.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace {
bool isTemporaryName(const QString &name)
{
    const QString lower = name.toLower();
    static const QLatin1String suffixes[] = {QLatin1String(".tmp"), QLatin1String(".crdownload"),
                                             QLatin1String(".part"), QLatin1String(".partial"),
                                             QLatin1String(".download")};
    if (lower.startsWith(QLatin1String("~$")))
        return true;
    return std::any_of(std::begin(suffixes), std::end(suffixes),
                       [&lower](QLatin1String suffix) { return lower.endsWith(suffix); });
}

// UTF-16 code units order like code points except that U+E000..U+FFFF sort below the surrogates that
// encode U+10000 and above; moving the surrogates to the top restores code point order.
inline char16_t scalarRank(char16_t unit)
{
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

bool scalarLess(QStringView a, QStringView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ib == b.end())
        return false;
    if (ia == a.end())
        return true;
    return scalarRank(ia->unicode()) < scalarRank(ib->unicode());
}
} // namespace

QList<FolderScan::LocalFile> FolderScan::scanFolder(const QUrl &folder)
{
    const qint64 cutOffNs = (QDateTime::currentMSecsSinceEpoch() - 5000) * 1000000;
    const QString root = QDir::cleanPath(folder.toLocalFile());
    if (root.isEmpty())
        return {};
    const qsizetype prefixLength = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;

    // Without QDir::Hidden the iterator neither lists nor enters dot-named entries, and without
    // FollowSymlinks it never enters a linked folder. Unreadable folders are passed over.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QList<LocalFile> files;
    while (it.hasNext()) {
        const QString path = it.next();
        if (isTemporaryName(it.fileName()))
            continue;
        // One lstat per file decides it: a file replaced by a link or removed since it was listed is
        // skipped, and the time keeps its nanoseconds for the cut-off.
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const qint64 mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        if (mtimeNs > cutOffNs)
            continue; // still being written, perhaps; the next run takes it
        qint64 modified = info.st_mtim.tv_sec;
        if (modified < 0 && info.st_mtim.tv_nsec > 0)
            modified += 1; // toward zero
        const QString relativePath = path.startsWith(root) ? path.mid(prefixLength) : path;
        files.append(LocalFile{QUrl::fromLocalFile(path), relativePath, qint64(info.st_size), modified});
    }

    std::vector<QString> keys;
    keys.reserve(size_t(files.size()));
    for (const LocalFile &file : std::as_const(files))
        keys.push_back(file.relativePath.normalized(QString::NormalizationForm_C));
    std::vector<qsizetype> order(size_t(files.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return scalarLess(keys[size_t(a)], keys[size_t(b)]);
    });
    QList<LocalFile> sorted;
    sorted.reserve(files.size());
    for (qsizetype index : order)
        sorted.append(std::move(files[index]));
    return sorted;
}
