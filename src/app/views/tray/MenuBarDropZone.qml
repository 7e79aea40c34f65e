import QtQuick
import QtQuick.Layouts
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

    DashedOutline {
        objectName: "dropZoneOutline"
        anchors.fill: parent
        lineWidth: 1.5
        radius: 10
        dashLength: 4
        strokeColor: root.isTargetedForDrop ? TolvoTheme.accent : TolvoTheme.border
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
            font.pixelSize: TolvoTheme.detailSize
            font.weight: Font.Bold
            color: TolvoTheme.textPrimary
        }
        PlainText {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 16
            text: "Stored on Tolvo • Zero local space"
            font.pixelSize: TolvoTheme.footnoteSize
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
