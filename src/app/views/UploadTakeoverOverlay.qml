import QtQuick
import QtQuick.Layouts
import TolvoCloud

// The full-window overlay that follows one upload: a dimmed backdrop that swallows every click and a
// card showing the upload's progress, its completion with the share link, or its failure.
Item {
    id: root

    required property AppViewModel appVM
    // The TakeoverUploadState shown; every update replaces it while the overlay stays.
    required property var uploadState
    // The window content to blur behind the dim, where the renderer draws effects.
    property Item backdropSource: null

    property bool pulseAnimation: false

    readonly property bool failed: uploadState.errorMessage !== undefined
    readonly property bool completed: !failed && uploadState.isComplete

    function dismiss() {
        appVM.dismissTakeover()
    }

    Component.onCompleted: pulseAnimation = true

    Loader {
        anchors.fill: parent
        active: root.backdropSource !== null && GraphicsInfo.api !== GraphicsInfo.Software
        source: "TakeoverBackdropBlur.qml"
        onLoaded: item.sourceItem = Qt.binding(() => root.backdropSource)
    }

    Rectangle {
        objectName: "takeoverBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)

        // Clicks, wheels and hovers stop here: nothing behind the overlay can be reached.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        objectName: "takeoverCard"
        anchors.centerIn: parent
        width: 440
        height: content.implicitHeight + 64

        // Black at 20 %, 10 down, spread over 24 in fading rings (no blur on every renderer).
        Repeater {
            model: 12
            Rectangle {
                required property int index
                readonly property real spread: 2 * (index + 1)
                x: -spread
                y: 10 - spread
                width: parent.width + 2 * spread
                height: parent.height + 2 * spread
                radius: 20 + spread
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0, 0, 0, 0.05 * Math.pow(1 - index / 12, 2))
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: TolvoTheme.faded(TolvoTheme.windowBackground, 0.96)
            border.width: 1
            border.color: TolvoTheme.border
        }

        Loader {
            id: content
            anchors.fill: parent
            anchors.margins: 32
            sourceComponent: root.failed ? failedContent : root.completed ? completedContent : uploadingContent
        }
    }

    Component {
        id: uploadingContent

        ColumnLayout {
            objectName: "uploadingContent"
            spacing: 22

            UploadProgressRing {
                objectName: "progressRing"
                Layout.alignment: Qt.AlignHCenter
                progress: root.uploadState.progress
                pulsing: root.pulseAnimation
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "takeoverTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Uploading to Tolvo Cloud..."
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                Text {
                    objectName: "takeoverFileName"
                    Layout.fillWidth: true
                    text: root.uploadState.fileName
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: TolvoTheme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "takeoverFileSize"
                    Layout.alignment: Qt.AlignHCenter
                    text: ViewSupport.byteSize(root.uploadState.fileSize)
                    font.pixelSize: 12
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
                Text {
                    objectName: "takeoverPercent"
                    Layout.alignment: Qt.AlignHCenter
                    text: Math.trunc(root.uploadState.progress * 100) + "%"
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: TolvoTheme.accent
                }
            }
        }
    }

    Component {
        id: completedContent

        ColumnLayout {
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
                Text {
                    objectName: "takeoverTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Uploaded to Tolvo Cloud!"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                Text {
                    objectName: "takeoverFileName"
                    Layout.fillWidth: true
                    text: root.uploadState.fileName
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: TolvoTheme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Rectangle {
                    objectName: "takeoverShareLink"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: parent.width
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
                        Text {
                            objectName: "takeoverShareLinkText"
                            Layout.fillWidth: true
                            text: "Link copied to clipboard: " + (root.uploadState.shareURL ?? "")
                            textFormat: Text.PlainText
                            font.pixelSize: 11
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
                objectName: "takeoverDoneButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Done"
                buttonStyle: "prominent"
                tint: TolvoTheme.accent
                onClicked: root.dismiss()
            }
        }
    }

    Component {
        id: failedContent

        ColumnLayout {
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
                Text {
                    objectName: "takeoverTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Upload Failed"
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                }
                Text {
                    objectName: "takeoverErrorMessage"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    text: root.uploadState.errorMessage ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: TolvoTheme.red
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
            }
            TolvoButton {
                objectName: "takeoverDismissButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Dismiss"
                buttonStyle: "bordered"
                onClicked: root.dismiss()
            }
        }
    }
}
