import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The main window's content: the four tabs, the upload overlay above them while an upload is followed,
// and the share sheet for the Space the view model names.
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

            TabPage { appVM: root.appVM; view: "DashboardView" }
            TabPage { appVM: root.appVM; view: "SyncJobsView" }
            TabPage { appVM: root.appVM; view: "UploadQueueView" }
            TabPage { appVM: root.appVM; view: "SettingsView" }
        }
    }

    // Above the tabs while an upload is followed; it scales up from 95 % as it fades in, and back down
    // as it fades out, holding the last state it showed until it is gone.
    Item {
        id: overlayLayer
        objectName: "overlayLayer"

        readonly property bool present: root.appVM.activeTakeoverUpload !== undefined
        property var shownState: null

        function keep() {
            if (present)
                shownState = root.appVM.activeTakeoverUpload
        }

        anchors.fill: parent
        z: 100
        visible: opacity > 0
        opacity: present ? 1 : 0
        scale: present ? 1 : 0.95

        Behavior on opacity {
            NumberAnimation { duration: overlayLayer.present ? 350 : 300; easing.type: Easing.OutCubic }
        }
        Behavior on scale {
            NumberAnimation { duration: overlayLayer.present ? 350 : 300; easing.type: Easing.OutCubic }
        }

        Connections {
            target: root.appVM
            function onActiveTakeoverUploadChanged() { overlayLayer.keep() }
        }
        Component.onCompleted: keep()

        Loader {
            id: overlayLoader
            anchors.fill: parent
            // A fresh overlay each time it appears, with its pulse starting over.
            active: overlayLayer.visible && overlayLayer.shownState !== null
            onActiveChanged: {
                if (active)
                    setSource("UploadTakeoverOverlay.qml", {
                        appVM: root.appVM,
                        uploadState: overlayLayer.shownState,
                        backdropSource: tabView
                    })
            }
            onLoaded: item.uploadState = Qt.binding(() => overlayLayer.shownState)
        }
    }

    // The share sheet: shown while the view model names a Space, made afresh for each Space; closing
    // it, by itself or by the user, clears the name so the same Space can be shared again at once.
    property var shareSheet: null

    function presentShareSheet() {
        const space = appVM.sharingSpace
        if (shareSheet && space !== undefined && shareSheet.space.id === space.id)
            return
        if (shareSheet) {
            // Let go first: this sheet's closing must not clear the Space that replaces it.
            const previous = shareSheet
            shareSheet = null
            previous.close()
        }
        if (space === undefined)
            return
        const sheet = shareSheetComponent.createObject(root, { appVM: appVM, space: space })
        sheet.closed.connect(() => {
            if (root.shareSheet === sheet) {
                root.shareSheet = null
                root.appVM.dismissShareSheet()
            }
            sheet.destroy()
        })
        shareSheet = sheet
        sheet.open()
    }

    readonly property Component shareSheetComponent: Qt.createComponent("ShareSpaceSheet.qml")

    Connections {
        target: root.appVM
        function onSharingSpaceChanged() { root.presentShareSheet() }
    }
    Component.onCompleted: presentShareSheet()
}
