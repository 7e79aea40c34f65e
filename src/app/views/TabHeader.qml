import QtQuick
import QtQuick.Layouts

// A tab's header: title and subtitle on the left, the tab's controls on the right, the divider below.
ColumnLayout {
    id: root

    property string title
    property string subtitle
    default property alias trailing: trailingRow.data
    property alias trailingSpacing: trailingRow.spacing

    spacing: 0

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
                spacing: 2
                Text {
                    objectName: "headerTitle"
                    text: root.title
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                Text {
                    objectName: "headerSubtitle"
                    text: root.subtitle
                    font.pixelSize: 12
                    color: TolvoTheme.textSecondary
                }
            }
            Item { Layout.fillWidth: true }
            RowLayout {
                id: trailingRow
            }
        }
    }
    Divider { Layout.fillWidth: true }
}
