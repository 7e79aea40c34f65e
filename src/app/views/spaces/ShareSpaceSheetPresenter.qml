import QtQuick
import TolvoCloud

// Presents a fresh share sheet for appVM.sharingSpace while it holds a Space, and clears it when the
// sheet closes, however it closes. Put one anywhere in the window:
//     ShareSpaceSheetPresenter { appVM: root.appVM }
Item {
    id: root

    required property AppViewModel appVM
    // The sheet on screen, null while none is.
    property ShareSpaceSheet sheet: null

    function update() {
        if (!Window.window)
            return // shown once the presenter is in a window
        if (sheet) {
            // A sheet for another Space, or for none: this one goes without touching sharingSpace.
            const old = sheet
            sheet = null
            old.close()
            old.destroy()
        }
        if (appVM.sharingSpace === undefined)
            return
        sheet = sheetComponent.createObject(root, {
            space: appVM.sharingSpace
        })
        sheet.open()
    }

    Component.onCompleted: update()
    Window.onWindowChanged: if (!sheet)
        update()

    Connections {
        target: root.appVM
        function onSharingSpaceChanged() {
            root.update()
        }
    }

    Component {
        id: sheetComponent
        ShareSpaceSheet {
            id: presented
            onClosed: {
                if (root.sheet !== presented)
                    return
                root.sheet = null
                presented.destroy()
                root.appVM.dismissShareSheet()
            }
        }
    }
}
