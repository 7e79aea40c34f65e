import QtQuick
import QtQuick.Controls
import TolvoCloud

// The lists of the views: inset from the page edges, rows on alternating backgrounds.
ListView {
    id: root

    clip: true
    Accessible.role: Accessible.List
    leftMargin: 10
    rightMargin: 10
    topMargin: 10
    bottomMargin: 10
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
}
