#pragma once

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

// The first `limit` rows of a list model, in its order. Changes inside those rows pass through row by
// row; a row inserted, removed or moved ahead of the limit shifts which rows are shown.
class LeadingRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit LeadingRowsModel(QObject *parent = nullptr);

    int limit() const { return m_limit; }
    void setLimit(int limit);
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel *model) override;

signals:
    void limitChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();

    int m_limit = 0;
    QList<QMetaObject::Connection> m_sourceConnections;
};
