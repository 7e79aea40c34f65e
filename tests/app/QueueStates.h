#pragma once

// Brings a fixture's upload queue into a known mix of task states, for the views that list the queue.
#include "app/AppFixture.h"
#include "app/SceneTexts.h"
#include "app/ViewHost.h"
#include "transfer/UploadQueueViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Four tasks, one in each state, in this order: "Brand Guidelines.pdf" completed, "Contract.docx"
// failed (its Space is not on the service), "Launch Video.mp4" uploading (the service holds its answer to
// that one transfer for `holdMs`), "notes.txt" queued behind it. False when the queue never got there.
// With hostile `texts`, the file names carry markup and so does the service's answer to the failed one.
inline bool queueEveryStatus(AppFixture &f, int holdMs = 3000, const SceneTexts &texts = {})
{
    UploadQueueViewModel *queue = f.app->uploadQueue();
    const auto statusOf = [queue](int row) {
        return queue->tasks().size() > row ? queue->tasks().at(row).status.kind()
                                           : UploadStatus::Kind::queued;
    };
    queue->enqueue({f.file(texts.local(QStringLiteral("Brand Guidelines.pdf")), QByteArray(2400000, 'p'))},
                   f.space);
    if (!QTest::qWaitFor([&] { return statusOf(0) == UploadStatus::Kind::completed; }))
        return false;
    if (!texts.markup.isEmpty()) {
        tolvotest::Fault refusal;
        refusal.status = 404;
        refusal.body =
            QJsonDocument(QJsonObject{{"message", texts(QStringLiteral("Space not found"))}}).toJson();
        refusal.times = 1;
        f.server.setFault(QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), refusal);
    }
    queue->enqueue({f.file(texts.local(QStringLiteral("Contract.docx")), QByteArray(48000, 'c'))},
                   QStringLiteral("no-such-space"));
    if (!QTest::qWaitFor([&] { return statusOf(1) == UploadStatus::Kind::failed; }))
        return false;
    tolvotest::Fault hold;
    hold.delayMs = holdMs;
    hold.times = 1;
    f.server.setFault(QStringLiteral("PUT"), QStringLiteral("/upload"), hold);
    queue->enqueue({f.file(texts.local(QStringLiteral("Launch Video.mp4")), QByteArray(15300000, 'v')),
                    f.file(texts.local(QStringLiteral("notes.txt")), QByteArray(1200, 't'))},
                   f.space);
    return QTest::qWaitFor([&] {
        return statusOf(2) == UploadStatus::Kind::uploading && queue->tasks().at(2).status.progress() > 0.02;
    });
}
