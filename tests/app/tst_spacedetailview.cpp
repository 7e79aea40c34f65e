// The Space detail view on a real view model: its header, its file rows and their actions, file drops
// and the file chooser.
#include "app/AccessibleTree.h"
#include "app/ViewFixture.h"
#include "cloud/CloudStorageService.h"
#include "transfer/UploadQueueViewModel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using tolvotest::Fault;

namespace {
// Theme colours as the view is expected to use them. Accent marks permanent expiry and the drag
// highlight, success marks the public badge and permanent files, and warning marks any limited
// expiry. The last three are the idle drop zone's look.
const QColor accent("#0EA5E9");
const QColor success("#10B981");
const QColor warning("#F97316");
const QColor subtleFill("#F1F5F9");
const QColor textSecondary("#64748B");
const QColor background("#F8FAFC");

// The fixture's first Space once its files are in, `edit`ed, shown in the view.
bool showSpace(ViewFixture &f, const std::function<void(CloudSpace &)> &edit = {})
{
    // Waits until the service has a current Space, the fixture's first.
    if (!QTest::qWaitFor([&] { return f.app->storageService()->currentSpace().has_value(); }))
        return false;
    // settleNetwork lets the file listing come in before the view is shown.
    settleNetwork();
    CloudSpace space = *f.app->storageService()->currentSpace();
    // The edit changes only the copy handed to the view as its "space" property. The service and
    // the server keep their own data.
    if (edit)
        edit(space);
    return f.show("SpaceDetailView", {760, 520}, {{"space", QVariant::fromValue(space)}});
}

QStringList rowNames(ViewFixture &f)
{
    QStringList names;
    // Names follow on-screen order, as itemsInOrder returns the rows.
    for (QQuickItem *row : itemsInOrder(f.root(), "fileRow"))
        names << partOf(row, "fileName")->property("text").toString();
    return names;
}

QStringList queuedNames(ViewFixture &f)
{
    QStringList names;
    // Names follow the upload queue's own order.
    for (const UploadTask &task : f.app->uploadQueue()->tasks())
        names << task.fileName;
    return names;
}

QColor colorOf(ViewFixture &f, const QString &objectName, const char *property = "color")
{
    return f.property(objectName, property).value<QColor>();
}

// Builds one file in the service's JSON listing shape. Size and MIME type are fixed, the share
// link is derived from the id, and only the download address varies between test rows.
QJsonObject remoteFile(const QString &id, const QString &spaceId, const QString &name,
                       const QString &downloadURL)
{
    return {{"id", id},
            {"space_id", spaceId},
            {"name", name},
            {"size", 1200},
            {"mime_type", "text/plain"},
            {"share_url", "https://share.example/" + id},
            {"download_url", downloadURL},
            {"created_at", "2026-01-02T03:04:05Z"}};
}
} // namespace

// Answers the desktop's URL handler would have been asked to open.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were opened.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestSpaceDetailView : public QObject {
    Q_OBJECT

private slots:
    // Only a permanent default expiry uses the accent colour; every limited one uses warning. The
    // third row gives an empty but present description, which the test expects to leave the
    // description item visible with empty text.
    void headerShowsNameBadgesAndDescription_data()
    {
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<FileExpiryOption>("expiry");
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QString>("expiryText");
        QTest::addColumn<QColor>("expiryColor");

        QTest::newRow("private, permanent, no description")
            << false << FileExpiryOption::never << QVariant() << "NEVER (PERMANENT)" << accent;
        QTest::newRow("public, 7 days, described")
            << true << FileExpiryOption::days7 << QVariant("Drafts for the team") << "7 DAYS" << warning;
        QTest::newRow("24 hours, empty description")
            << false << FileExpiryOption::hours24 << QVariant("") << "24 HOURS" << warning;
        QTest::newRow("public, 1 year")
            << true << FileExpiryOption::year1 << QVariant() << "1 YEAR" << warning;
    }

    void headerShowsNameBadgesAndDescription()
    {
        QFETCH(bool, isPublic);
        QFETCH(FileExpiryOption, expiry);
        QFETCH(QVariant, description);
        QFETCH(QString, expiryText);
        QFETCH(QColor, expiryColor);

        // The name contains markup so the test can show it is displayed literally, with textFormat
        // set to PlainText.
        ViewFixture f(true, {"Design <b>Assets</b>"});
        QVERIFY(showSpace(f, [&](CloudSpace &space) {
            space.is_public = isPublic;
            space.defaultExpiry = expiry;
            space.description =
                description.isValid() ? std::optional<QString>(description.toString()) : std::nullopt;
        }));

        QCOMPARE(f.text("spaceName"), "Design <b>Assets</b>");
        QCOMPARE(f.property("spaceName", "textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(f.item("publicBadge")->isVisible(), isPublic);
        // The public badge's colour is checked even in rows where the badge is hidden.
        QCOMPARE(colorOf(f, "publicBadge", "badgeColor"), success);
        QCOMPARE(f.text("expiryBadge"), expiryText);
        QCOMPARE(colorOf(f, "expiryBadge", "badgeColor"), expiryColor);
        QCOMPARE(f.item("spaceDescription")->isVisible(), description.isValid());
        QCOMPARE(f.text("spaceDescription"), description.toString());
        QVERIFY(f.item("openOnWebButton")->isVisible());
        QVERIFY(f.item("uploadFilesButton")->isVisible());
    }

    void openOnWebPresentsTheShareSheet()
    {
        ViewFixture f;
        QVERIFY(showSpace(f));
        // The button presents the share sheet for this Space, and it does so synchronously, so no
        // retry is needed.
        QVERIFY(f.click(f.item("openOnWebButton")));
        QVERIFY(f.app->sharingSpace());
        QCOMPARE(f.app->sharingSpace()->id, f.space);
    }

    // Only this Space's files, in the service's order; a Download link only for a web address.
    void listsThisSpacesFilesWithWebDownloadLinksOnly()
    {
        ViewFixture f(true, {"Inbox", "Elsewhere"});
        // The second Space's id lets f2 belong elsewhere. The listing must drop it while keeping
        // the service's order for the rest.
        const QString other = f.server.spaces().at(1).id;
        const QJsonArray files{
            remoteFile("f1", f.space, "a-https.pdf", "https://cdn.example/a.pdf"),
            remoteFile("f2", other, "of-another-space.txt", "https://cdn.example/o.txt"),
            remoteFile("f3", f.space, "b-http.png", "http://cdn.example/b.png"),
            remoteFile("f4", f.space, "c-ftp.txt", "ftp://files.example/c.txt"),
            remoteFile("f5", f.space, "d-file.txt", "file:///etc/passwd"),
            remoteFile("f6", f.space, "e-script.txt", "javascript:alert(1)"),
            remoteFile("f7", f.space, "f-empty.txt", ""),
        };
        // A fault with status 200 and a body replaces the whole file listing answer with these
        // records.
        f.server.setFault("GET", "/api/desktop/files",
                          Fault{200, QJsonDocument(QJsonObject{{"files", files}}).toJson()});
        QVERIFY(showSpace(f));
        QTRY_COMPARE(rowNames(f), QStringList({"a-https.pdf", "b-http.png", "c-ftp.txt", "d-file.txt",
                                               "e-script.txt", "f-empty.txt"}));
        QVERIFY(!f.item("emptyDropZone")->isVisible());

        const QList<QQuickItem *> rows = itemsInOrder(f.root(), "fileRow");
        QList<bool> downloadable;
        for (QQuickItem *row : rows)
            downloadable << partOf(row, "downloadButton")->isVisible();
        // Only the http and https addresses get a Download button. The ftp, file, javascript and
        // empty addresses get none, while every row keeps Copy Link and Delete.
        QCOMPARE(downloadable, QList<bool>({true, true, false, false, false, false}));
        for (QQuickItem *row : rows) {
            QVERIFY(partOf(row, "copyLinkButton")->isVisible());
            QVERIFY(partOf(row, "deleteFileButton")->isVisible());
        }

        OpenedURLs opened;
        // The https handler is set only around the click, so the open is recorded instead of
        // reaching the desktop.
        QDesktopServices::setUrlHandler("https", &opened, "open");
        QVERIFY(f.click(partOf(rows.first(), "downloadButton")));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(opened.urls, QList<QUrl>({QUrl("https://cdn.example/a.pdf")}));
    }

    void fileRowShowsKindSizeAndRetention_data()
    {
        QTest::addColumn<bool>("isPermanent");
        QTest::addColumn<QVariant>("expiresAt");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<QColor>("badgeColor");

        // The extra hour keeps the remaining time above three whole days while the test runs, so
        // the badge still counts 3.
        const QString inThreeDays =
            QDateTime::currentDateTimeUtc().addDays(3).addSecs(3600).toString(Qt::ISODate);
        QTest::newRow("permanent") << true << QVariant() << "PERMANENT" << success;
        QTest::newRow("expiring") << false << QVariant(inThreeDays) << "EXPIRES IN 3 DAYS" << warning;
        // An unreadable expiry date shows the PERMANENT text. The colour still follows
        // is_permanent, so it stays warning.
        QTest::newRow("expiring, date unreadable")
            << false << QVariant("next week") << "PERMANENT" << warning;
    }

    void fileRowShowsKindSizeAndRetention()
    {
        QFETCH(bool, isPermanent);
        QFETCH(QVariant, expiresAt);
        QFETCH(QString, badgeText);
        QFETCH(QColor, badgeColor);

        ViewFixture f;
        CloudFile file;
        file.id = "f1";
        file.space_id = f.space;
        file.name = "holiday.jpg";
        file.size = 1500000;
        file.mime_type = "image/jpeg";
        file.share_url = "https://share.example/f1";
        file.is_permanent = isPermanent;
        if (expiresAt.isValid())
            file.expires_at = expiresAt.toString();
        // The row is shown on its own, with the properties a list delegate would receive, filled
        // from the file's own helpers. With download_url unset, the Download button stays hidden.
        QVERIFY(f.show("FileRow", {600, 48},
                       {{"index", 0},
                        {"modelData", QVariant::fromValue(file)},
                        {"name", file.name},
                        {"iconName", file.iconName()},
                        {"formattedSize", file.formattedSize()},
                        {"expiryText", file.expiryText()},
                        {"is_permanent", file.is_permanent},
                        {"share_url", file.share_url},
                        {"download_url", QVariant()}}));

        QCOMPARE(f.text("fileName"), "holiday.jpg");
        QCOMPARE(f.text("fileSize"), "1.5 MB");
        QCOMPARE(f.property("fileIcon", "systemImage").toString(), "photo.fill");
        QCOMPARE(f.text("fileStatusBadge"), badgeText);
        QCOMPARE(colorOf(f, "fileStatusBadge", "badgeColor"), badgeColor);
        QVERIFY(!f.item("downloadButton")->isVisible());
        QCOMPARE(f.property("downloadButton", "help").toString(), "Download File");
        QCOMPARE(f.property("copyLinkButton", "help").toString(), "Copy Direct Share URL");
        QCOMPARE(f.property("deleteFileButton", "help").toString(), "Delete File");
    }

    // Copy Link and the menu's Copy Share Link put the share link on the clipboard; Delete File, from
    // the button or the menu, deletes at once, one request each. The menu is made when first opened.
    void copiesAndDeletesFromTheRowAndItsMenu()
    {
        ViewFixture f;
        f.server.addFile(f.space, "first.txt", "1");
        f.server.addFile(f.space, "second.txt", "22");
        QVERIFY(showSpace(f));
        // The service lists second.txt before first.txt. files() is read in that same order, so
        // index 0 matches row 0 below.
        QTRY_COMPARE(rowNames(f), QStringList({"second.txt", "first.txt"}));
        const QList<CloudFile> files = f.app->storageService()->files();
        QClipboard *clipboard = QGuiApplication::clipboard();

        QVERIFY(f.click(partOf(itemsInOrder(f.root(), "fileRow").at(0), "copyLinkButton")));
        QCOMPARE(clipboard->text(), files.at(0).share_url);

        // No row holds a menu before it is opened, nor a tooltip before the pointer rests on one of its
        // buttons: a sync into the Space on screen makes rows by the thousand, and a popup each would
        // cost more than the row.
        for (QQuickItem *row : itemsInOrder(f.root(), "fileRow"))
            QVERIFY(!objectOf(row, "fileContextMenu"));
        QQuickItem *secondRow = itemsInOrder(f.root(), "fileRow").at(1);
        QVERIFY(!objectOf(secondRow, "buttonToolTip"));
        QQuickItem *deleteButton = partOf(secondRow, "deleteFileButton");
        // Resting the pointer on Delete creates that button's tooltip. The tip opens after a
        // delay, hence the retry.
        QTest::mouseMove(f.window(),
                         deleteButton->mapToScene(deleteButton->boundingRect().center()).toPoint());
        QObject *tip = objectOf(deleteButton, "buttonToolTip");
        QVERIFY(tip);
        QTRY_VERIFY(tip->property("opened").toBool());
        QCOMPARE(tip->property("text").toString(), "Delete File");

        // A right click creates the row's menu. Copy Share Link copies the second file's link and
        // then closes the menu.
        QVERIFY(f.rightClick(secondRow));
        QObject *menu = objectOf(secondRow, "fileContextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(f.click(partOf(secondRow, "copyShareLinkItem")));
        QCOMPARE(clipboard->text(), files.at(1).share_url);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // Delete asks for no confirmation. It sends one DELETE whose id query names the first
        // row's file.
        QVERIFY(f.click(partOf(itemsInOrder(f.root(), "fileRow").at(0), "deleteFileButton")));
        QTRY_COMPARE(rowNames(f), QStringList({"first.txt"}));
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 1);
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").at(0).queryValue("id"), files.at(0).id);

        QQuickItem *lastRow = itemsInOrder(f.root(), "fileRow").at(0);
        QVERIFY(f.rightClick(lastRow));
        menu = objectOf(lastRow, "fileContextMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        // Deleting the last file from the menu leaves the Space empty, so the drop zone returns.
        QVERIFY(f.click(partOf(lastRow, "deleteFileItem")));
        QTRY_VERIFY(f.item("emptyDropZone")->isVisible());
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 2);
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").at(1).queryValue("id"), files.at(1).id);
        QVERIFY(rowNames(f).isEmpty());
    }

    // Through the accessibility tree: the header and each file's name, size and retention as texts,
    // the files as named list items, the symbol-only buttons named by their tooltips, and Press on a
    // file's Delete deleting it; the empty Space's drop zone texts after the last one.
    void screenReaderReadsTheFilesAndDeletesThem()
    {
        ViewFixture f;
        f.server.addFile(f.space, "first.txt", "1");
        f.server.addFile(f.space, "second.txt", "22");
        QVERIFY(showSpace(f));
        QTRY_COMPARE(rowNames(f), QStringList({"second.txt", "first.txt"}));

        QList<AccessibleNode> tree = accessibleTree(f.window());
        // An empty list means every control has an accessible name.
        QCOMPARE(unnamedControls(tree), QStringList());
        QCOMPARE(namesWithRole(tree, QAccessible::ListItem), QStringList({"second.txt", "first.txt"}));
        const QStringList texts = namesWithRole(tree, QAccessible::StaticText);
        for (const QString &text :
             QStringList{"Inbox", "second.txt", "first.txt", "PERMANENT", "NEVER (PERMANENT)"})
            QVERIFY2(texts.contains(text), qPrintable(text + " missing from " + texts.join(" | ")));
        QVERIFY(texts.contains(f.text("fileSize")));

        // Two passes with remaining at 1 and then 0. Each pass presses the top row's Delete
        // through its accessible action, so the DELETE count reaches 1 and then 2.
        for (int remaining = 1; remaining >= 0; --remaining) {
            QQuickItem *row = itemsInOrder(f.root(), "fileRow").at(0);
            QCOMPARE(accessibleOf(partOf(row, "downloadButton")).name, "Download File");
            const AccessibleNode remove = accessibleOf(partOf(row, "deleteFileButton"));
            QCOMPARE(remove.name, "Delete File");
            QVERIFY(remove.press());
            QTRY_COMPARE(rowNames(f).size(), remaining);
            QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 2 - remaining);
        }
        QTRY_VERIFY(f.item("emptyDropZone")->isVisible());
        tree = accessibleTree(f.window());
        QVERIFY(namesWithRole(tree, QAccessible::StaticText).contains("Drag & Drop files to upload"));
        QCOMPARE(accessibleNamed(tree, "browseFilesButton").name, "Browse Files...");
    }

    void failedDeleteKeepsTheRow()
    {
        ViewFixture f;
        f.server.addFile(f.space, "kept.txt", "1");
        QVERIFY(showSpace(f));
        QTRY_COMPARE(rowNames(f), QStringList({"kept.txt"}));
        Fault unreachable;
        // Closing the connection makes the delete fail without an answer from the server.
        unreachable.closeConnection = true;
        f.server.setFault("DELETE", "/api/desktop/files", unreachable);

        QVERIFY(f.click(f.item("deleteFileButton")));
        // The retry waits for the service to report an error. The row then stays after the network
        // settles, and the single request shows the delete was not retried.
        QTRY_VERIFY(!f.app->storageService()->lastError().value_or("").isEmpty());
        settleNetwork();
        QCOMPARE(rowNames(f), QStringList({"kept.txt"}));
        QCOMPARE(f.server.requests("DELETE", "/api/desktop/files").size(), 1);
    }

    // A drop uploads its local files into the Space in the order dropped; other URLs are skipped, and a
    // drop with none changes nothing.
    void dropUploadsOnlyLocalFilesInOrder_data()
    {
        QTest::addColumn<QStringList>("dropped"); // "local:<name>" for a file of the fixture
        QTest::addColumn<QStringList>("queued");

        // The two non-file URLs are skipped, and the local files keep their dropped order, b
        // before a.
        QTest::newRow("local and remote mixed")
            << QStringList{"local:b.txt", "https://example.com/x.txt", "local:a.txt", "ftp://host/y"}
            << QStringList{"b.txt", "a.txt"};
        QTest::newRow("one local") << QStringList{"local:only.txt"} << QStringList{"only.txt"};
        QTest::newRow("no local file")
            << QStringList{"https://example.com/x.txt", "smb://host/share/z.txt"} << QStringList{};
    }

    void dropUploadsOnlyLocalFilesInOrder()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, queued);

        ViewFixture f;
        QVERIFY(showSpace(f));
        QList<QUrl> urls;
        for (const QString &entry : dropped)
            urls << (entry.startsWith("local:") ? f.file(entry.mid(6)) : QUrl(entry));

        // The drop is accepted only when it holds at least one local file. Each queued task must
        // target this Space.
        QCOMPARE(f.drop(f.root(), urls), !queued.isEmpty());
        QCOMPARE(queuedNames(f), queued);
        for (const UploadTask &task : f.app->uploadQueue()->tasks())
            QCOMPARE(task.targetSpaceId.value_or(QString()), f.space);
        if (queued.isEmpty()) {
            QVERIFY(!f.overlay());
            return;
        }
        QVERIFY(f.overlay());
        // The overlay names the first queued file.
        QCOMPARE(f.overlay()->fileName, queued.first());
        // The list takes the drop zone's place once the service has the files.
        QTRY_COMPARE(f.server.files(f.space).size(), queued.size());
        QTRY_VERIFY(!f.item("emptyDropZone")->isVisible());
        QTRY_VERIFY(rowNames(f).contains(queued.first()));
    }

    // A drag of local files lights the empty drop zone up in the accent colour; a drag without any, or
    // one that left, leaves it idle with no border.
    void dragHighlightsTheEmptyDropZone_data()
    {
        QTest::addColumn<bool>("localFile");
        QTest::newRow("local file") << true;
        QTest::newRow("web address only") << false;
    }

    void dragHighlightsTheEmptyDropZone()
    {
        QFETCH(bool, localFile);
        ViewFixture f;
        QVERIFY(showSpace(f));
        // The idle look: a subtle circle, a secondary-coloured symbol, the background fill and a
        // fully transparent border.
        const auto idle = [&] {
            QCOMPARE(colorOf(f, "dropCircle"), subtleFill);
            QCOMPARE(colorOf(f, "dropSymbol"), textSecondary);
            QCOMPARE(colorOf(f, "emptyDropZone"), background);
            QCOMPARE(colorOf(f, "dropBorder", "strokeColor").alpha(), 0);
        };
        idle();

        const QUrl url = localFile ? f.file("a.txt") : QUrl("https://example.com/a.txt");
        // The drag is accepted only for a local file. While it is accepted, the circle and the
        // zone take the accent colour at alpha 0.15 and 0.04, and the symbol and border take it in
        // full.
        QCOMPARE(f.dragEnter(f.item("emptyDropZone"), {url}), localFile);
        if (localFile) {
            QCOMPARE(colorOf(f, "dropCircle"),
                     QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.15));
            QCOMPARE(colorOf(f, "dropSymbol"), accent);
            QCOMPARE(colorOf(f, "emptyDropZone"),
                     QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.04));
            QCOMPARE(colorOf(f, "dropBorder", "strokeColor"), accent);
        } else {
            idle();
        }
        // Leaving restores the idle look, and a drag alone queues nothing.
        f.dragLeave();
        idle();
        QVERIFY(f.app->uploadQueue()->tasks().isEmpty());
    }

    // Upload Files and Browse Files... open the file chooser and upload what was chosen, in its order;
    // a cancel changes nothing.
    void fileChooserUploadsTheChosenFiles_data()
    {
        // Both buttons are tried, each once chosen and once cancelled.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("Upload Files") << "uploadFilesButton" << false;
        QTest::newRow("Browse Files...") << "browseFilesButton" << false;
        QTest::newRow("Upload Files, cancelled") << "uploadFilesButton" << true;
        QTest::newRow("Browse Files..., cancelled") << "browseFilesButton" << true;
    }

    void fileChooserUploadsTheChosenFiles()
    {
        QFETCH(QString, button);
        QFETCH(bool, cancel);
        ViewFixture f;
        QVERIFY(showSpace(f));
        const QList<QUrl> chosen{f.file("z.txt"), f.file("m.txt")};
        QList<FileChooser::Mode> asked;
        // The scripted answer stands in for the dialog. It records each mode it is asked for and
        // returns an empty list to act as a cancel.
        f.app->fileChooser().setScriptedAnswer([&](FileChooser::Mode mode) {
            asked << mode;
            return cancel ? QList<QUrl>() : chosen;
        });

        QVERIFY(f.click(f.item(button)));
        // Each click asks exactly once, for files.
        QCOMPARE(asked, QList<FileChooser::Mode>({FileChooser::Mode::files}));
        if (cancel) {
            QVERIFY(f.app->uploadQueue()->tasks().isEmpty());
            QVERIFY(!f.overlay());
            return;
        }
        // The chosen order, z before m, is kept rather than sorted, and the first task targets
        // this Space.
        QCOMPARE(queuedNames(f), QStringList({"z.txt", "m.txt"}));
        QCOMPARE(f.app->uploadQueue()->tasks().first().targetSpaceId.value_or(QString()), f.space);
        QCOMPARE(f.overlay()->fileName, "z.txt");
        QTRY_COMPARE(f.server.files(f.space).size(), 2);
    }
};

QTEST_MAIN(TestSpaceDetailView)
#include "tst_spacedetailview.moc"
