import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The tray panel's content: the title with a button to the main window, the storage in use, a drop
// zone that uploads into the current Space, the first three uploads of the queue, Settings and Quit.
Rectangle {
    id: root

    required property AppViewModel appVM

    readonly property LeadingRowsModel recentTasks: LeadingRowsModel {
        sourceModel: root.appVM.uploadQueue.tasksModel
        limit: 3
    }

    function openMainWindow() {
        AppWindows.openMainWindow()
    }
    function openSettings() {
        appVM.selectedTab = AppViewModel.TabItem.settings
        openMainWindow()
    }
    function quit() {
        Qt.quit()
    }
    // The local file URLs of a drop go into the current Space, shown in the main window's overlay.
    function handleDrop(urls) {
        const files = ViewSupport.fileURLs(urls)
        if (files.length === 0)
            return
        const space = appVM.storageService.currentSpace
        appVM.startTakeoverUpload(files, space === undefined ? "" : space.id, FileExpiry.FileExpiryOption.never)
        openMainWindow()
    }

    implicitWidth: 290
    implicitHeight: column.implicitHeight
    color: TolvoTheme.surface

    ColumnLayout {
        id: column
        width: 290
        spacing: 12

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 12
            spacing: 8

            Item {
                objectName: "appIcon"
                implicitWidth: 22
                implicitHeight: 22
                GradientFill {
                    anchors.fill: parent
                    radius: 6
                }
                SystemImage {
                    anchors.centerIn: parent
                    name: "cloud.fill"
                    size: 11
                    weight: Font.Bold
                    color: "white"
                }
            }
            ColumnLayout {
                PlainText {
                    text: "Tolvo Cloud"
                    font.pixelSize: TolvoTheme.bodySize
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
            }
            Item { Layout.fillWidth: true }
            TolvoButton {
                objectName: "openWindowButton"
                buttonStyle: TolvoButton.Plain
                systemImage: "macwindow"
                symbolSize: 13
                symbolColor: TolvoTheme.textSecondary
                help: "Open Tolvo Cloud"
                onClicked: root.openMainWindow()
            }
        }

        ColumnLayout {
            objectName: "storageUsage"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                PlainText {
                    objectName: "quotaText"
                    text: root.appVM.quotaText
                    font.pixelSize: TolvoTheme.footnoteSize
                    color: TolvoTheme.textSecondary
                }
                Item { Layout.fillWidth: true }
                PlainText {
                    objectName: "quotaPercent"
                    // The used share in whole percent, cut toward zero: 99.9 % reads 99.
                    text: Math.trunc(root.appVM.quotaFraction * 100) + "% used"
                    font.pixelSize: TolvoTheme.footnoteSize
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
            }
            LinearProgress {
                objectName: "quotaBar"
                Layout.fillWidth: true
                value: root.appVM.quotaFraction
                tint: TolvoTheme.accent
            }
        }

        MenuBarDropZone {
            objectName: "dropZone"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            onFilesDropped: urls => root.handleDrop(urls)
        }

        ColumnLayout {
            objectName: "recentUploads"
            visible: root.recentTasks.count > 0
            Layout.fillWidth: true
            spacing: 6

            PlainText {
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                text: "RECENT UPLOADS"
                font.pixelSize: TolvoTheme.badgeSize
                font.weight: Font.Bold
                color: TolvoTheme.textSecondary
            }
            Repeater {
                model: root.recentTasks
                delegate: MenuBarUploadRow {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                }
            }
        }

        Divider {
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 10

            TolvoButton {
                objectName: "settingsButton"
                buttonStyle: TolvoButton.Plain
                text: "Settings"
                fontSize: TolvoTheme.captionSize
                labelColor: TolvoTheme.textSecondary
                onClicked: root.openSettings()
            }
            Item { Layout.fillWidth: true }
            TolvoButton {
                objectName: "quitButton"
                buttonStyle: TolvoButton.Plain
                text: "Quit"
                fontSize: TolvoTheme.captionSize
                labelColor: TolvoTheme.textSecondary
                onClicked: root.quit()
            }
        }
    }
}
