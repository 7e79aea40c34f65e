#pragma once

// Writing the files a test works on.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// Writes `content` to `path`, making its folder, with the modification time `age` seconds back (a minute
// by default), so that a folder scan's cut-off for files still being written never depends on how fast
// the test runs. A failure fails the running test.
inline void writeFile(const QString &path, const QByteArray &content, qint64 age = 60)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush()); // a later flush would stamp the time again
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime));
}
