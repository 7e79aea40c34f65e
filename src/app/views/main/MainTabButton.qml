import QtQuick
import QtQuick.Controls
import TolvoCloud

// One tab of the main window's tab bar: a symbol and a label on a segment that fills with the accent
// while its tab is shown.
TabButton {
    id: root

    required property string systemImage

    width: implicitWidth
    hoverEnabled: true
    padding: 0
    horizontalPadding: 14
    verticalPadding: 5
    font.pixelSize: TolvoTheme.bodySize
    Accessible.name: text

    contentItem: Row {
        spacing: 6
        SystemImage {
            anchors.verticalCenter: parent.verticalCenter
            name: root.systemImage
            size: 14
            color: root.checked ? "white" : TolvoTheme.textSecondary
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.checked ? "white" : TolvoTheme.textPrimary
        }
    }

    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: root.checked ? TolvoTheme.accent
                            : root.down ? TolvoTheme.border
                                        : root.hovered ? TolvoTheme.subtleFill : "transparent"
    }

    FocusRing {
        visible: root.visualFocus
        controlRadius: 6
    }
}
