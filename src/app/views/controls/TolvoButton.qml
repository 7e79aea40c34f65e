import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The buttons of the views, in the desktop's four styles, at three control sizes, with an optional
// leading symbol and a tooltip:
//     TolvoButton { text: "Retry"; buttonStyle: TolvoButton.Prominent; controlSize: TolvoButton.Small }
Button {
    id: root

    enum Style {
        Bordered,   // outlined light button
        Prominent,  // filled with the tint, white label
        Plain,      // label only, no bezel
        Borderless  // label only, highlighted while pressed
    }
    enum ControlSize { Mini, Small, Regular }

    property int buttonStyle: TolvoButton.Bordered
    property int controlSize: TolvoButton.Regular
    property color tint: TolvoTheme.accent
    property string systemImage
    property real symbolSize: fontSize
    property color labelColor: buttonStyle === TolvoButton.Prominent ? "white" : TolvoTheme.textPrimary
    property color symbolColor: labelColor
    property real fontSize: controlSize === TolvoButton.Mini ? TolvoTheme.footnoteSize : controlSize === TolvoButton.Small ? TolvoTheme.captionSize : TolvoTheme.bodySize
    property int fontWeight: Font.Normal
    property real labelSpacing: 4
    property string help
    property real minimumLabelWidth: 0

    readonly property bool bezeled: buttonStyle === TolvoButton.Bordered || buttonStyle === TolvoButton.Prominent

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: fontSize
    font.weight: fontWeight
    padding: 0
    horizontalPadding: bezeled ? (controlSize === TolvoButton.Mini ? 6 : controlSize === TolvoButton.Small ? 8 : 12) : 2
    verticalPadding: bezeled ? (controlSize === TolvoButton.Mini ? 1 : controlSize === TolvoButton.Small ? 3 : 5) : 2
    opacity: enabled ? 1 : 0.45
    // A layout short of room shrinks the texts beside a button, never the button itself.
    Layout.minimumWidth: implicitWidth

    // A button with only a symbol is named by its tooltip; Press acts as a click (Qt Quick's own
    // Press does nothing here).
    Accessible.role: Accessible.Button
    Accessible.name: text !== "" ? text : help
    Accessible.description: text !== "" ? help : ""
    Accessible.onPressAction: if (enabled) clicked()

    // The tooltip is a popup of its own: made when the pointer first rests on the button, so a list of
    // rows with buttons does not make one per button.
    Loader {
        active: root.help !== "" && (root.hovered || item !== null)
        sourceComponent: Item {
            ToolTip {
                id: tip
                objectName: "buttonToolTip"
                parent: root
                visible: root.hovered
                text: root.help
                delay: 600
                contentItem: PlainText { text: tip.text; font: tip.font; wrapMode: Text.Wrap; color: tip.palette.toolTipText }
            }
        }
    }

    // The label, centred when the button is wider than it.
    contentItem: Item {
        implicitWidth: Math.max(label.implicitWidth, root.minimumLabelWidth)
        implicitHeight: label.implicitHeight

        Row {
            id: label
            anchors.centerIn: parent
            spacing: root.systemImage !== "" && root.text !== "" ? root.labelSpacing : 0
            SystemImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.systemImage !== ""
                name: root.systemImage !== "" ? root.systemImage : "plus"
                size: root.symbolSize
                weight: root.fontWeight
                color: root.symbolColor
            }
            // Made only for a button with a text: an empty text, hidden or not, is repainted on every frame
            // in which a list moves its rows, and a list of rows has many symbol-only buttons.
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: root.text !== ""
                sourceComponent: PlainText {
                    text: root.text
                    font: root.font
                    color: root.labelColor
                }
            }
        }
    }

    background: Rectangle {
        implicitHeight: root.controlSize === TolvoButton.Mini ? 16 : root.controlSize === TolvoButton.Small ? 22 : 26
        radius: root.controlSize === TolvoButton.Mini ? 4 : 6
        visible: root.bezeled || root.down
        color: {
            if (root.buttonStyle === TolvoButton.Prominent)
                return root.down ? Qt.darker(root.tint, 1.15) : root.tint
            if (root.bezeled)
                return root.down ? TolvoTheme.subtleFill : TolvoTheme.controlBackground
            return TolvoTheme.faded(TolvoTheme.textSecondary, 0.12)
        }
        border.width: root.buttonStyle === TolvoButton.Bordered ? 1 : 0
        border.color: root.visualFocus ? TolvoTheme.accent : TolvoTheme.border
    }

    // Drawn for every style: the plain ones have no border to tint.
    FocusRing {
        visible: root.visualFocus
        controlRadius: root.controlSize === TolvoButton.Mini ? 4 : 6
    }
}
