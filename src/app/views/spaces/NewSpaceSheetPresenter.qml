import QtQuick
import TolvoCloud

// Presents a fresh New Space sheet while appVM.isPresentingNewSpaceSheet is true, and sets it back to false
// when the sheet closes, however it closes. Put one anywhere in the Spaces tab:
//     NewSpaceSheetPresenter { appVM: root.appVM }
Item {
    id: root

    required property AppViewModel appVM
    // The sheet on screen, null while none is.
    property NewSpaceSheet sheet: null

    function update() {
        if (!Window.window)
            return // shown once the presenter is in a window
        if (appVM.isPresentingNewSpaceSheet && !sheet) {
            sheet = sheetComponent.createObject(root, {
                appVM: appVM
            })
            sheet.open()
        } else if (!appVM.isPresentingNewSpaceSheet && sheet) {
            sheet.close()
        }
    }

    Component.onCompleted: update()
    Window.onWindowChanged: update()

    Connections {
        target: root.appVM
        function onIsPresentingNewSpaceSheetChanged() {
            root.update()
        }
    }

    Component {
        id: sheetComponent
        NewSpaceSheet {
            id: presented
            onClosed: {
                if (root.sheet !== presented)
                    return
                root.sheet = null
                presented.destroy()
                root.appVM.isPresentingNewSpaceSheet = false
            }
        }
    }
}
