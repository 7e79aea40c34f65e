#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The user's preferences: one file per key under a folder (by default ~/.config/tolvoapp), each holding
// exactly the key's bytes. Every write replaces its file atomically, so a crash never leaves a value
// half written, and writing one key never rewrites the others.
class Preferences {
public:
    // The folder the preferences of this user live in.
    static QString defaultDirectory();

    explicit Preferences(QString directory = defaultDirectory());

    QString directory() const { return m_directory; }

    // The stored bytes, or nothing when the key has no value or its file cannot be read.
    std::optional<QByteArray> data(const QString &key) const;
    // Replaces the key's value. Returns false when the value could not be written (the old one stays).
    bool setData(const QString &key, const QByteArray &value);
    // Returns false only when a stored value could not be deleted.
    bool remove(const QString &key);

private:
    QString filePath(const QString &key) const;
    QString m_directory;
};
