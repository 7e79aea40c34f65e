#include "ValueListModel.h"

#include <QMetaProperty>

#include <algorithm>

namespace {
constexpr int ModelDataRole = Qt::UserRole;
constexpr int FirstPropertyRole = Qt::UserRole + 1;
} // namespace

ValueListModel::ValueListModel(const QMetaObject *gadget, QObject *parent)
    : QAbstractListModel(parent), m_gadget(gadget)
{
}

int ValueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

void ValueListModel::addRole(const QByteArray &name, RoleFunction compute)
{
    Q_ASSERT(roleOf(name) < 0);
    m_computedRoles.append(ComputedRole{name, std::move(compute)});
}

int ValueListModel::roleOf(const QByteArray &name) const
{
    if (name == "modelData")
        return ModelDataRole;
    const int property = m_gadget->indexOfProperty(name.constData());
    if (property >= 0)
        return FirstPropertyRole + property;
    for (qsizetype i = 0; i < m_computedRoles.size(); ++i) {
        if (m_computedRoles.at(i).name == name)
            return FirstPropertyRole + m_gadget->propertyCount() + int(i);
    }
    return -1;
}

void ValueListModel::announceRole(const QByteArray &name, const QString &id)
{
    const int role = roleOf(name);
    const int row = indexOf(id);
    if (role >= 0 && row >= 0)
        emit dataChanged(index(row), index(row), {role});
}

void ValueListModel::announceRole(const QByteArray &name)
{
    const int role = roleOf(name);
    if (role >= 0 && count() > 0)
        emit dataChanged(index(0), index(count() - 1), {role});
}

QVariant ValueListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() >= count())
        return {};
    const QVariant &value = m_entries.at(index.row()).value;
    if (role == ModelDataRole)
        return value;
    const int property = role - FirstPropertyRole;
    if (property >= m_gadget->propertyCount() &&
        property - m_gadget->propertyCount() < m_computedRoles.size())
        return m_computedRoles.at(property - m_gadget->propertyCount()).compute(value);
    if (property < 0 || property >= m_gadget->propertyCount())
        return {};
    // Reading a property through the wrong type's layout would read garbage.
    const QMetaObject *valueType = value.metaType().metaObject();
    if (!valueType || !valueType->inherits(m_gadget))
        return {};
    return m_gadget->property(property).readOnGadget(value.constData());
}

QHash<int, QByteArray> ValueListModel::roleNames() const
{
    QHash<int, QByteArray> names{{ModelDataRole, QByteArrayLiteral("modelData")}};
    for (int i = 0; i < m_gadget->propertyCount(); ++i)
        names.insert(FirstPropertyRole + i, m_gadget->property(i).name());
    for (qsizetype i = 0; i < m_computedRoles.size(); ++i)
        names.insert(FirstPropertyRole + m_gadget->propertyCount() + int(i), m_computedRoles.at(i).name);
    return names;
}

QVariant ValueListModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_entries.at(row).value;
}

int ValueListModel::indexOf(const QString &id) const
{
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).id == id)
            return int(row);
    }
    return -1;
}

void ValueListModel::apply(QList<Entry> entries)
{
    const int oldCount = count();

    QSet<QString> newIds;
    newIds.reserve(entries.size());
    for (const Entry &entry : entries)
        newIds.insert(entry.id);
    const QSet<QString> oldIds = m_ids;

    // A repeated id cannot say which row is which; such a list is shown as a whole new one.
    if (newIds.size() != entries.size() || oldIds.size() != m_entries.size()) {
        beginResetModel();
        m_entries = std::move(entries);
        m_ids = std::move(newIds);
        endResetModel();
        if (count() != oldCount)
            emit countChanged();
        return;
    }

    // Removals, from the end so the rows still to visit keep their numbers; one signal per run of rows.
    for (qsizetype last = m_entries.size() - 1; last >= 0;) {
        if (newIds.contains(m_entries.at(last).id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !newIds.contains(m_entries.at(first - 1).id))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        m_entries.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // The remaining rows are in their old relative order; bring each new row into place, front to back.
    for (qsizetype row = 0; row < entries.size();) {
        const QString &id = entries.at(row).id;
        if (row < m_entries.size() && m_entries.at(row).id == id) {
            ++row;
            continue;
        }
        if (!oldIds.contains(id)) {
            qsizetype last = row;
            while (last + 1 < entries.size() && !oldIds.contains(entries.at(last + 1).id))
                ++last;
            beginInsertRows(QModelIndex(), int(row), int(last));
            for (qsizetype i = row; i <= last; ++i)
                m_entries.insert(i, entries.at(i));
            endInsertRows();
            row = last + 1;
            continue;
        }
        const auto found = std::find_if(m_entries.cbegin() + row + 1, m_entries.cend(),
                                        [&id](const Entry &entry) { return entry.id == id; });
        const qsizetype from = found - m_entries.cbegin();
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(row));
        m_entries.move(from, row);
        endMoveRows();
        ++row;
    }

    // Values compare with the type's operator== (QMetaType finds it); a type without one counts as changed.
    for (qsizetype first = 0; first < entries.size();) {
        if (m_entries.at(first).value == entries.at(first).value) {
            ++first;
            continue;
        }
        qsizetype last = first;
        while (last + 1 < entries.size() && m_entries.at(last + 1).value != entries.at(last + 1).value)
            ++last;
        for (qsizetype row = first; row <= last; ++row)
            m_entries[row].value = entries.at(row).value;
        emit dataChanged(index(int(first)), index(int(last)));
        first = last + 1;
    }
    m_ids = std::move(newIds);

    if (count() != oldCount)
        emit countChanged();
}

void ValueListModel::prependEntry(Entry entry)
{
    // A new, unique id makes the diff a single insertion at the top; anything else takes the whole diff.
    if (m_ids.size() != m_entries.size() || m_ids.contains(entry.id)) {
        QList<Entry> entries;
        entries.reserve(m_entries.size() + 1);
        entries.append(std::move(entry));
        entries.append(m_entries);
        apply(std::move(entries));
        return;
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_ids.insert(entry.id);
    m_entries.prepend(std::move(entry));
    endInsertRows();
    emit countChanged();
}
