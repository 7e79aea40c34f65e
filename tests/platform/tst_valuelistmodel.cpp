/*
 * Tests ValueListModel, which holds a list of Q_GADGET values and shows them as rows. Each
 * property of the gadget becomes a role, and extra computed roles can be added. setValues and
 * prepend only queue a new list. The rows and signals reach views when the frame ends or when
 * flush() is called, and a single diff from the shown rows to the last queued list decides them.
 * Most tests call flush() right after setValues to see the result. Burst tests instead compare the
 * log of several queued changes against a reference model given only the final list.
 * ValueListFilter is checked on top of the model.
 */
#include "platform/OncePerFrame.h"
#include "platform/ValueListFilter.h"
#include "platform/ValueListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The property names declared here become the model's role names "id" and "progress", which is why
// roleOf looks them up by those names.
struct Item {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(int progress MEMBER progress)

public:
    QString id;
    int progress = 0;
    bool operator==(const Item &) const = default;
};

struct ItemRoles {
    // Only declared Role constants can name a role. boosted is added later as a computed role, and
    // unknown is never declared to the model.
    static constexpr ValueListModel::Role boosted{"boosted"};
    static constexpr ValueListModel::Role progress{"progress"};
    static constexpr ValueListModel::Role unknown{"unknown"};
};

// Roles are named through declared constants only: a bare string naming one must not compile.
template <typename Name>
concept Announces = requires(ValueListModel &model, Name name)
{
    model.announceRole(name);
};
template <typename Name>
concept AnnouncesRow = requires(ValueListModel &model, Name name)
{
    model.announceRole(name, QString());
};
template <typename Name>
concept Adds = requires(ValueListModel &model, Name name)
{
    model.addRole(name, ValueListModel::RoleFunction());
};
static_assert(Announces<ValueListModel::Role> && AnnouncesRow<ValueListModel::Role> &&
              Adds<ValueListModel::Role>);
// A string literal such as "progress" has type const char[9], so these assertions check that a
// plain literal cannot stand in for a Role.
static_assert(!Announces<const char (&)[9]> && !AnnouncesRow<const char (&)[9]> && !Adds<const char (&)[9]>);
static_assert(!Announces<QByteArray> && !AnnouncesRow<QByteArray> && !Adds<QByteArray>);

// "a b:5 c" is three items; the number after a colon is the progress.
QList<Item> items(const QString &text)
{
    QList<Item> result;
    // SkipEmptyParts turns an empty or all-space text into an empty list, which the "fill" and
    // "clear" rows rely on.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u':');
        // For "b:5" this gives {"b", 5}. A word with no colon, such as "a", gets progress 0, and
        // so does a non-numeric tail, because toInt returns 0 on failure.
        result.append(Item{parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 0});
    }
    return result;
}

int roleOf(const QAbstractItemModel &model, const QByteArray &name)
{
    // Returns -1 when no role has this name, so tests can assert that a role exists with >= 0.
    return model.roleNames().key(name, -1);
}

QList<Item> shownItems(const ValueListModel &model)
{
    QList<Item> shown;
    // get(row) returns the whole value as a QVariant, which is converted back to Item for
    // comparison.
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.get(row).value<Item>());
    return shown;
}

// What a model tells its views, in order: "insert 0-2", "change 1-1", "count", ...
class SignalLog : public QObject {
public:
    explicit SignalLog(ValueListModel *model)
    {
        // Builds one slot per row signal. Each slot records the signal's kind and its first and
        // last row, for example "insert 0-2".
        const auto rows = [this](const char *what) {
            return [this, what](const QModelIndex &, int first, int last) {
                entries << QStringLiteral("%1 %2-%3").arg(what).arg(first).arg(last);
            };
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, rows("insert"));
        connect(model, &QAbstractItemModel::rowsRemoved, this, rows("remove"));
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int, const QModelIndex &, int to) {
                    // Records only the first source row and the destination row. Moves are
                    // compared by these two numbers.
                    entries << QStringLiteral("move %1 to %2").arg(first).arg(to);
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &top, const QModelIndex &bottom) {
                    // Only the row range is kept, not the role list, so changes that touch
                    // different roles on the same rows log the same entry.
                    entries << QStringLiteral("change %1-%2").arg(top.row()).arg(bottom.row());
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { entries << "reset"; });
        connect(model, &ValueListModel::countChanged, this, [this] { entries << "count"; });
    }
    QStringList entries;
};

} // namespace

class TestValueListModel : public QObject {
    Q_OBJECT

private slots:
    void roles()
    {
        ValueListModel model(&Item::staticMetaObject);
        // Nothing shows until flush(). Without that call, the model would still have zero rows at
        // index(0).
        model.setValues(items("a:7"));
        model.flush();
        const QModelIndex index = model.index(0);
        QCOMPARE(model.data(index, roleOf(model, "id")), QVariant("a"));
        QCOMPARE(model.data(index, roleOf(model, "progress")), QVariant(7));
        // modelData gives the whole Item, not one property of it.
        QCOMPARE(model.data(index, roleOf(model, "modelData")).value<Item>(), (Item{"a", 7}));
        QCOMPARE(model.get(0).value<Item>(), (Item{"a", 7}));
        // Rows past the end and negative rows both give an invalid QVariant instead of failing.
        QVERIFY(!model.get(1).isValid());
        QVERIFY(!model.get(-1).isValid());
    }

    void apply_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("fill") << ""
                              << "a b c";
        QTest::newRow("clear") << "a b c"
                               << "";
        QTest::newRow("insert at front") << "b c"
                                         << "a b c";
        // Two separate runs are inserted around the kept items b and e, which is more than one
        // contiguous insert.
        QTest::newRow("insert runs") << "b e"
                                     << "a b c d e f";
        QTest::newRow("remove runs") << "a b c d e f"
                                     << "b e";
        QTest::newRow("last to front") << "a b c d"
                                       << "d a b c";
        QTest::newRow("first to last") << "a b c d"
                                       << "b c d a";
        QTest::newRow("reverse") << "a b c d e"
                                 << "e d c b a";
        // Only the progress of b changes, so no row should move. It is an in-place data change.
        QTest::newRow("change in place") << "a b:1 c"
                                         << "a b:2 c";
        QTest::newRow("everything at once") << "a b:1 c d e:3"
                                            << "x e:4 c y a b:1";
        QTest::newRow("all replaced") << "a b"
                                      << "c d";
        // Repeated ids on either side make apply expect a single model reset instead of a diff.
        QTest::newRow("repeated ids") << "a b"
                                      << "a b:1 a";
        QTest::newRow("from repeated ids") << "a a b"
                                           << "b:2 a";
    }
    // Every update leaves the model equal to the new list, keeps the item model contract, and keeps each
    // surviving row's persistent index on its own item (which a reset or a wrong move would break).
    void apply()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QList<Item> oldItems = items(before);
        const QList<Item> newItems = items(after);

        ValueListModel model(&Item::staticMetaObject);
        // The tester checks the item model contract on every signal the model sends during setup
        // and update.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setValues(oldItems);
        model.flush();

        // Persistent indexes are taken before the update. A diff moves them with their rows, while
        // a reset invalidates all of them.
        QList<QPersistentModelIndex> persistent;
        for (int row = 0; row < model.rowCount(); ++row)
            persistent.append(QPersistentModelIndex(model.index(row)));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &ValueListModel::countChanged);

        model.setValues(newItems);
        model.flush();

        QCOMPARE(model.rowCount(), newItems.size());
        QCOMPARE(model.count(), newItems.size());
        for (int row = 0; row < newItems.size(); ++row) {
            QCOMPARE(model.get(row).value<Item>(), newItems.at(row));
            QCOMPARE(model.data(model.index(row), roleOf(model, "progress")),
                     QVariant(newItems.at(row).progress));
        }
        // countChanged fires once when the row count changes and not at all when only order or
        // content differ, as in "reverse" or "all replaced".
        QCOMPARE(counts.size(), oldItems.size() == newItems.size() ? 0 : 1);

        const auto idsOf = [](const QList<Item> &list) {
            QSet<QString> ids;
            for (const Item &item : list)
                ids.insert(item.id);
            return ids;
        };
        const QSet<QString> newIds = idsOf(newItems);
        // A list with repeated ids cannot be matched item by item. Exactly one reset is expected,
        // and the persistence checks below are skipped because a reset invalidates every index.
        const bool repeated = idsOf(oldItems).size() != oldItems.size() || newIds.size() != newItems.size();
        QCOMPARE(resets.size(), repeated ? 1 : 0);
        if (repeated)
            return;
        for (int i = 0; i < oldItems.size(); ++i) {
            const QString &id = oldItems.at(i).id;
            // An old item whose id survives must keep a valid index that still reads that id. An
            // item whose id is gone must have an invalid index. In "all replaced", a and b both
            // become invalid.
            QCOMPARE(persistent.at(i).isValid(), newIds.contains(id));
            if (persistent.at(i).isValid())
                QCOMPARE(persistent.at(i).data(roleOf(model, "id")).toString(), id);
        }
    }

    // A progress tick repaints its own row and nothing else; an unchanged list signals nothing at all.
    void signalsOfAnInPlaceChange()
    {
        ValueListModel model(&Item::staticMetaObject);
        model.setValues(items("a b:10 c"));
        model.flush();

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy count(&model, &ValueListModel::countChanged);
        // Only dataChanged is allowed below. Any other spy firing would mean the model treated the
        // tick as a structural change.
        const auto noStructuralSignal = [&] {
            return inserted.isEmpty() && removed.isEmpty() && moved.isEmpty() && reset.isEmpty() &&
                   layout.isEmpty() && count.isEmpty();
        };

        model.setValues(items("a b:11 c"));
        model.flush();
        QCOMPARE(changed.size(), 1);
        // Row 1 is b, the only row whose progress went from 10 to 11. Both ends of the range being
        // index(1) means exactly one row was repainted.
        QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(1));
        QCOMPARE(changed.first().at(1).value<QModelIndex>(), model.index(1));
        QVERIFY(noStructuralSignal());

        changed.clear();
        // The same values again must give no signal, because the diff finds every row equal.
        model.setValues(items("a b:11 c"));
        model.flush();
        QCOMPARE(changed.size(), 0);
        QVERIFY(noStructuralSignal());
    }

    // A computed role reads what its function gives for the row's value at the time of reading, and
    // announcing it touches that role only: for one row by id, or for every row.
    void computedRoles()
    {
        ValueListModel model(&Item::staticMetaObject);
        int bonus = 0;
        // bonus is captured by reference, so the value read depends on bonus at read time and not
        // when the role was added. The role is added before the tester and before any values.
        model.addRole<Item>(ItemRoles::boosted, [&bonus](const Item &item) { return item.progress + bonus; });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setValues(items("a:1 b:2 c:3"));
        model.flush();
        const int boosted = roleOf(model, "boosted");
        QVERIFY(boosted >= 0);
        // The computed role gets a number of its own that does not collide with the property role.
        QVERIFY(roleOf(model, "progress") >= 0 && roleOf(model, "progress") != boosted);
        // Row b has progress 2 and bonus is 0, so the role reads 2.
        QCOMPARE(model.data(model.index(1), boosted), QVariant(2));
        // indexOf looks a row up by its id and returns -1 for an id that is absent.
        QCOMPARE(model.indexOf("c"), 2);
        QCOMPARE(model.indexOf("x"), -1);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        bonus = 10;
        // Changing bonus alone signals nothing. Announcing for id "b" emits dataChanged for row 1
        // with only the boosted role, and row b then reads 2 + 10 = 12.
        model.announceRole(ItemRoles::boosted, "b");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(1));
        QCOMPARE(changed.first().at(1).value<QModelIndex>(), model.index(1));
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{boosted});
        QCOMPARE(model.data(model.index(1), boosted), QVariant(12));

        changed.clear();
        // Without an id, the announcement covers every row, here rows 0 to 2.
        model.announceRole(ItemRoles::progress); // a property role is announced the same way
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(0));
        QCOMPARE(changed.first().at(1).value<QModelIndex>(), model.index(2));
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{roleOf(model, "progress")});

        changed.clear();
        // An absent id and a role the model never declared both stay silent. After the model is
        // emptied, even an all-rows announcement has no rows to signal.
        model.announceRole(ItemRoles::boosted, "gone");
        model.announceRole(ItemRoles::unknown);
        QVERIFY(changed.isEmpty());
        model.setValues(QList<Item>());
        model.flush();
        model.announceRole(ItemRoles::boosted);
        QVERIFY(changed.isEmpty());
    }

    // The filter shows the rows whose role equals its value, in source order, through every change.
    void filter()
    {
        ValueListModel model(&Item::staticMetaObject);
        model.setValues(items("a:1 b:2 c:1"));
        model.flush();
        ValueListFilter filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&filter, &ValueListFilter::countChanged);
        // The source, role name and value are set in this order. The ids check below shows the
        // filter already matches after the last of them.
        filter.setSourceModel(&model);
        filter.setRoleName("progress");
        filter.setValue(1);
        const auto ids = [&filter] {
            QStringList result;
            for (int row = 0; row < filter.count(); ++row)
                result << filter.index(row, 0).data(roleOf(filter, "modelData")).value<Item>().id;
            return result.join(' ');
        };
        // Of a:1, b:2 and c:1, only a and c have progress 1, and they stay in source order.
        QCOMPARE(ids(), "a c");
        QVERIFY(!counts.isEmpty());

        // d is new at the front, b changes from 2 to 1 and enters, and c changes from 1 to 2 and
        // leaves, giving "d a b".
        model.setValues(items("d:1 a:1 b:1 c:2")); // insertion, a row changing in, one changing out
        model.flush();
        QCOMPARE(ids(), "d a b");
        counts.clear();
        // Only c has progress 2. Changing the value from a two-row result to a one-row result
        // emits countChanged exactly once.
        filter.setValue(2);
        QCOMPARE(ids(), "c");
        QCOMPARE(counts.size(), 1);
        // With one row shown, row 1 is out of range.
        QVERIFY(!filter.index(1, 0).isValid());
        // A role name the source lacks matches nothing.
        filter.setRoleName("nothing");
        QCOMPARE(filter.count(), 0);
    }

    void burst_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("changes"); // "+x" puts x in front; anything else is a whole list
        QTest::addColumn<QString>("after");
        QTest::newRow("values put in front") << "a" << QStringList{"+b", "+c", "+d"} << "d c b a";
        // The prepend goes in front of the latest queued list, not in front of the rows still
        // shown.
        QTest::newRow("in front of a whole list") << "a b" << QStringList{"b a:1", "+c"} << "c b a:1";
        QTest::newRow("front, change, front") << "a b" << QStringList{"+c", "c a b:3", "+d"} << "d c a b:3";
        QTest::newRow("gone and back") << "a b c" << QStringList{"a c", "a b c"} << "a b c";
        QTest::newRow("moved and changed")
            << "a b c d" << QStringList{"d a b c", "d a b:1 c", "+e"} << "e d a b:1 c";
        // Putting a in front makes the final list "a c a b", which has a repeated id. The expected
        // signals are therefore whatever a repeated-id list gives, which the "repeated ids" row of
        // apply shows is a reset.
        QTest::newRow("repeated id put in front") << "a b" << QStringList{"+c", "+a"} << "a c a b";
        QTest::newRow("new id put in front twice") << "a" << QStringList{"+b", "+b"} << "b b a";
        // The whole list given last replaces everything before it, so the earlier prepends leave
        // no trace.
        QTest::newRow("front, then a whole list") << "a" << QStringList{"+b", "+c", "c a"} << "c a";
    }
    // A burst of changes leaves the rows as the views hold them until the frame ends, then brings them
    // to the last values given in one diff: the rows and signals that list alone would give, nothing for
    // a change undone within the frame.
    void burst()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, changes);
        QFETCH(QString, after);

        // The reference model goes from before to after with one setValues. Its log is what the
        // burst must reproduce.
        ValueListModel reference(&Item::staticMetaObject);
        reference.setValues(items(before));
        reference.flush();
        SignalLog expected(&reference);
        reference.setValues(items(after));
        reference.flush();

        ValueListModel model(&Item::staticMetaObject);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setValues(items(before));
        model.flush();
        SignalLog log(&model);
        // None of these changes is flushed. They pile up until the frame ends.
        for (const QString &change : std::as_const(changes)) {
            if (change.startsWith(u'+'))
                model.prepend(items(change.mid(1)).first());
            else
                model.setValues(items(change));
        }
        // Until the frame ends, the views keep seeing the old rows, and no signal has gone out.
        QCOMPARE(shownItems(model), items(before));
        QCOMPARE(log.entries, QStringList());

        // The frame ends on its own; flush() then finds nothing left for a list that did change.
        QTRY_COMPARE(shownItems(model), items(after));
        model.flush();
        QCOMPARE(shownItems(model), items(after));
        // The log must match the single diff, so "gone and back" logs nothing for b's removal and
        // return.
        QCOMPARE(log.entries, expected.entries);
    }

    // Lists changed within one frame reach their views in that frame, the one changed later too: the
    // views lay out and draw once for both, not once each.
    void listsChangedInOneFrameArriveTogether()
    {
        // Timing on a busy machine can spoil an attempt, so up to 20 attempts are made before
        // giving up.
        for (int attempt = 0; attempt < 20; ++attempt) {
            ValueListModel first(&Item::staticMetaObject);
            ValueListModel second(&Item::staticMetaObject);
            int secondRowsSeen = -1;
            connect(&first, &ValueListModel::countChanged, this, [&] {
                // What the second list shows once the event loop is past the first one's update.
                QMetaObject::invokeMethod(
                    &second, [&] { secondRowsSeen = second.rowCount(); }, Qt::QueuedConnection);
            });
            first.setValues(items("a"));
            // After half a frame, the first list's update must still be pending. If it has already
            // arrived, this attempt cannot test a shared frame.
            QTest::qWait(OncePerFrame::intervalMs / 2);
            if (first.rowCount() > 0)
                continue; // the machine took longer than the frame: try again
            // The second list is changed later but still within the first one's frame.
            second.setValues(items("b"));
            QTRY_VERIFY(secondRowsSeen >= 0);
            // Set when the first list's countChanged has been handled. The second list must
            // already show its row by then, so both lists arrived in the same frame.
            QCOMPARE(secondRowsSeen, 1);
            return;
        }
        QFAIL("no frame passed without its end being reached in half its time");
    }

    void prepend_data()
    {
        QTest::addColumn<QStringList>("lists"); // set one after the other before the prepend
        QTest::addColumn<QString>("front");
        QTest::newRow("into empty") << QStringList() << "a";
        QTest::newRow("new id") << QStringList{"b c"} << "a";
        // b is already present, so prepending b:1 makes a list with a repeated id.
        QTest::newRow("id already there") << QStringList{"a b"} << "b:1";
        QTest::newRow("after repeated ids") << QStringList{"b b"} << "a";
        QTest::newRow("after a diff") << QStringList{"c d", "b c d"} << "a";
        // "b b" resets the model, and "b c" then follows the reset, so the prepend starts from a
        // model that was last reset.
        QTest::newRow("after a reset") << QStringList{"b b", "b c"} << "c";
    }
    // Putting one value in front shows and signals exactly what setValues of the longer list would.
    void prepend()
    {
        QFETCH(QStringList, lists);
        QFETCH(QString, front);
        const Item item = items(front).first();

        // Each run builds a fresh model from the same lists, then records rows and signal counts
        // for either prepend or the equivalent setValues.
        const auto record = [&](bool viaPrepend) {
            ValueListModel model(&Item::staticMetaObject);
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            for (const QString &list : lists) {
                model.setValues(items(list));
                model.flush();
            }
            QList<Item> shown = shownItems(model);

            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            QSignalSpy count(&model, &ValueListModel::countChanged);
            if (viaPrepend) {
                model.prepend(item);
                model.flush();
            } else {
                shown.prepend(item);
                // The reference path gives setValues the shown rows with the item put in front.
                model.setValues(shown);
                model.flush();
            }
            shown = shownItems(model);
            QList<QVariant> insertedRows;
            for (const QList<QVariant> &args : std::as_const(inserted))
                insertedRows << args.at(1) << args.at(2);
            return std::tuple(shown, insertedRows, reset.size(), changed.size(), count.size());
        };

        const auto prepended = record(true);
        // Compares rows, insert ranges, reset, change and count signals all at once.
        QCOMPARE(prepended, record(false));
        QCOMPARE(std::get<0>(prepended).first(), item);
    }
};

QTEST_MAIN(TestValueListModel)
#include "tst_valuelistmodel.moc"
