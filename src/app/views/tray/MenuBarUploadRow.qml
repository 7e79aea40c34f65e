import QtQuick
import QtQuick.Layouts
import TolvoCloud

// One of the tray panel's recent uploads: the file's name and its state, errors shown only as "Failed".
RowLayout {
    id: root

    required property string fileName
    required property uploadStatus status

    objectName: "recentRow"
    spacing: 8

    SystemImage {
        name: "doc.fill"
        size: 11
        color: TolvoTheme.accent
    }
    PlainText {
        objectName: "recentFileName"
        Layout.fillWidth: true
        text: root.fileName
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: 11
    }
    Loader {
        objectName: "recentStatus"
        // The name gives way; the status keeps its width.
        Layout.minimumWidth: implicitWidth
        sourceComponent: {
            switch (root.status.kind) {
            case UploadStatus.Kind.uploading: return progressView
            case UploadStatus.Kind.completed: return completedView
            case UploadStatus.Kind.failed: return failedView
            default: return queuedView
            }
        }
    }

    Component {
        id: progressView
        LinearProgress {
            objectName: "recentProgress"
            implicitWidth: 40
            value: root.status.progress
            tint: TolvoTheme.accent
        }
    }
    Component {
        id: completedView
        TolvoButton {
            objectName: "copyLinkButton"
            text: "Copy Link"
            controlSize: TolvoButton.Mini
            onClicked: ViewSupport.copy(root.status.shareURL)
        }
    }
    Component {
        id: failedView
        PlainText {
            objectName: "recentFailed"
            text: "Failed"
            font.pixelSize: 10
            color: TolvoTheme.red
        }
    }
    Component {
        id: queuedView
        PlainText {
            objectName: "recentQueued"
            text: "Queued"
            font.pixelSize: 10
            color: TolvoTheme.textSecondary
        }
    }
}
