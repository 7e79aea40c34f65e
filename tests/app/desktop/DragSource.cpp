// tolvo-dragsource: another program to drag files from, for the desktop tests. It shows a small window;
// a press in it starts a drag of the files named on its command line (as text/uri-list), and it prints
//     ready <x> <y>          the window's centre on the screen, once the window is shown and placed
//     dropped <action>       the drop's outcome (Qt::DropAction; 0 when nobody took the drop)
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
class DragSource : public QWidget {
public:
    explicit DragSource(const QList<QUrl> &urls) : m_urls(urls)
    {
        setWindowTitle(QStringLiteral("tolvo-dragsource"));
        setFixedSize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("dropped %d\n", int(action));
        std::fflush(stdout);
    }

    // The window manager places the window after it is first shown; the centre is known once it
    // is active.
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_announced)
            return;
        m_announced = true;
        const QPoint centre = mapToGlobal(rect().center());
        std::printf("ready %d %d\n", centre.x(), centre.y());
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
    bool m_announced = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString &path : app.arguments().mid(1))
        urls.append(QUrl::fromLocalFile(path));
    DragSource source(urls);
    source.move(40, 300);
    source.show();
    source.activateWindow();
    return app.exec();
}
