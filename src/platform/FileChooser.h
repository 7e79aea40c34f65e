#pragma once

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

// The desktop's file chooser, run modally on the main thread: several files (no folders), or one folder.
// Tests script the answer instead of showing a dialog.
class FileChooser {
public:
    enum class Mode { files, folder };
    // The chosen URLs in the chooser's order; empty for a cancel.
    using Answer = std::function<QList<QUrl>(Mode mode)>;

    // Empty when cancelled.
    QList<QUrl> chooseFiles() const;
    // Absent when cancelled.
    std::optional<QUrl> chooseFolder() const;

    // Replaces the dialog; an empty function brings it back.
    void setScriptedAnswer(Answer answer) { m_answer = std::move(answer); }

private:
    QList<QUrl> choose(Mode mode) const;

    Answer m_answer;
};
