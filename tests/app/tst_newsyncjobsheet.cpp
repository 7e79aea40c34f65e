// The new sync job sheet, opened from the Folder Sync tab: its fresh state, the folder chooser, the
// pickers, and the job it adds, which runs against the loopback service.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "platform/ValueListModel.h"
#include "transfer/FolderSyncService.h"
#include "transfer/SyncFixture.h"

#include <QtTest>

class TestNewSyncJobSheet : public QObject {
    Q_OBJECT

    // The tab with its sheet open; false when either is missing.
    static bool openSheet(ViewFixture &f)
    {
        if (!f.show("SyncJobsView", {860, 580}))
            return false;
        // Some tests open it on an account without Spaces, so the wait may end empty-handed.
        [[maybe_unused]] const bool spacesLoaded =
            QTest::qWaitFor([&f] { return f.app->storageService()->spacesModel()->count() > 0; }, 2000);
        if (!f.click(f.item("addSyncFolderButton")))
            return false;
        return QTest::qWaitFor([&f] { return f.property("newSyncJobSheet", "opened").toBool(); });
    }
    static bool sheetOpen(ViewFixture &f) { return f.property("newSyncJobSheet", "opened").toBool(); }

    // A folder with one file old enough for the scan, in the fixture's folder.
    static QUrl makeFolder(ViewFixture &f, const QString &name)
    {
        writeFile(f.dir.filePath(name + QStringLiteral("/report.txt")), "report of " + name.toUtf8());
        return QUrl::fromLocalFile(f.dir.filePath(name));
    }

    // Answers the next "Browse..." with the folder (an empty URL: the user cancels) and clicks it.
    static bool browse(ViewFixture &f, const QUrl &answer)
    {
        f.app->fileChooser().setScriptedAnswer([answer](FileChooser::Mode mode) {
            return mode == FileChooser::Mode::folder && !answer.isEmpty() ? QList<QUrl>{answer}
                                                                          : QList<QUrl>();
        });
        return f.click(f.item("browseButton"));
    }

    static void pressDown(ViewFixture &f, const QString &picker, int times)
    {
        f.item(picker)->forceActiveFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(f.window(), Qt::Key_Down);
    }

    static QStringList entries(ViewFixture &f, const QString &picker)
    {
        QObject *box = f.object(picker);
        QStringList texts;
        for (int i = 0; i < box->property("count").toInt(); ++i) {
            QString text;
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            texts.append(text);
        }
        return texts;
    }

private slots:
    // Each presentation starts empty; Cancel and Escape close it; without a folder nothing starts.
    void freshEachTimeAndClosesItself_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void freshEachTimeAndClosesItself()
    {
        QFETCH(bool, escape);
        ViewFixture f(true, {"Inbox", "Photos"});
        QVERIFY(openSheet(f));

        for (int presentation = 0; presentation < 2; ++presentation) {
            QCOMPARE(f.text("folderText"), "No folder selected");
            QCOMPARE(f.property("folderText", "color").value<QColor>(), QColor("#64748B"));
            QCOMPARE(f.text("jobNameField"), "");
            QCOMPARE(f.property("jobNameField", "placeholderText").toString(), "e.g. Work Documents Sync");
            QCOMPARE(f.property("spacePicker", "displayText").toString(), "Inbox");
            QCOMPARE(f.property("frequencyPicker", "displayText").toString(), "Continuous (Live)");
            QVERIFY(!f.item("startSyncingButton")->isEnabled());
            QVERIFY(accessibleOf(f.item("startSyncingButton")).state.disabled);
            QTest::keyClick(f.window(), Qt::Key_Return);
            QVERIFY(sheetOpen(f));

            // Leave something behind that the next presentation must not show.
            QVERIFY(browse(f, makeFolder(f, "Work")));
            QVERIFY(f.type(f.item("jobNameInput"), "x"));
            pressDown(f, "spacePicker", 1);
            pressDown(f, "frequencyPicker", 2);
            QCOMPARE(f.property("frequencyPicker", "displayText").toString(), "Hourly");

            if (escape)
                QTest::keyClick(f.window(), Qt::Key_Escape);
            else
                QVERIFY(f.click(f.item("cancelButton")));
            QTRY_VERIFY(!f.object("newSyncJobSheet"));
            QVERIFY(!f.evaluate("isPresentingNewJobSheet").toBool());
            QVERIFY(f.app->syncService()->jobs().isEmpty());

            QVERIFY(f.click(f.item("addSyncFolderButton")));
            QTRY_VERIFY(sheetOpen(f));
        }
    }

    // The chosen folder, Space and schedule become an enabled job that runs at once, "Manual Only" too.
    void startSyncingAddsAJobThatRuns()
    {
        ViewFixture f(true, {"Inbox", "Photos"});
        const QString photos = f.server.spaces().at(1).id;
        QVERIFY(openSheet(f));
        QCOMPARE(entries(f, "spacePicker"), QStringList({"Inbox", "Photos"}));
        QCOMPARE(entries(f, "frequencyPicker"),
                 QStringList({"Continuous (Live)", "Every 15 Minutes", "Hourly", "Daily", "Manual Only"}));

        const QUrl work = makeFolder(f, "Work");
        QVERIFY(browse(f, work));
        QCOMPARE(f.text("folderText"), work.toLocalFile());
        QCOMPARE(f.property("folderText", "color").value<QColor>(), QColor("#0F172A"));
        QCOMPARE(f.text("jobNameField"), "Work");
        QVERIFY(f.item("startSyncingButton")->isEnabled());
        QVERIFY(!accessibleOf(f.item("startSyncingButton")).state.disabled);
        QCOMPARE(unnamedControls(accessibleTree(f.window())), QStringList());
        QVERIFY(f.click(f.item("spacePicker")));
        QTRY_VERIFY(f.item("pickerEntry:Photos"));
        QVERIFY(f.click(f.item("pickerEntry:Photos")));
        pressDown(f, "frequencyPicker", 4);
        QCOMPARE(f.property("spacePicker", "displayText").toString(), "Photos");
        QCOMPARE(f.property("frequencyPicker", "displayText").toString(), "Manual Only");

        // Return is the default action.
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.object("newSyncJobSheet"));
        QCOMPARE(f.app->syncService()->jobs().size(), 1);
        const SyncJob job = f.app->syncService()->jobs().first();
        QCOMPARE(job.name, "Work");
        QCOMPARE(job.localFolderPath, work.toLocalFile());
        QCOMPARE(job.targetSpaceId, photos);
        QCOMPARE(job.targetSpaceName, "Photos");
        QCOMPARE(job.frequency, SyncFrequency::manualOnly);
        QVERIFY(job.isEnabled);

        QTRY_VERIFY(f.item("jobRow_" + job.id));
        QTRY_COMPARE(f.server.files(photos).size(), 1);
        QCOMPARE(f.server.files(photos).first().name, "report.txt");
        QTRY_VERIFY(partOf(f.item("jobRow_" + job.id), "successStatus")->isVisible());
    }

    void namesTheJob_data()
    {
        QTest::addColumn<QString>("typed");      // before browsing
        QTest::addColumn<QStringList>("chosen"); // folders in turn; "" cancels the chooser
        QTest::addColumn<QString>("name");       // of the new job
        QTest::addColumn<QString>("folder");     // of the new job

        QTest::newRow("folder's name") << "" << QStringList{"Work"} << "Work"
                                       << "Work";
        QTest::newRow("typed name stays") << "Taxes 2026" << QStringList{"Work"} << "Taxes 2026"
                                          << "Work";
        QTest::newRow("spaces only, as typed") << "   " << QStringList{"Work"} << "   "
                                               << "Work";
        QTest::newRow("second folder keeps the first name") << "" << QStringList{"Work", "Photos"} << "Work"
                                                            << "Photos";
        QTest::newRow("cancel keeps folder and name") << "" << QStringList{"Work", ""} << "Work"
                                                      << "Work";
    }
    void namesTheJob()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, chosen);
        QFETCH(QString, name);
        QFETCH(QString, folder);

        ViewFixture f;
        QVERIFY(openSheet(f));
        if (!typed.isEmpty())
            QVERIFY(f.type(f.item("jobNameInput"), typed));
        for (const QString &choice : chosen)
            QVERIFY(browse(f, choice.isEmpty() ? QUrl() : makeFolder(f, choice)));
        QCOMPARE(f.text("jobNameField"), name);
        QCOMPARE(f.text("folderText"), f.dir.filePath(folder));

        // Return starts it from the name field as well.
        f.item("jobNameInput")->forceActiveFocus();
        QTest::keyClick(f.window(), Qt::Key_Return);
        QTRY_VERIFY(!f.object("newSyncJobSheet"));
        QCOMPARE(f.app->syncService()->jobs().size(), 1);
        QCOMPARE(f.app->syncService()->jobs().first().name, name);
        QCOMPARE(f.app->syncService()->jobs().first().localFolderPath, f.dir.filePath(folder));
        QCOMPARE(f.app->syncService()->jobs().first().targetSpaceId, f.space);
    }

    // Without any Space there is nowhere to sync to: the sheet stays as it is.
    void noSpaceKeepsTheSheetOpen()
    {
        ViewFixture f(true, {});
        QVERIFY(openSheet(f));
        QCOMPARE(f.property("spacePicker", "count").toInt(), 0);
        QVERIFY(browse(f, makeFolder(f, "Work")));
        QVERIFY(f.click(f.item("startSyncingButton")));
        QTest::qWait(50);
        QVERIFY(sheetOpen(f));
        QCOMPARE(f.text("jobNameField"), "Work");
        QVERIFY(f.app->syncService()->jobs().isEmpty());
    }

    // Spaces that arrive while the sheet is open are listed but not chosen; the job then goes to the
    // first. A chosen Space that goes away sends the job to the first one as well.
    void spaceListChangingWhileOpen_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::newRow("list fills") << true;
        QTest::newRow("chosen Space goes") << false;
    }
    void spaceListChangingWhileOpen()
    {
        QFETCH(bool, arrives);
        ViewFixture f(!arrives, {"Inbox", "Photos"});
        QVERIFY(f.show("SyncJobsView", {860, 580}));
        CloudStorageService *storage = f.app->storageService();
        // Opened once the views list both Spaces (they follow the list within a frame), so that the
        // sheet starts on the first.
        if (!arrives)
            QTRY_COMPARE(storage->spacesModel()->count(), 2);
        QVERIFY(f.click(f.item("addSyncFolderButton")));
        QTRY_VERIFY(sheetOpen(f));

        if (arrives) {
            QCOMPARE(f.property("spacePicker", "count").toInt(), 0);
            f.tokens.setToken(f.server.token());
            QTRY_COMPARE(f.property("spacePicker", "count").toInt(), 2);
            QCOMPARE(f.property("spacePicker", "currentIndex").toInt(), -1);
            QCOMPARE(f.property("spacePicker", "displayText").toString(), "");
        } else {
            pressDown(f, "spacePicker", 1);
            QCOMPARE(f.property("spacePicker", "displayText").toString(), "Photos");
            f.app->deleteSpace(storage->spaces().at(1));
            QTRY_COMPARE(f.property("spacePicker", "count").toInt(), 1);
            QCOMPARE(f.property("spacePicker", "displayText").toString(), "");
        }

        QVERIFY(browse(f, makeFolder(f, "Work")));
        QVERIFY(f.click(f.item("startSyncingButton")));
        QTRY_VERIFY(!f.object("newSyncJobSheet"));
        QCOMPARE(f.app->syncService()->jobs().size(), 1);
        QCOMPARE(f.app->syncService()->jobs().first().targetSpaceId, f.space);
        QCOMPARE(f.app->syncService()->jobs().first().targetSpaceName, "Inbox");
    }
};

QTEST_MAIN(TestNewSyncJobSheet)
#include "tst_newsyncjobsheet.moc"
