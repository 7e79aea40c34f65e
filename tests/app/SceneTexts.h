#pragma once

#include <QString>
#include <QUrl>

// The names and messages a view state puts on the service, on disk and into the view model: the
// ordinary ones, or each led by markup (hostile()), so that a view reading them as markup shows it. The
// markup of service texts holds an image at `beacon`, which such a view would fetch.
struct SceneTexts {
    QString markup;      // before every name, description and message from the service or the user
    QString localMarkup; // before every file and folder name on disk, which holds no '/'

    static SceneTexts hostile(const QUrl &beacon)
    {
        return {QStringLiteral("<img src=%1><b>x</b> a<br>b &lt; ").arg(beacon.toString()),
                QStringLiteral("<u>Under lined a<br>b &lt; ")};
    }

    QString operator()(const QString &text) const { return markup + text; }
    QString local(const QString &name) const { return localMarkup + name; }
};
