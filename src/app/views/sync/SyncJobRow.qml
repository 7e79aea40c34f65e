import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// One folder sync job in the jobs list: what it syncs where and how often, its live status and its
// controls. Every action goes to the sync service by the job's id.
ListRow {
    id: root

    required property AppViewModel appVM
    // The job as the jobs model hands it in, its count of synced files, and its status role (idle when
    // it has none).
    required property syncJob modelData
    required property int totalFilesSynced
    required property syncStatus status
    readonly property syncJob job: modelData

    objectName: "jobRow_" + modelData.id
    accessibleName: modelData.name
    verticalPadding: 8
    onContextMenuRequested: (x, y) => contextMenu.popup(root, x, y)

    RowLayout {
        width: parent.width
        spacing: 16

        IconTile {
            objectName: "jobTile"
            size: 40
            cornerRadius: 8
            fillColor: root.job.isEnabled ? TolvoTheme.accent : TolvoTheme.onRowFill
            fillOpacity: root.job.isEnabled ? 0.12 : 1
            systemImage: "folder.fill"
            symbolSize: 18
            symbolColor: root.job.isEnabled ? TolvoTheme.accent : TolvoTheme.textSecondary
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3

            // The name and the Space badge at their natural widths. Only when both do not fit does the
            // badge give way, down to what the name leaves of the line, the name keeping at least 60%.
            // Plain widths rather than a RowLayout: a layout snaps a width below a text's fractional
            // natural width (cutting a name that fits), and a limit bound to its own width goes stale.
            Item {
                id: titleLine
                readonly property real spacing: 8
                readonly property real room: width - spacing
                Layout.fillWidth: true
                implicitWidth: jobName.implicitWidth + spacing + targetBadge.implicitWidth
                implicitHeight: Math.max(jobName.implicitHeight, targetBadge.implicitHeight)

                PlainText {
                    id: jobName
                    objectName: "jobName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(Math.ceil(implicitWidth),
                                    Math.max(titleLine.room - Math.ceil(targetBadge.implicitWidth),
                                             titleLine.room * 0.6))
                    text: root.job.name
                    elide: Text.ElideRight
                    font.pixelSize: TolvoTheme.sectionTitleSize
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                Badge {
                    id: targetBadge
                    objectName: "targetBadge"
                    x: jobName.width + titleLine.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(Math.ceil(implicitWidth), Math.max(0, titleLine.room - jobName.width))
                    text: "\u2192 " + root.job.targetSpaceName
                    fontSize: TolvoTheme.captionSize
                    fontWeight: Font.DemiBold
                    badgeColor: TolvoTheme.accent
                    backgroundColor: TolvoTheme.onRowFill
                }
            }
            PlainText {
                objectName: "jobPath"
                Layout.fillWidth: true
                text: root.job.localFolderPath
                // The folder's own name, at the end, stays readable.
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: TolvoTheme.captionSize
                color: TolvoTheme.textSecondary
            }
            RowLayout {
                spacing: 12
                PlainText {
                    objectName: "jobMode"
                    text: "Mode: " + root.job.frequencyText
                    font.pixelSize: TolvoTheme.footnoteSize
                    color: TolvoTheme.textSecondary
                }
                PlainText {
                    objectName: "jobLastSync"
                    text: "\u2022 Last sync: " + root.job.lastSyncDisplay
                    font.pixelSize: TolvoTheme.footnoteSize
                    color: TolvoTheme.textSecondary
                }
                PlainText {
                    objectName: "jobFilesSynced"
                    visible: root.totalFilesSynced > 0
                    text: "\u2022 " + root.totalFilesSynced + " files synced"
                    font.pixelSize: TolvoTheme.footnoteSize
                    color: TolvoTheme.textSecondary
                }
            }
        }

        ColumnLayout {
            objectName: "syncingStatus"
            visible: root.status.kind === SyncStatus.Kind.syncing
            spacing: 2
            LinearProgress {
                objectName: "syncProgress"
                Layout.alignment: Qt.AlignRight
                implicitWidth: 80
                value: root.status.progress
                tint: TolvoTheme.accent
            }
            PlainText {
                objectName: "syncCurrentFile"
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: 160
                text: root.status.currentFile
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: TolvoTheme.badgeSize
                color: TolvoTheme.textSecondary
            }
        }
        SystemImage {
            objectName: "successStatus"
            visible: root.status.kind === SyncStatus.Kind.success
            name: "checkmark.circle.fill"
            size: 14
            color: TolvoTheme.success
        }
        PlainText {
            objectName: "errorStatus"
            visible: root.status.kind === SyncStatus.Kind.error
            Layout.maximumWidth: 200
            text: root.status.message
            wrapMode: Text.WordWrap
            font.pixelSize: TolvoTheme.footnoteSize
            color: TolvoTheme.red
        }

        RowLayout {
            spacing: 8
            TolvoButton {
                objectName: "syncNowButton"
                systemImage: "arrow.triangle.2.circlepath"
                symbolSize: 12
                buttonStyle: TolvoButton.Bordered
                controlSize: TolvoButton.Small
                help: "Sync Now"
                enabled: root.job.isEnabled
                onClicked: root.appVM.syncNow(root.job)
            }
            TolvoSwitch {
                objectName: "enableSwitch"
                controlSize: TolvoSwitch.Mini
                checked: root.job.isEnabled
                Accessible.name: "Sync Enabled"
                // The service flips the stored job by its id; the row follows the changed list.
                onToggled: root.appVM.toggleSyncJob(root.job)
            }
            TolvoButton {
                objectName: "deleteButton"
                systemImage: "trash"
                symbolSize: 11
                symbolColor: TolvoTheme.faded(TolvoTheme.red, 0.7)
                buttonStyle: TolvoButton.Borderless
                help: "Delete Sync Job"
                onClicked: root.appVM.removeSyncJob(root.job)
            }
        }
    }

    TolvoMenu {
        id: contextMenu
        objectName: "jobContextMenu"

        TolvoMenuItem {
            objectName: "menuSyncNow"
            text: "Sync Now"
            // Starts the job also while it is switched off.
            onTriggered: root.appVM.syncNow(root.job)
        }
        TolvoMenuSeparator {}
        TolvoMenuItem {
            objectName: "menuDelete"
            text: "Delete Sync Job"
            destructive: true
            onTriggered: root.appVM.removeSyncJob(root.job)
        }
    }
}
