import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The web link of one Space: shown, copied to the clipboard, opened in the browser. It shows the Space as
// it was handed over; later changes of the Space do not reach an open sheet.
TolvoSheet {
    id: root
    objectName: "shareSheet"

    required property cloudSpace space
    property bool isCopied: false
    // How long the Copy button keeps its copied look after a press.
    property int copiedInterval: 2000

    readonly property string link: space.shareLink

    function copyLink() {
        ViewSupport.copy(link)
        isCopied = true
        // Each press ends its own copied look; a later press does not extend an earlier one.
        copiedReset.createObject(root)
    }

    title: "Share \"" + space.name + "\""
    systemImage: "globe"
    tileSize: 44
    width: 460

    Component {
        id: copiedReset
        Timer {
            interval: root.copiedInterval
            running: true
            onTriggered: {
                root.isCopied = false
                destroy()
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        PlainText {
            text: "Space Web Link"
            font.pixelSize: TolvoTheme.captionSize
            font.weight: Font.Bold
            color: TolvoTheme.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: linkText.implicitHeight + 16
                radius: 6
                color: TolvoTheme.textBackground
                border.width: 1
                border.color: TolvoTheme.border
                clip: true
                PlainText {
                    id: linkText
                    objectName: "shareLinkText"
                    anchors.verticalCenter: parent.verticalCenter
                    x: 10
                    width: parent.width - 20
                    text: root.link
                    textFormat: Text.PlainText
                    font.pixelSize: TolvoTheme.detailSize
                    font.family: "monospace"
                    color: TolvoTheme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            TolvoButton {
                objectName: "shareCopyButton"
                text: root.isCopied ? "Copied!" : "Copy"
                systemImage: root.isCopied ? "checkmark" : "doc.on.doc"
                buttonStyle: TolvoButton.Prominent
                tint: root.isCopied ? TolvoTheme.success : TolvoTheme.accent
                fontSize: TolvoTheme.detailSize
                fontWeight: Font.DemiBold
                minimumLabelWidth: 70
                Behavior on tint {
                    ColorAnimation { duration: 200 }
                }
                onClicked: root.copyLink()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        TolvoButton {
            objectName: "shareOpenButton"
            visible: ViewSupport.isWebURL(root.link)
            text: "Open in Browser"
            systemImage: "arrow.up.right.square"
            buttonStyle: TolvoButton.Bordered
            fontSize: TolvoTheme.detailSize
            onClicked: ViewSupport.openURL(root.link)
        }
        Item { Layout.fillWidth: true }
        TolvoButton {
            objectName: "shareDoneButton"
            text: "Done"
            buttonStyle: TolvoButton.Bordered
            onClicked: root.close()
        }
    }

    Divider { Layout.fillWidth: true }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SystemImage {
            name: "checkmark.shield.fill"
            size: 12
            color: TolvoTheme.success
        }
        PlainText {
            Layout.fillWidth: true
            text: "To share with others, copy a file's link. Recipients don't need a Tolvo account or app."
            font.pixelSize: TolvoTheme.captionSize
            color: TolvoTheme.textSecondary
            wrapMode: Text.WordWrap
        }
    }
}
