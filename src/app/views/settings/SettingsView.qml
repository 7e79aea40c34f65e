import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The Settings tab: the storage in use against the quota, and the software-update switch and check.
ScrollView {
    id: root

    required property AppViewModel appVM

    readonly property CloudStorageService storage: appVM.storageService
    readonly property UpdaterService updater: appVM.updaterService

    contentWidth: availableWidth
    // Shown whenever the cards do not fit.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    background: Rectangle {
        color: TolvoTheme.background
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 20

        GlassCard {
            objectName: "storageCard"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            cornerRadius: 14
            padding: 18

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14

                RowLayout {
                    spacing: 8
                    SystemImage {
                        name: "internaldrive.fill"
                        color: TolvoTheme.accent
                    }
                    PlainText {
                        text: "Cloud Storage Quota"
                        font.pixelSize: TolvoTheme.sectionTitleSize
                        font.weight: Font.Bold
                        color: TolvoTheme.textPrimary
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        PlainText {
                            objectName: "usedText"
                            text: ViewSupport.byteSize(root.storage.totalUsedBytes) + " used"
                            font.pixelSize: TolvoTheme.detailSize
                            font.weight: Font.DemiBold
                            color: TolvoTheme.textPrimary
                        }
                        Item { Layout.fillWidth: true }
                        PlainText {
                            objectName: "quotaText"
                            text: root.appVM.quotaText
                            font.pixelSize: TolvoTheme.detailSize
                            color: TolvoTheme.textSecondary
                        }
                    }
                    LinearProgress {
                        objectName: "quotaBar"
                        Layout.fillWidth: true
                        value: root.appVM.quotaFraction
                        tint: TolvoTheme.accent
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Row {
                        spacing: 4
                        SystemImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "sparkles"
                            size: 11
                            color: TolvoTheme.textSecondary
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Zero Local Footprint Active"
                            font.pixelSize: TolvoTheme.captionSize
                            color: TolvoTheme.textSecondary
                        }
                    }
                    Item { Layout.fillWidth: true }
                    PlainText {
                        objectName: "spaceCountText"
                        // No singular: "1 Spaces", as everywhere the count is shown.
                        text: root.storage.spacesModel.count + " Spaces"
                        font.pixelSize: TolvoTheme.captionSize
                        font.weight: Font.Medium
                        color: TolvoTheme.textSecondary
                    }
                }
            }
        }

        GlassCard {
            objectName: "updatesCard"
            Layout.fillWidth: true
            Layout.bottomMargin: 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            cornerRadius: 14
            padding: 18

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14

                RowLayout {
                    spacing: 8
                    SystemImage {
                        name: "arrow.triangle.2.circlepath"
                        color: TolvoTheme.accent
                    }
                    PlainText {
                        text: "Software Updates"
                        font.pixelSize: TolvoTheme.sectionTitleSize
                        font.weight: Font.Bold
                        color: TolvoTheme.textPrimary
                    }
                }

                // The desktop's default toggle, as in every form of the app.
                TolvoCheckBox {
                    objectName: "automaticChecksToggle"
                    text: "Automatically check for updates daily"
                    fontSize: TolvoTheme.bodySize
                    checked: root.updater.automaticChecksEnabled
                    onToggled: root.updater.automaticChecksEnabled = checked
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    PlainText {
                        objectName: "lastCheckText"
                        text: root.updater.lastCheckDate === undefined
                              ? "Never checked"
                              : "Last check: " + ViewSupport.abbreviatedDateShortTime(root.updater.lastCheckDate)
                        font.pixelSize: TolvoTheme.captionSize
                        color: TolvoTheme.textSecondary
                    }
                    Item { Layout.fillWidth: true }
                    TolvoButton {
                        objectName: "checkForUpdatesButton"
                        text: "Check for Updates"
                        buttonStyle: TolvoButton.Bordered
                        controlSize: TolvoButton.Small
                        enabled: root.updater.canCheckForUpdates
                        onClicked: root.appVM.checkForUpdates()
                    }
                }
            }
        }
    }
}
