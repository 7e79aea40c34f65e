#pragma once

#include <QMetaEnum>
#include <QMetaType>
#include <QString>
#include <QUrl>

// What one update check found, with the message the user is shown for it.
struct UpdateCheckResult {
    Q_GADGET
    // The case name ("updateAvailable"), which views compare against.
    Q_PROPERTY(QString outcome READ outcomeName)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(QUrl downloadURL MEMBER downloadURL)

public:
    enum class Outcome { upToDate, updateAvailable, failed };
    Q_ENUM(Outcome)

    Outcome outcome = Outcome::failed;
    // The whole message, plain text (it quotes the feed).
    QString text;
    // The newer version, its release notes and where to get it; empty unless one is available.
    QString version;
    QString notes;
    QUrl downloadURL;

    QString outcomeName() const
    {
        return QString::fromLatin1(QMetaEnum::fromType<Outcome>().valueToKey(int(outcome)));
    }

    friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
};

Q_DECLARE_METATYPE(UpdateCheckResult)
