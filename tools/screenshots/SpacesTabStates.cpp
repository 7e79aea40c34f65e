// The states of the Spaces tab and the Space detail view.
#include "ViewStates.h"

#include "app/ViewHost.h"
#include "cloud/CloudStorageService.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// Waits for a current Space, then runs settleNetwork() so requests still in flight finish first;
// returns whether the wait succeeded.
bool filesLoaded(Scene &scene)
{
    CloudStorageService *storage = scene.fixture.app->storageService();
    const bool ready = scene.waitFor([storage] { return storage->currentSpace().has_value(); });
    settleNetwork();
    return ready;
}

// Waits for the first load, selects the Space at row, and settles again so that Space's requests
// complete; the service must list more than row Spaces.
void select(Scene &scene, int row)
{
    CloudStorageService *storage = scene.fixture.app->storageService();
    filesLoaded(scene);
    storage->selectSpace(storage->spaces().at(row));
    settleNetwork();
}

// The current Space as the detail view receives it, with the header's optional parts filled in.
QVariantMap describedSpace(Scene &scene)
{
    // A copy of the current Space, with the header's optional parts set locally; they are not sent
    // anywhere here.
    filesLoaded(scene);
    CloudSpace space = *scene.fixture.app->storageService()->currentSpace();
    space.is_public = true;
    space.defaultExpiry = FileExpiryOption::days7;
    space.description = scene.texts(QStringLiteral("Final assets for the spring launch"));
    return {{QStringLiteral("space"), QVariant::fromValue(space)}};
}

QVariantMap emptySpace(Scene &scene)
{
    // Row 1 is the second listed Space; it is handed to the view as its space property.
    select(scene, 1);
    return {
        {QStringLiteral("space"), QVariant::fromValue(*scene.fixture.app->storageService()->currentSpace())}};
}

QQuickItem *find(Scene &scene, const QString &objectName)
{
    return qobject_cast<QQuickItem *>(scene.host.find(objectName));
}

void rightClick(Scene &scene, QQuickItem *item)
{
    // A missing item is skipped; otherwise a right click lands at its centre, in window
    // coordinates.
    if (!item)
        return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(scene.host.window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
}

// A drag of a local file held over the window's centre until the program ends.
void holdFileDrag(Scene &scene)
{
    // Static so the mime data outlives this call; each call replaces its URLs.
    static QMimeData data;
    data.setUrls({scene.fixture.file(scene.texts.local(QStringLiteral("Quarterly Report.pdf")))});
    const QPoint centre(scene.host.window()->width() / 2, scene.host.window()->height() / 2);
    // An enter and then a move at the centre, with no leave or drop after them, so the window
    // keeps seeing a drag hovering.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.host.window(), &enter);
    QDragMoveEvent move(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scene.host.window(), &move);
}

} // namespace

// Dashboard states use the tab size; Space detail states use the narrower detail size and get the
// Space through the map their setup returns.
QList<ViewState> spacesTabStates()
{
    const QSize tab(860, 540);
    const QSize detail(620, 540);
    return {
        {"dashboard-no-spaces", "DashboardView", tab, false, {}, {}},
        {"dashboard-list-failed",
         "DashboardView",
         tab,
         false,
         [](Scene &scene) {
             // A 503 with a JSON error body on the Space list request; loadSpaces() is called, and
             // the wait ends once the service records an error.
             tolvotest::Fault down;
             down.status = 503;
             down.body =
                 QJsonDocument(QJsonObject{{"error", scene.texts("The service is down for maintenance.")}})
                     .toJson();
             scene.fixture.server.setFault(QStringLiteral("GET"), QStringLiteral("/api/desktop/space"), down);
             CloudStorageService *storage = scene.fixture.app->storageService();
             storage->loadSpaces();
             scene.waitFor([storage] { return storage->lastError().has_value(); });
             return QVariantMap();
         },
         {}},
        {"dashboard-files",
         "DashboardView",
         tab,
         true,
         [](Scene &scene) {
             filesLoaded(scene);
             return QVariantMap();
         },
         {}},
        {"dashboard-space-without-files",
         "DashboardView",
         tab,
         true,
         [](Scene &scene) {
             select(scene, 1);
             return QVariantMap();
         },
         {}},
        {"dashboard-space-menu", "DashboardView", tab, true,
         [](Scene &scene) {
             filesLoaded(scene);
             return QVariantMap();
         },
         [](Scene &scene) { rightClick(scene, find(scene, QStringLiteral("spaceRow"))); }},
        {"dashboard-new-space-sheet", "DashboardView", tab, true,
         [](Scene &scene) {
             filesLoaded(scene);
             return QVariantMap();
         },
         [](Scene &scene) { scene.fixture.app->setPresentingNewSpaceSheet(true); }},
        {"space-detail-files", "SpaceDetailView", detail, true, describedSpace, {}},
        {"space-detail-file-menu", "SpaceDetailView", detail, true, describedSpace,
         [](Scene &scene) { rightClick(scene, find(scene, QStringLiteral("fileRow"))); }},
        {"space-detail-drop-zone", "SpaceDetailView", detail, true, emptySpace, {}},
        {"space-detail-drop-zone-drag", "SpaceDetailView", detail, true, emptySpace, holdFileDrag},
    };
}
