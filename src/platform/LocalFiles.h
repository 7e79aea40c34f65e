#pragma once

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

// The size of the regular file at a local file URL; 0 when there is none or it cannot be read.
inline qint64 fileSizeOrZero(const QUrl &fileURL)
{
    const QFileInfo info(fileURL.toLocalFile());
    return info.isFile() ? info.size() : 0;
}

// The last non-empty component of a URL's path: a file's name, or a folder's also when the URL ends in "/";
// empty only for the root.
inline QString lastPathComponent(const QUrl &url)
{
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.isEmpty() ? QString() : components.last();
}
