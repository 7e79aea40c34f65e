#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class AppViewModel;
class QQuickItem;
class QQmlComponent;
class QQuickWindow;

// The first object named `objectName` below `under`, nearest first, visible or not: the items of the
// visual tree (which holds list delegates and popups' contents) with their popups and other non-visual
// children, then the rest of `under`'s QObject tree (which holds a menu's entries); nullptr when there
// is none.
QObject *objectOf(QQuickItem *under, const QString &objectName);

// One view of the TolvoCloud module on screen: an engine that finds the module, the view created from
// its resource URL with the view model as its `appVM`, in a window of a given size. Works under the
// offscreen platform; the software backend renders it for grab().
class ViewHost {
public:
    explicit ViewHost(AppViewModel *appVM);
    ~ViewHost();
    ViewHost(const ViewHost &) = delete;
    ViewHost &operator=(const ViewHost &) = delete;

    // Creates the view and shows it, exposed and active. `appVM` is set when the view has that
    // property; `properties` are further initial properties. A root that is a window is shown as it
    // is; an item is placed in a new window and follows its size. Returns the root item (the window's
    // content item for a window), or nullptr with errorString() set. Replaces any earlier view.
    // The view is the module's type of that name, or the document at url (a test's own QML).
    QQuickItem *show(const QString &typeName, QSize size, const QVariantMap &properties = {});
    QQuickItem *show(const QUrl &url, QSize size, const QVariantMap &properties = {});
    void close();

    QString errorString() const { return m_error; }
    QQmlEngine &engine() { return m_engine; }
    QQuickWindow *window() const { return m_window; }
    QObject *rootObject() const { return m_root; }
    QQuickItem *rootItem() const;

    // The first item, popup or other object with that objectName: the root, then objectOf() the window.
    QObject *find(const QString &objectName) const;

    // The items of the window (popups' contents and those inside controls included) that draw a text in
    // any format but plain text, each as "Type 'objectName': text"; names and messages are outside
    // input and never markup.
    QStringList nonPlainTexts() const;

    QImage grab() const;

private:
    QQuickItem *show(QQmlComponent &component, const QString &name, QSize size,
                     const QVariantMap &properties);

    AppViewModel *m_appVM;
    QQmlEngine m_engine;
    QObject *m_root = nullptr;
    QQuickWindow *m_window = nullptr;
    bool m_ownsWindow = false;
    QString m_error;
};
