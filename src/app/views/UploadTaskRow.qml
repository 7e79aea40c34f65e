import QtQuick
import QtQuick.Layouts
import TolvoCloud

// One task of the Uploads tab. The row stays as its task's status changes; only the status view on the
// right follows it, and a progress report moves the bar without rebuilding anything.
ListRow {
    id: root

    required property AppViewModel appVM
    required property var modelData
    required property string fileName
    required property string formattedSize
    required property var status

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
            Text {
                objectName: "taskFileName"
                Layout.fillWidth: true
                text: root.fileName
                elide: Text.ElideMiddle
                font.pixelSize: 13
                font.weight: Font.Medium
                color: TolvoTheme.textPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "taskFileSize"
                text: root.formattedSize
                font.pixelSize: 11
                color: TolvoTheme.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            objectName: "taskStatus"
            Layout.alignment: Qt.AlignVCenter
            // Swapped only when the kind of status changes; progress updates reach the bar in place.
            sourceComponent: {
                switch (root.status.kind) {
                case "uploading": return progressView
                case "completed": return completedView
                case "failed": return failedView
                default: return queuedView
                }
            }
        }
    }

    Component {
        id: progressView
        LinearProgress {
            objectName: "taskProgress"
            implicitWidth: 100
            value: root.status.progress
            tint: TolvoTheme.accent
        }
    }
    Component {
        id: completedView
        RowLayout {
            spacing: 8
            SystemImage {
                name: "checkmark.circle.fill"
                size: 13
                color: TolvoTheme.success
            }
            TolvoButton {
                objectName: "copyWebLinkButton"
                text: "Copy Web Link"
                controlSize: "small"
                onClicked: ViewSupport.copy(root.status.shareURL)
            }
        }
    }
    Component {
        id: failedView
        RowLayout {
            spacing: 8
            Text {
                objectName: "taskError"
                text: root.status.error
                font.pixelSize: 11
                color: TolvoTheme.red
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TolvoButton {
                objectName: "retryButton"
                text: "Retry"
                controlSize: "small"
                onClicked: root.appVM.retryUpload(root.modelData.id)
            }
        }
    }
    Component {
        id: queuedView
        Text {
            objectName: "taskQueued"
            text: "Queued"
            font.pixelSize: 11
            color: TolvoTheme.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
