import QtQuick
import QtQuick.Controls
import TolvoCloud

// The desktop's default toggle in a form: a check box with its text.
CheckBox {
    id: root

    property real fontSize: TolvoTheme.bodySize

    font.pixelSize: fontSize
    spacing: 6
    padding: 2
    Accessible.name: text

    indicator: Rectangle {
        x: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        radius: 3
        color: root.checked ? TolvoTheme.accent : TolvoTheme.controlBackground
        border.width: root.checked ? 0 : 1
        border.color: TolvoTheme.border

        SystemImage {
            anchors.centerIn: parent
            visible: root.checked
            name: "checkmark"
            size: 11
            weight: Font.Bold
            color: "white"
        }

        FocusRing {
            visible: root.visualFocus
            controlRadius: 3
        }
    }

    contentItem: PlainText {
        leftPadding: root.indicator.width + root.spacing
        text: root.text
        font: root.font
        color: TolvoTheme.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
}
