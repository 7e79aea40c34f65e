import QtQuick
import TolvoCloud

// A small capsule of bold text in the badge colour over a faint fill of the same colour.
Rectangle {
    id: root

    property alias text: label.text
    property real fontSize: TolvoTheme.badgeSize
    property int fontWeight: Font.Bold
    property color badgeColor: TolvoTheme.accent
    property real backgroundOpacity: 0.15
    // A few badges sit on a quiet fill of their own instead of the faded badge colour.
    property color backgroundColor: TolvoTheme.faded(badgeColor, backgroundOpacity)
    property real horizontalPadding: 6
    property real verticalPadding: 2

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding
    radius: height / 2
    color: backgroundColor

    PlainText {
        id: label
        objectName: "badgeText"
        anchors.centerIn: parent
        // Cut short when a layout gives the badge less than its text needs.
        width: Math.min(implicitWidth, root.width - 2 * root.horizontalPadding)
        elide: Text.ElideRight
        font.pixelSize: root.fontSize
        font.weight: root.fontWeight
        color: root.badgeColor
    }
}
