// The states of the Folder Sync tab, its sheet, the Settings tab and the update dialog.
#include "ViewStates.h"

#include "app/UpdaterService.h"
#include "cloud/CloudStorageService.h"
#include "platform/AppVersion.h"
#include "platform/Iso8601.h"
#include "platform/SoftwareUpdater.h"
#include "transfer/FolderSyncService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
// The route the fixture's server serves the update feed at; checkedBefore and feedAnswers both set
// it, so the updater in these states reads whatever they put there.
const QString feedPath = QStringLiteral("/feed.json");

// A folder of files old enough for a sync run to take them.
QString folderWith(Scene &scene, const QString &name, int files)
{
    // Folder and file names pass through scene.texts.local before they reach the disk, so they
    // follow the scene's texts like every other name.
    const QString folder = scene.fixture.dir.filePath(scene.texts.local(name));
    QDir().mkpath(folder);
    for (int i = 1; i <= files; ++i) {
        QFile file(folder + u'/' + scene.texts.local(QStringLiteral("Sketch %1.png").arg(i)));
        if (file.open(QIODevice::WriteOnly)) {
            // File i holds 20000 * i bytes, so four files come to 20000, 40000, 60000 and 80000
            // bytes; a count of 0 leaves the folder empty, as for job-2.
            file.write(QByteArray(20000 * i, 's'));
            file.flush();
            // The modification time is moved a minute into the past, which is what makes the file
            // old enough for a sync run to take it.
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
        }
    }
    return folder;
}

// Four jobs in the seeded Spaces: one about to upload four files, one with nothing new, one whose folder
// is gone, one switched off.
void storeJobs(Scene &scene)
{
    AppFixture &fixture = scene.fixture;
    // Indexes 0 to 2 are read, so the fixture must hold at least three Spaces, as seededSpaceNames
    // gives.
    const auto spaces = fixture.server.spaces();
    // Only the display name goes through scene.texts; the Space id and name come from the server's
    // list at the given index.
    const auto job = [&](const QString &id, const QString &name, const QString &folder, int space,
                         SyncFrequency frequency, bool enabled, std::optional<QString> lastSync,
                         qint64 files) {
        return SyncJob{
            id,      scene.texts(name), folder, spaces.at(space).id, spaces.at(space).name, frequency,
            enabled, lastSync,          files};
    };
    // Two hours before now, formatted as ISO 8601, used as the last sync time of job-2 and job-3.
    const QString hoursAgo = Iso8601::format(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    // job-3 and job-4 point at paths that folderWith never creates, so their folders don't exist
    // on disk.
    const QList<SyncJob> jobs{
        job("job-1", "Design Assets", folderWith(scene, "Design Assets", 4), 2, SyncFrequency::realTime, true,
            std::nullopt, 0),
        job("job-2", "Client Projects", folderWith(scene, "Client Projects", 0), 0, SyncFrequency::hourly,
            true, hoursAgo, 128),
        job("job-3", "Legal Archive", fixture.dir.filePath(scene.texts.local("Legal Archive")), 1,
            SyncFrequency::daily, true, hoursAgo, 1),
        job("job-4", "Old Backups", fixture.dir.filePath(scene.texts.local("Old Backups")), 2,
            SyncFrequency::manualOnly, false, std::nullopt, 0),
    };
    fixture.storeSyncJobs(jobs);
}

// Waits until the storage service has listed at least one Space and gives the view no initial
// properties; the result of waitFor is ignored, so a timeout still shows the state.
QVariantMap spacesLoaded(Scene &scene)
{
    scene.waitFor([&scene] { return !scene.fixture.app->storageService()->spaces().isEmpty(); });
    return {};
}

QVariantMap jobsStored(Scene &scene)
{
    // The jobs are stored before the wait, so the view model has them before the view is created.
    storeJobs(scene);
    return spacesLoaded(scene);
}

// Every enabled job runs: the first one stays on its first upload while the picture is taken.
QVariantMap jobsRunning(Scene &scene)
{
    storeJobs(scene);
    // Every PUT to /upload is held four seconds, which keeps job-1 on its first file while job-2
    // and job-3 finish.
    tolvotest::Fault slow;
    slow.delayMs = 4000;
    scene.fixture.server.setFault(QStringLiteral("PUT"), QStringLiteral("/upload"), slow);
    FolderSyncService *sync = scene.fixture.app->syncService();
    sync->syncAll();
    const QString sketch = scene.texts.local(QStringLiteral("Sketch"));
    // Waits until job-2 has succeeded with nothing new, job-3 has failed on its absent folder, and
    // job-1 reports a current file named after the local "Sketch" text, meaning its first upload
    // is under way.
    scene.waitFor([sync, sketch] {
        return sync->statusFor("job-2").kind() == SyncStatus::Kind::success &&
               sync->statusFor("job-3").kind() == SyncStatus::Kind::error &&
               sync->statusFor("job-1").currentFile().startsWith(sketch);
    });
    return {};
}

void clickAt(Scene &scene, const QString &objectName, Qt::MouseButton button)
{
    // A name that finds no Quick item makes the click a silent no-op, and the state is shown
    // without the interaction.
    auto *item = qobject_cast<QQuickItem *>(scene.host.find(objectName));
    if (!item)
        return;
    // The item's centre is mapped to scene coordinates, since QTest::mouseClick takes a position
    // in the window.
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(scene.host.window(), button, Qt::NoModifier, centre);
}

void openSheet(Scene &scene)
{
    clickAt(scene, QStringLiteral("addSyncFolderButton"), Qt::LeftButton);
    // Waiting for the sheet to report opened lets a following step, such as fillSheet's Browse
    // click, land on a shown sheet.
    scene.waitFor([&scene] {
        QObject *sheet = scene.host.find(QStringLiteral("newSyncJobSheet"));
        return sheet && sheet->property("opened").toBool();
    });
}

void fillSheet(Scene &scene)
{
    openSheet(scene);
    const QUrl folder = QUrl::fromLocalFile(folderWith(scene, "Work Documents", 2));
    // The scripted answer must be in place before Browse is clicked; it returns the two-file
    // folder for any mode, so no native dialog opens.
    scene.fixture.app->fileChooser().setScriptedAnswer(
        [folder](FileChooser::Mode) { return QList<QUrl>{folder}; });
    clickAt(scene, QStringLiteral("browseButton"), Qt::LeftButton);
}

void openJobMenu(Scene &scene)
{
    // Right-clicks the row of job-2, the job with a past successful sync, to open its context
    // menu.
    clickAt(scene, QStringLiteral("jobRow_job-2"), Qt::RightButton);
}

QVariantMap checkedBefore(Scene &scene)
{
    UpdaterService *updater = scene.fixture.app->updaterService();
    // The feed names the running version, so the check finds nothing newer and only records its
    // date.
    scene.fixture.server.setStaticRoute(
        feedPath, 200,
        QJsonDocument(QJsonObject{{"version", appVersion()}, {"url", "https://tolvo.example"}}).toJson());
    updater->setAutomaticChecksEnabled(true);
    updater->checkForUpdates();
    // A stored last check date together with checks being allowed again marks the check as
    // finished.
    scene.waitFor(
        [updater] { return updater->lastCheckDate().has_value() && updater->canCheckForUpdates(); });
    return {};
}

// The feed answers with the status and the body (its "notes" made of the scene's texts); the user asks.
std::function<QVariantMap(Scene &)> feedAnswers(int status, QJsonObject feed = {})
{
    // mutable lets the captured feed have its notes replaced by their scene text before it is
    // served.
    return [status, feed](Scene &scene) mutable {
        if (feed.contains(QLatin1String("notes")))
            feed.insert(QLatin1String("notes"), scene.texts(feed.value(QLatin1String("notes")).toString()));
        scene.fixture.server.setStaticRoute(feedPath, status,
                                            feed.isEmpty() ? QByteArray() : QJsonDocument(feed).toJson());
        return QVariantMap();
    };
}

void checkNow(Scene &scene)
{
    // Starts the check through the app and then waits for the update dialog to open, whatever the
    // feed answered.
    scene.fixture.app->checkForUpdates();
    scene.waitFor([&scene] {
        QObject *dialog = scene.host.find(QStringLiteral("updateDialog"));
        return dialog && dialog->property("opened").toBool();
    });
}
} // namespace

QList<ViewState> syncAndSettingsStates()
{
    // The three dialog states differ only in the feed: version 2.0.0 with notes, the running
    // version, or a 503 with no body.
    const QJsonObject newer{{"version", "2.0.0"},
                            {"url", "https://tolvo.example/download"},
                            {"notes", "Faster folder sync and a new Settings tab."}};
    const QJsonObject current{{"version", appVersion()}, {"url", "https://tolvo.example/download"}};
    // The fourth field is seeded, so sync-sheet-no-spaces and settings-empty start with no Spaces
    // and no files.
    return {
        {"sync-empty", "SyncJobsView", {860, 580}, true, {}, {}},
        {"sync-jobs", "SyncJobsView", {860, 580}, true, jobsRunning, {}},
        {"sync-job-menu", "SyncJobsView", {860, 580}, true, jobsStored, openJobMenu},
        {"sync-sheet-new", "SyncJobsView", {860, 580}, true, spacesLoaded, openSheet},
        {"sync-sheet-folder-chosen", "SyncJobsView", {860, 580}, true, jobsStored, fillSheet},
        {"sync-sheet-no-spaces", "SyncJobsView", {860, 580}, false, {}, openSheet},
        {"settings-never-checked", "SettingsView", {860, 580}, true, spacesLoaded, {}},
        {"settings-empty", "SettingsView", {860, 580}, false, {}, {}},
        {"settings-checked", "SettingsView", {860, 580}, true, checkedBefore, {}},
        {"update-available", "UpdateDialogHost", {860, 580}, true, feedAnswers(200, newer), checkNow},
        {"update-up-to-date", "UpdateDialogHost", {860, 580}, true, feedAnswers(200, current), checkNow},
        {"update-failed", "UpdateDialogHost", {860, 580}, true, feedAnswers(503), checkNow},
    };
}
