import QtQuick
import TolvoCloud

// A Space row's context menu, which the row makes by name when it first opens it (so the menu's types
// stay out of start-up) and then opens as `menu`.
Item {
    id: root

    required property AppViewModel appVM
    required property cloudSpace space

    readonly property TolvoMenu menu: contextMenu

    TolvoMenu {
        id: contextMenu
        objectName: "spaceContextMenu"

        TolvoMenuItem {
            objectName: "deleteSpaceItem"
            text: "Delete Space"
            destructive: true
            onTriggered: root.appVM.deleteSpace(root.space)
        }
    }
}
