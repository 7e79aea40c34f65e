/*
 * Shows only the first m_limit top-level rows of the source, through the proxy's filter: a row
 * passes when it has no parent and its source index is below the limit. A change of the limit, or
 * any insert, remove or move in the source, reruns the whole filter, and every change to the
 * proxy's own rows is passed on as countChanged for bindings on count.
 */
#include "app/LeadingRowsModel.h"

LeadingRowsModel::LeadingRowsModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // These four signals cover the ways this proxy's row count changes, so count is always
    // announced after it moves.
    connect(this, &QAbstractItemModel::rowsInserted, this, &LeadingRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &LeadingRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &LeadingRowsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &LeadingRowsModel::countChanged);
}

void LeadingRowsModel::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    // Each row is judged again: raising the limit from 3 to 5 lets source rows 3 and 4 in.
    refilter();
    emit limitChanged();
}

void LeadingRowsModel::setSourceModel(QAbstractItemModel *model)
{
    // The old source's hooks go first, so a model no longer shown cannot trigger a refilter.
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    QSortFilterProxyModel::setSourceModel(model);
    if (!model)
        return;
    // The proxy judges only the rows that arrive or change; rows that slide across the limit because
    // others came or went ahead of them are judged again here.
    const auto shifted = [this] { refilter(); };
    m_sourceConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this, shifted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, shifted),
        connect(model, &QAbstractItemModel::rowsMoved, this, shifted),
    };
}

bool LeadingRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // With a limit of 3, source rows 0, 1 and 2 pass; a limit of 0 or below shows nothing, as does
    // every child row.
    return !sourceParent.isValid() && sourceRow < m_limit;
}

void LeadingRowsModel::refilter()
{
    invalidateRowsFilter();
}
