import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// One Space: its header with badges and actions, then its files or, while it has none, a drop zone.
// Local files dropped anywhere on the view are uploaded into the Space.
DropArea {
    id: root

    required property AppViewModel appVM
    // The Space shown, as it was when the view was given it.
    required property cloudSpace space

    readonly property bool isTargetedForDrop: containsDrag
    readonly property bool isPermanentByDefault: space.defaultExpiry === FileExpiry.FileExpiryOption.never

    objectName: "spaceDetailView"
    keys: ["text/uri-list"]

    // Only a drag that carries local files is taken (and highlighted); others pass by.
    onEntered: (drag) => drag.accepted = ViewSupport.fileURLs(drag.urls).length > 0
    onDropped: (drop) => {
        const urls = ViewSupport.fileURLs(drop.urls)
        drop.accept(Qt.CopyAction)
        uploadDroppedURLs(urls)
    }

    function uploadDroppedURLs(urls) {
        if (urls.length === 0)
            return
        appVM.startTakeoverUpload(urls, space.id, space.defaultExpiry)
    }

    function chooseAndUploadFiles(expiry) {
        const urls = appVM.chooseFiles()
        if (urls.length === 0)
            return
        appVM.startTakeoverUpload(urls, space.id, expiry)
    }

    ValueListFilter {
        id: spaceFiles
        sourceModel: root.appVM.storageService.filesModel
        roleName: "space_id"
        value: root.space.id
    }

    Rectangle {
        anchors.fill: parent
        color: TolvoTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabHeader {
            objectName: "spaceHeader"
            Layout.fillWidth: true
            trailingSpacing: 10

            leading: ColumnLayout {
                id: headerText
                spacing: 4

                // The name has all the room left of the buttons: when it and the badges do not fit on
                // one line, the badges go below it, and only a name wider than the whole room is cut.
                GridLayout {
                    Layout.fillWidth: true
                    columns: spaceName.implicitWidth + columnSpacing + badges.implicitWidth > headerText.width
                             ? 1 : 2
                    columnSpacing: 8
                    rowSpacing: 4
                    PlainText {
                        id: spaceName
                        objectName: "spaceName"
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        Layout.fillWidth: true
                        text: root.space.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: TolvoTheme.titleSize
                        font.weight: Font.Bold
                        color: TolvoTheme.textPrimary
                    }
                    RowLayout {
                        id: badges
                        Layout.fillWidth: true
                        Layout.minimumWidth: implicitWidth
                        spacing: 8
                        Badge {
                            objectName: "publicBadge"
                            visible: root.space.is_public
                            text: "PUBLIC"
                            badgeColor: TolvoTheme.success
                            fontSize: TolvoTheme.badgeSize
                        }
                        Badge {
                            objectName: "expiryBadge"
                            text: root.space.defaultExpiryText.toUpperCase()
                            badgeColor: root.isPermanentByDefault ? TolvoTheme.accent : TolvoTheme.warning
                            fontSize: TolvoTheme.badgeSize
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
                PlainText {
                    objectName: "spaceDescription"
                    Layout.fillWidth: true
                    visible: root.space.description !== undefined
                    text: root.space.description ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: TolvoTheme.detailSize
                    color: TolvoTheme.textSecondary
                }
            }

            TolvoButton {
                objectName: "openOnWebButton"
                text: "Open on Web"
                systemImage: "globe"
                labelSpacing: 5
                fontSize: TolvoTheme.detailSize
                fontWeight: Font.Medium
                buttonStyle: TolvoButton.Bordered
                onClicked: root.appVM.presentShareSheet(root.space)
            }
            TolvoButton {
                objectName: "uploadFilesButton"
                text: "Upload Files"
                systemImage: "arrow.up.circle.fill"
                labelSpacing: 5
                fontSize: TolvoTheme.detailSize
                fontWeight: Font.DemiBold
                buttonStyle: TolvoButton.Prominent
                tint: TolvoTheme.accent
                onClicked: root.chooseAndUploadFiles(FileExpiry.FileExpiryOption.never)
            }
        }

        ListLayout {
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: spaceFiles.count > 0
            model: spaceFiles
            spacing: 0
            // A sync into this Space adds rows at the top while others scroll out: the rows that leave
            // are kept and given the new files instead of being made afresh.
            reuseItems: true
            delegate: FileRow {
                appVM: root.appVM
            }
        }

        Rectangle {
            objectName: "emptyDropZone"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: spaceFiles.count === 0
            color: root.isTargetedForDrop ? TolvoTheme.faded(TolvoTheme.accent, 0.04) : TolvoTheme.background

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 16

                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 80
                    implicitHeight: 80
                    Rectangle {
                        objectName: "dropCircle"
                        anchors.fill: parent
                        radius: width / 2
                        color: root.isTargetedForDrop ? TolvoTheme.faded(TolvoTheme.accent, 0.15)
                                                      : TolvoTheme.subtleFill
                    }
                    SystemImage {
                        objectName: "dropSymbol"
                        anchors.centerIn: parent
                        name: "icloud.and.arrow.up"
                        size: 36
                        color: root.isTargetedForDrop ? TolvoTheme.accent : TolvoTheme.textSecondary
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 4
                    PlainText {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Drag & Drop files to upload"
                        font.pixelSize: TolvoTheme.headingSize
                        font.weight: Font.Bold
                        color: TolvoTheme.textPrimary
                    }
                    PlainText {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Files are uploaded directly to Tolvoweb live storage."
                        font.pixelSize: TolvoTheme.bodySize
                        color: TolvoTheme.textSecondary
                    }
                }
                TolvoButton {
                    objectName: "browseFilesButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Browse Files..."
                    buttonStyle: TolvoButton.Bordered
                    controlSize: TolvoButton.Regular
                    onClicked: root.chooseAndUploadFiles(root.space.defaultExpiry)
                }
            }

            // The dashed outline, 16 in from the zone's edges.
            DashedOutline {
                objectName: "dropBorder"
                anchors.fill: parent
                anchors.margins: 16
                lineWidth: 2
                radius: 12
                dashLength: 6
                strokeColor: root.isTargetedForDrop ? TolvoTheme.accent : "transparent"
            }
        }
    }
}
