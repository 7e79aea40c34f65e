#pragma once

// A window as a screen reader sees it: the accessibility tree walked from the window's interface, each
// node with its role, name and state, and the item behind it. Each walk first switches accessibility
// on, as a screen reader's bridge would: the offscreen platform has none, and Qt Quick's controls set
// up their roles only when told.
#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <functional>

struct AccessibleNode {
    QAccessibleInterface *iface = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QAccessible::State state;
    QObject *object = nullptr;

    bool showing() const { return !state.invisible; }
    // The Press action, as an assistive tool performs it; false when the node offers none.
    bool press() const
    {
        QAccessibleActionInterface *actions = iface->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
};

inline void enableAccessibility()
{
    QAccessible::setActive(true);
}

// Every node below the window, depth first, shown ones only unless asked otherwise.
inline QList<AccessibleNode> accessibleTree(QWindow *window, bool showingOnly = true)
{
    enableAccessibility();
    QList<AccessibleNode> nodes;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    if (!root)
        return nodes;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            if (!child || !child->isValid())
                continue;
            AccessibleNode node{child, child->role(), child->text(QAccessible::Name), child->state(),
                                child->object()};
            if (showingOnly && !node.showing())
                continue;
            nodes.append(node);
            walk(child);
        }
    };
    walk(root);
    return nodes;
}

inline QList<AccessibleNode> nodesWithRole(const QList<AccessibleNode> &tree, QAccessible::Role role)
{
    QList<AccessibleNode> found;
    for (const AccessibleNode &node : tree)
        if (node.role == role)
            found.append(node);
    return found;
}

// The names of the nodes of that role, in tree order.
inline QStringList namesWithRole(const QList<AccessibleNode> &tree, QAccessible::Role role)
{
    QStringList names;
    for (const AccessibleNode &node : nodesWithRole(tree, role))
        names.append(node.name);
    return names;
}

// The showing controls a screen reader could not name: buttons, switches, check boxes, pickers, fields.
inline QStringList unnamedControls(const QList<AccessibleNode> &tree)
{
    static const QList<QAccessible::Role> controls{QAccessible::Button,   QAccessible::CheckBox,
                                                   QAccessible::ComboBox, QAccessible::EditableText,
                                                   QAccessible::PageTab,  QAccessible::ListItem};
    QStringList unnamed;
    for (const AccessibleNode &node : tree)
        if (controls.contains(node.role) && node.name.trimmed().isEmpty())
            unnamed.append(node.object ? node.object->objectName() : QStringLiteral("?"));
    return unnamed;
}

// The node whose item has that objectName; a node with no interface when there is none.
inline AccessibleNode accessibleNamed(const QList<AccessibleNode> &tree, const QString &objectName)
{
    for (const AccessibleNode &node : tree)
        if (node.object && node.object->objectName() == objectName)
            return node;
    return {};
}

// The node of an item, also for one the walk would skip.
inline AccessibleNode accessibleOf(QQuickItem *item)
{
    enableAccessibility();
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!iface)
        return {};
    return {iface, iface->role(), iface->text(QAccessible::Name), iface->state(), item};
}
