#include "ViewStates.h"

#include "cloud/CloudStorageService.h"

// Adding a state is adding an entry here.
QList<ViewState> viewStates()
{
    const auto spacesLoaded = [](Scene &scene) {
        scene.waitFor([&scene] { return !scene.fixture.app->storageService()->spaces().isEmpty(); });
        return QVariantMap();
    };
    return {
        {"placeholder-empty", "Placeholder", {860, 580}, false, {}, {}},
        {"placeholder-seeded", "Placeholder", {860, 580}, true, spacesLoaded, {}},
    };
}

QStringList seededSpaceNames()
{
    return {QStringLiteral("Client Deliverables"), QStringLiteral("Legal Briefs"), QStringLiteral("Photos")};
}

void seedFiles(AppFixture &fixture)
{
    const auto spaces = fixture.server.spaces();
    fixture.server.addFile(spaces.at(0).id, QStringLiteral("Brand Guidelines.pdf"), QByteArray(2400000, 'p'),
                           QStringLiteral("application/pdf"));
    fixture.server.addFile(spaces.at(0).id, QStringLiteral("Launch Video.mp4"), QByteArray(15300000, 'v'),
                           QStringLiteral("video/mp4"));
    fixture.server.addFile(spaces.at(0).id, QStringLiteral("notes.txt"), QByteArray(1200, 't'),
                           QStringLiteral("text/plain"));
    fixture.server.addFile(spaces.at(2).id, QStringLiteral("Team.jpg"), QByteArray(830000, 'j'),
                           QStringLiteral("image/jpeg"));
}
