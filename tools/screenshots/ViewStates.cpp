/*
 * Lists every screenshot state and brings one about. viewStates builds the upload takeover, share
 * sheet and new Space sheet states and appends the lists of the other state files. showState runs
 * one state: it seeds files when the state is seeded, runs setup to drive the view model and get
 * the view's initial properties, shows the view, runs interact, then lets network traffic settle
 * before the lists are shown again. seedFiles needs the fixture to hold at least three Spaces, as
 * seededSpaceNames gives.
 */
#include "ViewStates.h"

#include "app/TolvoQml.h"
#include "cloud/CloudStorageService.h"

#include <QQuickItem>

namespace {

// Builds the uploadState property the takeover overlay is created with; every takeover state
// shares the file name and its 2400000-byte size, the same size the seeded file of that name has.
QVariantMap takeover(const Scene &scene, double progress, bool complete, std::optional<QString> shareURL,
                     std::optional<QString> error)
{
    TakeoverUploadState state;
    state.fileName = scene.texts(QStringLiteral("Brand Guidelines.pdf"));
    state.fileSize = 2400000;
    state.progress = progress;
    state.isComplete = complete;
    state.shareURL = std::move(shareURL);
    state.errorMessage = std::move(error);
    return {{QStringLiteral("uploadState"), QVariant::fromValue(state)}};
}

void setText(Scene &scene, const QString &field, const QString &text)
{
    // A field that isn't found leaves the sheet unchanged rather than failing the state.
    if (QObject *found = scene.host.find(field))
        found->setProperty("text", text);
}

} // namespace

// Adding a state is adding an entry here.
QList<ViewState> viewStates()
{
    const auto spacesLoaded = [](Scene &scene) {
        scene.waitFor([&scene] { return !scene.fixture.app->storageService()->spaces().isEmpty(); });
        return QVariantMap();
    };
    // Waits for the Spaces first so that first() reads a loaded list, then opens the share sheet
    // for the first Space.
    const auto sharingFirstSpace = [spacesLoaded](Scene &scene) {
        spacesLoaded(scene);
        scene.fixture.app->presentShareSheet(scene.fixture.app->storageService()->spaces().first());
        return QVariantMap();
    };
    QList<ViewState> states{
        {"takeover-uploading",
         "UploadTakeoverOverlay",
         {860, 580},
         false,
         [](Scene &scene) { return takeover(scene, 0.42, false, std::nullopt, std::nullopt); },
         {}},
        {"takeover-starting",
         "UploadTakeoverOverlay",
         {860, 580},
         false,
         [](Scene &scene) { return takeover(scene, 0, false, std::nullopt, std::nullopt); },
         {}},
        {"takeover-completed",
         "UploadTakeoverOverlay",
         {860, 580},
         false,
         [](Scene &scene) {
             // The share link goes through scene.texts like the names, so it carries the scene's
             // texts as well.
             return takeover(scene, 1, true, scene.texts(QStringLiteral("https://tolvo.cloud/f/8Kd2LmQx")),
                             std::nullopt);
         },
         {}},
        {"takeover-completed-nolink",
         "UploadTakeoverOverlay",
         {860, 580},
         false,
         [](Scene &scene) { return takeover(scene, 1, true, std::nullopt, std::nullopt); },
         {}},
        {"takeover-failed",
         "UploadTakeoverOverlay",
         {860, 580},
         false,
         [](Scene &scene) {
             return takeover(
                 scene, 0.3, false, std::nullopt,
                 scene.texts(QStringLiteral("Upload of Brand Guidelines.pdf failed. Storage limit reached")));
         },
         {}},
        {"share-sheet", "ShareSpaceSheetPresenter", {860, 580}, true, sharingFirstSpace, {}},
        {"share-sheet-copied",
         "ShareSpaceSheetPresenter",
         {860, 580},
         true,
         sharingFirstSpace,
         [](Scene &scene) {
             // The sheet is created only after the view is shown, so the wait comes first;
             // copyLink is then called by name through the meta-object system.
             scene.waitFor([&scene] { return scene.host.find(QStringLiteral("shareSheet")) != nullptr; });
             QMetaObject::invokeMethod(scene.host.find(QStringLiteral("shareSheet")), "copyLink");
         }},
        {"new-space-sheet",
         "NewSpaceSheetPresenter",
         {860, 580},
         true,
         [](Scene &scene) {
             // The flag is set before the view exists, so the presenter opens its sheet as soon as
             // it is created.
             scene.fixture.app->setPresentingNewSpaceSheet(true);
             return QVariantMap();
         },
         {}},
        {"new-space-sheet-filled",
         "NewSpaceSheetPresenter",
         {860, 580},
         true,
         [](Scene &scene) {
             scene.fixture.app->setPresentingNewSpaceSheet(true);
             return QVariantMap();
         },
         [](Scene &scene) {
             // Fields are filled by writing their properties directly, not by typing, once the
             // sheet exists.
             scene.waitFor([&scene] { return scene.host.find(QStringLiteral("newSpaceSheet")) != nullptr; });
             setText(scene, QStringLiteral("newSpaceName"),
                     scene.texts(QStringLiteral("Client Deliverables")));
             setText(scene, QStringLiteral("newSpaceDescription"),
                     scene.texts(QStringLiteral("Final files for the spring launch")));
             if (QObject *picker = scene.host.find(QStringLiteral("newSpaceExpiry")))
                 picker->setProperty("currentIndex", 3);
             if (QObject *toggle = scene.host.find(QStringLiteral("newSpacePublic")))
                 toggle->setProperty("checked", true);
         }},
    };
    // The other lists follow the states above in this order, which is the order the program
    // renders them in.
    states << spacesTabStates();
    states << syncAndSettingsStates();
    states << mainWindowStates();
    states << longTextStates();
    return states;
}

QStringList seededSpaceNames(const SceneTexts &texts)
{
    return {texts(QStringLiteral("Client Deliverables")), texts(QStringLiteral("Legal Briefs")),
            texts(QStringLiteral("Photos"))};
}

void seedFiles(AppFixture &fixture, const SceneTexts &texts)
{
    const auto spaces = fixture.server.spaces();
    // Spaces 0 and 2 get files and Space 1 stays empty; the sizes run from 1200 bytes to 15300000
    // bytes.
    fixture.server.addFile(spaces.at(0).id, texts(QStringLiteral("Brand Guidelines.pdf")),
                           QByteArray(2400000, 'p'), QStringLiteral("application/pdf"));
    fixture.server.addFile(spaces.at(0).id, texts(QStringLiteral("Launch Video.mp4")),
                           QByteArray(15300000, 'v'), QStringLiteral("video/mp4"));
    fixture.server.addFile(spaces.at(0).id, texts(QStringLiteral("notes.txt")), QByteArray(1200, 't'),
                           QStringLiteral("text/plain"));
    fixture.server.addFile(spaces.at(2).id, texts(QStringLiteral("Team.jpg")), QByteArray(830000, 'j'),
                           QStringLiteral("image/jpeg"));
}

bool showState(const ViewState &state, AppFixture &fixture, ViewHost &host, const SceneTexts &texts)
{
    // Files are added before setup, so setup and the first lists already see them.
    if (state.seeded)
        seedFiles(fixture, texts);
    Scene scene{fixture, host, texts};
    const QVariantMap properties = state.setup ? state.setup(scene) : QVariantMap();
    // The lists are shown before the view is created, and again after the interaction and
    // settleNetwork so that changes made by them appear in the grab.
    fixture.showListsNow();
    // A view that can't be shown returns false at once, without running interact.
    if (!host.show(state.view, state.size, properties))
        return false;
    if (state.interact)
        state.interact(scene);
    settleNetwork();
    fixture.showListsNow();
    return true;
}
