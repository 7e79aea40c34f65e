#include "app/ItemAccessible.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>

namespace {

// Set while Qt Quick builds the interface this layer goes over.
bool buildingQuickInterface = false;

class EnabledStateAccessible : public QAccessibleInterface {
public:
    EnabledStateAccessible(QQuickItem *item, QAccessibleInterface *quick) : m_item(item), m_quick(quick) {}

    bool isValid() const override { return m_item && m_quick->isValid(); }
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return m_quick->window(); }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return m_quick->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return m_quick->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return m_quick->childAt(x, y); }
    QAccessibleInterface *parent() const override { return m_quick->parent(); }
    QAccessibleInterface *child(int index) const override { return m_quick->child(index); }
    int childCount() const override { return m_quick->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_quick->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override
    {
        const QString text = m_quick->text(t);
        // A popup's own item has no name; a sheet (the popup behind it) is known by its title.
        if (t == QAccessible::Name && text.isEmpty() && m_quick->role() == QAccessible::Dialog && m_item &&
            m_item->parent())
            return m_item->parent()->property("title").toString();
        return text;
    }
    void setText(QAccessible::Text t, const QString &text) override { m_quick->setText(t, text); }
    QRect rect() const override { return m_quick->rect(); }
    QAccessible::Role role() const override { return m_quick->role(); }
    QColor foregroundColor() const override { return m_quick->foregroundColor(); }
    QColor backgroundColor() const override { return m_quick->backgroundColor(); }
    void *interface_cast(QAccessible::InterfaceType type) override { return m_quick->interface_cast(type); }

    QAccessible::State state() const override
    {
        QAccessible::State state = m_quick->state();
        if (!ItemAccessible::stockReportsDisabled && m_item && !m_item->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        // Qt Quick calls every static text focusable, which sends a screen reader's focus to labels.
        if (m_item && m_quick->role() == QAccessible::StaticText && !m_item->activeFocusOnTab())
            state.focusable = false;
        return state;
    }

private:
    QPointer<QQuickItem> m_item;
    QAccessibleInterface *m_quick;
};

QAccessibleInterface *enabledStateFactory(const QString &className, QObject *object)
{
    // Asked once per item, at its own class, before Qt Quick's factory answers for "QQuickItem".
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || buildingQuickInterface || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    buildingQuickInterface = true;
    QAccessibleInterface *quick = QAccessible::queryAccessibleInterface(object);
    buildingQuickInterface = false;
    if (!quick)
        return nullptr;
    // The cache now holds Qt Quick's interface beside this one, which replaces it for the item; it
    // drops only this one when the item goes, so the other goes with it here.
    const QAccessible::Id quickId = QAccessible::uniqueId(quick);
    QObject::connect(item, &QObject::destroyed, [quickId] {
        if (QAccessible::accessibleInterface(quickId))
            QAccessible::deleteAccessibleInterface(quickId);
    });
    return new EnabledStateAccessible(item, quick);
}

} // namespace

namespace ItemAccessible {

void install()
{
    QAccessible::installFactory(enabledStateFactory);
}

} // namespace ItemAccessible
