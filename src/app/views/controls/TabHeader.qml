import QtQuick
import QtQuick.Layouts
import TolvoCloud

// A tab's header: title and subtitle on the left, the tab's controls on the right, the divider below.
// A view with a richer left side gives its own block as `leading`, in place of title and subtitle.
ColumnLayout {
    id: root

    property string title
    property string subtitle
    default property alias trailing: trailingRow.data
    property alias trailingSpacing: trailingRow.spacing
    property Item leading: null

    spacing: 0

    onLeadingChanged: adoptLeading()
    Component.onCompleted: adoptLeading()

    function adoptLeading() {
        if (!leading)
            return
        leading.parent = leadingHolder
        leading.width = Qt.binding(() => leadingHolder.width)
        leading.anchors.verticalCenter = leadingHolder.verticalCenter
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: headerRow.implicitHeight + 32
        color: TolvoTheme.controlBackground

        RowLayout {
            id: headerRow
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.topMargin: 16
            anchors.bottomMargin: 16

            ColumnLayout {
                visible: !root.leading
                spacing: 2
                PlainText {
                    objectName: "headerTitle"
                    text: root.title
                    font.pixelSize: TolvoTheme.titleSize
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                PlainText {
                    objectName: "headerSubtitle"
                    text: root.subtitle
                    font.pixelSize: TolvoTheme.detailSize
                    color: TolvoTheme.textSecondary
                }
            }
            Item {
                id: leadingHolder
                visible: !!root.leading
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                implicitWidth: root.leading ? root.leading.implicitWidth : 0
                implicitHeight: root.leading ? root.leading.implicitHeight : 0
            }
            Item {
                visible: !root.leading
                Layout.fillWidth: true
            }
            RowLayout {
                id: trailingRow
            }
        }
    }
    Divider { Layout.fillWidth: true }
}
