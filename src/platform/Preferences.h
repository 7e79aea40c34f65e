#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QFile;

// The user's preferences: one file per key under a folder (by default ~/.config/tolvoapp), each holding
// exactly the key's bytes. Every write replaces its file atomically, so a crash never leaves a value
// half written, and writing one key never rewrites the others.
//
// A key may also keep a journal: records appended one by one beside its value, each at a cost that does
// not grow with the value or with the records before it, until the next setData folds them in. A crash
// right after a setData can leave the records it replaced in place, so records must be updates that do
// no harm when applied twice.
//
// Writes that fail return false and, when asked, say why in *error.
class Preferences {
public:
    // The folder the preferences of this user live in.
    static QString defaultDirectory();

    explicit Preferences(QString directory = defaultDirectory());

    QString directory() const { return m_directory; }

    // The stored bytes, or nothing when the key has no value or its file cannot be read.
    std::optional<QByteArray> data(const QString &key) const;
    // Replaces the key's value and drops its records. Fails when the value could not be written (the old
    // one stays, with its records) or when the records could not be dropped after it was.
    bool setData(const QString &key, const QByteArray &value, QString *error = nullptr);
    // Deletes the key's value and records. Fails only when one of them could not be deleted.
    bool remove(const QString &key, QString *error = nullptr);

    // Appends one record, a single line without '\n', to the key's journal.
    bool appendRecord(const QString &key, const QByteArray &record, QString *error = nullptr);

    class Journal;
    // The records appended since the value was last set, oldest first. A record that a crash cut short is
    // left out.
    QList<QByteArray> records(const QString &key) const;

private:
    QString filePath(const QString &key) const;
    QString journalPath(const QString &key) const;
    bool makeDirectory(QString *error) const;
    QString m_directory;
};

// A key's journal held open for record after record, each then one write and a check that the file is still
// the key's journal: once setData or remove deleted it, the next record opens the new one.
class Preferences::Journal {
public:
    Journal(Preferences preferences, QString key);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // As appendRecord.
    bool append(const QByteArray &record, QString *error = nullptr);

private:
    bool isOpen() const;
    bool open(QString *error);

    Preferences m_preferences;
    QString m_key;
    std::unique_ptr<QFile> m_file;
};
