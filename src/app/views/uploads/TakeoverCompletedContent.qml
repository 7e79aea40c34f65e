import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The upload overlay once its upload completed: the mark, the file and the link the upload copied.
ColumnLayout {
    id: root

    required property takeoverUploadState uploadState

    // The card's one button, which Return and Escape stand for.
    readonly property Item actionButton: cardButton

    signal dismissRequested()

    objectName: "completedContent"
    spacing: 22

    IconTile {
        id: mark
        objectName: "takeoverMark"
        Layout.alignment: Qt.AlignHCenter
        size: 84
        cornerRadius: 42
        fillColor: TolvoTheme.success
        fillOpacity: 0.15
        systemImage: "checkmark.seal.fill"
        symbolSize: 44
        symbolColor: TolvoTheme.success
        ParallelAnimation {
            running: true
            NumberAnimation { target: mark; property: "scale"; from: 0; to: 1; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { target: mark; property: "opacity"; from: 0; to: 1; duration: 250 }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        PlainText {
            objectName: "takeoverTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Uploaded to Tolvo Cloud!"
            font.pixelSize: TolvoTheme.titleSize
            font.weight: Font.Bold
            color: TolvoTheme.textPrimary
        }
        PlainText {
            objectName: "takeoverFileName"
            Layout.fillWidth: true
            text: root.uploadState.fileName
            textFormat: Text.PlainText
            font.pixelSize: TolvoTheme.bodySize
            font.weight: Font.DemiBold
            color: TolvoTheme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        Rectangle {
            objectName: "takeoverShareLink"
            Layout.alignment: Qt.AlignHCenter
            // Up to the card's whole width; a link longer than that is cut at its end.
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            Layout.topMargin: 4
            visible: root.uploadState.shareURL !== undefined
            implicitWidth: linkRow.implicitWidth + 24
            implicitHeight: linkRow.implicitHeight + 12
            radius: height / 2
            color: TolvoTheme.faded(TolvoTheme.success, 0.12)

            RowLayout {
                id: linkRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                SystemImage {
                    name: "link"
                    size: 11
                    color: TolvoTheme.success
                }
                PlainText {
                    objectName: "takeoverShareLinkText"
                    Layout.fillWidth: true
                    text: "Link copied to clipboard: " + (root.uploadState.shareURL ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: TolvoTheme.captionSize
                    font.weight: Font.Medium
                    font.family: "monospace"
                    color: TolvoTheme.success
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
    TolvoButton {
        id: cardButton
        objectName: "takeoverDoneButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Done"
        buttonStyle: TolvoButton.Prominent
        tint: TolvoTheme.accent
        onClicked: root.dismissRequested()
    }
}
