import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// What an update check found: up to date, a newer version with where to get it, or why the check failed.
TolvoSheet {
    id: root

    required property updateCheckResult report

    readonly property bool updateAvailable: report.outcome === UpdateCheckResult.Outcome.updateAvailable

    function openDownloadPage() {
        ViewSupport.openURL(report.downloadURL)
        close()
    }

    objectName: "updateDialog"
    title: "Software Update"
    systemImage: report.outcome === UpdateCheckResult.Outcome.failed ? "exclamationmark.triangle.fill"
               : updateAvailable ? "arrow.down.circle" : "checkmark.circle.fill"
    tint: report.outcome === UpdateCheckResult.Outcome.failed ? TolvoTheme.warning
        : updateAvailable ? TolvoTheme.accent : TolvoTheme.success
    width: 420
    borderColor: TolvoTheme.faded("black", 0.12)
    dimColor: TolvoTheme.faded("black", 0.5)

    // Return takes the default button: the download page when there is one.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.opened
        onActivated: root.updateAvailable ? root.openDownloadPage() : root.close()
    }

    PlainText {
        objectName: "updateText"
        Layout.fillWidth: true
        text: root.report.text
        // It quotes the feed, which must not be read as markup.
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: TolvoTheme.bodySize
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
