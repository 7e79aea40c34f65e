import QtQuick
import QtQuick.Controls
import TolvoCloud

// The thin line between groups of a TolvoMenu.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 6
    rightPadding: 6

    contentItem: Rectangle {
        implicitWidth: 160
        implicitHeight: 1
        color: TolvoTheme.border
    }
}
