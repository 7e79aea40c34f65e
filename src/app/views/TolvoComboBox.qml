import QtQuick
import QtQuick.Controls

// The desktop's pop-up picker: the chosen entry on a light rounded button with an up-down chevron. The
// list is a model of texts, or of records shown by textRole.
ComboBox {
    id: root

    property real fontSize: 13

    font.pixelSize: fontSize
    leftPadding: 8
    rightPadding: 8 + chevron.width + 6
    topPadding: 4
    bottomPadding: 4
    opacity: enabled ? 1 : 0.45

    indicator: SystemImage {
        id: chevron
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.up.chevron.down"
        size: 12
        color: TolvoTheme.textSecondary
    }

    contentItem: Text {
        text: root.displayText
        font: root.font
        color: TolvoTheme.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 24
        radius: 6
        color: root.down ? TolvoTheme.subtleFill : TolvoTheme.controlBackground
        border.width: 1
        border.color: root.visualFocus ? TolvoTheme.accent : TolvoTheme.border
    }

    delegate: ItemDelegate {
        width: ListView.view.width
        text: root.textRole ? model[root.textRole] : modelData
        font: root.font
        highlighted: root.highlightedIndex === index
        palette.highlight: TolvoTheme.accent
    }
}
