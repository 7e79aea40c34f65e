import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The Spaces tab: the Spaces in a sidebar with the storage in use below them, the current Space beside
// them. Everything shown is read from the view model; every action goes through it.
Item {
    id: root

    required property AppViewModel appVM

    readonly property var currentSpace: appVM.storageService.currentSpace
    // The Space the detail shows: the current one, kept while the detail goes when there is none, so
    // the detail's Space is set before the detail is made and never turns undefined under it.
    property var detailSpace

    onCurrentSpaceChanged: showCurrentSpace()
    Component.onCompleted: showCurrentSpace()

    function showCurrentSpace() {
        if (currentSpace !== undefined)
            detailSpace = currentSpace
        detail.view = currentSpace !== undefined ? "SpaceDetailView" : ""
    }

    objectName: "dashboardView"

    function showNewSpaceSheet() {
        appVM.isPresentingNewSpaceSheet = true
    }

    // The row of the current Space in the list, or -1.
    function currentRow() {
        return currentSpace !== undefined ? appVM.storageService.spacesModel.indexOf(currentSpace.id) : -1
    }

    // The arrow keys move the current Space itself, so the list's highlight and the detail follow.
    function selectSpaceAt(row) {
        const spaces = appVM.storageService.spacesModel
        if (row < 0 || row >= spaces.count)
            return
        appVM.selectSpace(spaces.get(row))
        spaceList.positionViewAtIndex(row, ListView.Contain)
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        // A 1-wide line that can be grabbed a few pixels either side of it.
        handle: Rectangle {
            id: splitHandle
            objectName: "splitHandle"
            implicitWidth: 1
            color: TolvoTheme.border
            containmentMask: Item {
                x: (splitHandle.width - width) / 2
                width: 7
                height: splitHandle.height
            }
        }

        ColumnLayout {
            objectName: "sidebar"
            SplitView.minimumWidth: 240
            SplitView.preferredWidth: 280
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: TolvoTheme.controlBackground

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 14
                        Layout.bottomMargin: 14
                        spacing: 8

                        GradientFill {
                            implicitWidth: 28
                            implicitHeight: 28
                            radius: 8
                            SystemImage {
                                anchors.centerIn: parent
                                name: "cloud.fill"
                                size: 14
                                weight: Font.Bold
                                color: "white"
                            }
                        }
                        PlainText {
                            text: "Tolvo Cloud"
                            font.pixelSize: TolvoTheme.subheadingSize
                            font.weight: Font.Bold
                            color: TolvoTheme.textPrimary
                        }
                        Item { Layout.fillWidth: true }
                        TolvoButton {
                            objectName: "newSpaceButton"
                            buttonStyle: TolvoButton.Plain
                            systemImage: "plus.circle.fill"
                            symbolSize: 18
                            symbolColor: TolvoTheme.accent
                            help: "Create New Space"
                            onClicked: root.showNewSpaceSheet()
                        }
                    }

                    Divider { Layout.fillWidth: true }

                    ListView {
                        id: spaceList
                        objectName: "spaceList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: count > 0
                        clip: true
                        leftMargin: 10
                        rightMargin: 10
                        bottomMargin: 8
                        spacing: 2
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        model: root.appVM.storageService.spacesModel
                        activeFocusOnTab: true
                        keyNavigationEnabled: false
                        Keys.onUpPressed: root.selectSpaceAt(root.currentRow() - 1)
                        Keys.onDownPressed: root.selectSpaceAt(root.currentRow() + 1)
                        Keys.onMenuPressed: {
                            const row = itemAtIndex(root.currentRow())
                            if (row)
                                row.openContextMenu()
                        }
                        Accessible.role: Accessible.List
                        Accessible.name: "Spaces"

                        header: PlainText {
                            objectName: "spaceSectionHeader"
                            leftPadding: 8
                            topPadding: 10
                            bottomPadding: 6
                            text: "Spaces & Tolvos"
                            font.pixelSize: TolvoTheme.footnoteSize
                            font.weight: Font.Bold
                            font.capitalization: Font.AllUppercase
                            color: TolvoTheme.textSecondary
                        }
                        delegate: SpaceRow {
                            appVM: root.appVM
                            // By id: a Space whose counts rose after an upload is still the current one.
                            selected: root.currentSpace !== undefined && root.currentSpace.id === modelData.id
                            keyboardCurrent: selected && spaceList.activeFocus
                        }
                    }

                    EmptyState {
                        id: emptySidebar
                        objectName: "emptySidebar"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // Only an answered list can say the account is empty; a failed one says why below.
                        visible: spaceList.count === 0 && root.appVM.storageService.hasLoadedSpaces
                        color: "transparent"
                        circled: false
                        circleColor: TolvoTheme.textSecondary
                        systemImage: "folder.badge.plus"
                        title: "No Spaces Yet"
                        titleSize: TolvoTheme.bodySize
                        helpText: "Create a Space to organize your cloud files."
                        helpSize: TolvoTheme.captionSize
                        helpMargins: 16

                        TolvoButton {
                            objectName: "createSpaceButton"
                            text: "Create Space"
                            buttonStyle: TolvoButton.Prominent
                            tint: TolvoTheme.accent
                            controlSize: TolvoButton.Small
                            onClicked: root.showNewSpaceSheet()
                        }
                    }

                    Item {
                        Layout.fillHeight: true
                        visible: !spaceList.visible && !emptySidebar.visible
                    }
                    Divider { Layout.fillWidth: true }
                }
            }

            Rectangle {
                objectName: "sidebarFooter"
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 28
                color: TolvoTheme.windowBackground

                ColumnLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8

                    // The storage service's last failure (a Space list, a create, a delete), while it stands.
                    // Only an answered Space list clears it, and nothing asks again by itself: Try Again
                    // asks once per press.
                    RowLayout {
                        Layout.fillWidth: true
                        visible: storageError.text !== ""
                        spacing: 8
                        PlainText {
                            id: storageError
                            objectName: "storageError"
                            Layout.fillWidth: true
                            text: root.appVM.storageService.lastError
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: TolvoTheme.captionSize
                            color: TolvoTheme.red
                        }
                        TolvoButton {
                            objectName: "tryAgainButton"
                            text: "Try Again"
                            controlSize: TolvoButton.Small
                            onClicked: root.appVM.loadSpaces()
                        }
                    }
                    PlainText {
                        objectName: "quotaText"
                        Layout.fillWidth: true
                        text: root.appVM.quotaText
                        elide: Text.ElideRight
                        font.pixelSize: TolvoTheme.captionSize
                        color: TolvoTheme.textSecondary
                    }
                    LinearProgress {
                        objectName: "quotaBar"
                        Layout.fillWidth: true
                        value: root.appVM.quotaFraction
                        tint: TolvoTheme.accent
                    }
                }
            }
        }

        ViewLoader {
            id: detail
            objectName: "detailColumn"
            SplitView.fillWidth: true
            // The divider stops before the Space's header and drop zone run out of room; nothing draws
            // past the column's edge onto the sidebar.
            SplitView.minimumWidth: 420
            clip: true
            properties: ({ appVM: root.appVM, space: Qt.binding(() => root.detailSpace) })

            Loader {
                anchors.fill: parent
                active: detail.view === ""
                sourceComponent: placeholder
            }
        }
    }

    Component {
        id: placeholder
        EmptyState {
            objectName: "detailPlaceholder"
            circled: false
            circleColor: TolvoTheme.textSecondary
            systemImage: "folder.badge.plus"
            imageSize: 40
            title: "Select or create a Space to start uploading"
            titleSize: TolvoTheme.bodySize
            titleWeight: Font.DemiBold
            titleColor: TolvoTheme.textSecondary
        }
    }

    NewSpaceSheetPresenter {
        appVM: root.appVM
    }
}
