#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

// What an update check can find, as UpdateCheckResult::Outcome; in a namespace of its own so that QML
// can name the cases (UpdateCheckResult.Outcome.failed).
namespace UpdateOutcomes {
Q_NAMESPACE
enum class Outcome { upToDate, updateAvailable, failed };
Q_ENUM_NS(Outcome)
} // namespace UpdateOutcomes

// What one update check found, with the message the user is shown for it.
struct UpdateCheckResult {
    Q_GADGET
    // The outcome as its number, to compare with UpdateCheckResult.Outcome.failed (Qt 6.4's compiled
    // bindings cannot read a value type's enum-typed property).
    // Remove when the oldest supported Qt compiles bindings that read it as the enum (qmllint --compiler).
    Q_PROPERTY(int outcome READ outcomeValue)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(QUrl downloadURL MEMBER downloadURL)

public:
    using Outcome = UpdateOutcomes::Outcome;

    Outcome outcome = Outcome::failed;
    // The whole message, plain text (it quotes the feed).
    QString text;
    // The newer version, its release notes and where to get it; empty unless one is available.
    QString version;
    QString notes;
    QUrl downloadURL;

    int outcomeValue() const { return int(outcome); }

    friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
};

Q_DECLARE_METATYPE(UpdateCheckResult)
