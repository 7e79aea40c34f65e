import QtQuick
import TolvoCloud

// Puts a fresh sheet (a TolvoSheet) on screen while `shown` is true and takes it off when `shown` turns
// false. New `properties` replace the sheet on screen with a fresh one made with them. A sheet that
// closes itself (its buttons, Escape) is gone and reports `dismissed`, for the owner to set `shown` back;
// one taken off or replaced does not. Sheets open only once the presenter is in a window. The sheet is
// named by its type, which loads when the sheet is first shown.
//     SheetPresenter {
//         shown: appVM.isPresentingNewSpaceSheet
//         sheet: "NewSpaceSheet"
//         properties: ({ appVM: root.appVM })
//         onDismissed: appVM.isPresentingNewSpaceSheet = false
//     }
Item {
    id: root

    property bool shown: false
    // The sheet's type name.
    property string sheet
    // The initial properties of each sheet made.
    property var properties: ({})
    // The sheet on screen (a TolvoSheet), null while none is. Typed as a plain object, so that the sheet
    // types load only with the first sheet shown.
    readonly property QtObject current: presenting.current

    signal dismissed()

    // Applied a moment later, so that `shown` and `properties` bound to one value have both followed it.
    function update() {
        const old = presenting.current
        if (old && (!shown || presenting.stale)) {
            presenting.current = null
            old.close()
            old.destroy()
            if (!shown)
                restoreFocus()
        }
        presenting.stale = false
        if (!shown || presenting.current || !Window.window)
            return
        if (!old) {
            presenting.focusBefore = Window.activeFocusItem
            presenting.focusReasonBefore = presenting.focusBefore?.focusReason ?? Qt.OtherFocusReason
        }
        presenting.current = ViewSupport.view(sheet).createObject(root, properties)
        presenting.current.open()
    }

    // The popup hands the keyboard back to the window as a whole; it goes to the control that had it,
    // ringed again if the keyboard had brought it there.
    function restoreFocus() {
        if (presenting.focusBefore)
            presenting.focusBefore.forceActiveFocus(presenting.focusReasonBefore)
        presenting.focusBefore = null
    }

    onShownChanged: Qt.callLater(update)
    onPropertiesChanged: {
        presenting.stale = true
        Qt.callLater(update)
    }
    Component.onCompleted: Qt.callLater(update)
    Window.onWindowChanged: Qt.callLater(update)

    // Only the sheet on screen is heard: one taken off or replaced is no longer current when it closes.
    Connections {
        target: presenting.current
        function onClosed() {
            const closing = presenting.current
            presenting.current = null
            closing.destroy()
            root.restoreFocus()
            root.dismissed()
        }
    }

    QtObject {
        id: presenting
        property QtObject current: null
        // Whether the sheet on screen was made with earlier properties.
        property bool stale: false
        // What had the keyboard before the first sheet of a run of them.
        property Item focusBefore: null
        property int focusReasonBefore: Qt.OtherFocusReason
    }
}
