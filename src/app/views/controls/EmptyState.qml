import QtQuick
import QtQuick.Layouts
import TolvoCloud

// What a view shows when it has nothing to list: a tinted symbol in a circle, a title, a help text and
// an optional button, centred on the page background (or on another colour, where it stands elsewhere).
Rectangle {
    id: root

    property real spacing: 12
    property real circleDiameter: 60
    property color circleColor: TolvoTheme.accent
    // False: the symbol stands alone, in the circle's colour, with no circle drawn behind it.
    property bool circled: true
    property string systemImage: "folder.fill"
    property real imageSize: 32
    property string title
    property real titleSize: TolvoTheme.subheadingSize
    property int titleWeight: Font.Bold
    property color titleColor: TolvoTheme.textPrimary
    property string helpText
    property real helpSize: TolvoTheme.detailSize
    // Room kept free either side of the help text.
    property real helpMargins: 0
    // Spacing between title and help text; the column's spacing unless a view groups them tighter.
    property real textSpacing: spacing
    default property alias actions: actionHolder.data

    color: TolvoTheme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width)
        spacing: root.spacing

        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: root.circled ? root.circleDiameter : symbol.implicitWidth
            implicitHeight: root.circled ? root.circleDiameter : symbol.implicitHeight
            Rectangle {
                visible: root.circled
                anchors.fill: parent
                radius: width / 2
                color: TolvoTheme.faded(root.circleColor, 0.12)
            }
            SystemImage {
                id: symbol
                anchors.centerIn: parent
                name: root.systemImage
                size: root.imageSize
                color: root.circleColor
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            spacing: root.textSpacing
            PlainText {
                objectName: "emptyTitle"
                Layout.alignment: Qt.AlignHCenter
                text: root.title
                font.pixelSize: root.titleSize
                font.weight: root.titleWeight
                color: root.titleColor
            }
            PlainText {
                objectName: "emptyHelp"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.leftMargin: root.helpMargins
                Layout.rightMargin: root.helpMargins
                visible: text !== ""
                text: root.helpText
                font.pixelSize: root.helpSize
                color: TolvoTheme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
        Item {
            id: actionHolder
            Layout.alignment: Qt.AlignHCenter
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
