import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The upload overlay while its upload runs: the ring, the file and the progress. It offers no way out.
ColumnLayout {
    id: root

    required property takeoverUploadState uploadState
    property bool pulsing: false

    objectName: "uploadingContent"
    spacing: 22

    UploadProgressRing {
        objectName: "progressRing"
        Layout.alignment: Qt.AlignHCenter
        progress: root.uploadState.progress
        pulsing: root.pulsing
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        PlainText {
            objectName: "takeoverTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Uploading to Tolvo Cloud..."
            font.pixelSize: TolvoTheme.titleSize
            font.weight: Font.Bold
            color: TolvoTheme.textPrimary
        }
        PlainText {
            objectName: "takeoverFileName"
            Layout.fillWidth: true
            text: root.uploadState.fileName
            font.pixelSize: TolvoTheme.bodySize
            font.weight: Font.Medium
            color: TolvoTheme.textPrimary
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            objectName: "takeoverFileSize"
            Layout.alignment: Qt.AlignHCenter
            text: ViewSupport.byteSize(root.uploadState.fileSize)
            font.pixelSize: TolvoTheme.detailSize
            color: TolvoTheme.textSecondary
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 4
        LinearProgress {
            objectName: "takeoverProgressBar"
            Layout.preferredWidth: 260
            value: root.uploadState.progress
            tint: TolvoTheme.accent
        }
        PlainText {
            objectName: "takeoverPercent"
            Layout.alignment: Qt.AlignHCenter
            text: Math.trunc(root.uploadState.progress * 100) + "%"
            font.pixelSize: TolvoTheme.captionSize
            font.weight: Font.Bold
            color: TolvoTheme.accent
        }
    }
}
