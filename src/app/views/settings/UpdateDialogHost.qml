import QtQuick
import QtQuick.Controls
import TolvoCloud

// Shows the update dialog over its window for every result the updater reports; a new result replaces
// the dialog on screen. Place one anywhere in the main window.
Item {
    id: root

    required property AppViewModel appVM
    // The dialog on screen, or null.
    property UpdateDialog dialog: null

    function present(result) {
        if (dialog)
            dialog.close()
        // An automatic check's news must not wait behind a window hidden in the tray.
        const window = Window.window
        if (window && !window.visible)
            window.show()
        if (window && !window.active) {
            window.raise()
            window.requestActivate()
        }
        dialog = dialogComponent.createObject(root, { report: result })
        dialog.open()
    }

    Connections {
        target: root.appVM.updaterService
        function onResultReady(result) { root.present(result) }
    }

    Component {
        id: dialogComponent
        UpdateDialog {
            id: shown
            onClosed: {
                if (root.dialog === shown)
                    root.dialog = null
                shown.destroy()
            }
        }
    }
}
