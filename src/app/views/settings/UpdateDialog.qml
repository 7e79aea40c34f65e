import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// What an update check found: up to date, a newer version with where to get it, or why the check failed.
Dialog {
    id: root
    header: null // the style's title text reads markup; the sheet draws its own

    required property updateCheckResult report

    readonly property bool updateAvailable: report.outcome === UpdateCheckResult.Outcome.updateAvailable
    readonly property color tint: report.outcome === UpdateCheckResult.Outcome.failed ? TolvoTheme.warning
                                : updateAvailable ? TolvoTheme.accent : TolvoTheme.success

    function openDownloadPage() {
        ViewSupport.openURL(report.downloadURL)
        close()
    }

    objectName: "updateDialog"
    modal: true
    dim: true
    anchors.centerIn: Overlay.overlay
    width: 420
    padding: 24
    closePolicy: Popup.CloseOnEscape
    focus: true

    background: Rectangle {
        color: TolvoTheme.windowBackground
        radius: 10
        border.width: 1
        border.color: TolvoTheme.faded("black", 0.12)
    }

    contentItem: ColumnLayout {
        spacing: 20

        // Return takes the default button: the download page when there is one.
        Shortcut {
            sequences: ["Return", "Enter"]
            enabled: root.opened
            onActivated: root.updateAvailable ? root.openDownloadPage() : root.close()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            IconTile {
                objectName: "updateIcon"
                size: 40
                cornerRadius: 10
                fillColor: root.tint
                fillOpacity: 0.12
                systemImage: root.report.outcome === UpdateCheckResult.Outcome.failed ? "exclamationmark.triangle.fill"
                           : root.updateAvailable ? "arrow.down.circle" : "checkmark.circle.fill"
                symbolSize: 20
                symbolColor: root.tint
            }
            PlainText {
                Layout.fillWidth: true
                text: "Software Update"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: TolvoTheme.textPrimary
            }
        }

        PlainText {
            objectName: "updateText"
            Layout.fillWidth: true
            text: root.report.text
            // It quotes the feed, which must not be read as markup.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: TolvoTheme.textPrimary
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            TolvoButton {
                objectName: "closeButton"
                text: "Close"
                onClicked: root.close()
            }
            TolvoButton {
                objectName: "openDownloadButton"
                visible: root.updateAvailable
                text: "Open Download Page"
                buttonStyle: TolvoButton.Prominent
                tint: TolvoTheme.accent
                onClicked: root.openDownloadPage()
            }
        }
    }
}
