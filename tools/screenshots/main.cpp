// tolvo-screenshots <outdir>: renders every view state of ViewStates.cpp into <outdir>/<name>.png,
// offscreen with the software renderer, each against a fresh loopback service.
#include "ViewStates.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)

namespace {
// Lets bindings, layouts and the first frames after the last change run before the grab.
void settle()
{
    QTest::qWait(300);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication application(argc, argv);
    const bool hostile = argc == 3 && qstrcmp(argv[1], "--hostile") == 0;
    if (argc != 2 && !hostile) {
        std::fprintf(stderr, "usage: tolvo-screenshots [--hostile] <outdir>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[argc - 1]);
        return 1;
    }

    // Every name and message in markup, its image on a service of its own that nothing should ask.
    tolvotest::LoopbackService beacon;
    const SceneTexts texts =
        hostile ? SceneTexts::hostile(QUrl(beacon.baseUrl().toString() + QStringLiteral("/beacon")))
                : SceneTexts();

    int failures = 0;
    for (const ViewState &state : viewStates()) {
        AppFixture fixture(true, state.seeded ? seededSpaceNames(texts) : QStringList());
        ViewHost host(fixture.app.get());
        if (!showState(state, fixture, host, texts)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(state.name), qPrintable(host.errorString()));
            ++failures;
            continue;
        }
        settle();
        const QString path = out.filePath(state.name + QStringLiteral(".png"));
        if (!host.grab().save(path)) {
            std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(state.name), qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    if (!beacon.requests().isEmpty()) {
        std::fprintf(stderr, "a view fetched the image in a name\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
