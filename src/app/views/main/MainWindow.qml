import QtQuick
import QtQuick.Controls
import TolvoCloud

// The main window: the four tabs, the upload overlay and the share sheet. The program shows it.
ApplicationWindow {
    id: root

    required property AppViewModel appVM

    objectName: "main"
    title: "Tolvo Cloud"
    width: 860
    height: 580
    minimumWidth: 780
    minimumHeight: 540
    color: TolvoTheme.background

    // Quits from any of the program's windows (the tray panel too), also over a sheet.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    ContentView {
        objectName: "contentView"
        anchors.fill: parent
        appVM: root.appVM
    }
}
