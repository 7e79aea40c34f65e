import QtQuick
import QtQuick.Shapes
import TolvoCloud

// A rounded rectangle filled with the accent gradient, from the top-left to the bottom-right corner.
Shape {
    id: root

    property real radius: 0

    readonly property real r: Math.min(radius, width / 2, height / 2)

    RoundedRectPath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: root.width
            y2: root.height
            GradientStop { position: 0; color: TolvoTheme.accent }
            GradientStop { position: 1; color: TolvoTheme.accentGradientEnd }
        }
        right: root.width
        bottom: root.height
        radius: root.r
    }
}
