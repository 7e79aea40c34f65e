import QtQuick
import TolvoCloud

// The line below headers and between sections.
Rectangle {
    implicitHeight: 1
    implicitWidth: 1
    color: TolvoTheme.subtleFill
}
