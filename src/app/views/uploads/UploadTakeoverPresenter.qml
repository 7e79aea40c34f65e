import QtQuick
import TolvoCloud

// Shows the upload overlay while appVM.activeTakeoverUpload is present, fading in from a slightly smaller
// scale and back out when it goes. Fill the window with it, above the tabs:
//     UploadTakeoverPresenter { appVM: root.appVM; anchors.fill: parent; z: 100; backdropSource: tabs }
Item {
    id: root

    required property AppViewModel appVM
    // The window content blurred behind the overlay's dim, where the renderer draws effects.
    property Item backdropSource: null
    // The overlay on screen, null while none is.
    readonly property Item overlay: loader.item

    // The last present state, kept while the overlay fades out.
    property takeoverUploadState shownState
    // What had the keyboard before the overlay took it; it gets it back when the overlay goes.
    property Item focusBefore: null
    // How it came there: a control the keyboard had reached shows its ring again.
    property int focusReasonBefore: Qt.OtherFocusReason

    function update() {
        const state = appVM.activeTakeoverUpload
        if (state !== undefined) {
            shownState = state
            hiding.stop()
            if (!loader.active) {
                focusBefore = Window.activeFocusItem
                focusReasonBefore = focusBefore?.focusReason ?? Qt.OtherFocusReason
                loader.opacity = 0
                loader.scale = 0.95
                loader.active = true
                showing.restart()
            } else if (loader.opacity < 1 && !showing.running) {
                showing.restart()
            }
        } else if (loader.active && !hiding.running) {
            showing.stop()
            hiding.restart()
        }
    }

    visible: loader.active
    Component.onCompleted: update()

    Connections {
        target: root.appVM
        function onActiveTakeoverUploadChanged() {
            root.update()
        }
    }

    ViewLoader {
        id: loader
        anchors.fill: parent
        active: false
        view: "UploadTakeoverOverlay"
        properties: ({
            appVM: root.appVM,
            uploadState: Qt.binding(() => root.shownState),
            backdropSource: Qt.binding(() => root.backdropSource)
        })
    }

    ParallelAnimation {
        id: showing
        NumberAnimation { target: loader; property: "opacity"; to: 1; duration: 250; easing.type: Easing.OutQuad }
        NumberAnimation { target: loader; property: "scale"; to: 1; duration: 250; easing.type: Easing.OutQuad }
    }

    SequentialAnimation {
        id: hiding
        ParallelAnimation {
            NumberAnimation { target: loader; property: "opacity"; to: 0; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { target: loader; property: "scale"; to: 0.95; duration: 250; easing.type: Easing.OutQuad }
        }
        ScriptAction {
            script: {
                loader.active = false
                if (root.focusBefore)
                    root.focusBefore.forceActiveFocus(root.focusReasonBefore)
                root.focusBefore = null
            }
        }
    }
}
