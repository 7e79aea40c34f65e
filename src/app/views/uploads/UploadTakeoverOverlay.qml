import QtQuick
import TolvoCloud

// The full-window overlay that follows one upload: a dimmed backdrop that swallows every click and a
// card showing the upload's progress, its completion with the share link, or its failure.
// While shown it keeps the keyboard and every drop to itself; Return and Escape act as its button.
FocusScope {
    id: root

    required property AppViewModel appVM
    // The upload shown; every update replaces it while the overlay stays.
    required property takeoverUploadState uploadState
    // The window content to blur behind the dim, where the renderer draws effects.
    property Item backdropSource: null

    property bool pulseAnimation: false

    readonly property bool failed: uploadState.errorMessage !== undefined
    readonly property bool completed: !failed && uploadState.isComplete

    function dismiss() {
        appVM.dismissTakeover()
    }

    Component.onCompleted: {
        pulseAnimation = true
        forceActiveFocus()
    }

    // Every key stops here: Tab cannot walk to the window behind, nor Space press what is there.
    Keys.onPressed: event => {
        event.accepted = true
        const button = content.item ? content.item.actionButton : null
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Escape:
            if (button)
                root.dismiss()
            break
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            // To the card's one button, and there it stays.
            if (button)
                button.forceActiveFocus(event.key === Qt.Key_Tab ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            break
        }
    }

    Loader {
        anchors.fill: parent
        active: root.backdropSource !== null && GraphicsInfo.api !== GraphicsInfo.Software
        sourceComponent: active ? ViewSupport.view("TakeoverBackdropBlur") : null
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

        // Drags are taken here and refused, so a drop can never reach a drop target behind.
        DropArea {
            objectName: "takeoverDropBlocker"
            anchors.fill: parent
            onEntered: drag => drag.accept(Qt.IgnoreAction)
            onPositionChanged: drag => drag.accept(Qt.IgnoreAction)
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
            // A button that took Tab itself would pass the focus along the window's chain, to what lies
            // under the backdrop; it leaves Tab to the handler above.
            onLoaded: {
                if (item.actionButton)
                    item.actionButton.focusPolicy = Qt.ClickFocus
            }
        }
    }

    Component {
        id: uploadingContent
        TakeoverUploadingContent {
            uploadState: root.uploadState
            pulsing: root.pulseAnimation
        }
    }

    Component {
        id: completedContent
        TakeoverCompletedContent {
            uploadState: root.uploadState
            onDismissRequested: root.dismiss()
        }
    }

    Component {
        id: failedContent
        TakeoverFailedContent {
            uploadState: root.uploadState
            onDismissRequested: root.dismiss()
        }
    }
}
