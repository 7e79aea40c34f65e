#pragma once

#include <QFileInfo>
#include <QUrl>

// The size of the regular file at a local file URL; 0 when there is none or it cannot be read.
inline qint64 fileSizeOrZero(const QUrl &fileURL)
{
    const QFileInfo info(fileURL.toLocalFile());
    return info.isFile() ? info.size() : 0;
}
