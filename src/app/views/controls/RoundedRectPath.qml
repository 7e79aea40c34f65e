import QtQuick
import QtQuick.Shapes
import TolvoCloud

// A rounded rectangle from (left, top) to (right, bottom) for a Shape to stroke or fill, drawn clockwise
// from the start of the top edge (where a dash pattern starts).
ShapePath {
    id: path

    property real left: 0
    property real top: 0
    property real right: 0
    property real bottom: 0
    property real radius: 0

    startX: path.left + path.radius
    startY: path.top
    PathLine { x: path.right - path.radius; y: path.top }
    PathArc { x: path.right; y: path.top + path.radius; radiusX: path.radius; radiusY: path.radius }
    PathLine { x: path.right; y: path.bottom - path.radius }
    PathArc { x: path.right - path.radius; y: path.bottom; radiusX: path.radius; radiusY: path.radius }
    PathLine { x: path.left + path.radius; y: path.bottom }
    PathArc { x: path.left; y: path.bottom - path.radius; radiusX: path.radius; radiusY: path.radius }
    PathLine { x: path.left; y: path.top + path.radius }
    PathArc { x: path.left + path.radius; y: path.top; radiusX: path.radius; radiusY: path.radius }
}
