// The baselines of the start-up benchmark, printing the monotonic clock at their first frame the way
// tolvocloud does:
//   bench_bare_window      a QQuickView of the main window's size showing one Rectangle
//   bench_controls_window  (built with CONTROLS_WINDOW) an empty QML ApplicationWindow in the controls
//                          style the views use: the floor of any window made with Qt Quick Controls
#include <QGuiApplication>
#include <QQuickWindow>
#ifdef CONTROLS_WINDOW
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#else
#include <QQuickView>
#endif

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::unique_ptr<QQuickWindow> window;
#ifdef CONTROLS_WINDOW
    std::unique_ptr<QQmlEngine> engine;
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 860; height: 580; color: \"#F8FAFC\" }",
                          QUrl(QStringLiteral("qrc:/bare/Window.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
    }
#else
    auto view = std::make_unique<QQuickView>();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/bench/BareRectangle.qml")));
    if (view->status() != QQuickView::Ready) {
        std::fprintf(stderr, "the Rectangle could not be loaded\n");
        return 1;
    }
    view->resize(860, 580);
    window = std::move(view);
#endif
    // Like tolvocloud, it ends at its first frame when the clock variable says "exit".
    const bool exitThere = qgetenv("TOLVOAPP_FIRST_FRAME_CLOCK") == "exit";
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, &app, [exitThere] {
        static bool reported = false;
        if (reported)
            return;
        reported = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame-ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        if (exitThere)
            std::_Exit(0);
    });
    window->show();
    const int status = app.exec();
    window.reset();
    return status;
}
