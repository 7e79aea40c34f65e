import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The Uploads tab: every task of the upload queue in list order, each row showing its own state.
ColumnLayout {
    id: root

    required property AppViewModel appVM

    readonly property ValueListModel tasks: appVM.uploadQueue.tasksModel
    readonly property bool isEmpty: tasks.count === 0

    spacing: 0

    TabHeader {
        Layout.fillWidth: true
        title: "Upload Queue"
        subtitle: "Real-time cloud upload status and direct share links."

        TolvoButton {
            objectName: "clearCompletedButton"
            visible: !root.isEmpty
            text: "Clear Completed"
            controlSize: TolvoButton.Small
            onClicked: root.appVM.clearCompletedUploads()
        }
    }

    EmptyState {
        objectName: "uploadsEmptyState"
        visible: root.isEmpty
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12
        circleDiameter: 60
        circleColor: TolvoTheme.success
        systemImage: "checkmark.circle.fill"
        imageSize: 32
        title: "All Uploads Complete"
        titleSize: TolvoTheme.subheadingSize
        helpText: "Drag files into any Space or the tray panel to upload."
        helpSize: TolvoTheme.detailSize
    }

    ListLayout {
        objectName: "uploadList"
        visible: !root.isEmpty
        Layout.fillWidth: true
        Layout.fillHeight: true
        model: root.tasks
        delegate: UploadTaskRow {
            appVM: root.appVM
        }
    }
}
