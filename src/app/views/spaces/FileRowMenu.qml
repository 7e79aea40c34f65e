import QtQuick
import TolvoCloud

// A file row's context menu, which the row makes by name when it first opens it (a popup per row would
// cost every row it is made for, also the many a sync makes and drops unseen) and then opens as `menu`.
Item {
    id: root

    required property AppViewModel appVM
    required property cloudFile file

    readonly property TolvoMenu menu: contextMenu

    TolvoMenu {
        id: contextMenu
        objectName: "fileContextMenu"

        TolvoMenuItem {
            objectName: "copyShareLinkItem"
            text: "Copy Share Link"
            onTriggered: ViewSupport.copy(root.file.share_url)
        }
        TolvoMenuSeparator {}
        TolvoMenuItem {
            objectName: "deleteFileItem"
            text: "Delete File"
            destructive: true
            onTriggered: root.appVM.deleteFile(root.file)
        }
    }
}
