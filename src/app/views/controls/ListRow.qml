import QtQuick
import TolvoCloud

// One row of a ListLayout: full width of the list, on its alternating background.
Rectangle {
    id: root

    required property int index
    property real verticalPadding: 6
    property real horizontalPadding: 12
    default property alias content: holder.data
    // What a screen reader announces for the row, e.g. the file's name.
    property string accessibleName

    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleName

    // A right click anywhere on the row, at (x, y) of the row, for the row's context menu.
    signal contextMenuRequested(real x, real y)

    // A list that reuses its rows keeps a released one as a child until it shows another entry: hidden
    // meanwhile, so that neither a screen reader nor a search of the rows finds it (at once, or in a
    // burst of changes once the burst is over: PooledRows).
    ListView.onPooled: PooledRows.pooled(root)
    ListView.onReused: PooledRows.reused(root)

    width: ListView.view ? ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin : implicitWidth
    implicitHeight: holder.implicitHeight + 2 * verticalPadding
    color: index % 2 === 0 ? TolvoTheme.controlBackground : TolvoTheme.subtleFill
    radius: 6

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => root.contextMenuRequested(mouse.x, mouse.y)
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.topMargin: root.verticalPadding
        anchors.bottomMargin: root.verticalPadding
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        implicitHeight: childrenRect.height
    }
}
