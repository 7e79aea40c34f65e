#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The files a sync run looks at: the regular, non-hidden files below a folder (symbolic links neither
// followed nor taken, temporary download and office lock names left out, files written in the last 5
// seconds left for a later run), sorted by relative path in Unicode scalar order of its canonical
// composition.
class FolderScan {
public:
    // One file found by the scan.
    struct LocalFile {
        QUrl url;
        QString relativePath; // "/"-separated, no leading "/"
        qint64 size = 0;
        qint64 modified = 0; // whole seconds since the epoch, truncated toward zero
        friend bool operator==(const LocalFile &, const LocalFile &) = default;
    };

    // Unreadable folders are passed over; a folder that cannot be read at all yields nothing.
    static QList<LocalFile> scanFolder(const QUrl &folder);
};
