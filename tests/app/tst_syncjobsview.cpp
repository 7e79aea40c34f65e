// The Folder Sync tab: its empty state and job rows, their live statuses and controls, against real runs
// on the loopback service.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "platform/Iso8601.h"
#include "platform/Preferences.h"
#include "transfer/FolderSyncService.h"
#include "transfer/SyncFixture.h"

#include <QtTest>

namespace {
// The colours rows are checked against: the accent for an enabled job's tile, the secondary text
// colour for a switched-off tile's symbol, and red for an error status line.
const QColor accent("#0EA5E9");
const QColor textSecondary("#64748B");
const QColor red("#FF3B30");
} // namespace

// Each slot builds its own ViewFixture, stores its jobs before showing SyncJobsView at 860 by 580,
// and reaches row parts by object name under the row item "jobRow_<id>". The ids given to job()
// must therefore match those passed to inRow() and row().
class TestSyncJobsView : public QObject {
    Q_OBJECT

    // A job to the fixture's Space, its id "job-<n>".
    static SyncJob job(ViewFixture &f, int n, const QString &folder, bool enabled = true,
                       SyncFrequency frequency = SyncFrequency::hourly)
    {
        // Fields go in aggregate order: id, name, folder, Space, the "Inbox" target, frequency,
        // enabled, no last-sync timestamp and zero files synced. For example, job(f, 3, ...) gives
        // id "job-3" and name "Job 3", which is the name a screen reader later finds for that row.
        return SyncJob{QStringLiteral("job-%1").arg(n),
                       QStringLiteral("Job %1").arg(n),
                       folder,
                       f.space,
                       QStringLiteral("Inbox"),
                       frequency,
                       enabled,
                       std::nullopt,
                       0};
    }

    // A folder holding files old enough for the scan to take.
    static QString folderWith(ViewFixture &f, const QString &name, const QStringList &files)
    {
        // The folder sits under the fixture's own directory, so each test starts from a fresh one.
        // An empty file list still yields an existing empty folder, unlike a bare
        // f.dir.filePath(), which names a folder that was never made.
        const QString folder = f.dir.filePath(name);
        QDir().mkpath(folder);
        for (const QString &file : files)
            writeFile(folder + u'/' + file, "content of " + file.toUtf8());
        return folder;
    }

    // The object name of a job's row delegate, e.g. "jobRow_job-1".
    static QString row(const QString &jobId) { return QStringLiteral("jobRow_") + jobId; }

    // A part of one job's row (its menu's entries included).
    static QQuickItem *inRow(ViewFixture &f, const QString &jobId, const QString &objectName)
    {
        // The search runs under that one row, so parts sharing an object name across rows never
        // collide.
        return partOf(f.item(row(jobId)), objectName);
    }
    static QVariant rowProperty(ViewFixture &f, const QString &jobId, const QString &objectName,
                                const char *name)
    {
        QQuickItem *found = inRow(f, jobId, objectName);
        // A missing part gives an invalid QVariant, so the comparisons on its text or colour fail
        // instead of dereferencing null.
        return found ? found->property(name) : QVariant();
    }
    static QString rowText(ViewFixture &f, const QString &jobId, const QString &objectName)
    {
        return rowProperty(f, jobId, objectName, "text").toString();
    }
    // The tile's fill (colour and opacity) and its symbol's colour.
    static std::tuple<QColor, QColor> tileColours(ViewFixture &f, const QString &jobId)
    {
        QQuickItem *tile = inRow(f, jobId, QStringLiteral("jobTile"));
        // The tile's opacity is folded into the fill's alpha so one comparison covers both. An
        // enabled tile with accent fill at opacity 0.12 compares equal to the accent with alphaF
        // 0.12.
        QColor fill = tile->property("fillColor").value<QColor>();
        fill.setAlphaF(float(tile->property("fillOpacity").toReal()));
        return {fill, tile->property("symbolColor").value<QColor>()};
    }

private slots:
    // With no stored jobs, only the empty state shows and Sync All is hidden. Its button then
    // opens the new-job sheet, checked both through the sheet's own state and the view's flag.
    void emptyStateOffersOnlyTheFirstFolder()
    {
        ViewFixture f;
        QVERIFY(f.show("SyncJobsView", {860, 580}));
        QCOMPARE(f.text("headerTitle"), "Automated Folder Sync");
        QCOMPARE(f.text("headerSubtitle"), "Automatically back up and sync local folders to Tolvo Spaces.");
        QVERIFY(f.item("emptyState")->isVisible());
        QVERIFY(!f.item("jobsList")->isVisible());
        QCOMPARE(f.text("emptyTitle"), "No Sync Folders Configured");
        QCOMPARE(f.text("emptyHelp"),
                 "Select any folder on your computer (Desktop, Documents, Project folders)\n"
                 "to sync its files automatically to your cloud Spaces.");
        QVERIFY(!f.item("syncAllButton")->isVisible());
        QVERIFY(f.item("addSyncFolderButton")->isVisible());

        QVERIFY(f.click(f.item("configureFirstButton")));
        // The sheet's opened property is polled, as it need not change in the same event as the
        // click.
        QTRY_VERIFY(f.property("newSyncJobSheet", "opened").toBool());
        QVERIFY(f.evaluate("isPresentingNewJobSheet").toBool());
    }

    void rowShowsItsJob_data()
    {
        // Data rows: zero files with no timestamp hides the count; one file keeps the plural text;
        // a large count is printed without grouping.
        QTest::addColumn<qint64>("filesSynced");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("filesText"); // empty: not shown

        QTest::newRow("never synced") << qint64(0) << false << QString();
        QTest::newRow("one file, no singular")
            << qint64(1) << true << QStringLiteral("\u2022 1 files synced");
        QTest::newRow("many") << qint64(1234) << true << QStringLiteral("\u2022 1234 files synced");
    }
    void rowShowsItsJob()
    {
        QFETCH(qint64, filesSynced);
        QFETCH(bool, synced);
        QFETCH(QString, filesText);

        ViewFixture f;
        // The row must show the job's name, so it is set apart from the default "Job 1".
        SyncJob stored = job(f, 1, QStringLiteral("/home/ada/Work Documents"));
        stored.name = QStringLiteral("Work Docs");
        stored.totalFilesSynced = filesSynced;
        if (synced)
            stored.lastSyncTimestamp = Iso8601::format(QDateTime::currentDateTimeUtc().addSecs(-180));
        f.storeSyncJobs({stored});
        QVERIFY(f.show("SyncJobsView", {860, 580}));

        QVERIFY(f.item("jobsList")->isVisible());
        QVERIFY(!f.item("emptyState")->isVisible());
        QVERIFY(f.item("syncAllButton")->isVisible());
        QCOMPARE(rowText(f, "job-1", "jobName"), "Work Docs");
        QCOMPARE(rowProperty(f, "job-1", "targetBadge", "text").toString(), "\u2192 Inbox");
        QCOMPARE(rowText(f, "job-1", "jobPath"), "/home/ada/Work Documents");
        QCOMPARE(rowText(f, "job-1", "jobMode"), "Mode: Hourly");
        QCOMPARE(rowText(f, "job-1", "jobLastSync"),
                 synced ? "\u2022 Last sync: " + stored.lastSyncDisplay() : "\u2022 Last sync: Never synced");
        // The count shows only when there is a text to expect, i.e. for a non-zero count.
        QCOMPARE(inRow(f, "job-1", "jobFilesSynced")->isVisible(), !filesText.isEmpty());
        if (!filesText.isEmpty())
            QCOMPARE(rowText(f, "job-1", "jobFilesSynced"), filesText);

        // No status yet: nothing in the status place.
        for (const char *status : {"syncingStatus", "successStatus", "errorStatus"})
            QVERIFY(!inRow(f, "job-1", status)->isVisible());
    }

    // A switched-off job looks quiet and cannot be synced from its button; its menu still runs it.
    void disabledJobIsQuietButItsMenuRunsIt()
    {
        ViewFixture f;
        // job-1 is enabled with an existing empty folder; job-2 is off and points at a path never
        // created, so any run of it fails at once.
        f.storeSyncJobs({job(f, 1, folderWith(f, "On", {})), job(f, 2, f.dir.filePath("Gone"), false)});
        QVERIFY(f.show("SyncJobsView", {860, 580}));

        QColor onFill = accent;
        // An enabled tile is the accent at alpha 0.12 with an accent symbol; an off tile's symbol
        // takes the secondary text colour.
        onFill.setAlphaF(0.12f);
        QCOMPARE(tileColours(f, "job-1"), std::make_tuple(onFill, accent));
        QCOMPARE(std::get<1>(tileColours(f, "job-2")), textSecondary);
        // The off tile and the Space badges stand out on either row colour.
        const QColor rowColours[]{f.item(row("job-1"))->property("color").value<QColor>(),
                                  f.item(row("job-2"))->property("color").value<QColor>()};
        // Rows alternate colours, so the off tile and each Space badge are checked against both.
        QVERIFY(rowColours[0] != rowColours[1]);
        const QColor offTile = std::get<0>(tileColours(f, "job-2"));
        for (const QColor &rowColour : rowColours) {
            QVERIFY(offTile != rowColour);
            for (const char *jobId : {"job-1", "job-2"})
                QVERIFY(rowProperty(f, jobId, "targetBadge", "color").value<QColor>() != rowColour);
        }
        QVERIFY(inRow(f, "job-1", "syncNowButton")->isEnabled());
        QVERIFY(!inRow(f, "job-2", "syncNowButton")->isEnabled());
        QVERIFY(inRow(f, "job-1", "enableSwitch")->property("checked").toBool());
        QVERIFY(!inRow(f, "job-2", "enableSwitch")->property("checked").toBool());
        // A screen reader finds the rows by name, every control named, and the off job's Sync Now off.
        const QList<AccessibleNode> tree = accessibleTree(f.window());
        // An empty list means every control carries an accessible name.
        QCOMPARE(unnamedControls(tree), QStringList());
        QCOMPARE(namesWithRole(tree, QAccessible::ListItem), QStringList({"Job 1", "Job 2"}));
        QVERIFY(namesWithRole(tree, QAccessible::StaticText).contains("Mode: Hourly"));
        const AccessibleNode syncNow = accessibleOf(inRow(f, "job-2", "syncNowButton"));
        QCOMPARE(syncNow.name, "Sync Now");
        QVERIFY(syncNow.state.disabled);
        QVERIFY(!accessibleOf(inRow(f, "job-1", "syncNowButton")).state.disabled);
        QCOMPARE(accessibleOf(inRow(f, "job-1", "deleteButton")).name, "Delete Sync Job");
        // Pressing the off button through its accessible interface starts nothing: after events
        // are processed, job-2 is still idle. A mouse click below is held to the same rule.
        QVERIFY(syncNow.press());
        QCoreApplication::processEvents();
        QCOMPARE(f.app->syncService()->statusFor("job-2").kind(), SyncStatus::Kind::idle);

        QVERIFY(f.click(inRow(f, "job-2", "syncNowButton")));
        QCoreApplication::processEvents();
        QCOMPARE(f.app->syncService()->statusFor("job-2").kind(), SyncStatus::Kind::idle);

        // The row's context menu opens from a right click on its name; its Sync Now entry runs the
        // job even though it is switched off.
        QVERIFY(f.rightClick(inRow(f, "job-2", "jobName")));
        QTRY_VERIFY(objectOf(f.item(row("job-2")), "jobContextMenu")->property("opened").toBool());
        QVERIFY(f.click(inRow(f, "job-2", "menuSyncNow")));
        // The folder is gone: the run ends at once with its reason, in red, in that row only.
        QTRY_VERIFY(inRow(f, "job-2", "errorStatus")->isVisible());
        QCOMPARE(rowText(f, "job-2", "errorStatus"), "Folder not found. It may have been moved or deleted.");
        QCOMPARE(rowProperty(f, "job-2", "errorStatus", "color").value<QColor>(), red);
        QVERIFY(!inRow(f, "job-1", "errorStatus")->isVisible());
        // Index 1 is job-2, since the service keeps the stored order; a run from the menu leaves
        // the job switched off.
        QVERIFY(!f.app->syncService()->jobs().at(1).isEnabled);
    }

    // A run shows in its row as it goes: scanning, then each file with the bar, then the success mark;
    // "Sync All Now" is off while anything runs.
    void runShowsItsProgress()
    {
        ViewFixture f;
        f.storeSyncJobs({job(f, 1, folderWith(f, "Work", {"a.txt", "b.txt"})),
                         job(f, 2, f.dir.filePath("Elsewhere"), false)});
        QVERIFY(f.show("SyncJobsView", {860, 580}));
        // Uploads are slowed so each syncing state lasts long enough for the row to be observed.
        f.slowUploads(300);
        // The run touches its own row only.
        QSignalSpy otherStatus(f.item(row("job-2")), SIGNAL(statusChanged()));
        QSignalSpy otherJob(f.item(row("job-2")), SIGNAL(modelDataChanged()));

        QQuickItem *fileText = inRow(f, "job-1", "syncCurrentFile");
        QQuickItem *bar = inRow(f, "job-1", "syncProgress");
        // What the row shows after each status update of the run.
        QStringList filesSeen;
        QList<double> progressSeen;
        FolderSyncService *sync = f.app->syncService();
        // The lambda's context is fileText, so the connection ends with that item. The text is
        // recorded only when it changes, the bar's value on every syncing update.
        connect(sync, &FolderSyncService::activeSyncStatusesChanged, fileText, [&] {
            if (sync->statusFor("job-1").kind() != SyncStatus::Kind::syncing)
                return;
            const QString text = fileText->property("text").toString();
            if (filesSeen.isEmpty() || filesSeen.last() != text)
                filesSeen.append(text);
            progressSeen.append(bar->property("value").toDouble());
        });

        QVERIFY(f.item("syncAllButton")->isEnabled());
        // job-2 is off, and the spies later prove Sync All leaves it alone; while job-1 runs, Sync
        // All is disabled.
        QVERIFY(f.click(f.item("syncAllButton")));
        QTRY_VERIFY(inRow(f, "job-1", "syncingStatus")->isVisible());
        QVERIFY(!f.item("syncAllButton")->isEnabled());
        // The row's own button stays as its rules say.
        QVERIFY(inRow(f, "job-1", "syncNowButton")->isEnabled());

        QTRY_VERIFY(inRow(f, "job-1", "successStatus")->isVisible());
        QVERIFY(!inRow(f, "job-1", "syncingStatus")->isVisible());
        QCOMPARE(rowProperty(f, "job-1", "successStatus", "color").value<QColor>(), QColor("#10B981"));
        QVERIFY(f.item("syncAllButton")->isEnabled());
        // Two files: the bar starts at 0, never falls, and reaches 0.5 once one of the two is
        // done.
        QCOMPARE(filesSeen, QStringList({"Scanning folder...", "a.txt", "b.txt"}));
        QCOMPARE(progressSeen.first(), 0.0);
        QVERIFY(std::is_sorted(progressSeen.cbegin(), progressSeen.cend()));
        QVERIFY(progressSeen.contains(0.5));
        QCOMPARE(rowText(f, "job-1", "jobFilesSynced"), "\u2022 2 files synced");
        // Both files reached the Space on the loopback server.
        QCOMPARE(f.server.files(f.space).size(), 2);
        QCOMPARE(otherStatus.count(), 0);
        QCOMPARE(otherJob.count(), 0);
    }

    // Deleting a running job takes its row away (within a frame); the run goes on to its end.
    void deletingARunningJob()
    {
        ViewFixture f;
        f.storeSyncJobs({job(f, 1, folderWith(f, "Work", {"a.txt"}))});
        QVERIFY(f.show("SyncJobsView", {860, 580}));
        // The single upload is slowed enough to still be in flight when the row is deleted.
        f.slowUploads(500);

        QVERIFY(f.click(inRow(f, "job-1", "syncNowButton")));
        // The row naming a.txt shows that its upload has begun.
        QTRY_COMPARE(rowText(f, "job-1", "syncCurrentFile"), "a.txt");
        QVERIFY(f.click(inRow(f, "job-1", "deleteButton")));
        // The model empties first; the delegate itself is polled, since it can outlive the model
        // entry briefly.
        QTRY_COMPARE(f.property("jobsList", "count").toInt(), 0);
        QVERIFY(f.item("emptyState")->isVisible());
        QTRY_VERIFY(!f.item(row("job-1")));
        QVERIFY(!f.item("syncAllButton")->isVisible());

        // The deleted job's upload still finishes, then the service goes idle with no jobs left.
        QTRY_COMPARE(f.server.files(f.space).size(), 1);
        QTRY_VERIFY(!f.app->syncService()->isAnyJobSyncing());
        QVERIFY(f.app->syncService()->jobs().isEmpty());
        QVERIFY(f.item("emptyState")->isVisible());
    }

    // The switch flips the stored job: on runs it at once, off saves and runs nothing.
    void switchFlipsTheStoredJob()
    {
        ViewFixture f;
        // Stored switched off, so nothing runs until the switch is clicked.
        f.storeSyncJobs({job(f, 1, folderWith(f, "Work", {"a.txt"}), false)});
        QVERIFY(f.show("SyncJobsView", {860, 580}));
        FolderSyncService *sync = f.app->syncService();

        // Switching on stores isEnabled, runs the job at once to success and schedules its timer.
        QVERIFY(f.click(inRow(f, "job-1", "enableSwitch")));
        QVERIFY(sync->jobs().at(0).isEnabled);
        QVERIFY(inRow(f, "job-1", "enableSwitch")->property("checked").toBool());
        QTRY_VERIFY(inRow(f, "job-1", "syncNowButton")->isEnabled());
        QTRY_VERIFY(inRow(f, "job-1", "successStatus")->isVisible());
        QCOMPARE(f.server.files(f.space).size(), 1);
        QVERIFY(sync->timer("job-1"));
        // The run's tail: every Space list it reloaded is followed by the current Space's file list.
        QTRY_COMPARE(f.server.requests("GET", "/api/desktop/files").size(),
                     f.server.requests("GET", "/api/desktop/space").size());

        f.server.clearRequests();
        QVERIFY(f.click(inRow(f, "job-1", "enableSwitch")));
        QVERIFY(!sync->jobs().at(0).isEnabled);
        QVERIFY(!inRow(f, "job-1", "enableSwitch")->property("checked").toBool());
        QVERIFY(!sync->timer("job-1"));
        // A second service over the same preferences file sees the job off, so the change was
        // written out, not just held in memory.
        QVERIFY(!FolderSyncService(f.app->storageService(), Preferences(f.dir.filePath("prefs")))
                     .jobs()
                     .at(0)
                     .isEnabled);
        // Gives any wrongly started run time to reach the server before the empty-request check.
        QTest::qWait(50);
        QVERIFY(!sync->isAnyJobSyncing());
        QVERIFY(f.server.requests().isEmpty());
    }

    void menuDeletesTheJob()
    {
        ViewFixture f;
        f.storeSyncJobs({job(f, 1, folderWith(f, "A", {})), job(f, 2, folderWith(f, "B", {}))});
        QVERIFY(f.show("SyncJobsView", {860, 580}));

        // The menu opens from the path line as well as from the name.
        QVERIFY(f.rightClick(inRow(f, "job-1", "jobPath")));
        QTRY_VERIFY(objectOf(f.item(row("job-1")), "jobContextMenu")->property("opened").toBool());
        QVERIFY(f.click(inRow(f, "job-1", "menuDelete")));
        QTRY_VERIFY(!f.item(row("job-1")));
        QVERIFY(f.item(row("job-2")));
        QCOMPARE(f.app->syncService()->jobs().size(), 1);
        QCOMPARE(f.app->syncService()->jobs().at(0).id, "job-2");
        // Sync All stays visible because one job remains.
        QVERIFY(f.item("syncAllButton")->isVisible());
    }
};

QTEST_MAIN(TestSyncJobsView)
#include "tst_syncjobsview.moc"
