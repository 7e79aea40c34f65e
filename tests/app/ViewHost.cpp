/*
 * Creates one view at a time, shows it in a window, finds objects in it and inspects its texts.
 * Both public show overloads close the previous view and then hand the component to the private
 * show. That overload begins creation, sets appVM only when the root declares it, and completes
 * creation. It then uses the root as the window, or places an item root in a new window it owns
 * and sizes to follow that window. A view counts as shown only once its window is exposed and
 * focused. On every failure m_error is set and the host is left empty.
 */
#include "app/ViewHost.h"

#include "app/AppViewModel.h"
#include "app/TolvoQml.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

ViewHost::ViewHost(AppViewModel *appVM) : m_appVM(appVM)
{
    // The engine is set up once and serves every view this host shows.
    TolvoQml::prepareEngine(m_engine);
}

ViewHost::~ViewHost()
{
    close();
}

void ViewHost::close()
{
    if (m_window)
        m_window->hide();
    // When the root is itself the window, m_ownsWindow is false, so that object is deleted here
    // only once.
    delete m_root;
    if (m_ownsWindow)
        delete m_window;
    m_root = nullptr;
    m_window = nullptr;
    m_ownsWindow = false;
    // Objects the view scheduled for deletion go now, while the engine is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem *ViewHost::show(const QString &typeName, QSize size, const QVariantMap &properties)
{
    // The earlier view is gone even when the new one then fails to create.
    close();
    QQmlComponent component(&m_engine);
    TolvoQml::loadView(component, typeName);
    return show(component, typeName, size, properties);
}

QQuickItem *ViewHost::show(const QUrl &url, QSize size, const QVariantMap &properties)
{
    close();
    QQmlComponent component(&m_engine, url);
    return show(component, url.toString(), size, properties);
}

QQuickItem *ViewHost::show(QQmlComponent &component, const QString &name, QSize size,
                           const QVariantMap &properties)
{
    m_error.clear();
    if (component.isError()) {
        m_error = component.errorString();
        return nullptr;
    }
    // Creation is split so the initial properties are in place before the component completes and
    // its bindings first run.
    QObject *object = component.beginCreate(m_engine.rootContext());
    if (!object) {
        m_error = component.errorString();
        return nullptr;
    }
    QVariantMap initial = properties;
    // A root without an appVM property gets only the caller's properties.
    if (object->metaObject()->indexOfProperty("appVM") >= 0)
        initial.insert(QStringLiteral("appVM"), QVariant::fromValue(m_appVM));
    component.setInitialProperties(object, initial);
    component.completeCreate();
    if (component.isError()) {
        m_error = component.errorString();
        // Deleted here because m_root does not hold it yet, so close() would not.
        delete object;
        return nullptr;
    }
    m_root = object;

    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        m_window = window;
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_window = new QQuickWindow;
        m_ownsWindow = true;
        item->setParentItem(m_window->contentItem());
        item->setSize(size);
        // The item is the connections' context, so they end when the item is deleted.
        QObject::connect(m_window, &QWindow::widthChanged, item,
                         [item](int width) { item->setWidth(width); });
        QObject::connect(m_window, &QWindow::heightChanged, item,
                         [item](int height) { item->setHeight(height); });
    } else {
        m_error = QStringLiteral("%1 is neither an item nor a window").arg(name);
        // close() deletes the object through m_root.
        close();
        return nullptr;
    }
    // The window takes the size; an item root then follows through the connections.
    m_window->resize(size);
    m_window->show();
    m_window->requestActivate();
    // Uses qWaitFor's default five-second timeout.
    if (!QTest::qWaitFor(
            [this] { return m_window->isExposed() && QGuiApplication::focusWindow() == m_window; })) {
        m_error = QStringLiteral("the window of %1 was not shown").arg(name);
        close();
        return nullptr;
    }
    return rootItem();
}

QQuickItem *ViewHost::rootItem() const
{
    if (auto *item = qobject_cast<QQuickItem *>(m_root))
        return item;
    // For a window root, the content item stands in as the root item.
    return m_window ? m_window->contentItem() : nullptr;
}

QObject *objectOf(QQuickItem *under, const QString &objectName)
{
    if (!under)
        return nullptr;
    // Breadth first over the visual tree, which holds what QObject parenthood misses (delegates,
    // popups' contents in the overlay); each item's non-visual children (popups, timers) as well.
    QList<QQuickItem *> pending = under->childItems();
    // Breadth first, so a name one level down is found before the same name deeper in the tree.
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == objectName)
            return item;
        for (QObject *child : item->children()) {
            // Only non-item children are checked here, because the item children are visited
            // through childItems.
            if (!qobject_cast<QQuickItem *>(child) && child->objectName() == objectName)
                return child;
        }
        pending.append(item->childItems());
    }
    // Falls back to the QObject tree, which reaches objects outside the visual tree.
    return under->findChild<QObject *>(objectName);
}

QObject *ViewHost::find(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // Checked first because objectOf searches only below the item it is given.
    if (m_root && m_root->objectName() == objectName)
        return m_root;
    if (QObject *found = objectOf(m_window->contentItem(), objectName))
        return found;
    // Finally the root's QObject children, for objects reached from neither the root nor the
    // content item.
    return m_root ? m_root->findChild<QObject *>(objectName) : nullptr;
}

QStringList ViewHost::nonPlainTexts() const
{
    QStringList found;
    if (!m_window)
        return found;
    // Text, TextEdit and the texts inside controls all have a textFormat; plain text is 0 in each.
    QList<QQuickItem *> pending{m_window->contentItem()};
    while (!pending.isEmpty()) {
        // Taking from the end walks the tree depth first, so results are not ordered top to
        // bottom.
        QQuickItem *item = pending.takeLast();
        // A text field's hint is drawn by the style's own text, out of reach, and holds the view's words.
        const QVariant format = item->property("textFormat");
        // Qt::PlainText is 0, so a text left at any other format, such as AutoText, is reported.
        if (format.isValid() && format.toInt() != Qt::PlainText && !item->inherits("QQuickPlaceholderText"))
            found.append(QStringLiteral("%1 '%2': %3")
                             .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
                                  item->property("text").toString()));
        pending.append(item->childItems());
    }
    return found;
}

QImage ViewHost::grab() const
{
    // A null image when no view is shown.
    return m_window ? m_window->grabWindow() : QImage();
}
