import QtQuick
import QtQuick.Window
import TolvoCloud

// The window that drops down from the tray icon, holding the panel's view. The tray places, shows and
// hides it; Escape hides it too.
Window {
    id: root

    required property AppViewModel appVM

    objectName: "menuBarPanel"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 290
    height: view.implicitHeight
    minimumWidth: 290
    maximumWidth: 290
    color: TolvoTheme.surface
    title: "Tolvo Cloud"

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.hide()
    }

    MenuBarView {
        id: view
        objectName: "menuBarView"
        anchors.fill: parent
        appVM: root.appVM
    }
}
