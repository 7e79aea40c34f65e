import QtQuick
import QtQuick.Layouts
import TolvoCloud

// An upload's status at the end of its row: the bar while it uploads, the button that copies its link
// once it completed, its failure, or "Queued". The full form (the Uploads tab) marks a completion and
// gives a failure's message with a Retry button; the compact form (the tray panel) keeps to a small
// button and "Failed". Only a change of the kind of status swaps what is shown; progress reaches the bar
// in place.
//     UploadStatusView { status: root.status; onRetryClicked: root.appVM.retryUpload(root.modelData.id) }
Loader {
    id: root

    required property uploadStatus status
    property bool compact: false

    // The full form's Retry button was clicked.
    signal retryClicked()

    readonly property bool showsMessage: !compact && status.kind === UploadStatus.Kind.failed

    // A long failure message shares the room with the name; everything else keeps its own width.
    Layout.fillWidth: showsMessage
    Layout.maximumWidth: implicitWidth
    Layout.minimumWidth: showsMessage ? Math.min(implicitWidth, 160) : implicitWidth
    sourceComponent: {
        switch (status.kind) {
        case UploadStatus.Kind.uploading: return progressView
        case UploadStatus.Kind.completed: return completedView
        case UploadStatus.Kind.failed: return failedView
        default: return queuedView
        }
    }

    // Each piece reaches the status and the form through its typed `view`: qmllint (Qt 6.4) cannot
    // resolve this file's ids inside a Component, but checks everything read through the property.
    // Remove when the oldest supported Qt's qmllint resolves them there: then read `root` directly.
    Component {
        id: progressView
        LinearProgress {
            readonly property UploadStatusView view: root
            objectName: "statusProgress"
            implicitWidth: view.compact ? 40 : 100
            value: view.status.progress
            tint: TolvoTheme.accent
        }
    }
    Component {
        id: completedView
        RowLayout {
            id: completed
            readonly property UploadStatusView view: root
            spacing: 8
            SystemImage {
                visible: !completed.view.compact
                name: "checkmark.circle.fill"
                size: 13
                color: TolvoTheme.success
            }
            TolvoButton {
                objectName: "copyLinkButton"
                text: completed.view.compact ? "Copy Link" : "Copy Web Link"
                controlSize: completed.view.compact ? TolvoButton.Mini : TolvoButton.Small
                onClicked: ViewSupport.copy(completed.view.status.shareURL)
            }
        }
    }
    Component {
        id: failedView
        RowLayout {
            id: failed
            readonly property UploadStatusView view: root
            spacing: 8
            PlainText {
                objectName: "statusFailure"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                // The message whole, however long: the row grows to hold it.
                text: failed.view.compact ? "Failed" : failed.view.status.error
                wrapMode: Text.Wrap
                font.pixelSize: failed.view.compact ? TolvoTheme.footnoteSize : TolvoTheme.captionSize
                color: TolvoTheme.red
            }
            TolvoButton {
                objectName: "retryButton"
                visible: !failed.view.compact
                text: "Retry"
                controlSize: TolvoButton.Small
                onClicked: failed.view.retryClicked()
            }
        }
    }
    Component {
        id: queuedView
        PlainText {
            readonly property UploadStatusView view: root
            objectName: "statusQueued"
            text: "Queued"
            font.pixelSize: view.compact ? TolvoTheme.footnoteSize : TolvoTheme.captionSize
            color: TolvoTheme.textSecondary
        }
    }
}
