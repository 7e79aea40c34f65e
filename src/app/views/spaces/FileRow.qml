import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// One file of a Space: kind, name with its retention badge, size, and the link, download and delete
// actions; a right click offers the same as a menu.
ListRow {
    id: root

    required property AppViewModel appVM
    required property cloudFile modelData
    required property string name
    required property string iconName
    required property string formattedSize
    required property string expiryText
    required property bool is_permanent
    required property string share_url
    required property var download_url

    // A link the desktop may open: only an http(s) address the service sent.
    readonly property bool downloadable: ViewSupport.isWebURL(download_url)

    objectName: "fileRow"
    accessibleName: name
    verticalPadding: 8

    function deleteFile() {
        appVM.deleteFile(modelData)
    }

    // The context menu, made when the row first opens it.
    function contextMenu() {
        menuHolder.active = true
        return menuHolder.item.menu
    }

    onContextMenuRequested: (x, y) => contextMenu().popup(root, x, y)

    RowLayout {
        width: parent.width
        spacing: 12

        IconTile {
            objectName: "fileIcon"
            size: 32
            cornerRadius: 6
            fillColor: TolvoTheme.accent
            fillOpacity: 0.1
            systemImage: root.iconName
            symbolSize: 14
            symbolColor: TolvoTheme.accent
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                PlainText {
                    objectName: "fileName"
                    // Whole pixels: a layout rounds a fractional width down, which would elide.
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    Layout.fillWidth: true
                    text: root.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: TolvoTheme.bodySize
                    font.weight: Font.Medium
                    color: TolvoTheme.textPrimary
                }
                Badge {
                    objectName: "fileStatusBadge"
                    text: root.is_permanent ? "PERMANENT" : root.expiryText.toUpperCase()
                    badgeColor: root.is_permanent ? TolvoTheme.success : TolvoTheme.warning
                    fontSize: TolvoTheme.smallBadgeSize
                    horizontalPadding: 4
                    verticalPadding: 1
                }
                Item { Layout.fillWidth: true }
            }
            PlainText {
                objectName: "fileSize"
                text: root.formattedSize
                font.pixelSize: TolvoTheme.captionSize
                color: TolvoTheme.textSecondary
            }
        }

        TolvoButton {
            objectName: "copyLinkButton"
            text: "Copy Link"
            systemImage: "link"
            buttonStyle: TolvoButton.Bordered
            controlSize: TolvoButton.Small
            fontSize: TolvoTheme.captionSize
            help: "Copy Direct Share URL"
            onClicked: ViewSupport.copy(root.share_url)
        }
        TolvoButton {
            objectName: "downloadButton"
            visible: root.downloadable
            systemImage: "arrow.down.circle"
            symbolSize: 13
            buttonStyle: TolvoButton.Borderless
            help: "Download File"
            onClicked: ViewSupport.openURL(root.download_url)
        }
        TolvoButton {
            objectName: "deleteFileButton"
            systemImage: "trash"
            symbolSize: 12
            symbolColor: TolvoTheme.faded(TolvoTheme.red, 0.7)
            buttonStyle: TolvoButton.Borderless
            help: "Delete File"
            onClicked: root.deleteFile()
        }
    }

    ViewLoader {
        id: menuHolder
        active: false
        view: "FileRowMenu"
        properties: ({ appVM: root.appVM, file: Qt.binding(() => root.modelData) })
    }
}
