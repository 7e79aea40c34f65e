import QtQuick
import QtQuick.Controls
import TolvoCloud

// A thin progress bar from 0 to 1 in the tint colour.
ProgressBar {
    id: root

    property color tint: TolvoTheme.accent

    from: 0
    to: 1
    implicitWidth: 120
    implicitHeight: 4

    background: Rectangle {
        radius: height / 2
        color: TolvoTheme.faded(TolvoTheme.textSecondary, 0.18)
    }
    contentItem: Item {
        Rectangle {
            width: root.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: root.tint
        }
    }
}
