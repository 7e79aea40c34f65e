import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// A sheet: a modal card centred over its window, closed by Escape, with its title on top and the sheet's
// own content below it. A SheetPresenter puts it on screen.
//     TolvoSheet {
//         title: "Software Update"
//         systemImage: "arrow.down.circle"
//         width: 420
//         PlainText { Layout.fillWidth: true; text: "..." }
//     }
Popup {
    id: root

    property string title
    // A line under the title; none when empty.
    property string subtitle
    // The symbol on a tile beside the title; without one the title stands alone, centred.
    property string systemImage
    // The tile's and the symbol's colour.
    property color tint: TolvoTheme.accent
    property real tileSize: 40
    property real symbolSize: 20
    // The card's edge and the dim over the window behind it. The New Folder Sync Job and update sheets
    // set darker ones, black at 12 % and at 50 %.
    property color borderColor: TolvoTheme.divider
    property color dimColor: Qt.rgba(0, 0, 0, 0.2)

    // Below the title, 20 apart.
    default property alias content: column.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 24
    modal: true
    dim: true
    focus: true
    // Escape is the Cancel button's key.
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle {
        color: root.dimColor
    }

    background: Rectangle {
        color: TolvoTheme.windowBackground
        radius: 10
        border.width: 1
        border.color: root.borderColor
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 20

        RowLayout {
            id: header
            readonly property bool hasTile: root.systemImage !== ""
            Layout.fillWidth: hasTile
            Layout.alignment: hasTile ? 0 : Qt.AlignHCenter
            spacing: 12
            Loader {
                active: header.hasTile
                visible: active
                sourceComponent: IconTile {
                    objectName: "sheetTile"
                    size: root.tileSize
                    cornerRadius: 10
                    fillColor: root.tint
                    fillOpacity: 0.12
                    systemImage: root.systemImage
                    symbolSize: root.symbolSize
                    symbolColor: root.tint
                }
            }
            ColumnLayout {
                Layout.fillWidth: header.hasTile
                spacing: 2
                PlainText {
                    objectName: "sheetTitle"
                    Layout.fillWidth: header.hasTile
                    text: root.title
                    font.pixelSize: TolvoTheme.headingSize
                    font.weight: Font.Bold
                    color: TolvoTheme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                PlainText {
                    objectName: "sheetSubtitle"
                    Layout.fillWidth: true
                    visible: root.subtitle !== ""
                    text: root.subtitle
                    wrapMode: Text.WordWrap
                    font.pixelSize: TolvoTheme.detailSize
                    color: TolvoTheme.textSecondary
                }
            }
        }
    }
}
