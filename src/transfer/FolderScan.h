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
        QString folder;       // the scanned folder with a trailing "/", shared by all files of one scan
        QString relativePath; // "/"-separated, no leading "/"
        qint64 size = 0;
        qint64 modified = 0; // whole seconds since the epoch, truncated toward zero

        // Built on demand: most scanned files are unchanged and never need one.
        QString path() const { return folder + relativePath; }
        QUrl url() const { return QUrl::fromLocalFile(path()); }
        friend bool operator==(const LocalFile &, const LocalFile &) = default;
    };

    // Unreadable folders are passed over; a folder that cannot be read at all yields nothing.
    static QList<LocalFile> scanFolder(const QUrl &folder);
};

// Its strings move by memcpy, so a growing list of 100,000 files moves bytes, not objects.
Q_DECLARE_TYPEINFO(FolderScan::LocalFile, Q_RELOCATABLE_TYPE);
