import QtQuick
import TolvoCloud

// The keyboard focus ring every control draws around itself: a 2 px accent outline with a 1 px gap in
// the window's colour inside it, so that it stands out on an accent fill (a prominent button, the
// shown tab, a switch that is on) as well as against the row behind. Bind `visible` to the control's
// keyboard focus:
//     FocusRing { visible: root.visualFocus; controlRadius: 6 }
Rectangle {
    id: root

    // The corner radius of what it rings; the ring follows it 3 px further out.
    property real controlRadius: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 2
    border.color: TolvoTheme.accent

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: root.controlRadius + 1
        color: "transparent"
        border.width: 1
        border.color: TolvoTheme.windowBackground
    }
}
