#include "platform/ValueListFilter.h"

ValueListFilter::ValueListFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    const auto countMayHaveChanged = [this] {
        if (!m_refiltering)
            announceCount();
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, countMayHaveChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, countMayHaveChanged);
    connect(this, &QAbstractItemModel::modelReset, this, countMayHaveChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, countMayHaveChanged);
    // The role is looked up by name in the source's roles, which a new source may number differently.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &ValueListFilter::refilter);
}

void ValueListFilter::setRoleName(const QByteArray &name)
{
    if (m_roleName == name)
        return;
    m_roleName = name;
    refilter();
    emit roleNameChanged();
}

void ValueListFilter::setValue(const QVariant &value)
{
    if (m_value == value)
        return;
    m_value = value;
    refilter();
    emit valueChanged();
}

void ValueListFilter::refilter()
{
    const int role = sourceModel() ? sourceModel()->roleNames().key(m_roleName, -1) : -1;
    // The base class watches this role's dataChanged to refilter a changed row.
    setFilterRole(role < 0 ? Qt::DisplayRole : role);
    // A new filter removes and inserts rows in several steps; the count is announced once, at the end.
    m_refiltering = true;
    invalidateRowsFilter();
    m_refiltering = false;
    announceCount();
}

void ValueListFilter::announceCount()
{
    if (rowCount() == m_lastCount)
        return;
    m_lastCount = rowCount();
    emit countChanged();
}

bool ValueListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const int role = sourceModel()->roleNames().key(m_roleName, -1);
    if (role < 0)
        return false;
    return sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), role) == m_value;
}
