import QtQuick
import QtQuick.Layouts
import TolvoCloud

// One Space in the sidebar: its symbol in its colour, its name and, when it holds files, their count.
// Choosing it makes it the current Space; a right click offers to delete it.
Rectangle {
    id: root

    required property AppViewModel appVM
    // The Space, and the roles the row shows of it (its symbol and colour are read off the Space).
    required property cloudSpace modelData
    required property string name
    required property int file_count
    // Highlighted while it is the current Space.
    property bool selected: false
    // Ringed while the keyboard is in the list and this is its current Space.
    property bool keyboardCurrent: false

    readonly property string symbolName: modelData.icon !== undefined && SystemImages.contains(modelData.icon)
                                         ? modelData.icon : "folder.fill"

    objectName: "spaceRow"
    width: ListView.view ? ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                         : implicitWidth
    implicitWidth: content.implicitWidth + 16
    implicitHeight: content.implicitHeight + 2 * (3 + 4)
    radius: 6
    color: selected ? TolvoTheme.faded(TolvoTheme.accent, 0.15) : "transparent"

    Accessible.role: Accessible.ListItem
    Accessible.name: file_count > 0 ? name + ", " + file_count + " files" : name
    Accessible.focusable: true
    Accessible.focused: keyboardCurrent
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: appVM.selectSpace(modelData)

    // The context menu as the Menu key opens it: below the row's start.
    function openContextMenu() {
        contextMenu().popup(root, 8, height)
    }

    // The context menu, made when the row first opens it.
    function contextMenu() {
        menuHolder.active = true
        return menuHolder.item.menu
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                root.contextMenu().popup(root, mouse.x, mouse.y)
                return
            }
            // The arrow keys then go on from the row clicked.
            if (root.ListView.view)
                root.ListView.view.forceActiveFocus(Qt.MouseFocusReason)
            root.appVM.selectSpace(root.modelData)
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        SystemImage {
            objectName: "spaceIcon"
            name: root.symbolName
            size: 14
            color: TolvoTheme.spaceColor(root.modelData.color)
        }
        PlainText {
            objectName: "spaceName"
            Layout.fillWidth: true
            text: root.name
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: TolvoTheme.bodySize
            font.weight: Font.Medium
            color: TolvoTheme.textPrimary
        }
        Rectangle {
            objectName: "fileCountPill"
            visible: root.file_count > 0
            implicitWidth: countText.implicitWidth + 12
            implicitHeight: countText.implicitHeight + 4
            radius: height / 2
            color: TolvoTheme.subtleFill
            PlainText {
                id: countText
                objectName: "fileCount"
                anchors.centerIn: parent
                text: String(root.file_count)
                font.pixelSize: TolvoTheme.captionSize
                font.weight: Font.DemiBold
                color: TolvoTheme.textSecondary
            }
        }
    }

    FocusRing {
        visible: root.keyboardCurrent
        controlRadius: root.radius
    }

    ViewLoader {
        id: menuHolder
        active: false
        view: "SpaceRowMenu"
        properties: ({ appVM: root.appVM, space: Qt.binding(() => root.modelData) })
    }
}
