// The New Space sheet as the Spaces tab presents it for appVM.isPresentingNewSpaceSheet: a fresh form
// each time, a create request carrying only the name, and closing without a request.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"

#include <QJsonObject>
#include <QtTest>

using tolvotest::Fault;

namespace {

const QString spacePath = QStringLiteral("/api/desktop/space");

} // namespace

class TestNewSpaceSheet : public QObject {
    Q_OBJECT

    static bool open(ViewFixture &f)
    {
        // The presenter is shown only on the first call for a fixture. On later calls the root
        // object already exists, so open only raises the flag again, which lets a test close and
        // reopen the sheet on the same presenter.
        if (!f.host.rootObject() && !f.show(QStringLiteral("NewSpaceSheetPresenter"), {860, 580}))
            return false;
        f.app->setPresentingNewSpaceSheet(true);
        // This polls until the sheet reports opened, and returns false if the wait times out.
        // QVERIFY(open(f)) then fails instead of a test going on against a sheet that never
        // appeared.
        return QTest::qWaitFor([&] { return f.property("newSpaceSheet", "opened").toBool(); });
    }

    static int createRequests(const ViewFixture &f)
    {
        // This counts the POSTs the test server recorded for spacePath over the fixture's life.
        // Zero means no create request was sent, whatever the sheet showed.
        return int(f.server.requests("POST", spacePath).size());
    }

private slots:
    void opensWithAnEmptyFormEachTime()
    {
        ViewFixture f;
        // The test waits for the first spaces load to settle at one Space, so later counts of
        // Spaces start from a known number.
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(open(f));
            QCOMPARE(f.text("newSpaceName"), "");
            QCOMPARE(f.text("newSpaceDescription"), "");
            QCOMPARE(f.property("newSpaceExpiry", "currentText").toString(), "Never (Permanent)");
            QCOMPARE(f.property("newSpaceExpiry", "count").toInt(), 6);
            QVERIFY(!f.property("newSpacePublic", "checked").toBool());
            QVERIFY(!f.item("newSpaceCreate")->isEnabled());

            QVERIFY(f.type(f.item("newSpaceNameInput"), "Draft"));
            QVERIFY(f.click(f.item("newSpacePublic")));
            // Expiry is set by index on the property, skipping the picker. Round two then has to
            // find it back at "Never (Permanent)".
            f.object("newSpaceExpiry")->setProperty("currentIndex", 3);
            QVERIFY(f.click(f.item("newSpaceCancel")));
            // Waiting until the sheet object is destroyed means round two gets a newly made sheet,
            // not the old one still holding "Draft", public and the chosen expiry.
            QTRY_VERIFY(!f.object("newSpaceSheet"));
        }
        QCOMPARE(createRequests(f), 0);
    }

    // Return creates only what the button would; a name of white space alone creates nothing.
    void createNeedsANameBeyondWhiteSpace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("creates");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("tabs and line breaks") << " \t\n\r " << false;
        // U+3000 is white space outside ASCII. It must leave Create disabled just as plain spaces
        // do.
        QTest::newRow("ideographic space") << QString(QChar(0x3000)) << false;
        QTest::newRow("one letter") << "a" << true;
        // The enabled check ignores the surrounding spaces, but createNeedsANameBeyondWhiteSpace
        // expects them unchanged in the request body.
        QTest::newRow("surrounding spaces kept") << "  Legal Briefs  " << true;
    }

    void createNeedsANameBeyondWhiteSpace()
    {
        QFETCH(QString, name);
        QFETCH(bool, creates);

        ViewFixture f;
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        QVERIFY(open(f));
        // The name is set as text rather than typed, so tabs and line breaks arrive as characters
        // instead of key presses the sheet might act on.
        f.object("newSpaceName")->setProperty("text", name);
        QCOMPARE(f.item("newSpaceCreate")->isEnabled(), creates);
        // A screen reader hears the same state, and its Press creates only what a click would.
        const AccessibleNode create = accessibleOf(f.item("newSpaceCreate"));
        QCOMPARE(create.name, "Create Space");
        QCOMPARE(create.state.disabled, !creates);
        if (!creates) {
            // The accessible Press on a disabled button still returns true. Only the flag staying
            // set shows that it created nothing.
            QVERIFY(create.press());
            QVERIFY(f.app->isPresentingNewSpaceSheet());
        }

        QTest::keyClick(f.window(), Qt::Key_Return);
        if (!creates) {
            // A fixed wait is used here because the test checks that nothing happens; QTRY would
            // pass at once. 100 ms gives a stray request time to reach the server.
            QTest::qWait(100);
            QVERIFY(f.property("newSpaceSheet", "opened").toBool());
            QVERIFY(f.app->isPresentingNewSpaceSheet());
            QCOMPARE(createRequests(f), 0);
            return;
        }
        QVERIFY(!f.app->isPresentingNewSpaceSheet());
        QTRY_COMPARE(createRequests(f), 1);
        // The body must equal exactly {"name": name}, so any extra key such as description, public
        // or expiry fails the comparison.
        QCOMPARE(f.server.requests("POST", spacePath).first().jsonBody(), QJsonObject({{"name", name}}));
    }

    // Only the name reaches the service, as typed; the sheet is gone before the answer, and the new Space
    // is listed and current once it arrives.
    void createSendsTheNameOnly()
    {
        ViewFixture f;
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        QVERIFY(open(f));
        const QString name = QStringLiteral(" Client Deliverables ");
        QVERIFY(f.type(f.item("newSpaceNameInput"), name));
        QVERIFY(f.type(f.item("newSpaceDescriptionInput"), "Contracts"));
        QVERIFY(f.click(f.item("newSpacePublic")));
        QVERIFY(f.click(f.item("newSpaceExpiry")));
        // Picker entries are named "pickerEntry:" plus their label and exist only while the list
        // is open, hence the wait.
        QTRY_VERIFY(f.item("pickerEntry:7 Days"));
        QVERIFY(f.click(f.item("pickerEntry:7 Days")));
        QCOMPARE(f.property("newSpaceExpiry", "currentText").toString(), "7 Days");
        // Holding the create answer for 300 ms lets the test see the sheet gone and the list still
        // at one Space before the reply lands.
        Fault slow;
        slow.delayMs = 300;
        f.server.setFault("POST", spacePath, slow);

        QVERIFY(f.click(f.item("newSpaceCreate")));
        QVERIFY(!f.app->isPresentingNewSpaceSheet());
        QTRY_VERIFY(!f.object("newSpaceSheet"));
        QCOMPARE(f.app->storageService()->spaces().size(), 1);

        // Only after the delayed answer does the list reach two, and the new Space is both last in
        // the list and current.
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 2);
        QCOMPARE(createRequests(f), 1);
        QCOMPARE(f.server.requests("POST", spacePath).first().jsonBody(), QJsonObject({{"name", name}}));
        QCOMPARE(f.app->storageService()->spaces().last().name, name);
        QCOMPARE(f.app->storageService()->currentSpace()->name, name);
    }

    void closesWithoutARequest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("flag cleared elsewhere") << "flag";
    }

    void closesWithoutARequest()
    {
        QFETCH(QString, how);

        ViewFixture f;
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        QVERIFY(open(f));
        QVERIFY(f.type(f.item("newSpaceNameInput"), "Kept to myself"));
        if (how == "cancel")
            QVERIFY(f.click(f.item("newSpaceCancel")));
        else if (how == "escape")
            QTest::keyClick(f.window(), Qt::Key_Escape);
        else
            f.app->setPresentingNewSpaceSheet(false);
        QTRY_VERIFY(!f.object("newSpaceSheet"));
        QVERIFY(!f.app->isPresentingNewSpaceSheet());
        // As above, a short fixed wait lets any late create request show up before the count is
        // checked.
        QTest::qWait(100);
        QCOMPARE(createRequests(f), 0);
    }

    // A presenter made while the flag is already set shows the sheet once it is on screen.
    void presentedBeforeTheTabExists()
    {
        ViewFixture f;
        // The flag is raised before the presenter exists, so the presenter must read its starting
        // value rather than wait for a change.
        f.app->setPresentingNewSpaceSheet(true);
        QVERIFY(f.show(QStringLiteral("NewSpaceSheetPresenter"), {860, 580}));
        QTRY_VERIFY(f.property("newSpaceSheet", "opened").toBool());
    }

    // The sheet is closed before the service fails; the failure lands in the storage service only.
    void unreachableServiceAddsNoSpace()
    {
        ViewFixture f;
        QTRY_COMPARE(f.app->storageService()->spaces().size(), 1);
        QVERIFY(open(f));
        Fault drop;
        // With closeConnection the server drops the connection without answering. The storage
        // service records lastError and adds nothing, while the sheet has already closed.
        drop.closeConnection = true;
        f.server.setFault("POST", spacePath, drop);
        QVERIFY(f.type(f.item("newSpaceNameInput"), "Archive"));
        QVERIFY(f.click(f.item("newSpaceCreate")));
        QTRY_VERIFY(!f.object("newSpaceSheet"));
        QTRY_VERIFY(f.app->storageService()->lastError());
        QCOMPARE(f.app->storageService()->spaces().size(), 1);
        QVERIFY(!f.app->isPresentingNewSpaceSheet());
    }
};

QTEST_MAIN(TestNewSpaceSheet)
#include "tst_newspacesheet.moc"
