#pragma once

// A view test's world: a real AppViewModel on a loopback service (AppFixture), one view of the
// TolvoCloud module shown offscreen with it as `appVM` (ViewHost), and the user's hands: clicks, typing,
// file drops. Every QML warning or error while the fixture lives fails the running test when the fixture
// goes, unless the test took it with takeQmlWarnings(); so does any text on the window then that is not
// plain text (ViewHost::nonPlainTexts).
//
//     ViewFixture f;
//     QVERIFY(f.show("SpaceDetailView", {800, 600}, {{"space", QVariant::fromValue(space)}}));
//     QTRY_COMPARE(f.text("fileName"), "report.pdf");
//     QVERIFY(f.drop(f.item("dropZone"), {f.file("a.txt"), QUrl("https://example.com/b")}));
//     QTRY_VERIFY(f.overlay());
#include "app/AppFixture.h"
#include "app/ViewHost.h"

#include <QList>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <memory>

class ViewFixture : public AppFixture {
public:
    explicit ViewFixture(bool tokenKnown = true, const QStringList &spaces = {QStringLiteral("Inbox")});
    ~ViewFixture();

    // The module's view of that type name or the view at any URL (a test's own QML), shown in a
    // window of `size`. False, with the reason as a warning, when it cannot be created.
    bool show(const QString &viewName, QSize size, const QVariantMap &properties = {});
    bool show(const QUrl &url, QSize size, const QVariantMap &properties = {});

    ViewHost host;
    QQuickWindow *window() const { return host.window(); }
    QQuickItem *root() const { return host.rootItem(); }

    // By objectName, anywhere in the window; nullptr when there is none.
    QQuickItem *item(const QString &objectName) const;
    QObject *object(const QString &objectName) const { return host.find(objectName); }
    // A property of the object with that objectName; invalid when there is none.
    QVariant property(const QString &objectName, const char *name) const;
    QString text(const QString &objectName) const { return property(objectName, "text").toString(); }
    // A JavaScript expression in the root object's scope (appVM and the root's ids are reachable).
    QVariant evaluate(const QString &expression);

    // Each returns false (with a warning saying why) when the item is missing, hidden or off the window.
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    bool rightClick(QQuickItem *item) { return click(item, Qt::RightButton); }
    // Gives the item active focus and types the text into it.
    bool type(QQuickItem *item, const QString &text);

    // A drag of the URLs (as text/uri-list) entering at the item's centre; whether it was accepted.
    bool dragEnter(QQuickItem *item, const QList<QUrl> &urls);
    void dragLeave();
    // Enters, moves and drops the URLs on the item's centre; whether the drop was accepted.
    bool drop(QQuickItem *item, const QList<QUrl> &urls);

    QImage grab() const { return host.grab(); }

    // The QML warnings and errors recorded so far, which then no longer fail the test.
    QStringList takeQmlWarnings();

private:
    bool centreOf(QQuickItem *item, QPoint *centre) const;

    std::unique_ptr<QMimeData> m_dragData;
    QPoint m_dragPosition;
};

// Finding repeated items (list rows and their parts) through the visual tree, which holds the list
// delegates that QObject parenthood misses. A row's menu is objectOf(row, name).

// The visible items named `objectName` below `under`, top to bottom.
inline QList<QQuickItem *> itemsInOrder(QQuickItem *under, const QString &objectName)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending;
    if (under)
        pending.append(under->childItems());
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (item->objectName() == objectName)
            found.append(item);
        pending.append(item->childItems());
    }
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return found;
}

// The item named `objectName` in `row`, as objectOf() finds it: nearest first, visible or not, its menu's
// entries included; nullptr when there is none.
inline QQuickItem *partOf(QQuickItem *row, const QString &objectName)
{
    return qobject_cast<QQuickItem *>(objectOf(row, objectName));
}
