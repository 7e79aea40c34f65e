import QtQuick
import TolvoCloud

// A symbol centred on a rounded square.
Item {
    id: root

    property real size: 32
    property real cornerRadius: 6
    property color fillColor: TolvoTheme.accent
    property real fillOpacity: 0.1
    property string systemImage: "doc.fill"
    property real symbolSize: 14
    property color symbolColor: TolvoTheme.accent

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: TolvoTheme.faded(root.fillColor, root.fillOpacity)
    }
    SystemImage {
        anchors.centerIn: parent
        name: root.systemImage
        size: root.symbolSize
        color: root.symbolColor
    }
}
