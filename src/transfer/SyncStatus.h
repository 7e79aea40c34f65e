#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

// The kinds of a sync job's state, as SyncStatus::Kind; in a namespace of their own so that QML can
// name them (SyncStatus.Kind.syncing).
namespace SyncStates {
Q_NAMESPACE
enum class Kind { syncing, success, error, idle };
Q_ENUM_NS(Kind)
} // namespace SyncStates

// The live state of one sync job's runs. Held in memory only; a job without a status reads as idle.
class SyncStatus {
    Q_GADGET
    // The kind as its number, to compare with SyncStatus.Kind.syncing (Qt 6.4's compiled
    // bindings cannot read a value type's enum-typed property).
    // Remove when the oldest supported Qt compiles bindings that read it as the enum (qmllint --compiler).
    Q_PROPERTY(int kind READ kindValue)
    Q_PROPERTY(double progress READ progress)
    Q_PROPERTY(QString currentFile READ currentFile)
    Q_PROPERTY(QDateTime lastSyncDate READ lastSyncDate)
    Q_PROPERTY(QString message READ message)

public:
    using Kind = SyncStates::Kind;

    SyncStatus() = default; // idle
    // A run is under way: the fraction of its uploads done and the relative path being uploaded (or
    // "Scanning folder...").
    static SyncStatus syncing(double progress, QString currentFile)
    {
        return SyncStatus(Kind::syncing, progress, std::move(currentFile), {});
    }
    static SyncStatus success(QDateTime lastSyncDate)
    {
        return SyncStatus(Kind::success, 0, {}, std::move(lastSyncDate));
    }
    static SyncStatus error(QString message) { return SyncStatus(Kind::error, 0, std::move(message), {}); }
    static SyncStatus idle() { return SyncStatus(); }

    Kind kind() const { return m_kind; }
    int kindValue() const { return int(m_kind); }
    double progress() const { return m_progress; }
    QString currentFile() const { return m_kind == Kind::syncing ? m_text : QString(); }
    QDateTime lastSyncDate() const { return m_date; }
    QString message() const { return m_kind == Kind::error ? m_text : QString(); }

    // The named constructors leave every field outside their case at its default, so comparing all
    // fields compares the case and its payload.
    friend bool operator==(const SyncStatus &, const SyncStatus &) = default;

private:
    SyncStatus(Kind kind, double progress, QString text, QDateTime date)
        : m_kind(kind), m_progress(progress), m_text(std::move(text)), m_date(std::move(date))
    {
    }
    Kind m_kind = Kind::idle;
    double m_progress = 0;
    QString m_text;
    QDateTime m_date;
};

Q_DECLARE_METATYPE(SyncStatus)
