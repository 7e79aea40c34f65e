import QtQuick
import QtQuick.Controls
import TolvoCloud

// A context menu in the views' look: a light rounded panel holding TolvoMenuItems and TolvoMenuSeparators.
Menu {
    id: root

    padding: 5

    background: Rectangle {
        implicitWidth: 180
        radius: 6
        color: TolvoTheme.controlBackground
        border.width: 1
        border.color: TolvoTheme.border
    }
}
