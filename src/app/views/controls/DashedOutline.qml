import QtQuick
import QtQuick.Shapes
import TolvoCloud

// A dashed rounded outline along the item's edge, its line stroked inside the edge: a drop zone's border.
Shape {
    id: root

    property real lineWidth: 1
    // The corner radius of the outline's outer edge.
    property real radius: 0
    // The length of each dash and of each gap.
    property real dashLength: 4
    property color strokeColor: TolvoTheme.border

    // The path runs half a line in from the edge.
    readonly property real inset: lineWidth / 2

    RoundedRectPath {
        strokeColor: root.strokeColor
        strokeWidth: root.lineWidth
        fillColor: "transparent"
        // The pattern is given in units of the line width.
        strokeStyle: ShapePath.DashLine
        dashPattern: [root.dashLength / root.lineWidth, root.dashLength / root.lineWidth]
        dashOffset: 0
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10

        left: root.inset
        top: root.inset
        right: root.width - root.inset
        bottom: root.height - root.inset
        radius: Math.max(0, Math.min(root.radius - root.inset, (right - left) / 2, (bottom - top) / 2))
    }
}
