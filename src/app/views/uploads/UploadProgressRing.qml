import QtQuick
import QtQuick.Shapes
import TolvoCloud

// The overlay's progress ring: a quiet track, an arc in the accent gradient growing clockwise from the
// top, and the upload symbol breathing in the middle while `pulsing`.
Item {
    id: root

    property real progress: 0
    property bool pulsing: false

    // At least a sliver of the arc always shows.
    property real arcFraction: Math.max(Math.min(progress, 1), 0.05)
    Behavior on arcFraction {
        NumberAnimation { duration: 200; easing.type: Easing.Linear }
    }

    readonly property real lineWidth: 6
    readonly property real centre: width / 2
    // The line straddles the circle of the item's size, as a stroked circle does.
    readonly property real outerRadius: centre + lineWidth / 2
    readonly property real innerRadius: centre - lineWidth / 2
    readonly property real endAngle: -90 + 360 * arcFraction

    implicitWidth: 84
    implicitHeight: 84

    Rectangle {
        objectName: "ringTrack"
        anchors.centerIn: parent
        width: 2 * root.outerRadius
        height: width
        radius: width / 2
        color: "transparent"
        border.width: root.lineWidth
        border.color: TolvoTheme.subtleFill
    }

    // The arc as a filled ring segment with round ends, so the gradient can fill it (a stroke takes one
    // colour only).
    Shape {
        objectName: "ringArc"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillRule: ShapePath.WindingFill
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: root.height
                GradientStop { position: 0; color: TolvoTheme.accent }
                GradientStop { position: 1; color: TolvoTheme.accentGradientEnd }
            }
            PathAngleArc {
                moveToStart: true
                centerX: root.centre
                centerY: root.centre
                radiusX: root.outerRadius
                radiusY: root.outerRadius
                startAngle: -90
                sweepAngle: 360 * root.arcFraction
            }
            PathAngleArc {
                moveToStart: false
                centerX: root.centre + root.centre * Math.cos(root.endAngle * Math.PI / 180)
                centerY: root.centre + root.centre * Math.sin(root.endAngle * Math.PI / 180)
                radiusX: root.lineWidth / 2
                radiusY: root.lineWidth / 2
                startAngle: root.endAngle
                sweepAngle: 180
            }
            PathAngleArc {
                moveToStart: false
                centerX: root.centre
                centerY: root.centre
                radiusX: root.innerRadius
                radiusY: root.innerRadius
                startAngle: root.endAngle
                sweepAngle: -360 * root.arcFraction
            }
            PathAngleArc {
                moveToStart: false
                centerX: root.centre
                centerY: 0
                radiusX: root.lineWidth / 2
                radiusY: root.lineWidth / 2
                startAngle: 90
                sweepAngle: 180
            }
        }
    }

    SystemImage {
        id: symbol
        objectName: "ringSymbol"
        anchors.centerIn: parent
        name: "icloud.and.arrow.up.fill"
        size: 32
        color: TolvoTheme.accent
        scale: 0.95
    }

    SequentialAnimation {
        running: root.pulsing
        loops: Animation.Infinite
        NumberAnimation { target: symbol; property: "scale"; from: 0.95; to: 1.08; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { target: symbol; property: "scale"; from: 1.08; to: 0.95; duration: 1000; easing.type: Easing.InOutQuad }
    }
}
