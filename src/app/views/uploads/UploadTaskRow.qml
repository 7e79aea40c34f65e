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
                font.pixelSize: 13
                font.weight: Font.Medium
                color: TolvoTheme.textPrimary
            }
            PlainText {
                objectName: "taskFileSize"
                text: root.formattedSize
                font.pixelSize: 11
                color: TolvoTheme.textSecondary
            }
        }
        Loader {
            objectName: "taskStatus"
            Layout.alignment: Qt.AlignVCenter
            // A long failure message shares the room with the name; the rest keeps its own width.
            Layout.fillWidth: root.status.kind === UploadStatus.Kind.failed
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: root.status.kind === UploadStatus.Kind.failed ? Math.min(implicitWidth, 160) : implicitWidth
            // Swapped only when the kind of status changes; progress updates reach the bar in place.
            sourceComponent: {
                switch (root.status.kind) {
                case UploadStatus.Kind.uploading: return progressView
                case UploadStatus.Kind.completed: return completedView
                case UploadStatus.Kind.failed: return failedView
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
                controlSize: TolvoButton.Small
                onClicked: ViewSupport.copy(root.status.shareURL)
            }
        }
    }
    Component {
        id: failedView
        RowLayout {
            spacing: 8
            PlainText {
                objectName: "taskError"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                text: root.status.error
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 11
                color: TolvoTheme.red
            }
            TolvoButton {
                objectName: "retryButton"
                text: "Retry"
                controlSize: TolvoButton.Small
                onClicked: root.appVM.retryUpload(root.modelData.id)
            }
        }
    }
    Component {
        id: queuedView
        PlainText {
            objectName: "taskQueued"
            text: "Queued"
            font.pixelSize: 11
            color: TolvoTheme.textSecondary
        }
    }
}
