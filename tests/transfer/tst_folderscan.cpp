// The folder scan: which entries become files, their relative paths, sizes, times and order.
#include "SyncFixture.h"

namespace {
using LocalFile = FolderScan::LocalFile;

// Keeps the relative paths in the scan's own order, so one QStringList comparison checks both
// which files were taken and how they are sorted.
QStringList paths(const QList<LocalFile> &files)
{
    QStringList out;
    for (const auto &file : files)
        out << file.relativePath;
    return out;
}

// Scans through a file URL built from the temporary folder, the form scanFolder takes.
QList<LocalFile> scan(const QTemporaryDir &dir)
{
    return FolderScan::scanFolder(QUrl::fromLocalFile(dir.path()));
}
} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    // The skipped suffixes match in any letter case and only as the whole last extension:
    // "x.tmpl", "x.tmp.txt" and "x.part2" are kept. "~$" skips a file only at the start of its
    // name, and a leading dot hides it, so ".tmp" is skipped either way.
    void nameFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "notes.txt" << true;
        QTest::newRow("office lock") << "~$report.docx" << false;
        QTest::newRow("tilde later") << "a~$b.docx" << true;
        QTest::newRow(".part upper case") << "movie.PART" << false;
        QTest::newRow(".crdownload mixed case") << "setup.CrDownload" << false;
        QTest::newRow(".tmp") << "x.tmp" << false;
        QTest::newRow(".partial") << "x.partial" << false;
        QTest::newRow(".download") << "x.Download" << false;
        QTest::newRow(".tmp then letters") << "x.tmpl" << true;
        QTest::newRow(".tmp then extension") << "x.tmp.txt" << true;
        QTest::newRow(".part then digit") << "x.part2" << true;
        QTest::newRow("hidden") << ".env" << false;
        QTest::newRow("only an extension") << ".tmp" << false;
    }

    // Every file is written a minute old, so the cut-off for recent files plays no part: the scan
    // yields either exactly this one name or nothing.
    void nameFilter()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), "x");
        QCOMPARE(paths(scan(dir)), taken ? QStringList{name} : QStringList{});
    }

    // Expected result: only three regular files, sorted. Hidden folders at any depth, links to
    // files or folders, a dangling link and a named pipe are all left out.
    void walksFoldersButNotHiddenOnesOrLinks()
    {
        QTemporaryDir dir, outside;
        writeFile(dir.filePath("top.txt"), "1");
        writeFile(dir.filePath("sub/deeper/leaf.txt"), "22");
        // A folder's own name is not filtered; what lies inside is tested item by item.
        writeFile(dir.filePath("cache.tmp/inner.txt"), "3");
        writeFile(dir.filePath("cache.tmp/inner.part"), "3");
        writeFile(dir.filePath(".git/config"), "4");
        writeFile(dir.filePath("sub/.hidden/secret.txt"), "5");
        writeFile(outside.filePath("target.txt"), "6");
        writeFile(outside.filePath("linked/far.txt"), "7");
        QVERIFY(QFile::link(outside.filePath("target.txt"), dir.filePath("file-link.txt")));
        QVERIFY(QFile::link(outside.filePath("linked"), dir.filePath("folder-link")));
        QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("dangling.txt")));
        // A named pipe is neither a regular file nor a folder; the expected list shows the scan
        // passes it by.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);

        const QList<LocalFile> files = scan(dir);
        QCOMPARE(paths(files), QStringList({"cache.tmp/inner.txt", "sub/deeper/leaf.txt", "top.txt"}));
        // Index 1 is sub/deeper/leaf.txt once sorted. Its size 2 is the byte count of "22", and
        // url() gives back the absolute file URL, not the relative path.
        QCOMPARE(files.at(1).size, 2);
        QCOMPARE(files.at(1).url(), QUrl::fromLocalFile(dir.filePath("sub/deeper/leaf.txt")));
    }

    // The root ".../sub/./../sub/" resolves to ".../sub", so the relative path is "a.txt", with no
    // dot segments and no "sub/" prefix, and its URL points at the real file.
    void rootPathIsStandardized()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("sub/a.txt"), "a");
        const QString roundabout = dir.path() + "/sub/./../sub/";
        const auto files = FolderScan::scanFolder(QUrl::fromLocalFile(roundabout));
        QCOMPARE(paths(files), QStringList({"a.txt"}));
        QCOMPARE(files.first().url().toLocalFile(), dir.filePath("sub/a.txt"));
    }

    // Together these rows put the cut-off between 2 and 7 seconds of age. A time in the future
    // counts as recent.
    void recentFilesWait_data()
    {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("taken");
        QTest::newRow("just written") << 0 << false;
        QTest::newRow("2 s old") << 2 << false;
        QTest::newRow("in the future") << -60 << false;
        QTest::newRow("7 s old") << 7 << true;
    }

    void recentFilesWait()
    {
        QFETCH(int, age);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "a", age);
        QCOMPARE(scan(dir).size(), taken ? 1 : 0);
    }

    // 1700000000750 ms reads as 1700000000 s. -1500 ms reads as -1, which is truncation toward
    // zero; flooring would give -2.
    void modificationSecondIsTruncated_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("fraction dropped") << Q_INT64_C(1700000000750) << Q_INT64_C(1700000000);
        QTest::newRow("whole") << Q_INT64_C(1700000000000) << Q_INT64_C(1700000000);
        QTest::newRow("before 1970, toward zero") << Q_INT64_C(-1500) << Q_INT64_C(-1);
    }

    // The file is written first so the entry exists, then setModified sets the exact millisecond.
    // The 3 is the byte count of "abc".
    void modificationSecondIsTruncated()
    {
        QFETCH(qint64, msecs);
        QFETCH(qint64, seconds);
        QTemporaryDir dir;
        writeFile(dir.filePath("a.txt"), "abc");
        setModified(dir.filePath("a.txt"), msecs);
        const auto files = scan(dir);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().modified, seconds);
        QCOMPARE(files.first().size, 3);
    }

    void sortedByCodePointAfterComposition()
    {
        QTemporaryDir dir;
        const QString composedE = QString(QChar(0x00E9));
        const QString decomposedE = QString("e") + QChar(0x0301);   // é as e + combining acute
        const QString fullwidthA = QString(QChar(0xFF21)) + ".txt"; // U+FF21, below U+10000
        const QString emoji = QString::fromUcs4(U"\U0001F600.txt");
        // '-' (U+002D) sorts before '.' (U+002E), so "a-b.txt" precedes "a.txt". '.' sorts before
        // '/' (U+002F), so "a.txt" precedes "a/z.txt".
        for (const QString &name :
             {QString("b.txt"), QString("B.txt"), QString("a/z.txt"), QString("a.txt"), QString("f.txt"),
              decomposedE + ".txt", fullwidthA, emoji, QString("a-b.txt"), composedE + "/b.txt",
              decomposedE + "/a.txt", decomposedE + "/c.txt"})
            writeFile(dir.filePath(name), "x");
        // "B" before "a": code order, not a locale's. Composed é (U+00E9) sorts after "f"; the path keeps
        // its on-disk form. Two folders whose names compose alike mix their files by name. U+FF21 sorts
        // before U+1F600 although its UTF-16 unit is the larger.
        QCOMPARE(paths(scan(dir)),
                 QStringList({"B.txt", "a-b.txt", "a.txt", "a/z.txt", "b.txt", "f.txt", decomposedE + ".txt",
                              decomposedE + "/a.txt", composedE + "/b.txt", decomposedE + "/c.txt",
                              fullwidthA, emoji}));
    }

    void namesAreTakenByteForByte()
    {
        QTemporaryDir dir;
        // The names are made with POSIX open from raw bytes, so they reach the disk exactly as
        // given, invalid UTF-8 included.
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // Not UTF-8: no path reaches it, so it is passed over. A leading byte order mark is part of the name.
        for (const QByteArray &name : {QByteArray("bad\xff.txt"), QByteArray("\xef\xbb\xbf"
                                                                             "bom.txt")}) {
            const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
            // Each file is back-dated 60 s, as writeFile does, so the recent-file cut-off does not
            // drop it.
            const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 60, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, (folder + name).constData(), times, 0), 0);
        }
        const auto files = scan(dir);
        // The bytes EF BB BF decode to U+FEFF, which stays at the front of the path.
        QCOMPARE(paths(files), QStringList({QString(QChar(0xFEFF)) + "bom.txt"}));
        QVERIFY(QFile::exists(files.first().url().toLocalFile()));
    }

    // A folder that does not exist gives an empty list rather than an error.
    void missingFolderGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(FolderScan::scanFolder(QUrl::fromLocalFile(dir.filePath("gone"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
