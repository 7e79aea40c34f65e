import QtQuick
import QtQuick.Controls
import TolvoCloud

// A card: the content padded on every edge, over a translucent rounded rectangle with a thin outline
// and a soft shadow that only the rectangle casts.
Pane {
    id: root

    property real cornerRadius: 14

    padding: 18

    background: Item {
        // The shadow: black at 4 %, 2 down, softened over a few rings (no blur on every renderer).
        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: -index
                y: 2 - index
                width: parent.width + 2 * index
                height: parent.height + 2 * index
                radius: root.cornerRadius + index
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.04 * (4 - index) / 4)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: root.cornerRadius
            color: TolvoTheme.faded(TolvoTheme.controlBackground, 0.8)
            border.width: 1
            border.color: TolvoTheme.border
        }
    }
}
