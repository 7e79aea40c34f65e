import QtQuick
import QtQuick.Controls
import TolvoCloud

// One item of a TolvoMenu; a destructive one (deleting something) is written in red.
MenuItem {
    id: root

    property bool destructive: false

    implicitHeight: 24
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: TolvoTheme.bodySize
    Accessible.name: text

    contentItem: PlainText {
        text: root.text
        font: root.font
        verticalAlignment: Text.AlignVCenter
        color: root.highlighted ? "white" : root.destructive ? TolvoTheme.red : TolvoTheme.textPrimary
    }
    background: Rectangle {
        radius: 4
        color: root.highlighted ? TolvoTheme.accent : "transparent"
    }
}
