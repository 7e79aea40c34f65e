import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import TolvoCloud

// The tray panel's drop zone: a dashed rounded outline that turns to the accent while files hover it.
Item {
    id: root

    // True while a drag carrying local files hovers the zone.
    property bool isTargetedForDrop: false

    // The dropped URLs in the order the drop gives them; the receiver picks the local files.
    signal filesDropped(var urls)

    implicitHeight: content.implicitHeight
    implicitWidth: content.implicitWidth

    Rectangle {
        objectName: "dropZoneFill"
        anchors.fill: parent
        color: root.isTargetedForDrop ? TolvoTheme.faded(TolvoTheme.accent, 0.08)
                                      : TolvoTheme.faded(TolvoTheme.subtleFill, 0.5)
    }

    Shape {
        id: outline
        objectName: "dropZoneOutline"

        // Stroked inside the edge: the path runs half a line in from it.
        readonly property real lineWidth: 1.5
        readonly property real l: lineWidth / 2
        readonly property real t: lineWidth / 2
        readonly property real r: width - lineWidth / 2
        readonly property real b: height - lineWidth / 2
        readonly property real radius: Math.max(0, Math.min(10 - lineWidth / 2, (r - l) / 2, (b - t) / 2))
        readonly property color strokeColor: root.isTargetedForDrop ? TolvoTheme.accent : TolvoTheme.border

        anchors.fill: parent

        ShapePath {
            strokeColor: outline.strokeColor
            strokeWidth: outline.lineWidth
            fillColor: "transparent"
            // Dashes and gaps of 4, given in units of the line width.
            strokeStyle: ShapePath.DashLine
            dashPattern: [4 / outline.lineWidth, 4 / outline.lineWidth]
            dashOffset: 0
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10

            startX: outline.l + outline.radius
            startY: outline.t
            PathLine { x: outline.r - outline.radius; y: outline.t }
            PathArc { x: outline.r; y: outline.t + outline.radius; radiusX: outline.radius; radiusY: outline.radius }
            PathLine { x: outline.r; y: outline.b - outline.radius }
            PathArc { x: outline.r - outline.radius; y: outline.b; radiusX: outline.radius; radiusY: outline.radius }
            PathLine { x: outline.l + outline.radius; y: outline.b }
            PathArc { x: outline.l; y: outline.b - outline.radius; radiusX: outline.radius; radiusY: outline.radius }
            PathLine { x: outline.l; y: outline.t + outline.radius }
            PathArc { x: outline.l + outline.radius; y: outline.t; radiusX: outline.radius; radiusY: outline.radius }
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        SystemImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            name: "arrow.up.and.down.and.arrow.left.and.right"
            size: 16
            color: TolvoTheme.accent
        }
        PlainText {
            Layout.alignment: Qt.AlignHCenter
            text: "Drop files here to upload"
            font.pixelSize: 12
            font.weight: Font.Bold
            color: TolvoTheme.textPrimary
        }
        PlainText {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            text: "Stored on Tolvo • Zero local space"
            font.pixelSize: 10
            color: TolvoTheme.textSecondary
        }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            drag.accepted = ViewSupport.fileURLs(drag.urls).length > 0
            root.isTargetedForDrop = drag.accepted
        }
        onExited: root.isTargetedForDrop = false
        onDropped: drop => {
            root.isTargetedForDrop = false
            drop.accept(Qt.CopyAction)
            root.filesDropped(drop.urls)
        }
    }
}
