// Long names, paths and messages never push a control out of reach: in every long-text state of the
// screenshot table, at the window's usual and minimum sizes, each button lies inside its row and the
// window, and no button or text spills past the items that hold it.
#include "ViewStates.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QQuickWindow>
#include <QtTest>
#include <algorithm>

namespace {

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const QQuickItem *item)
{
    QString name = item->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(item->metaObject()->className());
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.toString().left(24));
    return name;
}

bool isListDelegate(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    const QQuickItem *view = parent ? parent->parentItem() : nullptr;
    return view && view->inherits("QQuickFlickable") &&
           view->property("contentItem").value<QQuickItem *>() == parent;
}

// The row a control belongs to: the nearest list delegate or row view around it.
const QQuickItem *rowOf(const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (isListDelegate(at) || QByteArray(at->metaObject()->className()).contains("Row_QML"))
            return at;
    }
    return nullptr;
}

bool inScroller(const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickFlickable"))
            return true;
    }
    return false;
}

constexpr qreal slack = 0.5;

bool within(qreal from, qreal to, qreal outerFrom, qreal outerTo)
{
    return from >= outerFrom - slack && to <= outerTo + slack;
}

// What breaks the rule, one line each.
QStringList outOfReach(QQuickWindow *window)
{
    QStringList faults;
    const QRectF windowRect(QPointF(), window->size());
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() == 0)
            continue;
        pending.append(item->childItems());
        const bool button = item->inherits("QQuickAbstractButton");
        if ((!button && !item->inherits("QQuickText")) || item->width() <= 0 || item->height() <= 0)
            continue;
        const QRectF rect = sceneRect(item);
        if (!within(rect.left(), rect.right(), windowRect.left(), windowRect.right()))
            faults << describe(item) + QStringLiteral(" runs past the window's side");
        for (const QQuickItem *holder = item->parentItem(); holder; holder = holder->parentItem()) {
            const QRectF outer = sceneRect(holder);
            if (outer.width() > 0 && !within(rect.left(), rect.right(), outer.left(), outer.right())) {
                faults << describe(item) + QStringLiteral(" spills out of ") + describe(holder);
                break;
            }
        }
        // A text given less room than it needs must elide or wrap, not draw past its box.
        if (!button && item->property("contentWidth").toReal() > item->width() + slack &&
            item->property("elide").toInt() == Qt::ElideNone && item->property("wrapMode").toInt() == 0)
            faults << describe(item) + QStringLiteral(" draws past its own width");
        if (!button)
            continue;
        if (const QQuickItem *row = rowOf(item)) {
            if (!sceneRect(row).contains(rect.adjusted(slack, slack, -slack, -slack)))
                faults << describe(item) + QStringLiteral(" lies outside its row ") + describe(row);
        }
        if (!inScroller(item) && !within(rect.top(), rect.bottom(), windowRect.top(), windowRect.bottom()))
            faults << describe(item) + QStringLiteral(" runs past the window's bottom");
    }
    return faults;
}

} // namespace

class TestLongText : public QObject {
    Q_OBJECT

private slots:
    void controlsStayInReach_data()
    {
        QTest::addColumn<int>("state");
        const QList<ViewState> states = longTextStates();
        for (int i = 0; i < states.size(); ++i)
            QTest::newRow(qPrintable(states.at(i).name)) << i;
    }

    void controlsStayInReach()
    {
        QFETCH(int, state);
        const ViewState view = longTextStates().at(state);
        ViewFixture f(true, {});
        const SceneTexts texts;
        Scene scene{f, f.host, texts};
        const QVariantMap properties = view.setup ? view.setup(scene) : QVariantMap();
        QVERIFY(f.show(view.view, view.size, properties));
        if (view.interact)
            view.interact(scene);
        // A grab lays everything out and draws it once.
        QVERIFY(!f.grab().isNull());
        const QStringList faults = outOfReach(f.window());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A job's name and its Space badge show whole while the row has room for them (the usual jobs at
    // the usual size); long ones are cut, the name keeping the larger share, both inside the row.
    void jobNameAndSpaceCutOnlyWithoutRoom_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("cut");
        QTest::newRow("usual jobs") << "sync-jobs" << false;
        QTest::newRow("long, 860") << "long-sync-860" << true;
        QTest::newRow("long, 780") << "long-sync-780" << true;
    }
    void jobNameAndSpaceCutOnlyWithoutRoom()
    {
        QFETCH(QString, state);
        QFETCH(bool, cut);
        const QList<ViewState> states = viewStates();
        const auto view = std::find_if(states.begin(), states.end(),
                                       [&state](const ViewState &each) { return each.name == state; });
        QVERIFY(view != states.end());
        ViewFixture f(true, view->seeded ? seededSpaceNames() : QStringList());
        QVERIFY(showState(*view, f, f.host));
        QVERIFY(!f.grab().isNull());

        for (int job = 1; job <= 4; ++job) {
            QQuickItem *row = f.item(QStringLiteral("jobRow_job-%1").arg(job));
            QVERIFY(row);
            QQuickItem *name = partOf(row, "jobName");
            QQuickItem *badge = partOf(row, "targetBadge");
            QQuickItem *badgeText = partOf(badge, "badgeText");
            QVERIFY(badgeText->property("text").toString().startsWith(u"\u2192 "));
            QCOMPARE(name->property("truncated").toBool(), cut);
            QCOMPARE(badgeText->property("truncated").toBool(), cut);
            // The line ends where the folder's path below it does.
            const QRectF line = sceneRect(partOf(row, "jobPath"));
            QVERIFY(sceneRect(name).left() >= line.left() - slack);
            QVERIFY(sceneRect(badge).right() <= line.right() + slack);
            QVERIFY(sceneRect(name).right() < sceneRect(badge).left());
            if (cut)
                QVERIFY(name->width() > badge->width());
        }
    }

    // The Space's name has all the room left of the header's buttons (its badges go below it when both
    // do not fit): a name that fits is shown whole; one that does not is cut right at the buttons.
    void spaceNameTakesTheRoomLeftOfTheButtons()
    {
        ViewFixture f(true, {QStringLiteral("Client Deliverables"), QString(200, u'W')});
        QVERIFY(f.show("MainWindow", {860, 580}));
        CloudStorageService *storage = f.app->storageService();
        // The header's, not the sidebar row's of the same name.
        const auto name = [&f] { return partOf(f.item("spaceHeader"), "spaceName"); };
        QTRY_VERIFY(storage->currentSpace());
        QTRY_VERIFY(f.item("spaceHeader"));
        QCOMPARE(name()->property("text").toString(), "Client Deliverables");
        QVERIFY(!f.grab().isNull());
        QVERIFY(!name()->property("truncated").toBool());

        const auto nameReachesTheButtons = [&f, &name] {
            const QRectF text = sceneRect(name());
            const QRectF button = sceneRect(f.item("openOnWebButton"));
            return text.right() <= button.left() && button.left() - text.right() < 24 &&
                   sceneRect(f.item("expiryBadge")).top() >= text.bottom();
        };
        f.window()->resize(780, 540);
        QTRY_COMPARE(f.window()->width(), 780);
        QVERIFY(!f.grab().isNull());
        QVERIFY(!name()->property("truncated").toBool() || nameReachesTheButtons());

        storage->selectSpace(storage->spaces().at(1));
        QTRY_COMPARE(name()->property("text").toString(), QString(200, u'W'));
        QVERIFY(!f.grab().isNull());
        QVERIFY(name()->property("truncated").toBool());
        QVERIFY(nameReachesTheButtons());
    }
};

QTEST_MAIN(TestLongText)
#include "tst_longtext.moc"
