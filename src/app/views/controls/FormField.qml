import QtQuick
import QtQuick.Layouts
import TolvoCloud

// A form row: a small bold label over its control.
ColumnLayout {
    id: root

    property string label
    default property alias control: holder.data

    spacing: 4

    PlainText {
        text: root.label
        font.pixelSize: TolvoTheme.captionSize
        font.weight: Font.Bold
        color: TolvoTheme.textSecondary
    }
    Item {
        id: holder
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }
}
