// The main window on each tab, the Uploads tab with rows in every state, and the tray panel.
#include "ViewStates.h"

#include "app/QueueStates.h"
#include "cloud/CloudStorageService.h"

#include <QQuickItem>

QList<ViewState> mainWindowStates()
{
    // Only waits until the service lists at least one Space; it starts no request of its own.
    const auto spacesLoaded = [](Scene &scene) {
        scene.waitFor([&scene] { return !scene.fixture.app->storageService()->spaces().isEmpty(); });
    };
    // Returns a setup that waits for the Spaces, selects the tab and hands the view no properties.
    const auto onTab = [spacesLoaded](AppViewModel::TabItem tab) {
        return [spacesLoaded, tab](Scene &scene) {
            spacesLoaded(scene);
            scene.fixture.app->setSelectedTab(tab);
            return QVariantMap();
        };
    };
    const auto everyStatus = [](Scene &scene) {
        // Fills the queue through queueEveryStatus; the view gets no properties.
        queueEveryStatus(scene.fixture, 12000, scene.texts);
        return QVariantMap();
    };
    // Used by the drag-over state: selects the first listed Space and waits until the service
    // reports a current Space.
    const auto firstSpaceCurrent = [spacesLoaded](Scene &scene) {
        spacesLoaded(scene);
        CloudStorageService *storage = scene.fixture.app->storageService();
        storage->selectSpace(storage->spaces().constFirst());
        scene.waitFor([storage] { return storage->currentSpace().has_value(); });
    };
    const QSize window(860, 580);
    // Twelve states: seven of the main window at 860×580 or the minimum 780×540, two of the
    // Uploads view alone, and three of the tray panel.
    return {
        {"main-spaces", "MainWindow", window, true, onTab(AppViewModel::TabItem::spaces), {}},
        {"main-sync", "MainWindow", window, true, onTab(AppViewModel::TabItem::sync), {}},
        {"main-uploads",
         "MainWindow",
         window,
         true,
         [everyStatus, onTab](Scene &scene) {
             // The tab is selected before the rows are queued.
             onTab(AppViewModel::TabItem::uploads)(scene);
             return everyStatus(scene);
         },
         {}},
        {"main-settings", "MainWindow", window, true, onTab(AppViewModel::TabItem::settings), {}},
        {"main-overlay",
         "MainWindow",
         window,
         true,
         [spacesLoaded](Scene &scene) {
             spacesLoaded(scene);
             // Held past the tool's settling, so the grab finds the upload still under way.
             scene.fixture.slowUploads(12000);
             // One 3.2 MB file sent into the fixture's Space with no expiry starts the takeover
             // upload that the window overlays.
             scene.fixture.app->startTakeoverUpload(
                 {scene.fixture.file(scene.texts.local(QStringLiteral("Quarterly Report.pdf")),
                                     QByteArray(3200000, 'q'))},
                 scene.fixture.space, FileExpiryOption::never);
             return QVariantMap();
         },
         {}},
        {"main-share-sheet",
         "MainWindow",
         window,
         true,
         [spacesLoaded](Scene &scene) {
             spacesLoaded(scene);
             // Opens the share sheet for the first listed Space.
             scene.fixture.app->presentShareSheet(scene.fixture.app->storageService()->spaces().constFirst());
             return QVariantMap();
         },
         {}},
        {"main-minimum-size", "MainWindow", {780, 540}, true, onTab(AppViewModel::TabItem::spaces), {}},
        {"uploads-empty", "UploadQueueView", {760, 480}, false, {}, {}},
        {"uploads-every-status", "UploadQueueView", {760, 480}, true, everyStatus, {}},
        {"panel-empty",
         "MenuBarPanel",
         {290, 300},
         true,
         [spacesLoaded](Scene &scene) {
             spacesLoaded(scene);
             return QVariantMap();
         },
         {}},
        {"panel-recent-uploads",
         "MenuBarPanel",
         {290, 400},
         true,
         [everyStatus](Scene &scene) {
             everyStatus(scene);
             // One more file is enqueued into the fixture's Space after the rows that
             // queueEveryStatus builds.
             scene.fixture.app->uploadQueue()->enqueue(
                 {scene.fixture.file(scene.texts.local(QStringLiteral("Budget 2025.xlsx")),
                                     QByteArray(90000, 'b'))},
                 scene.fixture.space);
             return QVariantMap();
         },
         {}},
        {"panel-drag-over",
         "MenuBarPanel",
         {290, 300},
         true,
         [firstSpaceCurrent](Scene &scene) {
             firstSpaceCurrent(scene);
             return QVariantMap();
         },
         [](Scene &scene) {
             // A drag hovering the zone, as the drop area sees it.
             QObject *zone = scene.host.find(QStringLiteral("dropZone"));
             // The property is set directly instead of sending drag events; with no dropZone
             // object, nothing changes.
             if (zone)
                 zone->setProperty("isTargetedForDrop", true);
         }},
    };
}
