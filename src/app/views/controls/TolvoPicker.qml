import QtQuick
import QtQuick.Controls
import TolvoCloud

// A pop-up menu of texts, the desktop's default picker: the chosen entry over a chevron. The model is a
// list of texts, or of records shown by their textRole.
ComboBox {
    id: root

    property real fontSize: TolvoTheme.bodySize

    font.pixelSize: fontSize
    leftPadding: 8
    rightPadding: 8 + indicatorGlyph.width + 6
    topPadding: 4
    bottomPadding: 4
    Accessible.name: displayText

    contentItem: PlainText {
        text: root.displayText
        font: root.font
        color: TolvoTheme.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: SystemImage {
        id: indicatorGlyph
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron.up.chevron.down"
        size: 12
        color: TolvoTheme.textSecondary
    }

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 24
        radius: 6
        color: root.down ? TolvoTheme.subtleFill : TolvoTheme.controlBackground
        border.width: 1
        border.color: TolvoTheme.border

        FocusRing {
            visible: root.visualFocus
            controlRadius: 6
        }
    }

    delegate: ItemDelegate {
        required property int index
        required property var model
        required property var modelData
        readonly property string entryText: root.textRole ? model[root.textRole] : modelData
        objectName: "pickerEntry:" + entryText
        width: ListView.view.width
        highlighted: root.highlightedIndex === index
        contentItem: PlainText {
            text: parent.entryText
            elide: Text.ElideRight
            font: root.font
            color: parent.highlighted ? "white" : TolvoTheme.textPrimary
        }
        background: Rectangle {
            radius: 4
            color: parent.highlighted ? TolvoTheme.accent : "transparent"
        }
    }

    popup: Popup {
        y: root.height + 2
        width: root.width
        implicitHeight: contentItem.implicitHeight + 8
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
        }
        background: Rectangle {
            radius: 6
            color: TolvoTheme.controlBackground
            border.width: 1
            border.color: TolvoTheme.border
        }
    }
}
