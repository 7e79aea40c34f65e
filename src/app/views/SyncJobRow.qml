import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// One folder sync job: what it syncs where and how often, its live status and its controls. Every
// action goes to the sync service by the job's id.
RowLayout {
    id: root

    required property AppViewModel appVM
    required property syncJob job
    // The job's row status from the jobs model; idle when it has none.
    required property syncStatus status

    spacing: 16

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup(point.position.x, point.position.y)
    }

    IconTile {
        objectName: "jobTile"
        size: 40
        cornerRadius: 8
        fillColor: root.job.isEnabled ? TolvoTheme.accent : TolvoTheme.subtleFill
        fillOpacity: root.job.isEnabled ? 0.12 : 1
        systemImage: "folder.fill"
        symbolSize: 18
        symbolColor: root.job.isEnabled ? TolvoTheme.accent : TolvoTheme.textSecondary
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "jobName"
                // Shrinks (elided) only when the row runs out of room.
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 40
                text: root.job.name
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Bold
                color: TolvoTheme.textPrimary
            }
            Badge {
                objectName: "targetBadge"
                text: "\u2192 " + root.job.targetSpaceName
                fontSize: 11
                fontWeight: Font.DemiBold
                badgeColor: TolvoTheme.accent
                backgroundColor: TolvoTheme.subtleFill
            }
        }
        Text {
            objectName: "jobPath"
            Layout.fillWidth: true
            text: root.job.localFolderPath
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: TolvoTheme.textSecondary
        }
        RowLayout {
            spacing: 12
            Text {
                objectName: "jobMode"
                text: "Mode: " + root.job.frequency
                font.pixelSize: 10
                color: TolvoTheme.textSecondary
            }
            Text {
                objectName: "jobLastSync"
                text: "\u2022 Last sync: " + root.job.lastSyncDisplay
                font.pixelSize: 10
                color: TolvoTheme.textSecondary
            }
            Text {
                objectName: "jobFilesSynced"
                visible: root.job.totalFilesSynced > 0
                text: "\u2022 " + root.job.totalFilesSynced + " files synced"
                font.pixelSize: 10
                color: TolvoTheme.textSecondary
            }
        }
    }

    ColumnLayout {
        objectName: "syncingStatus"
        visible: root.status.kind === "syncing"
        spacing: 2
        LinearProgress {
            objectName: "syncProgress"
            Layout.alignment: Qt.AlignRight
            implicitWidth: 80
            value: root.status.progress
            tint: TolvoTheme.accent
        }
        Text {
            objectName: "syncCurrentFile"
            Layout.alignment: Qt.AlignRight
            Layout.maximumWidth: 160
            text: root.status.currentFile
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 9
            color: TolvoTheme.textSecondary
        }
    }
    SystemImage {
        objectName: "successStatus"
        visible: root.status.kind === "success"
        name: "checkmark.circle.fill"
        size: 14
        color: TolvoTheme.success
    }
    Text {
        objectName: "errorStatus"
        visible: root.status.kind === "error"
        Layout.maximumWidth: 200
        text: root.status.message
        wrapMode: Text.WordWrap
        font.pixelSize: 10
        color: TolvoTheme.red
    }

    RowLayout {
        spacing: 8
        TolvoButton {
            objectName: "syncNowButton"
            systemImage: "arrow.triangle.2.circlepath"
            symbolSize: 12
            buttonStyle: "bordered"
            controlSize: "small"
            help: "Sync Now"
            enabled: root.job.isEnabled
            onClicked: root.appVM.syncNow(root.job)
        }
        TolvoSwitch {
            objectName: "enableSwitch"
            controlSize: "mini"
            checked: root.job.isEnabled
            // The service flips the stored job by its id; the row follows the changed list.
            onToggled: root.appVM.toggleSyncJob(root.job)
        }
        TolvoButton {
            objectName: "deleteButton"
            systemImage: "trash"
            symbolSize: 11
            symbolColor: TolvoTheme.faded(TolvoTheme.red, 0.7)
            buttonStyle: "borderless"
            help: "Delete Sync Job"
            onClicked: root.appVM.removeSyncJob(root.job)
        }
    }

    // An item of the row's menu: a compact line, highlighted in the accent colour.
    component JobMenuItem: MenuItem {
        id: menuItem
        property color textColor: TolvoTheme.textPrimary
        implicitHeight: 24
        font.pixelSize: 13
        contentItem: Text {
            leftPadding: 8
            text: menuItem.text
            font: menuItem.font
            color: menuItem.highlighted ? "white" : menuItem.textColor
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: menuItem.highlighted ? TolvoTheme.accent : "transparent"
        }
    }

    Menu {
        id: contextMenu
        objectName: "jobContextMenu"
        padding: 4
        background: Rectangle {
            implicitWidth: 160
            radius: 6
            color: TolvoTheme.controlBackground
            border.width: 1
            border.color: TolvoTheme.border
        }

        JobMenuItem {
            objectName: "menuSyncNow"
            text: "Sync Now"
            // Starts the job also while it is switched off.
            onTriggered: root.appVM.syncNow(root.job)
        }
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: TolvoTheme.border
            }
        }
        JobMenuItem {
            objectName: "menuDelete"
            text: "Delete Sync Job"
            textColor: TolvoTheme.red
            onTriggered: root.appVM.removeSyncJob(root.job)
        }
    }
}
