// tolvo-screenshots <outdir>: renders every view state of ViewStates.cpp into <outdir>/<name>.png,
// offscreen with the software renderer, each against a fresh loopback service.
#include "ViewStates.h"

#include "app/TolvoQml.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

namespace {
// Lets bindings, layouts and the first frames after the last change run before the grab.
void settle()
{
    settleNetwork();
    ViewHost::waitFor([] { return false; }, 300);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvo-screenshots <outdir>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    int failures = 0;
    for (const ViewState &state : viewStates()) {
        AppFixture fixture(true, state.seeded ? seededSpaceNames() : QStringList());
        if (state.seeded)
            seedFiles(fixture);
        ViewHost host(fixture.app.get());
        Scene scene{fixture, host};
        const QVariantMap properties = state.setup ? state.setup(scene) : QVariantMap();
        if (!host.show(TolvoQml::viewUrl(state.view), state.size, properties)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(state.name), qPrintable(host.errorString()));
            ++failures;
            continue;
        }
        if (state.interact)
            state.interact(scene);
        settle();
        const QString path = out.filePath(state.name + QStringLiteral(".png"));
        if (!host.grab().save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(state.name), qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
