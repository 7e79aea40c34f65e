/*
 * Shows a files or folder dialog, or uses a scripted answer when set, and turns either into a URL
 * list the public methods reshape.
 */
#include "platform/FileChooser.h"

#include <QApplication>
#include <QFileDialog>

QList<QUrl> FileChooser::choose(Mode mode) const
{
    if (m_answer)
        return m_answer(mode);
    // Dialogs are widgets; without a widget application there is nothing to show.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("FileChooser: no QApplication, nothing chosen");
        return {};
    }
    if (mode == Mode::files)
        return QFileDialog::getOpenFileUrls();
    const QUrl folder = QFileDialog::getExistingDirectoryUrl();
    // A cancelled folder dialog gives an empty URL, made an empty list.
    return folder.isEmpty() ? QList<QUrl>() : QList<QUrl>{folder};
}

QList<QUrl> FileChooser::chooseFiles() const
{
    return choose(Mode::files);
}

std::optional<QUrl> FileChooser::chooseFolder() const
{
    const QList<QUrl> chosen = choose(Mode::folder);
    if (chosen.isEmpty())
        return std::nullopt;
    // A scripted answer with several URLs gives only its first.
    return chosen.first();
}
