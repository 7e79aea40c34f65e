/*
 * Holds one upload queue entry as a value type that QML reads through its properties, with its
 * UploadStatus and an optional target Space and share link.
 */
#pragma once

#include "transfer/UploadStatus.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

// One file in the upload queue.
struct UploadTask {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QUrl localURL MEMBER localURL)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(qint64 fileSize MEMBER fileSize)
    Q_PROPERTY(QVariant targetSpaceId READ targetSpaceIdValue)
    Q_PROPERTY(UploadStatus status MEMBER status)
    Q_PROPERTY(QVariant shareURL READ shareUrlValue)

public:
    QString id;
    QUrl localURL;
    QString fileName;
    qint64 fileSize = 0;
    std::optional<QString> targetSpaceId;
    UploadStatus status;
    std::optional<QString> shareURL;

    // An absent value becomes an invalid QVariant, which QML reads as undefined.
    QVariant targetSpaceIdValue() const { return targetSpaceId ? QVariant(*targetSpaceId) : QVariant(); }
    QVariant shareUrlValue() const { return shareURL ? QVariant(*shareURL) : QVariant(); }

    // Compares every field, status included, which lets setTasks skip a list equal to the current
    // one.
    friend bool operator==(const UploadTask &, const UploadTask &) = default;
};

Q_DECLARE_METATYPE(UploadTask)
