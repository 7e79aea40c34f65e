import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The main window's content: the four tabs, the upload overlay above them while an upload is followed,
// the share sheet for the Space the view model names, and the update dialog.
Item {
    id: root

    required property AppViewModel appVM

    implicitWidth: 860
    implicitHeight: 580

    ColumnLayout {
        id: tabView
        objectName: "tabView"
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tabBar.implicitHeight + 16
            color: TolvoTheme.windowBackground

            TabBar {
                id: tabBar
                objectName: "tabBar"
                anchors.centerIn: parent
                spacing: 2
                padding: 2
                // The tab shown follows the view model both ways: a click sets it, and a change made
                // elsewhere (the tray panel's Settings) switches the tab.
                currentIndex: root.appVM.selectedTab
                onCurrentIndexChanged: {
                    if (root.appVM.selectedTab !== currentIndex)
                        root.appVM.selectedTab = currentIndex
                }
                background: Rectangle {
                    radius: 8
                    color: TolvoTheme.controlBackground
                    border.width: 1
                    border.color: TolvoTheme.border
                }

                MainTabButton { objectName: "spacesTab"; text: "Spaces & Tolvos"; systemImage: "folder.fill" }
                MainTabButton { objectName: "syncTab"; text: "Folder Sync"; systemImage: "arrow.triangle.2.circlepath" }
                MainTabButton { objectName: "uploadsTab"; text: "Uploads"; systemImage: "arrow.up.circle.fill" }
                MainTabButton { objectName: "settingsTab"; text: "Settings"; systemImage: "gearshape.fill" }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TolvoTheme.divider
        }

        // In the order of AppViewModel.TabItem.
        StackLayout {
            id: pages
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.appVM.selectedTab

            TabPage {
                objectName: "spacesPage"
                current: pages.currentIndex === 0
                view: "DashboardView"
                properties: ({ appVM: root.appVM })
            }
            TabPage {
                objectName: "syncPage"
                current: pages.currentIndex === 1
                view: "SyncJobsView"
                properties: ({ appVM: root.appVM })
            }
            TabPage {
                objectName: "uploadsPage"
                current: pages.currentIndex === 2
                view: "UploadQueueView"
                properties: ({ appVM: root.appVM })
            }
            TabPage {
                objectName: "settingsPage"
                current: pages.currentIndex === 3
                view: "SettingsView"
                properties: ({ appVM: root.appVM })
            }
        }
    }

    // Above the tabs while an upload is followed, scaling up from 95 % as it fades in and back down as
    // it fades out.
    UploadTakeoverPresenter {
        objectName: "overlayPresenter"
        anchors.fill: parent
        z: 100
        appVM: root.appVM
        backdropSource: tabView
    }

    // Shown while the view model names a Space; closing it clears the name.
    ShareSpaceSheetPresenter {
        appVM: root.appVM
    }

    UpdateDialogHost {
        appVM: root.appVM
    }
}
