#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <optional>

class OncePerFrame;

// Shows a QList of Q_GADGET values (each with a QString `id` member) to QML. Updates are diffed by id
// into row removals, moves and insertions plus dataChanged for rows whose value changed, so a view
// repaints only what changed (a progress tick touches one row).
//
// The owner's list is the truth and changes at once; the rows follow at most once per frame, when the
// latest list given is diffed against what the views hold. A burst of changes thus costs the views one
// layout and one frame, and only the rows that end up visible are made. The rows, count(), get() and
// indexOf() are what the views hold.
//
// Roles: one per property of the gadget, named like the property, plus "modelData" for the whole value,
// plus the computed roles its owner adds for what the value alone does not hold.
class ValueListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // A role named from C++: declared once, as a constant in the header of the model's owner, and used
    // through that constant everywhere, so a misspelt role does not compile and a search for the constant
    // finds every use. The model takes no bare string.
    class Role {
    public:
        template <std::size_t N> consteval explicit Role(const char (&name)[N]) : m_name(name, N - 1)
        {
            // The meta-object looks property names up as C strings.
            if (name[N - 1] != '\0')
                throw "a role name is a string literal";
        }
        constexpr QByteArrayView name() const { return m_name; }

    private:
        QByteArrayView m_name;
    };

    // Computes a role's value from the row's whole value, each time a view reads it.
    using RoleFunction = std::function<QVariant(const QVariant &value)>;

    explicit ValueListModel(const QMetaObject *gadget, QObject *parent = nullptr);

    // Adds a computed role; done by the model's owner before any view sees the model.
    void addRole(Role role, RoleFunction compute);
    template <typename T, typename F> void addRole(Role role, F compute)
    {
        addRole(role,
                [compute](const QVariant &value) { return QVariant::fromValue(compute(value.value<T>())); });
    }
    // Tells views that a role may read differently now (a status changed, time went by), for the row
    // with that id or for every row. Other roles and rows are not touched.
    void announceRole(Role role, const QString &id);
    void announceRole(Role role);

    template <typename T> void setValues(const QList<T> &values)
    {
        QList<Entry> entries;
        entries.reserve(values.size());
        for (const T &value : values)
            entries.append(Entry{value.id, QVariant::fromValue(value)});
        setEntries(std::move(entries));
    }

    // The same as setValues with `value` put in front of the last values given, without building the
    // whole list anew.
    template <typename T> void prepend(const T &value)
    {
        prependEntry(Entry{value.id, QVariant::fromValue(value)});
    }

    // Brings the rows up to the last values given now instead of at the next frame.
    void flush();

    int count() const { return int(m_entries.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant get(int row) const;
    // The row of the value with that id; -1 when there is none.
    Q_INVOKABLE int indexOf(const QString &id) const;

signals:
    void countChanged();

private:
    struct Entry {
        QString id;
        QVariant value;
    };
    struct ComputedRole {
        QByteArray name;
        RoleFunction compute;
    };
    void setEntries(QList<Entry> entries);
    void prependEntry(Entry entry);
    void follow();
    void apply(QList<Entry> entries);
    void applyFront(QList<Entry> front);
    void reset(QList<Entry> entries, QSet<QString> ids);
    int roleOf(Role role) const;

    const QMetaObject *m_gadget;
    QList<ComputedRole> m_computedRoles;
    QList<Entry> m_entries;
    QSet<QString> m_ids;                   // fewer than the entries when an id repeats
    std::optional<QList<Entry>> m_pending; // the values given since the rows last followed
    // Values put in front since the rows last followed, oldest first, while nothing else was given: the
    // rows then follow at the cost of those values, not of the whole list.
    QList<Entry> m_front;
    OncePerFrame *m_frame;
};
