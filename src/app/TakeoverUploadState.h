/*
 * Carries one upload's state to QML as a value type: the file's name and size, its progress and
 * completion, and an optional share link and error message. The two optional fields are exposed
 * read-only as QVariants that are invalid, which QML reads as undefined, when they are empty. The
 * defaulted equality compares every field, so a caller can skip an update when the state is
 * unchanged.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What the full-window upload overlay shows: the first dropped file's upload.
struct TakeoverUploadState {
    Q_GADGET
    QML_VALUE_TYPE(takeoverUploadState)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(qint64 fileSize MEMBER fileSize)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool isComplete MEMBER isComplete)
    Q_PROPERTY(QVariant shareURL READ shareUrlValue)
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue)

public:
    QString fileName;
    qint64 fileSize = 0;
    double progress = 0;
    bool isComplete = false;
    std::optional<QString> shareURL;
    std::optional<QString> errorMessage;

    QVariant shareUrlValue() const { return shareURL ? QVariant(*shareURL) : QVariant(); }
    QVariant errorMessageValue() const { return errorMessage ? QVariant(*errorMessage) : QVariant(); }

    friend bool operator==(const TakeoverUploadState &, const TakeoverUploadState &) = default;
};

Q_DECLARE_METATYPE(TakeoverUploadState)
