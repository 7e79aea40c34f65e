// Views filled with 200-character names, paths and messages, at the window's usual and minimum sizes:
// texts must elide or wrap and every control stay where it can be reached.
#include "ViewStates.h"

#include "app/QueueStates.h"
#include "cloud/CloudStorageService.h"
#include "transfer/FolderSyncService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// `start`, then words up to 200 characters.
QString longText(const QString &start, const QString &end = {})
{
    static const QStringList words{"quarterly", "deliverables", "revised", "final", "approved", "archive"};
    QString text = start;
    // Words cycle through the list until the text reaches 200 − end.size() characters; left() then
    // cuts the last word so that, with end appended, the result is exactly 200 characters. A start
    // longer than that limit is itself cut; for example, end ".pdf" leaves 196 characters for the
    // body.
    for (int i = 0; text.size() < 200 - end.size(); ++i)
        text += u' ' + words.at(i % words.size());
    return text.left(200 - end.size()) + end;
}

// The extension is passed as end, so it survives the cut and stays the last characters of the
// name.
QString longFileName(const QString &start, const QString &extension)
{
    return longText(start, extension);
}

QString longMessage()
{
    return longText(QStringLiteral("Storage refused the upload:"));
}

// The Spaces on the service, named at length, loaded into the view model.
void longSpaces(Scene &scene)
{
    AppFixture &f = scene.fixture;
    // The first Space becomes f.space, the target that longQueue enqueues into.
    f.space = f.server.addSpace(longText(QStringLiteral("Client")));
    f.server.addSpace(longText(QStringLiteral("Legal")));
    f.server.addFile(f.space, longFileName(QStringLiteral("Brand Guidelines"), QStringLiteral(".pdf")),
                     QByteArray(2400000, 'p'), QStringLiteral("application/pdf"));
    f.server.addFile(f.space, QStringLiteral("notes.txt"), QByteArray(1200, 't'),
                     QStringLiteral("text/plain"));
    CloudStorageService *storage = f.app->storageService();
    storage->loadSpaces();
    // The file count is polled only after a current Space exists.
    scene.waitFor([storage] { return storage->spaces().size() == 2 && storage->currentSpace().has_value(); });
    scene.waitFor([storage] { return storage->files().size() == 2; });
}

// One task in each state, every one with a long name; the failure carries a long message.
void longQueue(Scene &scene)
{
    AppFixture &f = scene.fixture;
    UploadQueueViewModel *queue = f.app->uploadQueue();
    // Rows not yet in the queue read as queued, so a wait keeps polling instead of indexing past
    // the end.
    const auto statusOf = [queue](int row) {
        return queue->tasks().size() > row ? queue->tasks().at(row).status.kind()
                                           : UploadStatus::Kind::queued;
    };
    queue->enqueue({f.file(longFileName(QStringLiteral("Brand Guidelines"), QStringLiteral(".pdf")))},
                   f.space);
    // Each step waits for its row's outcome before the next fault is set, so every fault meets the
    // upload it is meant for.
    scene.waitFor([&] { return statusOf(0) == UploadStatus::Kind::completed; });
    tolvotest::Fault refuse;
    refuse.status = 507;
    refuse.body = QJsonDocument(QJsonObject{{"error", longMessage()}}).toJson();
    // times = 1 limits the refusal to the Contract file's upload-url request, which carries the
    // long message in its JSON body.
    refuse.times = 1;
    f.server.setFault(QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), refuse);
    queue->enqueue({f.file(longFileName(QStringLiteral("Contract"), QStringLiteral(".docx")))}, f.space);
    scene.waitFor([&] { return statusOf(1) == UploadStatus::Kind::failed; });
    tolvotest::Fault hold;
    hold.delayMs = 12000;
    hold.times = 1;
    // The Launch Video PUT is held 12 seconds, keeping row 2 uploading and Meeting notes queued
    // behind it, since the queue runs one upload at a time.
    f.server.setFault(QStringLiteral("PUT"), QStringLiteral("/upload"), hold);
    queue->enqueue({f.file(longFileName(QStringLiteral("Launch Video"), QStringLiteral(".mp4")),
                           QByteArray(15300000, 'v')),
                    f.file(longFileName(QStringLiteral("Meeting notes"), QStringLiteral(".txt")))},
                   f.space);
    scene.waitFor([&] { return statusOf(2) == UploadStatus::Kind::uploading; });
}

QString folderWith(AppFixture &fixture, const QString &name, const QString &file)
{
    // Creates the folder and any missing parents. With a file name, it writes 40000 bytes there
    // and sets the file's modification time a minute back. If the file cannot be opened, the
    // folder is still returned, empty.
    const QString folder = fixture.dir.filePath(name);
    QDir().mkpath(folder);
    if (!file.isEmpty()) {
        QFile out(folder + u'/' + file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QByteArray(40000, 's'));
            out.flush();
            out.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
        }
    }
    return folder;
}

// Jobs with long names, Space names and folders: one uploading a long-named file, one failed with a
// long message from the service, one whose folder is gone, one switched off.
void longJobs(Scene &scene)
{
    longSpaces(scene);
    AppFixture &f = scene.fixture;
    const CloudSpace space = f.app->storageService()->spaces().constFirst();
    // Two 60-character segments make each job's folder path long.
    const QString deep = QStringLiteral("Projects/") + QString(60, u'p') + u'/' + QString(60, u'q');
    // Every job targets the first Space by id and name and syncs every 15 minutes; besides id,
    // name and folder, only enabled varies.
    const auto job = [&](const QString &id, const QString &name, const QString &folder, bool enabled) {
        return SyncJob{id,      name,         folder, space.id, space.name, SyncFrequency::every15Min,
                       enabled, std::nullopt, 0};
    };
    // Jobs 1 and 2 get folders created with a file each; jobs 3 and 4 get only a path, so their
    // folders do not exist.
    const QList<SyncJob> jobs{
        job("job-1", longText(QStringLiteral("Design Assets")),
            folderWith(f, deep + QStringLiteral("/Design"),
                       longFileName(QStringLiteral("Sketch"), QStringLiteral(".png"))),
            true),
        job("job-2", longText(QStringLiteral("Client Projects")),
            folderWith(f, deep + QStringLiteral("/Client"), QStringLiteral("Budget.xlsx")), true),
        job("job-3", longText(QStringLiteral("Legal Archive")),
            f.dir.filePath(deep + QStringLiteral("/Gone")), true),
        job("job-4", longText(QStringLiteral("Old Backups")), f.dir.filePath(deep + QStringLiteral("/Old")),
            false),
    };
    f.storeSyncJobs(jobs);
    FolderSyncService *sync = f.app->syncService();

    tolvotest::Fault refuse;
    refuse.status = 507;
    refuse.body = QJsonDocument(QJsonObject{{"error", longMessage()}}).toJson();
    refuse.times = 1;
    f.server.setFault(QStringLiteral("POST"), QStringLiteral("/api/desktop/upload-url"), refuse);
    // Job 2's upload-url request meets the one-time refusal, and the wait holds until job-2
    // reports an error.
    sync->syncNow(sync->jobs().at(1));
    scene.waitFor([sync] { return sync->statusFor("job-2").kind() == SyncStatus::Kind::error; });
    // Job 3 runs with no fault armed; the wait expects its missing folder to end in an error.
    sync->syncNow(sync->jobs().at(2));
    scene.waitFor([sync] { return sync->statusFor("job-3").kind() == SyncStatus::Kind::error; });
    tolvotest::Fault hold;
    hold.delayMs = 12000;
    // From here PUTs are held 12 seconds, and the wait ends once job-1 names a file starting with
    // Sketch, so its upload is still under way.
    f.server.setFault(QStringLiteral("PUT"), QStringLiteral("/upload"), hold);
    sync->syncNow(sync->jobs().at(0));
    scene.waitFor(
        [sync] { return sync->statusFor("job-1").currentFile().startsWith(QStringLiteral("Sketch")); });
}

// Builds the overlay's input: progress 0.42 while running and 1 once complete, a 120-character
// share link only when complete, and the error passed through.
QVariantMap takeover(bool complete, std::optional<QString> error)
{
    TakeoverUploadState state;
    state.fileName = longFileName(QStringLiteral("Brand Guidelines"), QStringLiteral(".pdf"));
    state.fileSize = 2400000;
    state.progress = complete ? 1 : 0.42;
    state.isComplete = complete;
    if (complete)
        state.shareURL = QStringLiteral("https://tolvo.cloud/f/") + QString(120, u'k');
    state.errorMessage = std::move(error);
    return {{QStringLiteral("uploadState"), QVariant::fromValue(state)}};
}

// Null when no object has that name or it is not a QQuickItem; click() then does nothing.
QQuickItem *find(Scene &scene, const QString &objectName)
{
    return qobject_cast<QQuickItem *>(scene.host.find(objectName));
}

void click(Scene &scene, const QString &objectName)
{
    if (QQuickItem *item = find(scene, objectName)) {
        // The item's centre is mapped to scene coordinates because the click is sent to the
        // window.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(scene.host.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
}

// The new-job sheet over the Folder Sync tab, a long folder and name in it, the Space picker open.
void fillSyncSheet(Scene &scene)
{
    click(scene, QStringLiteral("addSyncFolderButton"));
    scene.waitFor([&scene] {
        QObject *sheet = scene.host.find(QStringLiteral("newSyncJobSheet"));
        return sheet && sheet->property("opened").toBool();
    });
    const QString deep = QStringLiteral("Documents/") + QString(90, u'd') + u'/' + QString(90, u'e');
    // An empty file name makes folderWith create only the folder.
    const QUrl folder = QUrl::fromLocalFile(folderWith(scene.fixture, deep, {}));
    // The scripted answer is installed before Browse is clicked, so the chooser hands back the
    // deep folder.
    scene.fixture.app->fileChooser().setScriptedAnswer(
        [folder](FileChooser::Mode) { return QList<QUrl>{folder}; });
    click(scene, QStringLiteral("browseButton"));
    click(scene, QStringLiteral("spacePicker"));
    scene.waitFor([&scene] {
        QObject *picker = scene.host.find(QStringLiteral("spacePicker"));
        return picker && picker->property("popup").value<QObject *>()->property("opened").toBool();
    });
}

// The current Space as the detail view receives it, with a long description and both badges.
QVariantMap describedLongSpace(Scene &scene)
{
    longSpaces(scene);
    // A copy of the current Space: the changes stay local and reach only the view's properties.
    CloudSpace space = *scene.fixture.app->storageService()->currentSpace();
    space.is_public = true;
    space.defaultExpiry = FileExpiryOption::days90;
    space.description = longText(QStringLiteral("Final assets for the spring launch:"));
    return {{QStringLiteral("space"), QVariant::fromValue(space)}};
}

} // namespace

// For each of the usual and minimum window sizes, this builds eight states named with the width as
// suffix, such as long-spaces-860 and long-spaces-780, then adds one tray panel state: 17 in all.
QList<ViewState> longTextStates()
{
    // Runs the fill, then selects the tab, and returns no view properties.
    const auto onTab = [](AppViewModel::TabItem tab, std::function<void(Scene &)> fill) {
        return [tab, fill](Scene &scene) {
            fill(scene);
            scene.fixture.app->setSelectedTab(tab);
            return QVariantMap();
        };
    };
    // Spaces come first because longQueue uploads into the f.space that longSpaces sets.
    const auto queue = [](Scene &scene) {
        longSpaces(scene);
        longQueue(scene);
    };
    QList<ViewState> states;
    for (const QSize size : {QSize(860, 580), QSize(780, 540)}) {
        const QString at = QStringLiteral("-%1").arg(size.width());
        states << ViewState{"long-spaces" + at,
                            "MainWindow",
                            size,
                            false,
                            onTab(AppViewModel::TabItem::spaces, longSpaces),
                            {}}
               << ViewState{"long-uploads" + at,
                            "MainWindow",
                            size,
                            false,
                            onTab(AppViewModel::TabItem::uploads, queue),
                            {}}
               << ViewState{"long-sync" + at,
                            "MainWindow",
                            size,
                            false,
                            onTab(AppViewModel::TabItem::sync, longJobs),
                            {}}
               << ViewState{"long-sync-sheet" + at,
                            "MainWindow",
                            size,
                            false,
                            onTab(AppViewModel::TabItem::sync, longSpaces),
                            fillSyncSheet}
               << ViewState{"long-overlay-uploading" + at,
                            "UploadTakeoverOverlay",
                            size,
                            false,
                            [](Scene &) { return takeover(false, std::nullopt); },
                            {}}
               << ViewState{"long-overlay-completed" + at,
                            "UploadTakeoverOverlay",
                            size,
                            false,
                            [](Scene &) { return takeover(true, std::nullopt); },
                            {}}
               << ViewState{"long-overlay-failed" + at,
                            "UploadTakeoverOverlay",
                            size,
                            false,
                            [](Scene &) { return takeover(false, longMessage()); },
                            {}} // The detail column beside the sidebar at its usual width.
               << ViewState{"long-space-detail" + at, "SpaceDetailView",
                            size - QSize(281, 0),     false,
                            describedLongSpace,       {}};
    }
    // The panel state sits outside the loop at one fixed size and reuses the queue filling.
    states << ViewState{"long-panel",
                        "MenuBarPanel",
                        {290, 400},
                        false,
                        [queue](Scene &scene) {
                            queue(scene);
                            return QVariantMap();
                        },
                        {}};
    return states;
}
