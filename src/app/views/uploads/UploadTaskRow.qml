import QtQuick
import QtQuick.Layouts
import TolvoCloud

// One task of the Uploads tab. The row stays as its task's status changes; only the status view on the
// right follows it, and a progress report moves the bar without rebuilding anything.
ListRow {
    id: root

    required property AppViewModel appVM
    required property uploadTask modelData
    required property string fileName
    required property string formattedSize
    required property uploadStatus status

    objectName: "taskRow"
    accessibleName: fileName
    verticalPadding: 6

    RowLayout {
        width: parent.width
        spacing: 12

        IconTile {
            size: 32
            cornerRadius: 6
            fillColor: TolvoTheme.accent
            fillOpacity: 0.1
            systemImage: "doc.fill"
            symbolSize: 14
            symbolColor: TolvoTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainText {
                objectName: "taskFileName"
                Layout.fillWidth: true
                text: root.fileName
                elide: Text.ElideMiddle
                font.pixelSize: TolvoTheme.bodySize
                font.weight: Font.Medium
                color: TolvoTheme.textPrimary
            }
            PlainText {
                objectName: "taskFileSize"
                text: root.formattedSize
                font.pixelSize: TolvoTheme.captionSize
                color: TolvoTheme.textSecondary
            }
        }
        UploadStatusView {
            objectName: "taskStatus"
            Layout.alignment: Qt.AlignVCenter
            status: root.status
            onRetryClicked: root.appVM.retryUpload(root.modelData.id)
        }
    }
}
