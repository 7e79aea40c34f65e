// The file chooser: a scripted answer stands in for the dialog; without widgets nothing is chosen.
#include "platform/FileChooser.h"

#include <QTest>

class TestFileChooser : public QObject {
    Q_OBJECT

private slots:
    void scriptedAnswers()
    {
        FileChooser chooser;
        QList<FileChooser::Mode> asked;
        QList<QUrl> answer{QUrl("file:///a/b.txt"), QUrl("file:///a/c.txt")};
        // The lambda captures by reference, so it records each mode it is asked with and returns
        // whatever answer holds at the moment of the call.
        chooser.setScriptedAnswer([&](FileChooser::Mode mode) {
            asked.append(mode);
            return answer;
        });
        QCOMPARE(chooser.chooseFiles(), answer);
        QCOMPARE(chooser.chooseFolder(), QUrl("file:///a/b.txt"));
        answer.clear(); // cancelled
        QCOMPARE(chooser.chooseFiles(), QList<QUrl>());
        // An empty answer makes chooseFolder return no value rather than an empty URL.
        QCOMPARE(chooser.chooseFolder(), std::nullopt);
        // Four calls in order, each asking with the mode that matches the method called.
        QCOMPARE(asked, QList<FileChooser::Mode>({FileChooser::Mode::files, FileChooser::Mode::folder,
                                                  FileChooser::Mode::files, FileChooser::Mode::folder}));
    }

    void noDialogWithoutWidgets()
    {
        FileChooser chooser;
        // With no scripted answer and no QApplication, the chooser warns and chooses nothing;
        // ignoreMessage also makes the test fail if that exact warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, "FileChooser: no QApplication, nothing chosen");
        QCOMPARE(chooser.chooseFiles(), QList<QUrl>());
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which the no-widgets test relies on.
QTEST_GUILESS_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
