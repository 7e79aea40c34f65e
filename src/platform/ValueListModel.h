#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QVariant>

// Shows a QList of Q_GADGET values (each with a QString `id` member) to QML. Every update is diffed by
// id into row removals, moves and insertions plus dataChanged for rows whose value changed, so a view
// repaints only what changed (a progress tick touches one row).
//
// Roles: one per property of the gadget, named like the property, plus "modelData" for the whole value.
class ValueListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ValueListModel(const QMetaObject *gadget, QObject *parent = nullptr);

    template <typename T> void setValues(const QList<T> &values)
    {
        QList<Entry> entries;
        entries.reserve(values.size());
        for (const T &value : values)
            entries.append(Entry{value.id, QVariant::fromValue(value)});
        apply(std::move(entries));
    }

    // The same as setValues with `value` put in front of the current values, without the diff over the
    // whole list that setValues would do.
    template <typename T> void prepend(const T &value)
    {
        prependEntry(Entry{value.id, QVariant::fromValue(value)});
    }

    int count() const { return int(m_entries.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant get(int row) const;

signals:
    void countChanged();

private:
    struct Entry {
        QString id;
        QVariant value;
    };
    void apply(QList<Entry> entries);
    void prependEntry(Entry entry);

    const QMetaObject *m_gadget;
    QList<Entry> m_entries;
    QSet<QString> m_ids; // fewer than the entries when an id repeats
};
