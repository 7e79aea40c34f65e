import QtQuick
import TolvoCloud

// Shows the update dialog over its window for every result the updater reports; a new result replaces
// the dialog on screen. Place one anywhere in the main window.
SheetPresenter {
    id: root

    required property AppViewModel appVM

    function present(result) {
        // An automatic check's news must not wait behind a window hidden in the tray.
        const window = Window.window
        if (window && !window.visible)
            window.show()
        if (window && !window.active) {
            window.raise()
            window.requestActivate()
        }
        properties = { report: result }
        shown = true
    }

    sheet: "UpdateDialog"
    onDismissed: shown = false

    Connections {
        target: root.appVM.updaterService
        function onResultReady(result) { root.present(result) }
    }
}
