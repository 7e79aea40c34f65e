import QtQuick
import QtQuick.Controls
import TolvoCloud

// A form row with a plain single-line text field, outlined and rounded.
FormField {
    id: root

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property real fontSize: TolvoTheme.bodySize
    property alias field: field

    TextField {
        id: field
        width: parent.width
        font.pixelSize: root.fontSize
        padding: 8
        color: TolvoTheme.textPrimary
        placeholderTextColor: TolvoTheme.textSecondary
        selectByMouse: true
        Accessible.name: root.label
        background: Rectangle {
            radius: 6
            color: TolvoTheme.textBackground
            border.width: 1
            border.color: field.activeFocus ? TolvoTheme.accent : TolvoTheme.border
        }
    }
}
