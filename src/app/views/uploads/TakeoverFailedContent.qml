import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The upload overlay once its upload failed: the mark and the message, verbatim.
ColumnLayout {
    id: root

    required property takeoverUploadState uploadState

    // The card's one button, which Return and Escape stand for.
    readonly property Item actionButton: cardButton

    signal dismissRequested()

    objectName: "failedContent"
    spacing: 22

    IconTile {
        objectName: "takeoverMark"
        Layout.alignment: Qt.AlignHCenter
        size: 84
        cornerRadius: 42
        fillColor: TolvoTheme.red
        fillOpacity: 0.15
        systemImage: "exclamationmark.triangle.fill"
        symbolSize: 40
        symbolColor: TolvoTheme.red
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        PlainText {
            objectName: "takeoverTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Upload Failed"
            font.pixelSize: TolvoTheme.titleSize
            font.weight: Font.Bold
            color: TolvoTheme.textPrimary
        }
        PlainText {
            objectName: "takeoverErrorMessage"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: root.uploadState.errorMessage ?? ""
            textFormat: Text.PlainText
            font.pixelSize: TolvoTheme.bodySize
            color: TolvoTheme.red
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
    TolvoButton {
        id: cardButton
        objectName: "takeoverDismissButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Dismiss"
        buttonStyle: TolvoButton.Bordered
        onClicked: root.dismissRequested()
    }
}
