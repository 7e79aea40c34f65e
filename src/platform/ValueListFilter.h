#pragma once

#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QVariant>

// The rows of a list model whose role `roleName` equals `value`, in the source's order; every change of
// the source passes through row by row. Shows one Space's files out of all loaded files.
class ValueListFilter : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(QByteArray roleName READ roleName WRITE setRoleName NOTIFY roleNameChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ValueListFilter(QObject *parent = nullptr);

    QByteArray roleName() const { return m_roleName; }
    void setRoleName(const QByteArray &name);
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value);
    int count() const { return rowCount(); }

signals:
    void roleNameChanged();
    void valueChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();
    void announceCount();

    QByteArray m_roleName;
    QVariant m_value;
    int m_lastCount = 0;
    bool m_refiltering = false;
};
