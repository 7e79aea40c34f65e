import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The desktop's on/off switch: a capsule track, accent while on, with a white knob; the label (if any)
// after it, at two control sizes.
Switch {
    id: root

    enum ControlSize { Mini, Regular }

    property int controlSize: TolvoSwitch.Regular
    property real fontSize: TolvoTheme.bodySize
    property color tint: TolvoTheme.accent

    readonly property real trackHeight: controlSize === TolvoSwitch.Mini ? 14 : 20
    readonly property real trackWidth: controlSize === TolvoSwitch.Mini ? 24 : 36

    padding: 0
    spacing: 8
    font.pixelSize: fontSize
    opacity: enabled ? 1 : 0.45
    Layout.minimumWidth: implicitWidth
    Accessible.name: text

    indicator: Rectangle {
        x: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: root.trackWidth
        implicitHeight: root.trackHeight
        radius: height / 2
        color: root.checked ? root.tint : TolvoTheme.faded(TolvoTheme.textSecondary, 0.25)

        Rectangle {
            readonly property real inset: 2
            x: root.checked ? parent.width - width - inset : inset
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            color: "white"
            border.width: 0.5
            border.color: TolvoTheme.faded("black", 0.1)
            Behavior on x {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }

        FocusRing {
            visible: root.visualFocus
            controlRadius: height / 2
        }
    }

    // Carries the switch's width also without a label.
    contentItem: PlainText {
        leftPadding: root.indicator.width + (root.text !== "" ? root.spacing : 0)
        verticalAlignment: Text.AlignVCenter
        text: root.text
        font: root.font
        color: TolvoTheme.textPrimary
    }
}
