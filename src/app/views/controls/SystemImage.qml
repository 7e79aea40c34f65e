import QtQuick
import TolvoCloud

// A symbol by its system image name, drawn from the icon font. A name missing from the table is a
// programming error: it warns (which fails any view test) and draws nothing.
PlainText {
    id: root

    required property string name
    property real size: 13
    property int weight: Font.Normal

    readonly property string glyph: SystemImages.glyph(name)

    text: glyph
    font.family: SystemImages.fontFamily
    font.pixelSize: size
    font.weight: weight
    color: TolvoTheme.textPrimary
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true

    onNameChanged: if (glyph === "")
        console.warn("Unknown system image:", name)
    Component.onCompleted: if (glyph === "")
        console.warn("Unknown system image:", name)
}
