#pragma once

#include "app/AppFixture.h"
#include "app/SceneTexts.h"
#include "app/ViewHost.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QTest>
#include <QVariantMap>
#include <functional>

// What a state's functions work with: a fresh view model on its own seeded loopback service, the host
// that shows the view, and the texts every name and message the state puts in is made of.
struct Scene {
    AppFixture &fixture;
    ViewHost &host;
    const SceneTexts &texts;
    // Runs the event loop until the condition holds (at most five seconds); false when it never did.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition); }
};

// One PNG: a view of the TolvoCloud module in one state.
struct ViewState {
    QString name;       // <outdir>/<name>.png
    QString view;       // the view's type name in the module
    QSize size;         // the window
    bool seeded = true; // the service starts with the standard Spaces and files; false: empty
    // Before the view is created: drives the view model into the state and returns the view's initial
    // properties beside appVM. May be empty.
    std::function<QVariantMap(Scene &)> setup;
    // After the view is shown, for states reached through the view itself (a menu, a sheet). May be empty.
    std::function<void(Scene &)> interact;
};

// The states the program renders, in order.
QList<ViewState> viewStates();
// Those of the Folder Sync tab, its sheet, the Settings tab and the update dialog.
QList<ViewState> syncAndSettingsStates();
// Those of the Spaces tab and the Space detail view.
QList<ViewState> spacesTabStates();
// The main window on each tab, the Uploads tab and the tray panel.
QList<ViewState> mainWindowStates();

// Every kind of row and card with 200-character names, paths and messages, at 860 x 580 and 780 x 540.
QList<ViewState> longTextStates();

// The standard seed: a few Spaces, some with files.
QStringList seededSpaceNames(const SceneTexts &texts = {});
void seedFiles(AppFixture &fixture, const SceneTexts &texts = {});

// Brings the state about on a fixture made with seededSpaceNames(texts) when the state is seeded, and
// shows its view in the host. False, with the host's errorString(), when the view cannot be shown.
bool showState(const ViewState &state, AppFixture &fixture, ViewHost &host, const SceneTexts &texts = {});
