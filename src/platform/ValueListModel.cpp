#include "ValueListModel.h"

#include "platform/OncePerFrame.h"

#include <QMetaProperty>

#include <algorithm>
#include <utility>

namespace {
constexpr int ModelDataRole = Qt::UserRole;
constexpr int FirstPropertyRole = Qt::UserRole + 1;
} // namespace

ValueListModel::ValueListModel(const QMetaObject *gadget, QObject *parent)
    : QAbstractListModel(parent), m_gadget(gadget),
      m_frame(new OncePerFrame([this] { follow(); }, this))
{
}

void ValueListModel::follow()
{
    if (std::optional<QList<Entry>> entries = std::exchange(m_pending, std::nullopt))
        apply(std::move(*entries));
    else if (!m_front.isEmpty())
        applyFront(std::exchange(m_front, {}));
}

int ValueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

void ValueListModel::addRole(Role role, RoleFunction compute)
{
    Q_ASSERT(roleOf(role) < 0);
    m_computedRoles.append(ComputedRole{role.name().toByteArray(), std::move(compute)});
}

int ValueListModel::roleOf(Role role) const
{
    const QByteArrayView name = role.name();
    if (name == "modelData")
        return ModelDataRole;
    const int property = m_gadget->indexOfProperty(name.data());
    if (property >= 0)
        return FirstPropertyRole + property;
    for (qsizetype i = 0; i < m_computedRoles.size(); ++i) {
        if (m_computedRoles.at(i).name == name)
            return FirstPropertyRole + m_gadget->propertyCount() + int(i);
    }
    return -1;
}

void ValueListModel::announceRole(Role role, const QString &id)
{
    // A row on its way out has nothing more to say; one on its way in is read whole when it arrives.
    if (m_pending && std::none_of(m_pending->cbegin(), m_pending->cend(),
                                  [&id](const Entry &entry) { return entry.id == id; }))
        return;
    const int number = roleOf(role);
    const int row = indexOf(id);
    if (number >= 0 && row >= 0)
        emit dataChanged(index(row), index(row), {number});
}

void ValueListModel::announceRole(Role role)
{
    const int number = roleOf(role);
    if (number >= 0 && count() > 0)
        emit dataChanged(index(0), index(count() - 1), {number});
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

void ValueListModel::setEntries(QList<Entry> entries)
{
    m_front.clear();
    m_pending = std::move(entries);
    m_frame->request();
}

void ValueListModel::prependEntry(Entry entry)
{
    if (m_pending)
        m_pending->prepend(std::move(entry));
    else
        m_front.append(std::move(entry));
    m_frame->request();
}

void ValueListModel::flush()
{
    m_frame->runNow();
}

void ValueListModel::reset(QList<Entry> entries, QSet<QString> ids)
{
    const int oldCount = count();
    beginResetModel();
    m_entries = std::move(entries);
    m_ids = std::move(ids);
    endResetModel();
    if (count() != oldCount)
        emit countChanged();
}

void ValueListModel::applyFront(QList<Entry> front)
{
    // New ids, none twice and none already shown, go in as one run of rows at the top; anything else is
    // left to the whole diff, as if the longer list had been given.
    QSet<QString> ids;
    ids.reserve(front.size());
    bool fresh = m_ids.size() == m_entries.size();
    for (qsizetype i = 0; fresh && i < front.size(); ++i) {
        const QString &id = front.at(i).id;
        fresh = !m_ids.contains(id) && !ids.contains(id);
        ids.insert(id);
    }
    if (!fresh) {
        QList<Entry> entries(front.crbegin(), front.crend());
        entries.append(m_entries);
        apply(std::move(entries));
        return;
    }
    beginInsertRows(QModelIndex(), 0, int(front.size() - 1));
    m_entries.insert(0, front.size(), Entry{});
    std::move(front.rbegin(), front.rend(), m_entries.begin());
    m_ids.unite(ids);
    endInsertRows();
    emit countChanged();
}

void ValueListModel::apply(QList<Entry> entries)
{
    const int oldCount = count();
    const auto idsOf = [](const QList<Entry> &list, qsizetype first, qsizetype end) {
        QSet<QString> ids;
        ids.reserve(end - first);
        for (qsizetype i = first; i < end; ++i)
            ids.insert(list.at(i).id);
        return ids;
    };
    // A repeated id cannot say which row is which; such a list is shown as a whole new one.
    if (m_ids.size() != m_entries.size()) {
        QSet<QString> ids = idsOf(entries, 0, entries.size());
        reset(std::move(entries), std::move(ids));
        return;
    }

    // Rows equal at either end are left alone, so the diff below costs what changed, not the whole list
    // (values put in front leave nothing else to look at). Values the model handed on share their data,
    // which spares comparing them field by field.
    const auto same = [](const Entry &a, const Entry &b) {
        return a.id == b.id && (a.value.constData() == b.value.constData() || a.value == b.value);
    };
    const qsizetype shorter = std::min(m_entries.size(), entries.size());
    qsizetype front = 0;
    while (front < shorter && same(m_entries.at(front), entries.at(front)))
        ++front;
    qsizetype back = 0;
    while (back < shorter - front &&
           same(m_entries.at(m_entries.size() - 1 - back), entries.at(entries.size() - 1 - back)))
        ++back;
    qsizetype oldEnd = m_entries.size() - back;
    const qsizetype newEnd = entries.size() - back;

    // The ids between the ends; the rows at the ends keep theirs.
    const QSet<QString> oldIds = idsOf(m_entries, front, oldEnd);
    const QSet<QString> newIds = idsOf(entries, front, newEnd);
    bool repeated = newIds.size() != newEnd - front;
    for (auto id = newIds.cbegin(); !repeated && id != newIds.cend(); ++id)
        repeated = m_ids.contains(*id) && !oldIds.contains(*id);
    if (repeated) {
        QSet<QString> ids = idsOf(entries, 0, entries.size());
        reset(std::move(entries), std::move(ids));
        return;
    }

    // Removals, from the end so the rows still to visit keep their numbers; one signal per run of rows.
    for (qsizetype last = oldEnd - 1; last >= front;) {
        if (newIds.contains(m_entries.at(last).id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > front && !newIds.contains(m_entries.at(first - 1).id))
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        m_entries.remove(first, last - first + 1);
        endRemoveRows();
        oldEnd -= last - first + 1;
        last = first - 1;
    }

    // The remaining rows are in their old relative order; bring each new row into place, front to back.
    for (qsizetype row = front; row < newEnd;) {
        const QString &id = entries.at(row).id;
        if (row < oldEnd && m_entries.at(row).id == id) {
            ++row;
            continue;
        }
        if (!oldIds.contains(id)) {
            qsizetype last = row;
            while (last + 1 < newEnd && !oldIds.contains(entries.at(last + 1).id))
                ++last;
            const qsizetype inserted = last - row + 1;
            beginInsertRows(QModelIndex(), int(row), int(last));
            // One shift of the rows behind for the whole run, not one per row.
            m_entries.insert(row, inserted, Entry{});
            std::copy(entries.cbegin() + row, entries.cbegin() + last + 1, m_entries.begin() + row);
            endInsertRows();
            oldEnd += inserted;
            row = last + 1;
            continue;
        }
        const auto found = std::find_if(m_entries.cbegin() + row + 1, m_entries.cbegin() + oldEnd,
                                        [&id](const Entry &entry) { return entry.id == id; });
        const qsizetype from = found - m_entries.cbegin();
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(row));
        m_entries.move(from, row);
        endMoveRows();
        ++row;
    }

    // Values compare with the type's operator== (QMetaType finds it); a type without one counts as changed.
    for (qsizetype first = front; first < newEnd;) {
        if (same(m_entries.at(first), entries.at(first))) {
            ++first;
            continue;
        }
        qsizetype last = first;
        while (last + 1 < newEnd && !same(m_entries.at(last + 1), entries.at(last + 1)))
            ++last;
        for (qsizetype row = first; row <= last; ++row)
            m_entries[row].value = entries.at(row).value;
        emit dataChanged(index(int(first)), index(int(last)));
        first = last + 1;
    }
    m_ids.subtract(oldIds);
    m_ids.unite(newIds);

    if (count() != oldCount)
        emit countChanged();
}
