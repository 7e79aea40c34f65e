/*
 * Drives a shown view the way a user would and checks what the view logs. The constructor installs
 * a message handler that records QML warnings into a mutex-guarded list and passes every message
 * on to the handler it replaced. The destructor ends any drag, reads the non-plain texts, closes
 * the host, restores the handler and fails the running test on recorded warnings or marked texts.
 * Clicks, typing and drags all aim at an item's centre through centreOf, which refuses items that
 * are hidden, on another window or off this one. Errors from evaluate join the same list, so they
 * fail the test like QML warnings do.
 */
#include "app/ViewFixture.h"

#include "app/TolvoQml.h"

#include <QDragEnterEvent>
#include <QMutex>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

namespace {
// What the message handler saw of QML while a fixture lived.
QMutex warningsMutex;
// Written by the handler and read by takeQmlWarnings and evaluate, so every access holds
// warningsMutex.
QStringList qmlWarnings;
// The handler in place before the latest fixture installed its own; the destructor puts it back.
QtMessageHandler previousHandler = nullptr;

// QML's own warnings and errors carry the "qml" or "js" category (console.warn, engine errors), or at
// least a QML file location in their text (binding loops, type errors).
bool isQmlWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug and info never count, even from the qml category, so console.log in a view does not
    // fail a test.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    // The category pointer can be null, which is treated as an empty category.
    const QByteArray category(context.category ? context.category : "");
    if (category == "qml" || category == "js")
        return true;
    // Matches a text such as "qrc:/x/Main.qml:12: TypeError" or "file:/tmp/a.qml"; static, so it
    // is compiled once.
    static const QRegularExpression location(QStringLiteral(R"((qrc|file):/\S*\.qml(:\d+)?)"));
    return location.match(message).hasMatch();
}

void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isQmlWarning(type, context, message)) {
        QMutexLocker lock(&warningsMutex);
        qmlWarnings.append(message);
    }
    // Chaining keeps every message visible in the normal test output as well.
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

ViewFixture::ViewFixture(bool tokenKnown, const QStringList &spaces)
    : AppFixture(tokenKnown, spaces), host(app.get())
{
    // Clears the list before installing, so nothing recorded before this fixture counts against
    // its test.
    takeQmlWarnings();
    previousHandler = qInstallMessageHandler(recordQmlWarnings);
}

ViewFixture::~ViewFixture()
{
    // Ends any drag while the window still exists to receive the leave event.
    dragLeave();
    // Read before close(), which deletes the view and with it the texts.
    const QStringList marked = host.nonPlainTexts();
    host.close();
    // The handler is still installed during close(), so warnings raised while the view is torn
    // down are counted too.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    const QStringList warnings = takeQmlWarnings();
    // Both checks run, so one test can report both warnings and marked texts.
    if (!warnings.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("QML warnings during the test:\n") + warnings.join(u'\n')),
                     __FILE__, __LINE__);
    if (!marked.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("Texts that would read names as markup:\n") + marked.join(u'\n')),
            __FILE__, __LINE__);
}

QStringList ViewFixture::takeQmlWarnings()
{
    QMutexLocker lock(&warningsMutex);
    // Returns the list and leaves it empty in one step under the lock.
    return std::exchange(qmlWarnings, {});
}

bool ViewFixture::show(const QString &viewName, QSize size, const QVariantMap &properties)
{
    showListsNow();
    if (host.show(viewName, size, properties))
        return true;
    qWarning().noquote() << "Cannot show" << viewName << ":" << host.errorString();
    return false;
}

bool ViewFixture::show(const QUrl &url, QSize size, const QVariantMap &properties)
{
    showListsNow();
    if (host.show(url, size, properties))
        return true;
    qWarning().noquote() << "Cannot show" << url.toString() << ":" << host.errorString();
    return false;
}

QQuickItem *ViewFixture::item(const QString &objectName) const
{
    // A found object that is not an item, such as a popup or a timer, gives nullptr.
    return qobject_cast<QQuickItem *>(host.find(objectName));
}

QVariant ViewFixture::property(const QString &objectName, const char *name) const
{
    const QObject *found = host.find(objectName);
    return found ? found->property(name) : QVariant();
}

QVariant ViewFixture::evaluate(const QString &expression)
{
    QObject *scope = host.rootObject();
    if (!scope)
        return {};
    // Uses the root's context and the root as scope, so the root's ids and appVM resolve.
    QQmlExpression evaluation(QQmlEngine::contextForObject(scope), scope, expression);
    const QVariant result = evaluation.evaluate();
    // The error goes into the warnings list, so it fails the test at the end unless the test takes
    // it.
    if (evaluation.hasError()) {
        QMutexLocker lock(&warningsMutex);
        qmlWarnings.append(evaluation.error().toString());
    }
    return result;
}

bool ViewFixture::centreOf(QQuickItem *item, QPoint *centre) const
{
    // The events go to this fixture's window, so an item shown in another window cannot be reached
    // this way.
    if (!item || !window() || item->window() != window()) {
        qWarning("No such item on the window");
        return false;
    }
    // Zero opacity counts as hidden even though isVisible() is true.
    if (!item->isVisible() || item->opacity() == 0) {
        qWarning().noquote() << "Item" << item->objectName() << "is hidden";
        return false;
    }
    *centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // For example, a 100 by 40 item at scene (10, 20) has centre (60, 40), which must lie within
    // the window's own size.
    if (!QRect(QPoint(), window()->size()).contains(*centre)) {
        qWarning().noquote() << "Item" << item->objectName() << "lies off the window at" << *centre;
        return false;
    }
    return true;
}

bool ViewFixture::click(QQuickItem *item, Qt::MouseButton button)
{
    QPoint centre;
    if (!centreOf(item, &centre))
        return false;
    QTest::mouseClick(window(), button, Qt::NoModifier, centre);
    return true;
}

bool ViewFixture::type(QQuickItem *item, const QString &text)
{
    QPoint centre;
    if (!centreOf(item, &centre))
        return false;
    item->forceActiveFocus(Qt::MouseFocusReason);
    // Checks afterwards because forcing focus can still leave the item without it.
    if (!item->hasActiveFocus()) {
        qWarning().noquote() << "Item" << item->objectName() << "takes no focus";
        return false;
    }
    // Key by key, as a keyboard would (QTest has no keyClicks for a window).
    for (const QChar character : text) {
        // ASCII goes through keyClick, which maps the character to a key; any other character is
        // sent as text with Key_unknown.
        if (character.unicode() < 128)
            QTest::keyClick(window(), char(character.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    return true;
}

bool ViewFixture::dragEnter(QQuickItem *item, const QList<QUrl> &urls)
{
    // Ends any earlier drag so that only one drag's data is alive.
    dragLeave();
    if (!centreOf(item, &m_dragPosition))
        return false;
    // Kept in the fixture because the later move, leave and drop events use the same data.
    m_dragData = std::make_unique<QMimeData>();
    m_dragData->setUrls(urls);
    QDragEnterEvent enter(m_dragPosition, Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &enter);
    QDragMoveEvent move(m_dragPosition, Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &move);
    // The move event's acceptance is what the caller gets, not the enter event's.
    return move.isAccepted();
}

void ViewFixture::dragLeave()
{
    if (!m_dragData)
        return;
    // When the window is already gone, only the data is released.
    if (window()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window(), &leave);
    }
    m_dragData.reset();
}

bool ViewFixture::drop(QQuickItem *item, const QList<QUrl> &urls)
{
    // A refused drag is ended so the view does not stay in its hovering state.
    if (!dragEnter(item, urls)) {
        dragLeave();
        return false;
    }
    QDropEvent dropped(m_dragPosition, Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &dropped);
    // No leave follows a drop; releasing the data here makes the destructor's dragLeave do
    // nothing.
    m_dragData.reset();
    return dropped.isAccepted();
}
