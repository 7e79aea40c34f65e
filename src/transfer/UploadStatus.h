#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The kinds of an upload's state, as UploadStatus::Kind; in a namespace of their own so that QML can
// name them (UploadStatus.Kind.failed).
namespace UploadStates {
Q_NAMESPACE
enum class Kind { uploading, completed, failed, queued };
Q_ENUM_NS(Kind)
} // namespace UploadStates

// The state of one queued upload.
class UploadStatus {
    Q_GADGET
    // The kind as its number, to compare with UploadStatus.Kind.failed (Qt 6.4's compiled
    // bindings cannot read a value type's enum-typed property).
    // Remove when the oldest supported Qt compiles bindings that read it as the enum (qmllint --compiler).
    Q_PROPERTY(int kind READ kindValue)
    Q_PROPERTY(double progress READ progress)
    Q_PROPERTY(QString shareURL READ shareURL)
    Q_PROPERTY(QString error READ error)

public:
    using Kind = UploadStates::Kind;

    UploadStatus() = default; // queued
    static UploadStatus uploading(double progress) { return UploadStatus(Kind::uploading, progress, {}); }
    static UploadStatus completed(QString shareURL)
    {
        return UploadStatus(Kind::completed, 0, std::move(shareURL));
    }
    static UploadStatus failed(QString error) { return UploadStatus(Kind::failed, 0, std::move(error)); }
    static UploadStatus queued() { return UploadStatus(); }

    Kind kind() const { return m_kind; }
    int kindValue() const { return int(m_kind); }
    // Fraction sent, for uploading.
    double progress() const { return m_progress; }
    // The registered file's link, for completed.
    QString shareURL() const { return m_kind == Kind::completed ? m_text : QString(); }
    // The failure text, for failed.
    QString error() const { return m_kind == Kind::failed ? m_text : QString(); }

    friend bool operator==(const UploadStatus &, const UploadStatus &) = default;

private:
    UploadStatus(Kind kind, double progress, QString text)
        : m_kind(kind), m_progress(progress), m_text(std::move(text))
    {
    }
    Kind m_kind = Kind::queued;
    double m_progress = 0;
    QString m_text;
};

Q_DECLARE_METATYPE(UploadStatus)
